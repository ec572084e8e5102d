// The state of the running report, shared by the files of this folder:
// the laid-out sections, lines and items (made once at report start from
// the compiler's records of nodes/report_nodes.h), the break groups, the
// page geometry and counters, the pending lines of the line forms and
// their split points, and the across page buffer. Everything lives in one
// ReportState object that the run owns, so that it is freed on every way out.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "compiler/nodes/report_nodes.h"
#include "interpreter/sets/set_eval.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

enum : int16_t {
  RPT_ERR_FOOTING_LINE = 6501,
  RPT_ERR_COLUMN_ZERO = 6503,
  RPT_ERR_LINE_ZERO = 6504,
  RPT_ERR_LINE_PLACE = 6505,
  RPT_ERR_PAGE_LINES_BIG = 6506,
  RPT_ERR_PAGE_LINES = 6507,
  RPT_ERR_FOOTING_START = 6508,
  RPT_ERR_NO_BODY = 6509,
  RPT_ERR_SPLIT_FULL = 6510,
  RPT_ERR_NO_MEMORY = 6511,
  RPT_ERR_PAUSE_QUIT = 6512,  // vakrun: the user answered q at the pager
};

// Thrown by a fatal report error after it was raised; caught by the run.
struct ReportAbort {
  int16_t code;
};
// Raises the error (with a line number argument when given) and, when
// fatal, unwinds to the run.
void RPTFail(int16_t code, bool fatal, int argument = -32768);

// A value kept across members (a break group's saved value, the last
// printed value of a suppressed item).
struct SavedValue {
  bool present = false;
  ValueDescriptor v{};
  std::vector<uint8_t> bytes;
  void keep(const ValueDescriptor &value);
  bool equals(const ValueDescriptor &value) const;
};

struct WrapState {
  bool active = false;
  bool text = true;     // kind 1 text value, else 2
  int width = 0;
  std::string buffer;   // the text left to place
  size_t position = 0;
  bool done = true;
};

struct RItem {
  TreePoolHandle expression = TR_NULL_HANDLE;
  ReportItemAttrs a;
  bool prints = true, aggregate = false;
  std::string label;
  uint8_t type = VAL_CHAR;     // the value type found at layout
  int column = 0, width = 0;
  int display = 0;  // the value's display length (the mask's length under a mask)
  TreePoolHandle mask = TR_NULL_HANDLE;  // compiled mask
  std::string maskText;
  bool wraps = false;
  WrapState wrap;
  bool suppress = false;
  int suppressFirst = 1;
  SavedValue last;
  int height = 1;
};

struct RLine {
  uint8_t kind = RPT_LINE_CONTINUE;
  int16_t number = 0, newPage = -1;
  std::vector<int> items;  // indexes into the section's items
  int width = 0;
  bool underline = false;
  int height = 1;
};

struct RSection {
  TreePoolHandle handle = TR_NULL_HANDLE;
  int16_t kind = RPT_DETAIL;
  std::vector<RItem> items;
  std::vector<RLine> lines;
  RSection *next = nullptr;  // the next alternative
  int16_t headingMode = -1;
  uint8_t placement = RPT_PLACE_UNSET;
  bool evalOnly = true;
  TreePoolHandle condition = TR_NULL_HANDLE;
  int widest = 0, height = 0, declaredWidth = -1;
};

struct RGroup {
  TreePoolHandle expression = TR_NULL_HANDLE;
  RSection *headings = nullptr, *footings = nullptr;
  int16_t level = 0;
  SavedValue saved;
  bool changed = false;
  struct RAcross *across = nullptr;
};

struct RAcross {
  int16_t level = 0;
  RSection *heading = nullptr, *footing = nullptr;
};

struct PendingLine {
  uint8_t kind = RPT_LINE_NEW;
  int16_t number = 1;
  std::string text;  // the used width, then the line end
};

struct SplitPoint {
  size_t first = 0;  // index of the section's first pending line
  int16_t kind = 0, level = -1;
};

struct ReportState {
  ReportNode node;
  TreePoolHandle root = TR_NULL_HANDLE;
  SetRunParts run;
  std::vector<std::unique_ptr<RSection>> sections;
  RSection *pageHeading = nullptr, *pageFooting = nullptr, *pageLeft = nullptr, *pageRight = nullptr;
  RSection *detail = nullptr, *reportHeading = nullptr, *reportFooting = nullptr;
  std::vector<RGroup> groups;  // outermost first
  std::vector<std::unique_ptr<RAcross>> across;
  RAcross *acrossZero = nullptr;
  bool anyBreakFooting = false;

  // Member copies: per item of the set the current and previous record.
  std::vector<std::vector<uint8_t>> current, previous;
  std::vector<uint8_t *> currentSlots, previousSlots;

  // Geometry.
  int pageSize = 66, pageLines = -1, pageWidth = 80, topMargin = -1, bottomMargin = -1, leftMargin = 0, spacing = 2,
      pause = 0, format = -1;
  int firstBody = 1, lastBody = 66, bodyLimit = 66;
  std::string marginText;
  int columnHeadingsLevel = -1;

  // Counters.
  int32_t page = 0;
  int16_t breakLevel = -1;
  bool ending = false;
  bool footingAccumulated = false;
  int16_t modeInForce = 1;
  bool evalOnlyPass = false;  // the accumulation pass: only aggregate items

  // Line forms.
  std::vector<PendingLine> pending;
  int linesWritten = 0;
  int predicted = 0;
  std::vector<SplitPoint> splits;
  size_t splitCapacity = 0;
  int16_t splitKind = 0, splitLevel = -1;
  int bodyFlag = 1, headingFlag = 1, footingFlag = 1;

  // Across form.
  std::vector<char> pageBuffer;
  int row = 0, highest = 0, offset = 0, blocks = 0, usableWidth = 80, acrossHeight = 0;

  bool xml() const { return format == -9; }
  bool acrossForm() const { return format >= 0; }
  int rowBytes() const { return pageWidth + 2; }
};

// The running report (null outside a run).
ReportState *RPTCurrent();

// Output.
void RPTWrite(const std::string &text);
void RPTPause();

// Sections (report_layout.cpp).
void RPTLayoutSection(RSection &s);
RSection *RPTMakeSection(TreePoolHandle handle);
void RPTEvalSection(RSection &s);
void RPTEvalLine(RSection &s, const RLine &line);
void RPTEmitLine(RSection &s, const RLine &line, int split);
void RPTColumnHeadings(int split);
bool RPTConditionHolds(TreePoolHandle condition);
RSection *RPTChoose(RSection *first);
void RPTAccumulate(RSection *s);
void RPTRestartSuppression(RSection *s);
void RPTRestartAllSuppression();
// Evaluates an item into v (scratch given by the caller).
void RPTEvalItem(const RItem &item, ValueDescriptor *v);
// The wrap state of an item over its value, and its next segment into a
// field of width characters.
void RPTWrapStart(RItem &it, const ValueDescriptor &value);
void RPTWrapNext(RItem &it, char *field, int width);
// A wrap state over a text, and its next segment into a field of width
// characters (mode RPT_FLOW_WRAP or RPT_FLOW_SPAN; with headings a
// segment of a value other than text is right-justified).
void RPTWrapBegin(WrapState &w, const std::string &text);
void RPTWrapSegment(WrapState &w, char *field, int width, int mode, bool headings);
// The XML element of a section kind.
const char *RPTXmlSectionName(int kind);
void RPTXmlItem(const RItem &item, const char *field, int length);
// A field's text escaped for XML (blanks kept) in UTF-8.
std::string RPTXmlText(const char *field, int length);

// Pages of the line forms (report_pages.cpp).
void RPTQueue(uint8_t kind, int16_t number, int width, char lineEnd, int split, int sectionKind);
void RPTWritePending(size_t stop);
void RPTPageBreak(int newPage, int footingMode, int headingMode);
int RPTCheckFit(int footingMode, int headingMode);
void RPTPageFooting(int mode);
void RPTPageHeading();
void RPTPageHeadingWithBreaks();
void RPTReportHeading();
void RPTReportFooting();
void RPTDetail();
void RPTBreakHeadings(size_t changed);
void RPTBreakFootings(size_t changed);
void RPTRecomputePredicted();

// Across form (report_across.cpp).
void RPTClearPage();
void RPTWritePage();
void RPTPlaceSection(RSection *s);
void RPTEndAcrossRow(RAcross *level);
void RPTNewAcrossPage();
void RPTAcrossLayout();
void RPTAcrossStart();
void RPTAcrossEnd();
void RPTAcrossBreakHeadings(size_t changed);
void RPTAcrossBreakFootings(size_t changed);
