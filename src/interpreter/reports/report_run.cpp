// The run of a report (statement code 7): the page geometry, the member
// loop with its break detection, the start and the end of the report, the
// result set, the XML envelope and the pause line.
#include "interpreter/reports/reports.h"

#include <unistd.h>

#include <cstring>

#include "runtime/os/break_flag.h"
#include "interpreter/dml/dml_common.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/executor_dispatch.h"
#include "interpreter/interpreter_hooks.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "interpreter/output_settings.h"
#include "interpreter/reports/report_internal.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sys_vars.h"
#include "runtime/io/text_channel.h"

namespace {

// Whether the report's output channel is a terminal.
bool outputIsTerminal() {
  const TextChannel &out = RTOutputChannel();
  return out.stream && isatty(fileno(out.stream)) == 1;
}

// Points to the report that XSReportStatement owns and is null outside its run. The RPT functions
// shown here that use it do not check for null, so they may be called only during a run.
ReportState *current = nullptr;

// Indexed like the settings of the node and read in that order by openOutput. A value of -1 stands
// for not set, and the page lines and margins are then worked out there.
constexpr int kDefaults[ReportNode::SETTINGS] = {66, -1, 80, -1, -1, 0, 2, 0, -1};
constexpr int kPageLinesMax = 180;

// A geometry value: the default when absent, null or below -1.
int setting(TreePoolHandle h, int which) {
  // For the format, the handle itself can be the value, so it must be tested before it is treated
  // as an expression to evaluate.
  if (which == ReportNode::FORMAT && (h == RPT_FORMAT_XML || h == RPT_FORMAT_GRAPH)) return int16_t(h);
  if (h == TR_NULL_HANDLE) return kDefaults[which];
  alignas(8) uint8_t scratch[EV_SCRATCH * 4];
  ValueDescriptor v{};
  v.data = scratch;
  EVEvalNode(h, &v);
  if (v.state != VAL_STATE_VALUE) return kDefaults[which];
  uint8_t out[2];
  ValueDescriptor t{VAL_INT, VAL_STATE_VALUE, 0, 2, out};
  VALConvert(&v, &t);
  // Builds a signed 16-bit number, low byte first: bytes 3C 00 give 60, while FE FF give -2, which
  // falls back to the default. -1 passes through as not set.
  int n = int16_t(out[0] | (out[1] << 8));
  return n < -1 ? kDefaults[which] : n;
}

// Takes the bytes of the live records into copies sized by allocCopies. The copies let footings
// print the old member after the next one has been read.
void copyLive(ReportState &r, std::vector<std::vector<uint8_t>> &to) {
  for (int i = 0; i < r.run.items; ++i) {
    uint8_t *live = XSRecordBuffer(r.root, i);
    if (live && !to[size_t(i)].empty()) std::memcpy(to[size_t(i)].data(), live, to[size_t(i)].size());
  }
}

void allocCopies(ReportState &r, std::vector<std::vector<uint8_t>> &copies, std::vector<uint8_t *> &slots) {
  copies.assign(size_t(r.run.items), {});
  // The slots are raw pointers into the copies, and expressions are bound to them. Later updates
  // must overwrite the bytes in place; resizing a copy would leave its slot dangling. The extra
  // last slot stays null.
  slots.assign(size_t(r.run.items) + 1, nullptr);
  for (int i = 0; i < r.run.items; ++i) {
    int n = XSRecordBufferLength(r.root, i);
    copies[size_t(i)].assign(size_t(n > 0 ? n : 0), 0);
    slots[size_t(i)] = n > 0 ? copies[size_t(i)].data() : nullptr;
  }
}

void keepValue(RGroup &g) {
  alignas(8) uint8_t scratch[EV_SCRATCH * 4];
  ValueDescriptor v{};
  v.data = scratch;
  EVEvalNode(g.expression, &v);
  g.saved.keep(v);
  // Marks a value that is not there, so that detectBreak treats two such values in a row as equal.
  if (v.state != VAL_STATE_VALUE) g.saved.present = false;
}

// Prepares all that must exist before the set is opened: settings, sections, groups, bindings and
// the page geometry. The copies come first, since the compute items are bound to their slots. A
// fatal error leaves through ReportAbort.
void openOutput(ReportState &r) {
  const ReportNode &n = r.node;
  int values[ReportNode::SETTINGS];
  for (int i = 0; i < ReportNode::SETTINGS; ++i) values[i] = setting(n.settings[i], i);
  r.pageSize = values[0];
  r.pageLines = values[1];
  r.pageWidth = values[2];
  r.topMargin = values[3];
  r.bottomMargin = values[4];
  r.leftMargin = values[5];
  r.spacing = values[6];
  r.pause = values[7];
  // vakrun pauses only a report that goes to the terminal.
  if (XSHooks().consolePause && !outputIsTerminal()) r.pause = 0;
  r.format = values[8];
  bool pageLinesGiven = n.settings[ReportNode::PAGE_LINES] != TR_NULL_HANDLE;
  bool topGiven = n.settings[ReportNode::TOP_MARGIN] != TR_NULL_HANDLE && r.topMargin >= 0;
  bool bottomGiven = n.settings[ReportNode::BOTTOM_MARGIN] != TR_NULL_HANDLE && r.bottomMargin >= 0;
  if (r.xml()) {
    RPTWrite("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    RPTWrite("<?xml-stylesheet type=\"text/xsl\" href=\"text.xsl\"?>\n");
    RPTWrite("<REPORT>\n");
  }
  allocCopies(r, r.current, r.currentSlots);
  if (n.pageFooting != TR_NULL_HANDLE) allocCopies(r, r.previous, r.previousSlots);
  r.reportHeading = RPTMakeSection(n.reportHeading);
  r.reportFooting = RPTMakeSection(n.reportFooting);
  r.pageHeading = RPTMakeSection(n.pageHeading);
  r.pageFooting = RPTMakeSection(n.pageFooting);
  r.pageLeft = RPTMakeSection(n.pageLeft);
  r.pageRight = RPTMakeSection(n.pageRight);
  r.detail = RPTMakeSection(n.detail);
  // The column-headings level: the largest of the detail sections.
  r.columnHeadingsLevel = -1;
  for (RSection *s = r.detail; s; s = s->next) {
    if (s->headingMode > r.columnHeadingsLevel) r.columnHeadingsLevel = s->headingMode;
    RPTLayoutSection(*s);
  }
  for (RSection *s : {r.reportHeading, r.reportFooting, r.pageHeading, r.pageFooting})
    for (; s; s = s->next) RPTLayoutSection(*s);
  for (TreePoolHandle h = n.firstBreak; h != TR_NULL_HANDLE;) {
    ReportBreak b;
    if (NDLoad(h, b) != 0) throw ReportAbort{EC_NODE_OUTSIDE_PAGE};
    // Puts an end to the walk if the chain of breaks is overlong or loops back on itself.
    if (r.groups.size() > 512) throw ReportAbort{NDReportBad(h)};
    RGroup g;
    g.expression = b.expression;
    g.level = b.level;
    // Break expressions are bound through the run rather than to the current copies, which
    // detectBreak needs: it looks at the next member while the copies still hold the last one.
    XSBindToMembers(g.expression, r.run);
    g.headings = RPTMakeSection(b.headings);
    g.footings = RPTMakeSection(b.footings);
    for (RSection *s = g.headings; s; s = s->next) RPTLayoutSection(*s);
    for (RSection *s = g.footings; s; s = s->next) {
      RPTLayoutSection(*s);
      r.anyBreakFooting = true;
    }
    r.groups.push_back(std::move(g));
    h = b.next;
  }
  for (TreePoolHandle h = n.compute; h != TR_NULL_HANDLE; h = TreePoolHandle(NDWord(h, ComputeItem::kNext))) {
    ValueDescriptor t{};
    EVBindNode(TreePoolHandle(NDWord(h, ComputeItem::kExpression)), &t, r.run.context, r.currentSlots.data(), nullptr,
               r.run.items);
  }
  // Page lines and the body.
  if (!pageLinesGiven && !topGiven && !bottomGiven) r.pageLines = 60;
  // A margin that was given overrides the page lines, and a missing partner becomes 3. With page
  // size 66 and top margin 5, that gives 58 page lines and a body from row 6 to row 63.
  if (topGiven || bottomGiven) {
    if (!topGiven) r.topMargin = 3;
    if (!bottomGiven) r.bottomMargin = 3;
    r.pageLines = r.pageSize - r.topMargin - r.bottomMargin;
  }
  if (r.pageLines > kPageLinesMax) {
    RPTFail(RPT_ERR_PAGE_LINES_BIG, false);
    r.pageLines = kPageLinesMax;
  }
  if (r.pageLines > r.pageSize) r.pageLines = r.pageSize;
  // Checked after the margins are taken off, so margins that use up the page are caught here too.
  if (r.pageLines <= 0) RPTFail(RPT_ERR_PAGE_LINES, true, r.pageLines);
  r.firstBody = topGiven ? r.topMargin + 1 : 1;
  r.lastBody = topGiven ? r.pageSize - r.bottomMargin : r.pageLines;
  // Keeps the bottom of the body as it is before the footing takes its share. lastBody may shrink
  // below, while RPTWritePending places lines against this limit.
  r.bodyLimit = r.lastBody;
  if (!r.acrossForm()) {
    if (r.pageFooting && !r.pageFooting->lines.empty()) {
      const RLine &first = r.pageFooting->lines.front();
      if (first.kind == RPT_LINE_ABSOLUTE) {
        if (first.number - 1 >= r.bodyLimit) RPTFail(RPT_ERR_FOOTING_START, true, first.number);
        r.lastBody = first.number - 1;
      } else {
        // A footing without a fixed start reserves the sum of its line steps: steps of 2 and 1
        // turn a last row of 60 into 57. An absolute line further down is reported and becomes a
        // step of 1, so that it can be counted.
        int count = 0;
        for (size_t i = 0; i < r.pageFooting->lines.size(); ++i) {
          RLine &l = r.pageFooting->lines[i];
          if (l.kind == RPT_LINE_ABSOLUTE && i > 0) {
            RPTFail(RPT_ERR_FOOTING_LINE, false);
            l.kind = RPT_LINE_NEW;
            l.number = 1;
          }
          if (l.kind == RPT_LINE_NEW) count += l.number;
        }
        r.lastBody -= count;
      }
    }
    if (r.lastBody < r.firstBody) RPTFail(RPT_ERR_NO_BODY, true);
    // One more than the body rows plus one: a body from row 1 to 57 allows 58 split points.
    r.splitCapacity = size_t(r.lastBody - r.firstBody + 2);
  } else {
    RPTAcrossLayout();
  }
  if (r.leftMargin > 0) r.marginText.assign(size_t(r.leftMargin), ' ');
}

// Expects the first member to be loaded already. Its values are copied and the break values kept
// before any heading is emitted, so headings show the first member and the next one has something
// to be compared with.
void startReport(ReportState &r) {
  r.splits.clear();
  r.bodyFlag = r.headingFlag = r.footingFlag = 1;
  r.breakLevel = 0;
  r.predicted = 0;
  r.page = 0;
  EVSetCellInt32(SV_PAGE, 0);
  r.ending = false;
  r.footingAccumulated = false;
  r.evalOnlyPass = false;
  copyLive(r, r.current);
  if (r.pageFooting) copyLive(r, r.previous);
  for (RGroup &g : r.groups) keepValue(g);
  EVSetAggregateMode(1);
  // modeInForce must follow each lasting change of the aggregate mode, because RPTPageFooting
  // restores the mode from it.
  r.modeInForce = 1;
  if (!r.acrossForm()) {
    if (r.reportHeading) RPTReportHeading();
    RPTPageHeading();
  } else {
    RPTAcrossStart();
    r.bodyFlag = r.headingFlag = r.footingFlag = 1;
  }
  RPTBreakHeadings(0);
  // Level 0 marks the opening headings, for which all groups count as broken; -1 then means no
  // break until detectBreak finds one.
  r.breakLevel = -1;
}

// The outermost changed group, or the group count.
size_t detectBreak(ReportState &r) {
  size_t changed = r.groups.size();
  for (size_t i = 0; i < r.groups.size(); ++i) {
    RGroup &g = r.groups[i];
    g.changed = false;
    alignas(8) uint8_t scratch[EV_SCRATCH * 4];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(g.expression, &v);
    // Up to the first change, equal groups are passed over with their saved value intact. A
    // missing value equals only another missing one.
    if (changed == r.groups.size()) {
      bool same = v.state == VAL_STATE_VALUE ? g.saved.equals(v) : !g.saved.present;
      if (same) continue;
      g.changed = true;
      r.breakLevel = g.level;
      changed = i;
    } else {
      // Groups inside the break are flagged only if they share its level and differ themselves.
      // Deeper groups need no flag, since the heading and footing loops take them by level.
      g.changed = g.level == r.breakLevel && !g.saved.equals(v);
    }
    // Inner groups store the new value even if it is the same, so the next comparison is against
    // the first member of the new group.
    g.saved.keep(v);
    if (v.state != VAL_STATE_VALUE) g.saved.present = false;
  }
  if (changed == r.groups.size()) {
    r.breakLevel = -1;
    return changed;
  }
  // Within a new outer group, a repeated inner value has to print again, so suppression restarts
  // inside the break and in the detail.
  for (size_t i = changed + 1; i < r.groups.size(); ++i) {
    RPTRestartSuppression(r.groups[i].headings);
    RPTRestartSuppression(r.groups[i].footings);
  }
  RPTRestartSuppression(r.detail);
  return changed;
}

// Breaks all levels at once for the last footings, then prints the report footing, or just the
// last page if there is none. The mode is back at 1 on return.
void closeOutput(ReportState &r) {
  r.ending = true;
  EVSetAggregateMode(0);
  r.modeInForce = 0;
  r.breakLevel = 0;
  if (r.anyBreakFooting) RPTBreakFootings(0);
  if (!r.acrossForm()) {
    if (!r.reportFooting) {
      RPTPause();
      r.linesWritten = 0;
      RPTWritePending(r.pending.size());
      RPTPageFooting(2);
    } else {
      RPTReportFooting();
    }
  } else {
    RPTAcrossEnd();
  }
  EVSetAggregateMode(1);
  if (r.xml()) RPTWrite("</REPORT>\n");
}

// Each turn prints the member at hand and then reads the next. The old member stays in the current
// copies until its footings are out. The limit must be at least 1, because the first member is
// printed before it is tested.
void memberLoop(ReportState &r, SetEntry *entry, int32_t limit) {
  uint8_t member[XS_SET_BLOCK];
  int32_t &processed = XSMemberCounter();
  const OutputSettings &set = XSSettings();
  for (int32_t loop = 0;;) {
    XSEvalChain(r.node.compute);
    if (entry) {
      XSMemberBytes(r.root, member);
      if (int16_t rc = XSSetAppendMember(entry, member)) {
        ERRRaise(rc);
        return;
      }
      entry->lastMember += 1;
    }
    RPTDetail();
    EVSetAggregateMode(1);
    RPTAccumulate(r.reportFooting);
    for (RGroup &g : r.groups)
      for (RSection *s = g.footings; s; s = s->next) {
        RPTAccumulate(s);
        RPTConditionHolds(s->condition);
      }
    ++processed;
    EVSetCellInt32(SV_MEMBER_COUNT, processed);
    // Tested before the next read, so no member is fetched beyond the limit.
    if (++loop >= limit) {
      if (set.showProcessed) XSShowProcessed(true);
      closeOutput(r);
      return;
    }
    if (!XSSetRunOnce(r.root)) {
      closeOutput(r);
      return;
    }
    size_t changed = r.groups.empty() ? 0 : detectBreak(r);
    bool broke = !r.groups.empty() && changed < r.groups.size();
    // Must come before copyLive: the footings close the old group and need its last member,
    // although the live records already hold the next one.
    if (broke && r.anyBreakFooting) {
      EVSetAggregateMode(0);
      r.modeInForce = 0;
      RPTBreakFootings(changed);
      EVSetAggregateMode(1);
      r.modeInForce = 1;
    }
    // The page footing needs the member that ended the page, so it is saved before the current
    // copies are overwritten.
    if (r.pageFooting) r.previous = r.current;
    copyLive(r, r.current);
    if (r.pageFooting) {
      // If a page footing printed during the break has already counted this member, only the flag
      // is cleared.
      if (!r.footingAccumulated)
        RPTAccumulate(r.pageFooting);
      else
        r.footingAccumulated = false;
    }
    // Comes after copyLive, so the headings show the first member of the new group.
    if (broke) RPTBreakHeadings(changed);
    if (set.showProcessed) XSShowProcessed(false);
    // An interrupt ends the report in the same way as the end of the set, with its footings
    // printed.
    if (RTBreakFlag()) {
      if (set.showProcessed) XSShowProcessed(true);
      closeOutput(r);
      return;
    }
  }
}

}  // namespace

int16_t XSReportStatement(TreePoolHandle node, TreePoolHandle *) {
  auto r = std::make_unique<ReportState>();
  if (int16_t rc = NDLoad(node, r->node)) return rc;
  r->root = XSSetPrepare(r->node.setEval, &r->run);
  if (r->root == TR_NULL_HANDLE) return XS_GROUP1;
  XSResetProcessed();
  XSMemberCounter() = 0;
  XSSetRecordLimit(r->node.count, 2147483647);
  int32_t limit = XSRecordLimit();
  if (limit <= 0) return XS_GROUP1;
  current = r.get();
  SetEntry entry;
  bool named = !r->node.name.empty();
  // Only a set that was really opened is released at the end; an abort in openOutput leaves this
  // false.
  bool opened = false;
  try {
    if (named && XSBeginNamedSet(r->root, r->node.name.c_str(), &entry) != 0) {
      current = nullptr;
      return XS_GROUP1;
    }
    XSRequestAll(r->root);
    // Stands inside the try, because a fatal geometry error throws before any member is read.
    openOutput(*r);
    if (int16_t rc = XSSetOpen(r->root)) {
      ERRRaise(rc);
    } else {
      opened = true;
      if (!XSSetRunOnce(r->root)) {
        // With no members there are no headings or footings, but the XML element opened by
        // openOutput still has to be closed.
        if (r->xml()) RPTWrite("</REPORT>\n");
      } else {
        startReport(*r);
        memberLoop(*r, named ? &entry : nullptr, limit);
      }
    }
  } catch (const ReportAbort &) {
    // Lines queued but not yet written are dropped, so an aborted report prints nothing further.
    r->pending.clear();
  }
  // Also reached after an abort or a failed open, so the named set is entered with the members
  // appended up to then.
  if (named) {
    XSSetReleaseBlock();
    int16_t rc = 0;
    XSSetEnter(entry, &rc);
    if (rc) ERRRaise(rc);
  }
  // An abort can strike while either mode is 0, for example inside a break footing, so both are
  // put back for the statements that follow.
  EVSetAggregateMode(1);
  EVSetAssignMode(1);
  if (opened) XSSetRelease(r->root);
  // The state is destroyed on return, so the pointer must not outlive it.
  current = nullptr;
  return XS_GROUP1;
}

ReportState *RPTCurrent() { return current; }

// The argument -32768 means that the message has none. A fatal error is raised first and then
// thrown as ReportAbort, which XSReportStatement catches; any other error returns to the caller,
// which carries on.
void RPTFail(int16_t code, bool fatal, int argument) {
  if (argument != -32768) ERRPushInt16(2, int16_t(argument));
  ERRRaise(code);
  if (fatal) throw ReportAbort{code};
}

void RPTWrite(const std::string &text) { CHNWriteLineFlush(&RTOutputChannel(), text.c_str()); }

// Page 1 goes by without a pause, and after it every pause-th page stops: a setting of 2 pauses at
// pages 3, 5 and 7. It runs before a page is written, and quitting at the pager aborts the report.
void RPTPause() {
  ReportState &r = *current;
  if (r.pause <= 0 || r.page == 1 || (r.page - 1) % r.pause != 0) return;
  if (!XSHooks().consolePause) {
    RPTWrite("!!VQUIT!!\n");
    return;
  }
  if (XSPagerQuits()) RPTFail(RPT_ERR_PAUSE_QUIT, true);
}

void RPTRestartAllSuppression() {
  ReportState &r = *current;
  for (RGroup &g : r.groups) {
    RPTRestartSuppression(g.headings);
    RPTRestartSuppression(g.footings);
  }
  RPTRestartSuppression(r.detail);
}

// The return code is dropped here, so a caller does not learn from this function that the node
// failed to load.
void RPTRun(TreePoolHandle node) { XSReportStatement(node, nullptr); }

