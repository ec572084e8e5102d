// The statements of the form run time and the form compiler that read,
// write and delete the compiled definition records of an object
// (fd_records.h): codes 42, 48, 59 and 49.
//
// Nodes (int16 words unless said):
//   42 read, 8 bytes: 0 code | 2 next 511 | 4 int32 object id; the out
//      handle receives the record chain: nodes {2 record copy handle, 2
//      next (511 at the end)}, the header's first, then one per further
//      record in key order (511: the object has no records)
//   48 form, 59 menu, 12 bytes: 0 code | 2 next 511 | 4 int32 object id |
//      8 handle of the header record | 10 handle of the record list
//      {0 record handle, 2 length, 4 next (511 at the end)}; the header is
//      40 bytes long, for 59 the int16 at its byte 94 plus 100
//   49 delete, 10 bytes: 0 code | 2 next 511 | 4 int32 object id | 8 511
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int {
  XS_DEFINITION_HEADER_ROOM = 356,
  XS_DEFINITION_RECORD_ROOM = 4340,
  XS_DEFINITION_SHORT_HEADER = 40,
  XS_DEFINITION_LONG_MARK = 0x8000,  // on the int16 at byte 20 of a header longer than 40 bytes
};

int16_t XSReadDefinition(TreePoolHandle node, TreePoolHandle *out);
int16_t XSWriteDefinition(TreePoolHandle node, TreePoolHandle *out);
int16_t XSDeleteDefinition(TreePoolHandle node, TreePoolHandle *out);
