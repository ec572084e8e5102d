// The interpreter's hooks for the server statements of ADD, CHANGE and
// DELETE (interpreter/dml/server_dml.h): a statement's columns bound to the
// executor's record buffers, its descriptor built for its purpose (INSERT
// 50, UPDATE 66, DELETE 82) and prepared, run for a member, released; the
// sharing of cursor keys; the member item of a row just inserted; and the
// language's transaction statements marking the explicit server
// transaction that the statements' server work then belongs to.
#pragma once

// Fills the interpreter's hooks of server DML and of the transaction
// statements.
void SQLInstallDmlRunHooks();
