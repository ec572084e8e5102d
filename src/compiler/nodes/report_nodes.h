// The REPORT statement (code 7) and its records in the statement region.
// Words are int16 little-endian; 511 is the null handle.
//
// Report, 76 bytes:
//   0 code 7 | 2 set evaluation | 4 int32 previous-member copies and
//   8 int32 current-member copies (pointer-table indexes, 0 from the
//   builder) | 12 PAGESIZE | 14 PAGELINES | 16 PAGEWIDTH | 18 TOPMARGIN |
//   20 BOTTOMMARGIN | 22 LEFTMARGIN | 24 COLUMN spacing | 26 PAUSE (each
//   the handle of its value, 511 until given) | 28 FORMAT (511 down, the
//   handle of n for ACROSS n, 65527 XMLSIMPLE, 65526 GRAPH) | 30 page
//   heading | 32 page footing | 34 page left side | 36 page right side |
//   38 first detail section | 40 first break group | 42 last break group |
//   44 report heading | 46 report footing (sections, 511 none) | 48 first
//   across level (511 none) | 50 repeat level (1, then the page heading's
//   BREAK HEADINGS setting) | 52 record count | 54 per-member expressions
//   (COMPUTE list) | 56 result-set name, 19 characters and a zero
// Section, 22 bytes:
//   0 kind | 2 first item | 4 first line | 6 suppression chain (run time;
//   511 from the builder) | 8 next section of the chain | 10 heading mode |
//   12 placement (uint8: 0 down, 1 across, 2 not written) | 13 evaluate-only
//   (uint8) | 14 widest line | 16 declared width (-1) | 18 condition (511
//   none) | 20 BREAK HEADINGS level noted for the section (-1 none)
// Item, 12 bytes:
//   0 expression | 2 next item | 4 attribute record (511 defaults) |
//   6 heading text handle (511 none) | 8 heading length | 10 print flag
//   (uint8: 1, 0 NOPRINT) | 11 aggregate flag (uint8)
// Attribute record, 22 bytes:
//   0 line mode | 1 column mode | 2 flow mode | 3 SUPPRESS | 4 UNDERLINE
//   (uint8 each, 1 default) | 5 value type (uint8, run time) | 6 NEWPAGE
//   count | 8 line number or NEWLINE count | 10 spacing or column |
//   12 WIDTH (-1 each) | 14 wrap state (511) | 16 MASK text constant (511) |
//   18 compiled mask (511) | 20 suppression state (511)
// Break group, 36 bytes:
//   0 spare | 2 break expression | 4 headings section | 6 footings section |
//   8 level | 10-25 saved value (run time) | 26 next group | 28 previous
//   group | 30 changed flag | 32 across level (511) | 34 spare
// Break expression record and across level, 10 bytes:
//   0 spare | 2 next (511 end) | 4 operand (break expression record: the
//   expression; across level: the level number) | 6 headings | 8 footings
#pragma once
#include <cstdint>
#include <string>

#include "compiler/nodes/stmt_codes.h"
#include "runtime/memory/tree_pool.h"

// Section kinds.
enum : int16_t {
  RPT_DETAIL = 1,
  RPT_PAGE_HEADING = 3,
  RPT_BREAK_HEADING = 4,
  RPT_REPORT_HEADING = 5,
  RPT_PAGE_FOOTING = 6,
  RPT_BREAK_FOOTING = 7,
  RPT_REPORT_FOOTING = 8,
  RPT_PAGE_LEFT = 9,
  RPT_PAGE_RIGHT = 10,
  RPT_ROW_HEADING = 11,
  RPT_ROW_FOOTING = 12,
};

// Placements of a section.
enum : uint8_t { RPT_PLACE_DOWN = 0, RPT_PLACE_ACROSS = 1, RPT_PLACE_UNSET = 2 };

// The FORMAT word's special values (the run time takes them as they are).
constexpr TreePoolHandle RPT_FORMAT_XML = 65527;    // -9
constexpr TreePoolHandle RPT_FORMAT_GRAPH = 65526;  // -10

// Item attribute modes.
enum : uint8_t {
  RPT_LINE_CONTINUE = 1,
  RPT_LINE_ABSOLUTE = 2,
  RPT_LINE_NEW = 3,
  RPT_LINE_OVER = 4,
  RPT_LINE_EVAL_ONLY = 5,  // a laid-out line of non-printing items
  RPT_COLUMN_NEXT = 1,
  RPT_COLUMN_SPACES = 2,
  RPT_COLUMN_AT = 3,
  RPT_COLUMN_CENTER = 4,
  RPT_FLOW_NONE = 1,
  RPT_FLOW_WRAP = 2,
  RPT_FLOW_SPAN = 3,
  RPT_OFF = 1,
  RPT_ON = 2,
};

struct ReportNode {
  static constexpr int kSize = 76;
  static constexpr int kCode = 0, kSetEval = 2, kPrevCopies = 4, kCurCopies = 8, kSettings = 12, kFormat = 28,
                       kPageHeading = 30, kPageFooting = 32, kPageLeft = 34, kPageRight = 36, kDetail = 38,
                       kFirstBreak = 40, kLastBreak = 42, kReportHeading = 44, kReportFooting = 46, kAcross = 48,
                       kRepeatLevel = 50, kCount = 52, kCompute = 54, kName = 56, kNameRoom = 20;
  // The settings words in order (PAGESIZE .. PAUSE), then FORMAT.
  enum Setting { PAGE_SIZE, PAGE_LINES, PAGE_WIDTH, TOP_MARGIN, BOTTOM_MARGIN, LEFT_MARGIN, SPACING, PAUSE, FORMAT,
                 SETTINGS };
  TreePoolHandle setEval = TR_NULL_HANDLE;
  uint32_t prevCopies = 0, curCopies = 0;
  TreePoolHandle settings[SETTINGS];
  TreePoolHandle pageHeading = TR_NULL_HANDLE, pageFooting = TR_NULL_HANDLE;
  TreePoolHandle pageLeft = TR_NULL_HANDLE, pageRight = TR_NULL_HANDLE;
  TreePoolHandle detail = TR_NULL_HANDLE, firstBreak = TR_NULL_HANDLE, lastBreak = TR_NULL_HANDLE;
  TreePoolHandle reportHeading = TR_NULL_HANDLE, reportFooting = TR_NULL_HANDLE;
  TreePoolHandle across = TR_NULL_HANDLE;
  int16_t repeatLevel = 1;
  TreePoolHandle count = TR_NULL_HANDLE;
  TreePoolHandle compute = TR_NULL_HANDLE;
  std::string name;

  ReportNode();
  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ReportNode &out);
  void encode(uint8_t *p) const;
};

struct ReportSection {
  static constexpr int kSize = 22;
  static constexpr int kKind = 0, kFirstItem = 2, kFirstLine = 4, kSuppress = 6, kNext = 8, kHeadingMode = 10,
                       kPlacement = 12, kEvalOnly = 13, kWidest = 14, kDeclaredWidth = 16, kCondition = 18,
                       kBreakLevel = 20;
  int16_t kind = RPT_DETAIL;
  TreePoolHandle firstItem = TR_NULL_HANDLE;
  TreePoolHandle firstLine = TR_NULL_HANDLE;
  TreePoolHandle suppress = TR_NULL_HANDLE;
  TreePoolHandle next = TR_NULL_HANDLE;
  int16_t headingMode = -1;
  uint8_t placement = RPT_PLACE_DOWN;
  uint8_t evalOnly = 0;
  int16_t widest = 0;
  int16_t declaredWidth = -1;
  TreePoolHandle condition = TR_NULL_HANDLE;
  int16_t breakLevel = -1;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ReportSection &out);
  void encode(uint8_t *p) const;
};

struct ReportItem {
  static constexpr int kSize = 12;
  static constexpr int kExpression = 0, kNext = 2, kAttrs = 4, kHeading = 6, kHeadingLength = 8, kPrints = 10,
                       kAggregate = 11;
  TreePoolHandle expression = TR_NULL_HANDLE;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle attrs = TR_NULL_HANDLE;
  TreePoolHandle heading = TR_NULL_HANDLE;
  int16_t headingLength = 0;
  uint8_t prints = 1;
  uint8_t aggregate = 0;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ReportItem &out);
  void encode(uint8_t *p) const;
};

struct ReportItemAttrs {
  static constexpr int kSize = 22;
  static constexpr int kLineMode = 0, kColumnMode = 1, kFlow = 2, kSuppress = 3, kUnderline = 4, kValueType = 5,
                       kNewPage = 6, kLineNumber = 8, kColumn = 10, kWidth = 12, kWrapState = 14, kMask = 16,
                       kCompiledMask = 18, kSuppressState = 20;
  uint8_t lineMode = RPT_LINE_CONTINUE;
  uint8_t columnMode = RPT_COLUMN_NEXT;
  uint8_t flow = RPT_FLOW_NONE;
  uint8_t suppress = RPT_OFF;
  uint8_t underline = RPT_OFF;
  uint8_t valueType = 0;
  int16_t newPage = -1;
  int16_t lineNumber = -1;
  int16_t column = -1;
  int16_t width = -1;
  TreePoolHandle wrapState = TR_NULL_HANDLE;
  TreePoolHandle mask = TR_NULL_HANDLE;
  TreePoolHandle compiledMask = TR_NULL_HANDLE;
  TreePoolHandle suppressState = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ReportItemAttrs &out);
  void encode(uint8_t *p) const;
};

struct ReportBreak {
  static constexpr int kSize = 36;
  static constexpr int kExpression = 2, kHeadings = 4, kFootings = 6, kLevel = 8, kSaved = 10, kSavedRoom = 16,
                       kNext = 26, kPrevious = 28, kChanged = 30, kAcross = 32;
  TreePoolHandle expression = TR_NULL_HANDLE;
  TreePoolHandle headings = TR_NULL_HANDLE;
  TreePoolHandle footings = TR_NULL_HANDLE;
  int16_t level = 0;
  TreePoolHandle next = TR_NULL_HANDLE;
  TreePoolHandle previous = TR_NULL_HANDLE;
  int16_t changed = 0;
  TreePoolHandle across = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ReportBreak &out);
  // Writes every word but the saved value (bytes 10-25).
  void encode(uint8_t *p) const;
};

// A break expression record (operand: the expression) and an across level
// of COLUMN BREAK (operand: the level number) share this layout.
struct ReportBreakExpr {
  static constexpr int kSize = 10;
  static constexpr int kNext = 2, kOperand = 4, kHeadings = 6, kFootings = 8;
  TreePoolHandle next = TR_NULL_HANDLE;
  int16_t operand = 0;
  TreePoolHandle headings = TR_NULL_HANDLE;
  TreePoolHandle footings = TR_NULL_HANDLE;

  int size() const { return kSize; }
  static bool decode(const uint8_t *p, int room, ReportBreakExpr &out);
  void encode(uint8_t *p) const;
};
