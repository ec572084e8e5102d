// Set evaluation: a compiled set description (a chain of plan nodes headed
// by the set-evaluation node, code 21) prepared for one run, advanced one
// member per run of the statement executor as a nested loop over its items
// (scan 26, filter 27, named-set scan 28), its member records fetched, and
// everything released afterwards.
//
// Run-time words of the code-21 node: 4 state (uint8: 0 not started,
// 1 running, 2 end of set) | 6 requested flags | 14 member buffer |
// 20 read flags | 22 stack top (int16, -1 empty) | 24 node stack (one word
// per item). Of the access nodes: 4 state (uint8: 0 new, 1 positioned,
// 2 exhausted, 3 a null item delivered) | 6 requested flags. Of the
// named-set scan: 20 uint32 0 | 24 read block (int32) | 28 read offset |
// 32 member index (int32). Flag arrays hold one byte per item (1 wanted or
// read, 2 not).
//
// Member buffer (statement region), 16 bytes: 0 item count n | 2 sub-files
// (n ESFILE records) | 4 opened flags (n bytes) | 6 record buffers (n
// handles; 511 for a buffer longer than a page, which the system heap
// holds) | 8 items (12 bytes each: the 4-byte item header of the set work
// file, then the 8-byte address: int32 block, int16 slot, 2 spare) | 10
// open modes (n words: 0 read, 2 update) | 12 the run's resolved layout
// (SetLayout of set_internal.h) | 14 spare.
#pragma once
#include <cstdint>

#include "runtime/errors/errors.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

struct SetEntry;

enum : int16_t {
  XS_ERR_DELETED_RECORD = 8006,
  XS_ERR_SET_LAYOUT = 8016,
};
enum : uint8_t { XS_ITEM_PRESENT = 1, XS_ITEM_NULL = 2, XS_FLAG_ON = 1, XS_FLAG_OFF = 2 };
// The state byte of a set-evaluation node (the root, its access steps and
// its operator and sort nodes): not run yet; running; ended (a step that
// is called again starts over); for an access step, ended before it ran
// in this pass (the next call reports the end and leaves it ended).
enum XSNodeState : uint8_t { XS_NODE_FRESH = 0, XS_NODE_RUNNING = 1, XS_NODE_ENDED = 2, XS_NODE_SKIP_ONCE = 3 };
enum : int { XS_ITEM_BYTES = 12, XS_ADDRESS_BYTES = 8 };
constexpr int32_t XS_NULL_BLOCK = -2, XS_COUNTER_BLOCK = -3;

// What a prepared run hands its caller.
struct SetRunParts {
  TreePoolHandle root = TR_NULL_HANDLE;  // the code-21 node
  int items = 0;
  int context = 0;  // the set context its field references name
};

// Prepares the chain (the code-21 node) for one run; the root, or 511
// after raising 6003.
TreePoolHandle XSSetPrepare(TreePoolHandle chain, SetRunParts *run);
// The set-evaluation node (code 21) of a prepared root: the root itself,
// or the input of the sort node (code 31) that fronts it.
TreePoolHandle XSSetEvalOf(TreePoolHandle root);
// The parts of a prepared root (false when it is not one).
bool XSSetParts(TreePoolHandle root, SetRunParts *run);
// Binds an expression of the statement against the member's record
// buffers; the items it reads become requested by the root.
void XSBindToMembers(TreePoolHandle expression, const SetRunParts &run);
// Marks every item requested by the root.
void XSRequestAll(TreePoolHandle root);
// Opens the sub-files of the run; 0 or the (unraised) error.
int16_t XSSetOpen(TreePoolHandle root);
// Closes what the run opened (nothing for a set never opened).
void XSSetRelease(TreePoolHandle root);
int16_t XSSetReopen(TreePoolHandle root);
// Every node of the chain back to not started.
void XSSetReset(TreePoolHandle root);
// One run of the chain: true when it delivered a member.
bool XSSetRunOnce(TreePoolHandle root);
// The state byte of the root.
uint8_t XSSetState(TreePoolHandle root);
// Reads the member's records that the root requests; 0 or an error.
int16_t XSFetchMemberRecords(TreePoolHandle root);
// Makes count items from first null in the current member.
void XSNullItems(TreePoolHandle root, int first, int count);
// n bytes of the statement region filled with 2; 511 after 6003.
TreePoolHandle XSFlagsNew(int n);
// Padding that aligns offset for a value of the type.
int XSAlignPad(int offset, uint8_t type);

// The member's pieces: item i's 12 bytes and its record buffer.
uint8_t *XSMemberItem(TreePoolHandle root, int item);
uint8_t *XSRecordBuffer(TreePoolHandle root, int item);
// The length of item's record buffer (0 without one).
int XSRecordBufferLength(TreePoolHandle root, int item);
// The current member in the set work file's form (per item the 4-byte
// header and the 8-byte address), for the writers of named sets; its size.
int XSMemberBytes(TreePoolHandle root, uint8_t *out);
// Begins a named set of the run's shape in the set work file.
int16_t XSBeginNamedSet(TreePoolHandle root, const char *name, SetEntry *entry);

// The record limit of the running statement: null gives 0, a negative
// value the default.
void XSSetRecordLimit(TreePoolHandle limit, int32_t byDefault);
int32_t &XSRecordLimit();
// $MemberCount to 0; the progress line after a member (forced at the end).
void XSResetProcessed();
void XSShowProcessed(bool force);

// The access nodes (codes 26, 28; 27 inline): their reports 1 a record,
// 2 exhausted, 3 a null item.
int16_t XSScanNext(TreePoolHandle node);
int16_t XSNamedSetScanNext(TreePoolHandle node);
int16_t XSFetchNodeRecords(TreePoolHandle node, TreePoolHandle root);
// The condition over an expression (code 16, IF and the like): its value
// over the first member of the plan (511: no set).
void XSSetCondition(TreePoolHandle expression, TreePoolHandle plan, ValueDescriptor *value);
// The executor's handler of code 16: the condition over an expression list.
int16_t XSConditionList(TreePoolHandle node, TreePoolHandle *out);

// The executor's handlers of set evaluation: the member result (0), the
// set step (21), the plan steps (26 to 29), a held set (61) and its early
// release (62).
int16_t XSFirstMemberStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSSetStepStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSScanStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSFilterStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSNamedSetScanStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSDocumentScanStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSHeldMemberStatement(TreePoolHandle node, TreePoolHandle *out);
int16_t XSReleaseHeldStatement(TreePoolHandle node, TreePoolHandle *out);
// The branch rule of the plan steps (codes 26 to 29): runs the step's
// handler and gives the handle the walk goes on with.
TreePoolHandle XSPlanBranch(TreePoolHandle node, int16_t code, TreePoolHandle next, int16_t (*handler)(TreePoolHandle node, TreePoolHandle *out));
// Fills the dictionary's and the run time's hooks that set evaluation
// answers (a released variable, definition rows, outer-join marks).
void XSInstallSetHooks();
