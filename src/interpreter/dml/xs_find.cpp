// FIND, COMPUTE, LOCATE and the position statements (see xs_find.h).
#include "interpreter/dml/xs_find.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "runtime/os/break_flag.h"
#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "interpreter/dml/dml_common.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "interpreter/output_settings.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sys_vars.h"
#include "runtime/io/text_channel.h"

namespace {

// Runs the statements that build named sets or move within them. FIND and COMPUTE share
// runMembers, which pulls members from a prepared set, appends them through a SetWriter and
// evaluates the compute chain; the sort statement drives its own loop over the same writer. A
// SetWriter must go through begin, append and enter in that order, and only enter makes the new
// set known under its name. Member numbers in a SetEntry start at 0, with -1 as the last member of
// an empty set, while counts and positions given to the user start at 1.
constexpr int32_t kAll = 2147483647;
constexpr int kScanIndex = 32;  // the named-set scan's member index

// Binds every expression of a COMPUTE chain to the run's members.
void bindChain(TreePoolHandle chain, const SetRunParts &run) {
  // Must run after XSSetPrepare, which fills run, and before the first member is evaluated. An
  // unreadable item ends the walk and leaves the rest of the chain unbound.
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE;) {
    const uint8_t *p = NDPeek(h, ComputeItem::kSize);
    if (!p) return;
    XSBindToMembers(TreePoolHandle(BYTGet16LE(p + ComputeItem::kExpression)), run);
    h = TreePoolHandle(BYTGet16LE(p + ComputeItem::kNext));
  }
}

void console(const char *format, long n) {
  // Prints only when informational messages are on. The format must hold exactly one %ld, and
  // longer text is cut to the buffer.
  if (!XSSettings().informational) return;
  char text[48];
  std::snprintf(text, sizeof text, format, n);
  CHNPrintConsole(text);
}

// A named set being written by a statement.
struct SetWriter {
  SetEntry entry;
  // True only between a successful begin and enter. A writer that was never begun is therefore
  // harmless: runMembers skips the append and enter returns 0.
  bool open = false;
  uint8_t member[XS_SET_BLOCK] = {};

  int16_t begin(TreePoolHandle root, const std::string &name) {
    int16_t rc = XSBeginNamedSet(root, name.c_str(), &entry);
    open = rc == 0;
    return rc;
  }
  int16_t append(TreePoolHandle root) {
    XSMemberBytes(root, member);
    int16_t rc = XSSetAppendMember(&entry, member);
    // lastMember is the number of the last stored member, so a failed append leaves it at the one
    // before. The error is returned but not raised here; raising it is left to the caller.
    if (rc == 0) entry.lastMember += 1;
    return rc;
  }
  // Enters the set; 0 or the (raised) error.
  int16_t enter() {
    if (!open) return 0;
    // Cleared first, so a second call does not enter the set again, even after a failure.
    open = false;
    // The block in use for appending is let go before the entry is handed over to the table of
    // sets.
    XSSetReleaseBlock();
    int16_t rc = 0;
    XSSetEnter(entry, &rc);
    if (rc) ERRRaise(rc);
    return rc;
  }
};

// FIND and the sort statement fall back to the default set when no name is given; COMPUTE does not
// use this and then writes no set.
std::string setName(const std::string &name) { return name.empty() ? std::string(GS_DEFAULT_SET) : name; }

// The loop of FIND and COMPUTE: members appended (with a writer) and the
// list evaluated; the members run.
int32_t runMembers(TreePoolHandle root, TreePoolHandle compute, SetWriter *writer, int32_t limit) {
  int32_t count = 0;
  if (int16_t rc = XSSetOpen(root)) {
    ERRRaise(rc);
    return 0;
  }
  // Ends at the limit, on a user break, when the set runs out or when an append fails. Each of
  // these keeps what was done so far.
  for (int32_t i = 0; i < limit && !RTBreakFlag(); ++i) {
    if (!XSSetRunOnce(root)) break;
    if (writer && writer->open) {
      // A member that cannot be stored is neither computed nor counted, so the count agrees with
      // the members in the set.
      if (int16_t rc = writer->append(root)) {
        ERRRaise(rc);
        break;
      }
    }
    XSEvalChain(compute);
    ++count;
    // Updated inside the loop so that the member count is current while the next member is
    // selected and computed.
    EVSetCellInt32(SV_MEMBER_COUNT, count);
    if (XSSettings().showProcessed) XSShowProcessed(false);
  }
  if (XSSettings().showProcessed) XSShowProcessed(true);
  XSSetRelease(root);
  return count;
}

}  // namespace

int16_t XSFind(TreePoolHandle node, TreePoolHandle *) {
  FindNode n;
  if (int16_t rc = NDLoad(node, n)) return rc;
  SetRunParts run;
  TreePoolHandle root = XSSetPrepare(n.setEval, &run);
  if (root == TR_NULL_HANDLE) return XS_GROUP1;
  XSResetProcessed();
  // Without a count in the statement FIND takes in all members, whereas LOCATE below defaults to
  // 1.
  XSSetRecordLimit(n.count, kAll);
  int32_t limit = XSRecordLimit();
  bindChain(n.compute, run);
  SetWriter writer;
  if (int16_t rc = writer.begin(root, setName(n.name))) {
    ERRRaise(rc);
    return XS_GROUP1;
  }
  int32_t count = runMembers(root, n.compute, &writer, limit);
  XSSetMemberCount(count);
  // The set count and the message follow only when the set was entered; after a failure the
  // earlier set count stays.
  if (writer.enter() != 0) return XS_GROUP1;
  // Numbers start at 0, so a last member of 4 means 5 selected, and -1 gives 0.
  EVSetCellInt32(SV_SET_COUNT, writer.entry.lastMember + 1);
  console("%ld selected.\n", long(writer.entry.lastMember + 1));
  return XS_GROUP1;
}

int16_t XSSortSet(TreePoolHandle node, TreePoolHandle *) {
  SortNode n;
  if (int16_t rc = NDLoad(node, n)) return rc;
  const std::string name = setName(n.name);
  int16_t rc = 0;
  SetEntry *sorted = XSSetFindName(name.c_str(), &rc);
  // A missing set returns the lookup's own error if it gave one. An entry of another kind, found
  // without an error, returns EC_NO_VALUE_STORAGE.
  if (!sorted || sorted->kind != XS_ENTRY_SET) return rc ? rc : int16_t(EC_NO_VALUE_STORAGE);
  SetRunParts run;
  TreePoolHandle root = XSSetPrepare(n.order, &run);
  if (root == TR_NULL_HANDLE) return XS_GROUP1;
  XSResetProcessed();
  if ((rc = XSSetOpen(root)) != 0) {
    ERRRaise(rc);
    return XS_GROUP1;
  }
  // The sort takes in every member of the set at its first member; only
  // then is the set written again, so its old members are never read over.
  bool more = XSSetRunOnce(root);
  SetWriter writer;
  if ((rc = writer.begin(root, name)) != 0) {
    ERRRaise(rc);
    XSSetRelease(root);
    return XS_GROUP1;
  }
  int32_t count = 0;
  // The first member was already fetched before the writer began, so the loop tests more first and
  // fetches at its end; fetching at the top would lose that member.
  for (; more && !RTBreakFlag(); more = XSSetRunOnce(root)) {
    if ((rc = writer.append(root)) != 0) {
      ERRRaise(rc);
      break;
    }
    ++count;
    EVSetCellInt32(SV_MEMBER_COUNT, count);
  }
  XSSetRelease(root);
  XSSetMemberCount(count);
  if (writer.enter() != 0) return XS_GROUP1;
  EVSetCellInt32(SV_SET_COUNT, writer.entry.lastMember + 1);
  return XS_GROUP1;
}

int16_t XSEvaluateSet(TreePoolHandle node, TreePoolHandle *) {
  FindNode n;
  if (int16_t rc = NDLoad(node, n)) return rc;
  XSResetProcessed();
  XSSetRecordLimit(n.count, kAll);
  int32_t limit = XSRecordLimit();
  SetRunParts run;
  TreePoolHandle root = XSSetPrepare(n.setEval, &run);
  if (root == TR_NULL_HANDLE) return XS_GROUP1;
  bindChain(n.compute, run);
  SetWriter writer;
  // A name is optional here. Without one the writer stays closed and the members are only counted
  // and computed.
  if (!n.name.empty() && writer.begin(root, n.name) != 0) return XS_GROUP1;
  int32_t count = runMembers(root, n.compute, &writer, limit);
  XSSetMemberCount(count);
  writer.enter();
  return XS_GROUP1;
}

int16_t XSLocate(TreePoolHandle node, TreePoolHandle *) {
  LocateNode n;
  if (int16_t rc = NDLoad(node, n)) return rc;
  XSResetProcessed();
  XSSetRecordLimit(n.count, 1);
  int32_t limit = XSRecordLimit();
  SetRunParts run;
  TreePoolHandle root = XSSetPrepare(n.setEval, &run);
  if (root == TR_NULL_HANDLE) return EC_NO_MEMORY;
  // The scan of the located set: the first step of the chain.
  TreePoolHandle scan = TreePoolHandle(NDWord(root, SetEvalNode::kFirstStep));
  int16_t rc = 0;
  SetEntry *located = XSSetFindName(n.name.c_str(), &rc);
  int32_t count = 0;
  if ((rc = XSSetOpen(root)) != 0) {
    ERRRaise(rc);
  } else {
    for (int32_t i = 0; i < limit && !RTBreakFlag(); ++i) {
      if (!XSSetRunOnce(root)) break;
      // The index is a 32-bit value at offset 32, so 36 bytes must be readable before it is taken.
      const uint8_t *s = NDPeek(scan, kScanIndex + 4);
      // Each member found moves the position, so LOCATE with a count of 3 ends on the third match.
      // With no match the position stays where it was, and without a set entry the matches are
      // only counted.
      if (located && s) located->currentMember = int32_t(BYTGet32LE(s + kScanIndex));
      ++count;
      EVSetCellInt32(SV_MEMBER_COUNT, count);
      if (XSSettings().showProcessed) XSShowProcessed(false);
    }
  }
  XSMemberCounter() = count;
  EVSetCellInt32(SV_LOCATED, count);
  if (XSSettings().showProcessed) XSShowProcessed(true);
  console("%ld located.\n", long(count));
  XSSetRelease(root);
  return XS_GROUP1;
}

int16_t XSSetPosition(TreePoolHandle node, TreePoolHandle *) {
  CursorNode n;
  if (int16_t rc = NDLoad(node, n)) return rc;
  int16_t rc = 0;
  SetEntry *e = XSSetFindName(n.name.c_str(), &rc);
  if (!e || e->kind != XS_ENTRY_SET) return EC_NO_VALUE_STORAGE;
  // An empty set has no position to move to; going on would clamp currentMember to 0, a member
  // that does not exist.
  if (e->lastMember == -1) return XS_GROUP1;
  int32_t position = e->currentMember;
  switch (n.code) {
    case XS_NEXT:
    case XS_PREVIOUS:
      XSSetRecordLimit(n.count, 1);
      position += n.code == XS_NEXT ? XSRecordLimit() : -XSRecordLimit();
      break;
    case XS_TOP:
      position = 0;
      break;
    default:
      // Codes other than next, previous and top go to the last member.
      position = e->lastMember;
  }
  // Moves beyond either end stop there. In a set of 5 (lastMember 4) at member 3, next 3 gives 6
  // and is cut to 4, and previous 10 gives -7 and is raised to 0.
  if (position > e->lastMember) position = e->lastMember;
  if (position < 0) position = 0;
  e->currentMember = position;
  // A set held on the JDBC server is positioned there too.
  if (e->serverMarker == XS_SERVER_MARKER && XSHooks().sqlSetSequence) XSHooks().sqlSetSequence(position, n.name.c_str());
  return XS_GROUP1;
}

int32_t XSMemberPosition(const char *name, int length, int which) {
  // The name comes with a length and possibly padded with blanks, so it is cut at the first blank:
  // "ABC  " looks up "ABC". A negative length is taken as an empty name.
  std::string key(name, size_t(length < 0 ? 0 : length));
  size_t blank = key.find(' ');
  if (blank != std::string::npos) key.resize(blank);
  int16_t rc = 0;
  SetEntry *e = XSSetFindName(key.c_str(), &rc);
  // 0 stands for no such set, an entry that is not a set, or an empty set; it cannot be confused
  // with a member, as positions are returned from 1.
  if (!e || e->kind != XS_ENTRY_SET || e->lastMember == -1) return 0;
  // Any value of which other than XS_CURRENT_MEMBER returns the number of members.
  return which == XS_CURRENT_MEMBER ? e->currentMember + 1 : e->lastMember + 1;
}
