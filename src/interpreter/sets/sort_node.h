// The sort node (code 31) of a set run: built when a plan is prepared in
// place of an ordering node (code 25), it collects the members of its
// input chain (the set-evaluation node) in a sort and hands them out in
// key order, each restored into the input's member buffer with its
// records read again (or, where the nodes after the sort read only some
// bytes of them, those bytes carried in the sort record put back).
//
// Sort node, 40 bytes of the statement region:
//   0 code 31 | 2 next: the input (a prepared code-21 node) | 4 state
//   (uint8: 0 not started, 1 delivering, 2 ended) | 6 requested flags
//   (all 2) | 8 header of the replaced node | 10 member buffer of the
//   input | 12 key chain | 14 number of ordering keys | 16 sort record
//   size (a multiple of 4) | 18 offset of the first member item (-2 when
//   the record carries computed values) | 20 offset of the first computed
//   value (-1 none) | 24 int32 sort number | 28 uint32 the node's sort
//   (a PtrIndex) | 32 to 39 spare
// Sort key, 12 bytes (nodes/retrieval_nodes.h): the compiler fills next,
// expression and the kind byte (1 ordering key, 2 the inverted one); the
// preparation fills value length, size, offset and type. Kinds: 1 the
// value; 2 the value inverted (descending); 3 the value carried, not
// compared; 4 a 32-bit sequence number (arrival order); 5 a state byte and
// the value, carried; 6 nothing; 7 and 8 a member item (its 4-byte header
// with bytes 2 and 3 zero, then its 8-byte address), 7 carried, 8 compared.
// A value of kinds 1 to 3 is stored behind a null marker byte (0 a value,
// 1 null; never inverted), so that nulls sort after every value in either
// direction; texts are stored translated by the collating weights (the
// case-insensitive types by the weights of their lower-case forms).
#pragma once
#include <cstdint>
#include <vector>

#include "interpreter/sets/record_reads.h"
#include "interpreter/sets/set_eval.h"
#include "runtime/memory/tree_pool.h"

enum : uint8_t {
  XS_KEY_ORDER = 1,
  XS_KEY_INVERTED = 2,
  XS_KEY_CARRIED = 3,
  XS_KEY_SEQUENCE = 4,
  XS_KEY_COMPUTED = 5,
  XS_KEY_NOTHING = 6,
  XS_KEY_MEMBER = 7,
  XS_KEY_MEMBER_COMPARED = 8,
};

struct SortNodeLayout {
  static constexpr int kSize = 40;
  static constexpr int kCode = 0, kNext = 2, kState = 4, kRequested = 6, kHeader = 8, kMembers = 10, kKeys = 12,
                       kOrdering = 14, kRecordSize = 16, kMemberOffset = 18, kComputedOffset = 20,
                       kSortNumber = 24, kSort = 28;
};

// A sort node in place of the replaced node (whose second word is the
// prepared input) over the key chain; 511 after 6003 was raised.
TreePoolHandle XSSortNodeBuild(TreePoolHandle replaced, TreePoolHandle keys);
// Appends to *keys (511: empty) a sequence slot when sequence is set and
// one member-item key per item of the root; *count gets the number of
// keys before them. 0, or 6003 (raised).
int16_t XSSortKeysAddMember(TreePoolHandle *keys, TreePoolHandle root, bool sequence, int *count);
// Statement code 31: the next member in key order. The node's state tells
// the caller what came (2: none).
int16_t XSSortStep(TreePoolHandle node, TreePoolHandle *out);
// An ordering node (code 25) over a set evaluation prepared for a run:
// the sort node that replaces it, 511 after the error was raised.
TreePoolHandle XSPrepareOrder(TreePoolHandle order, SetRunParts *run);
// Tells a sort node not yet started that the nodes after it read nothing
// of its input's records but these ranges: the sort records carry them and
// the records are not read again after the sort (unless a record was
// written or the transaction changed meanwhile). False, and nothing
// changed, when the fast paths are off or the ranges cannot be carried.
bool XSSortCarryReads(TreePoolHandle node, const std::vector<RecordRange> &reads);
// What grouping by hashing reads of a sort node not yet started: its
// input, the length of its records, and that of the prefix holding every
// compared byte (two members lie in one group exactly when their
// prefixes are the same bytes). False when the node is none or started.
struct SortKeying {
  TreePoolHandle input = TR_NULL_HANDLE;
  int recordLength = 0;
  int keyLength = 0;
};
bool XSSortKeying(TreePoolHandle node, SortKeying *out);
// The sort record of the input's current member into record (of the
// record length), zeroed first, or only its first length bytes right (the
// keys that begin there; the rest stays zero); a zero double key is stored
// as +0 so that equal keys are equal bytes.
void XSSortKeyOf(TreePoolHandle node, uint8_t *record, int length);
// The order of two sort records (or their prefixes) under the node's keys.
int XSSortKeyCompare(TreePoolHandle node, const uint8_t *a, const uint8_t *b);
// The sorted record a sort node stands on (null before its first or
// after its last).
const uint8_t *XSSortCurrentRecord(TreePoolHandle node);
// A sort node back to not started, its sort released (nothing for other
// nodes).
void XSSortReset(TreePoolHandle root);
// Frees the sorts of ended statements (their work files removed).
void XSFreeEndedSorts();
// The sorts not yet freed.
int XSLiveSortCount();
// The sorts the sort steps of this process have started.
int32_t XSSortsStarted();
