// Long byte strings in the tree pool: the SQL text of a server statement
// and the stored description of a server procedure are kept in the
// statement region as a chain of chunks, each chunk followed by a link node:
//
//   chunk      at most 4068 bytes of the string, in order
//   link node  4 bytes: 0 i16 handle of the chunk | 2 i16 handle of the
//              next link node (511 ends the chain)
//
// The handle of the first link node names the string. Every chunk but the
// last holds exactly 4068 bytes, so the string's length (kept by whoever
// stored it) tells where the last one ends.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"

enum : int {
  SQL_CHUNK_BYTES = 4068,
  SQL_LINK_CHUNK = 0,
  SQL_LINK_NEXT = 2,
  SQL_LINK_SIZE = 4,
  SQL_TEXT_MAX = 16000,  // characters of one statement's joined SQL text
};

// Stores length bytes (at least 1); the handle of the first link node, or
// 511 when the tree pool is full.
TreePoolHandle SQLStoreChunks(const void *bytes, int32_t length);
// Reads back length bytes of the string named by first into out; false
// when the chain ends early or a handle names no place of the pool.
bool SQLReadChunks(TreePoolHandle first, int32_t length, std::string *out);

// The end of a statement's text: the text buffers are joined and stored
// with their NUL (a text of one NUL byte when they hold none); *text gets
// the first link node and *length the characters without the NUL. 0, or
// 8212 when the text is longer than 16000 characters or the tree pool is
// full. The buffers are emptied in every case.
int16_t SQLStoreText(TreePoolHandle *text, int16_t *length);
