// The server statements of ADD, CHANGE and DELETE as their executors see
// them: the chain of INSERT, UPDATE or DELETE statements that the compiler
// keeps in the node's server-statement word (511: a local target). The SQL
// gateway, a higher layer, answers through the interpreter's hooks: it
// binds each statement's columns to the executor's record buffers, builds
// and prepares its descriptor, runs and releases it, and makes the member
// item of a row added on a server from the row's key values.
//
// A member item of a server row (the address of a named set's member):
//   0 server number | 1 state (1 present, 2 null key) | 2, 3 zero |
//   4 the key bytes of the statement's target item (XSServerDmlInfo's
//   keyWidth bytes: the key columns' values one after the other, a null
//   key's first four bytes the int32 -2)
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"

enum class ServerDml : int { Insert, Update, Delete };

// What an executor needs to know of one statement of the chain.
struct ServerDmlInfo {
  uint8_t server = 0;
  TreePoolHandle next = TR_NULL_HANDLE;
  bool keyed = false;     // it has key columns; without, a set-wide UPDATE or DELETE
  bool active = false;    // it has a text or a procedure to run
  int16_t keyWidth = 8;   // the key bytes of its target item, at least 8
  const char *setName = "";  // the entity set of its key (or input) fields, for messages
};

// The record buffers a statement's field references are bound to: the
// member's buffers (ADD: the new record) for its keys and inputs, and for
// CHANGE the new-record buffers (a null entry: the item is not assigned,
// its buffer as read serves) for the values it sends.
struct ServerDmlBinding {
  int context = 0;
  uint8_t *const *slots = nullptr;
  uint8_t *const *fresh = nullptr;
  int count = 0;
};

// False when the handle is no statement or there is no gateway.
bool XSServerDmlInfo(TreePoolHandle statement, ServerDmlInfo *info);
// Binds, builds and prepares one statement; 0, or the error raised (the
// statement released again). Without a gateway 8275.
int16_t XSServerDmlPrepare(TreePoolHandle statement, ServerDml kind, const ServerDmlBinding &binding);
// Runs one statement for the current member: 0; 2501 for a duplicate
// (raised with its 8252); 8250 when a set-wide statement found no row;
// 8270 when the member's key has no value (nothing run, nothing raised);
// else the error (raised). rows: a set-wide statement's row count.
int16_t XSServerDmlRun(TreePoolHandle statement, ServerDml kind, int32_t *rows = nullptr);
// Releases one statement; its error is raised and returned.
int16_t XSServerDmlRelease(TreePoolHandle statement);
// Sharing of cursor keys between a set's SELECT and the UPDATE or DELETE
// statements: on (and cleared) while their descriptors are built, off after
// them and on every failure.
void XSServerShareKeys(bool on);
// The member item of the row the INSERT just added (layout above).
void XSAddServerAddress(TreePoolHandle statement, uint8_t *item);
// 8270 for a member without key value, with the statement's set name.
void XSRaiseNoKey(const ServerDmlInfo &info);
