// Builders of the session's small statement nodes.
#pragma once
#include <cstdint>

#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/tree_pool.h"

// Operands of a TRANSACTION node (code 56).
enum : int16_t { GS_TRANSACTION_UPDATE = 1, GS_TRANSACTION_READ = 3 };

// A transaction node {code, 511, operand} (codes 56 to 58) in the statement
// region; its handle, or 511 when the pool is full (reported).
TreePoolHandle GSTransactionNode(int code, int operand);
// A cursor node {code, 511, count, set name} (codes 50 to 53: NEXT,
// PREVIOUS, TOP, BOTTOM); its handle, or 511 when the pool is full.
TreePoolHandle GSCursorNode(int code, const char *setName, TreePoolHandle count);
// CONNECT TO alias USING (texts) and DISCONNECT FROM alias: the gateway
// builds the node (code 92 or 93) while the server-statement mode in force
// is 2 or 3; else, or without a gateway, the statement compiles to nothing
// (511).
TreePoolHandle GSConnectNode(TreePoolHandle alias, TreePoolHandle texts);
TreePoolHandle GSDisconnectNode(TreePoolHandle alias);
// REMOTEEXEC server text: {94, 511, server, text}; its handle, or 511 when
// the pool is full.
TreePoolHandle GSRemoteExec(TreePoolHandle server, TreePoolHandle text);
// REMOTEEXEC server PROCEDURE name (arguments) [USING names]: {95, 511,
// server, the call text (the name as written, a text constant), the
// arguments (a chain of pairs, newest first, or 511), the statement's
// pending names}. The statement then runs wholly on one server. Its
// handle, or 511 when the pool is full.
TreePoolHandle GSStoredProcCall(TreePoolHandle server, TreePoolHandle callText, TreePoolHandle arguments);
