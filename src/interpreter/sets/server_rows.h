// Server items of a set run: the rows of the chains of server statements
// of its scan nodes (code 26) and named-set scans (code 28), run through
// the gateway's hooks (interpreter_hooks.h). A server item's address
// buffer holds its key group (the values of its key columns, at least 8
// bytes), whose first four bytes are -2 when the item is null; the item
// header in the member buffer carries its server number and state.
//
// Invariants:
//   1. The statements of a run are built and prepared once per open (the
//      gateway's arena is reset at the end of every statement); release
//      closes and releases every one that was prepared, and a run released
//      before it was opened sends nothing.
//   2. A server item is marked read only together with every other item of
//      its statement: one fetch fills all of them.
//   3. A named-set scan binds its next batch of key rows when the rows left
//      of the last batch reach 0; each keyed fetch of a member takes one.
#pragma once
#include <cstdint>

#include "interpreter/sets/set_internal.h"

enum : int16_t { XS_ERR_KEY_BATCH = 1100 };

// At preparation: the address buffers of the server items of an access
// node's chain, and which statement reads which item. False after 6003.
bool XSServerPrepareNode(const SetView &v, TreePoolHandle node, int16_t code);
// At open: the statements of every access node built and prepared; 0 or
// the code the gateway raised.
int16_t XSServerOpen(const SetView &v);
// At release: cursors closed and statements released.
void XSServerRelease(const SetView &v);
// Whether item i lies on a server (it has a key buffer).
bool XSIsServerItem(const SetView &v, int item);

// The items the statement reads get value in flags (one byte per item).
void XSMarkStatementItems(TreePoolHandle statement, uint8_t *flags, uint8_t value, int n);
// The statement's items become requested by the node.
void XSMarkStatementItemsRequested(TreePoolHandle statement, uint8_t *nodeFlags, int n);
// Every item of the statement made null (header state 2, -2 in its key
// group, record of bytes 3) and marked read; the statement's next.
TreePoolHandle XSNullStatementItems(TreePoolHandle statement, const SetView &v);
// Fetches the row of the current member's server item by its key (the
// items of its statement, and of the chain's later statements that the
// member needs, marked read); 0, 2005 for a missing row, 1100 after a
// failed batch binding (the node's name pushed), or another error.
int16_t XSFetchStatementRow(const SetView &v, int item);

// The scan node over a server statement chain: 1, 2 or 3 (see set_scan).
int16_t XSServerScanNext(TreePoolHandle own, uint8_t *node, const SetView &v, int item, bool started);
// The member of a named set read into a server item: header and key
// group (address of length bytes) from the set's member.
void XSPutServerAddress(const SetView &v, int item, const uint8_t *from, int length);
// The first bytes of a server item's key group mirrored into its member
// item's address (a null group reads as block -2 there too).
void XSMirrorServerAddress(const SetView &v, int item);
// A member's bytes of a server item as a set stores them: header and key
// group of its width; the bytes written.
int XSServerMemberBytes(const SetView &v, int item, uint8_t *out);
