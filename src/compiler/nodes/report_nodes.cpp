// Codecs of the REPORT statement's records (see report_nodes.h).
#include "compiler/nodes/report_nodes.h"

#include "compiler/nodes/codec_words.h"
#include "compiler/nodes/node_access.h"

using namespace ndcodec;

// Settings is the one member without an initializer in the class, so it is filled here; otherwise
// a new node would hold indeterminate handles that encode would write to the page.
ReportNode::ReportNode() {
  // The loop covers FORMAT too, as the last entry, where 511 stands for a report that runs down.
  for (TreePoolHandle &s : settings) s = TR_NULL_HANDLE;
}

// The room test comes first, so the code word is not read from a record that is cut short. On
// false, out keeps its earlier contents. The settings loop steps two bytes from 12: PAUSE (7) is
// read at 26 and FORMAT (8) at 28, which is kFormat, and the page heading follows at 30.
bool ReportNode::decode(const uint8_t *p, int room, ReportNode &out) {
  if (room < kSize || g16(p, kCode) != XS_REPORT) return false;
  out.setEval = gu16(p, kSetEval);
  out.prevCopies = gu32(p, kPrevCopies);
  out.curCopies = gu32(p, kCurCopies);
  for (int i = 0; i < SETTINGS; ++i) out.settings[i] = gu16(p, kSettings + 2 * i);
  out.pageHeading = gu16(p, kPageHeading);
  out.pageFooting = gu16(p, kPageFooting);
  out.pageLeft = gu16(p, kPageLeft);
  out.pageRight = gu16(p, kPageRight);
  out.detail = gu16(p, kDetail);
  out.firstBreak = gu16(p, kFirstBreak);
  out.lastBreak = gu16(p, kLastBreak);
  out.reportHeading = gu16(p, kReportHeading);
  out.reportFooting = gu16(p, kReportFooting);
  out.across = gu16(p, kAcross);
  out.repeatLevel = g16(p, kRepeatLevel);
  out.count = gu16(p, kCount);
  out.compute = gu16(p, kCompute);
  out.name = NDGetFixedText(p, kName, kNameRoom);
  return true;
}

// Takes no room argument: the caller must provide 76 writable bytes at p. The code word is written
// as a constant, so that decode accepts the record again.
void ReportNode::encode(uint8_t *p) const {
  p16(p, kCode, XS_REPORT);
  p16(p, kSetEval, setEval);
  p32(p, kPrevCopies, prevCopies);
  p32(p, kCurCopies, curCopies);
  for (int i = 0; i < SETTINGS; ++i) p16(p, kSettings + 2 * i, settings[i]);
  p16(p, kPageHeading, pageHeading);
  p16(p, kPageFooting, pageFooting);
  p16(p, kPageLeft, pageLeft);
  p16(p, kPageRight, pageRight);
  p16(p, kDetail, detail);
  p16(p, kFirstBreak, firstBreak);
  p16(p, kLastBreak, lastBreak);
  p16(p, kReportHeading, reportHeading);
  p16(p, kReportFooting, reportFooting);
  p16(p, kAcross, across);
  p16(p, kRepeatLevel, repeatLevel);
  p16(p, kCount, count);
  p16(p, kCompute, compute);
  NDPutFixedText(p, kName, kNameRoom, name);
}

// A section carries no statement code, so only its length is tested and an unknown kind is passed
// through. The caller must know that p points at a section.
bool ReportSection::decode(const uint8_t *p, int room, ReportSection &out) {
  if (room < kSize) return false;
  out.kind = g16(p, kKind);
  out.firstItem = gu16(p, kFirstItem);
  out.firstLine = gu16(p, kFirstLine);
  out.suppress = gu16(p, kSuppress);
  out.next = gu16(p, kNext);
  out.headingMode = g16(p, kHeadingMode);
  out.placement = p[kPlacement];
  out.evalOnly = p[kEvalOnly];
  out.widest = g16(p, kWidest);
  out.declaredWidth = g16(p, kDeclaredWidth);
  out.condition = gu16(p, kCondition);
  out.breakLevel = g16(p, kBreakLevel);
  return true;
}

// Placement and evalOnly are single bytes at 12 and 13; a word write for the first would overwrite
// the second.
void ReportSection::encode(uint8_t *p) const {
  p16(p, kKind, kind);
  p16(p, kFirstItem, firstItem);
  p16(p, kFirstLine, firstLine);
  p16(p, kSuppress, suppress);
  p16(p, kNext, next);
  p16(p, kHeadingMode, headingMode);
  p[kPlacement] = placement;
  p[kEvalOnly] = evalOnly;
  p16(p, kWidest, widest);
  p16(p, kDeclaredWidth, declaredWidth);
  p16(p, kCondition, condition);
  p16(p, kBreakLevel, breakLevel);
}

// Checks length only; next and attrs come back as raw handles, which the caller follows, with 511
// ending the chain or meaning default attributes.
bool ReportItem::decode(const uint8_t *p, int room, ReportItem &out) {
  if (room < kSize) return false;
  out.expression = gu16(p, kExpression);
  out.next = gu16(p, kNext);
  out.attrs = gu16(p, kAttrs);
  out.heading = gu16(p, kHeading);
  out.headingLength = g16(p, kHeadingLength);
  out.prints = p[kPrints];
  out.aggregate = p[kAggregate];
  return true;
}

// Fills all 12 bytes, so nothing of the slot's earlier contents remains.
void ReportItem::encode(uint8_t *p) const {
  p16(p, kExpression, expression);
  p16(p, kNext, next);
  p16(p, kAttrs, attrs);
  p16(p, kHeading, heading);
  p16(p, kHeadingLength, headingLength);
  p[kPrints] = prints;
  p[kAggregate] = aggregate;
}

// Counts and positions go into signed fields, so a stored FF FF comes back as -1, not given, while
// the handles use 511 for none.
bool ReportItemAttrs::decode(const uint8_t *p, int room, ReportItemAttrs &out) {
  if (room < kSize) return false;
  out.lineMode = p[kLineMode];
  out.columnMode = p[kColumnMode];
  out.flow = p[kFlow];
  out.suppress = p[kSuppress];
  out.underline = p[kUnderline];
  out.valueType = p[kValueType];
  out.newPage = g16(p, kNewPage);
  out.lineNumber = g16(p, kLineNumber);
  out.column = g16(p, kColumn);
  out.width = g16(p, kWidth);
  out.wrapState = gu16(p, kWrapState);
  out.mask = gu16(p, kMask);
  out.compiledMask = gu16(p, kCompiledMask);
  out.suppressState = gu16(p, kSuppressState);
  return true;
}

// Also writes the run-time fields (value type, wrap state, compiled mask, suppression state), so
// encoding a fresh object over a record in use resets them.
void ReportItemAttrs::encode(uint8_t *p) const {
  p[kLineMode] = lineMode;
  p[kColumnMode] = columnMode;
  p[kFlow] = flow;
  p[kSuppress] = suppress;
  p[kUnderline] = underline;
  p[kValueType] = valueType;
  p16(p, kNewPage, newPage);
  p16(p, kLineNumber, lineNumber);
  p16(p, kColumn, column);
  p16(p, kWidth, width);
  p16(p, kWrapState, wrapState);
  p16(p, kMask, mask);
  p16(p, kCompiledMask, compiledMask);
  p16(p, kSuppressState, suppressState);
}

// The saved value at 10-25 is not copied to out, so a decoded group is not a full copy of its
// record.
bool ReportBreak::decode(const uint8_t *p, int room, ReportBreak &out) {
  if (room < kSize) return false;
  out.expression = gu16(p, kExpression);
  out.headings = gu16(p, kHeadings);
  out.footings = gu16(p, kFootings);
  out.level = g16(p, kLevel);
  out.next = gu16(p, kNext);
  out.previous = gu16(p, kPrevious);
  out.changed = g16(p, kChanged);
  out.across = gu16(p, kAcross);
  return true;
}

// Bytes 0-1 and 34-35 are left untouched as well. Decoding, changing and encoding at the same
// place therefore keeps the saved value; encoding elsewhere does not carry it along.
void ReportBreak::encode(uint8_t *p) const {
  p16(p, kExpression, expression);
  p16(p, kHeadings, headings);
  p16(p, kFootings, footings);
  p16(p, kLevel, level);
  p16(p, kNext, next);
  p16(p, kPrevious, previous);
  p16(p, kChanged, changed);
  p16(p, kAcross, across);
}

// Nothing in the record tells an expression handle from a level number in operand; the caller must
// know from the chain it is following.
bool ReportBreakExpr::decode(const uint8_t *p, int room, ReportBreakExpr &out) {
  if (room < kSize) return false;
  out.next = gu16(p, kNext);
  out.operand = g16(p, kOperand);
  out.headings = gu16(p, kHeadings);
  out.footings = gu16(p, kFootings);
  return true;
}

// Writing starts at byte 2, so the spare word at 0 keeps what it held.
void ReportBreakExpr::encode(uint8_t *p) const {
  p16(p, kNext, next);
  p16(p, kOperand, operand);
  p16(p, kHeadings, headings);
  p16(p, kFootings, footings);
}
