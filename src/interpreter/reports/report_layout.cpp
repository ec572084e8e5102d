// ReportState sections: their layout into lines and item fields at report
// start, and the formatting of one line in the line forms (masks, value
// conversion into the field, word wrap and character span, underlining,
// repeated-value suppression, the null text, the XML elements), the
// evaluate-only and accumulation passes and the column headings.
#include <cstring>

#include "interpreter/builtins/edit_masks.h"
#include "interpreter/builtins/str_routines.h"
#include "runtime/values/bytes.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/output_settings.h"
#include "interpreter/reports/report_internal.h"
#include "runtime/io/xml_output.h"

namespace {

// Counts the sections of the whole report, not of one chain, because RPTMakeSection adds them to
// the same r.sections.
constexpr size_t kMaxSections = 4096;

// Compares the low five bits, so that flag bits above them do not hide a text type.
bool isText(uint8_t type) { return (type & 0x1F) == VAL_CHAR; }

// A null handle, a failed load and an empty constant give the same empty string, which the layout
// takes as no label or no mask.
std::string constText(TreePoolHandle h) {
  ConstNode c;
  if (h == TR_NULL_HANDLE || NDLoad(h, c) != 0) return "";
  const uint8_t *d = NDConstData(c);
  return d && c.length > 0 ? std::string(reinterpret_cast<const char *>(d), size_t(c.length)) : "";
}

// The text of a value for wrapping: text without trailing blanks, any
// other value as a text of 17 from its first non-blank.
std::string wrapText(const ValueDescriptor &v, bool text) {
  int16_t n = 0;
  const uint8_t *t = nullptr;
  uint8_t scratch[24];
  if (text) {
    EVTextOf(&v, &n, &t, scratch);
    while (n > 0 && t[n - 1] == ' ') --n;
    return std::string(reinterpret_cast<const char *>(t), size_t(n > 0 ? n : 0));
  }
  // If the conversion leaves 15 blanks and then 42, i stops at 15 and the text is "42". A field of
  // blanks gives an empty text, which ends the wrapping at once.
  char buffer[17];
  ValueDescriptor target{VAL_CHAR, VAL_STATE_VALUE, -1, 17, reinterpret_cast<uint8_t *>(buffer)};
  VALConvert(&v, &target);
  int i = 0;
  while (i < 17 && buffer[i] == ' ') ++i;
  return std::string(buffer + i, size_t(17 - i));
}

// A line may break after one of these characters; the character itself stays on the line it ends.
bool breakChar(char c) { return c == ' ' || c == '-' || c == '/' || c == ','; }

}  // namespace

// Leaves w.text as it is, so the caller sets it beforehand when the value is not text.
void RPTWrapBegin(WrapState &w, const std::string &text) {
  w.buffer = text;
  w.position = 0;
  w.done = text.empty();
}

// Copies the next piece of the text and moves position past it. Just the piece itself is written,
// so the field must hold blanks before the call. While text is left, a call uses up at least one
// character, which lets callers loop until done.
void RPTWrapSegment(WrapState &w, char *field, int width, int mode, bool headings) {
  // Without room the state is marked done, because the callers' loops would otherwise not end.
  if (w.done || width <= 0) {
    w.done = true;
    return;
  }
  if (!w.text) {
    size_t rest = w.buffer.size() - w.position;
    // The odd part comes first, right-justified, so that the later rows are full: "12345678" at
    // width 5 gives "123" and then "45678".
    size_t seg = rest < size_t(width) ? rest : (rest % size_t(width) ? rest % size_t(width) : size_t(width));
    std::memcpy(field + width - int(seg), w.buffer.data() + w.position, seg);
    w.position += seg;
    if (w.position >= w.buffer.size()) w.done = true;
    return;
  }
  if (mode == RPT_FLOW_WRAP)
    while (w.position < w.buffer.size() && w.buffer[w.position] == ' ') ++w.position;
  // Skipping blanks can use up the text; the piece is then empty and the state becomes done below.
  size_t rest = w.buffer.size() - w.position;
  const char *p = w.buffer.data() + w.position;
  size_t seg = 0, skip = 0;
  // A line feed inside the remaining text ends the piece early. It is stepped over through skip
  // but not copied into the field.
  if (rest <= size_t(width)) {
    const void *lf = std::memchr(p, '\n', rest);
    seg = lf ? size_t(static_cast<const char *>(lf) - p) : rest;
    skip = lf ? 1 : 0;
  } else {
    const void *lf = std::memchr(p, '\n', size_t(width));
    if (lf) {
      seg = size_t(static_cast<const char *>(lf) - p);
      skip = 1;
    } else {
      // A blank just behind the field means that a word ends there, so the full width is taken.
      // Otherwise the search goes back to the last break character: "red, green" at width 6 gives
      // "red, " and then "green". A word with no break character is cut at the width.
      seg = size_t(width);
      if (mode == RPT_FLOW_WRAP && p[width] != ' ')
        for (int i = width - 1; i >= 0; --i)
          if (breakChar(p[i])) {
            seg = size_t(i + 1);
            break;
          }
    }
  }
  std::memcpy(field, p, seg);
  if (headings && !w.text) STRRightJustify(reinterpret_cast<uint8_t *>(field), int(seg), width);
  w.position += seg + skip;
  if (w.position >= w.buffer.size()) w.done = true;
}

// The type is read from the value passed in, which is text after masking, so a masked number wraps
// from the left like text.
void RPTWrapStart(RItem &it, const ValueDescriptor &value) {
  it.wrap.text = isText(value.type);
  RPTWrapBegin(it.wrap, wrapText(value, it.wrap.text));
}

// The flow mode is set for a wrapping item, because RPTLayoutSection replaces RPT_FLOW_NONE by
// RPT_FLOW_WRAP.
void RPTWrapNext(RItem &it, char *field, int width) { RPTWrapSegment(it.wrap, field, width, it.a.flow, false); }

namespace {

// Returns true when the value has to be printed. A null counts as a change and is kept as absent,
// so the value after it prints too.
bool suppressCheck(RItem &it, const ValueDescriptor &v) {
  if (it.suppressFirst == 1) {
    it.last.keep(v);
    it.suppressFirst = 2;
    return true;
  }
  bool equal = v.state == VAL_STATE_VALUE && it.last.present && it.last.equals(v);
  it.last.keep(v);
  return !equal;
}

// The UTF-8 form of the system's single-byte characters.
std::string utf8(const std::string &s) {
  std::string out;
  out.reserve(s.size());
  for (unsigned char c : s) {
    // Codes from 0x80 up become two bytes: 0xE9 gives 0xC3 0xA9.
    if (c < 0x80) {
      out += char(c);
    } else {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

}  // namespace

// Makes a copy that outlives the caller's scratch buffer, in which the value was computed.
void SavedValue::keep(const ValueDescriptor &value) {
  present = value.state == VAL_STATE_VALUE;
  v = value;
  int n = value.length > 0 ? value.length : 0;
  // A counted text has a two-byte count before its characters, which must be copied with them.
  if ((value.type & VAL_COUNTED_BIT) && value.data) n += 2;
  // These types get at least 8 bytes, even when the descriptor's length says less.
  if (value.type == VAL_DOUBLE || value.type == VAL_DATE || value.type == VAL_VASTINT) n = n < 8 ? 8 : n;
  bytes.assign(value.data ? value.data : nullptr, value.data ? value.data + n : nullptr);
  // The descriptor copied above still points at the caller's buffer and must be turned to the kept
  // bytes.
  v.data = bytes.empty() ? nullptr : bytes.data();
}

// A null on either side makes the values unequal, so two nulls do not count as a repeat.
bool SavedValue::equals(const ValueDescriptor &value) const {
  if (!present || value.state != VAL_STATE_VALUE) return false;
  ValueDescriptor result{};
  uint8_t scratch[8];
  result.data = scratch;
  return VALCompare(VAL_OP_EQUAL, &result, &v, &value) == 0;
}

// Serves both the opening and the closing tag in RPTEmitLine, so the two match even for a kind
// that falls to DEFAULT.
const char *RPTXmlSectionName(int kind) {
  switch (kind) {
    case RPT_DETAIL: return "DETAILLINE";
    case RPT_PAGE_HEADING: return "PAGEHEADING";
    case RPT_BREAK_HEADING: return "BREAKHEADING";
    case RPT_REPORT_HEADING: return "REPORTHEADING";
    case RPT_PAGE_FOOTING: return "PAGEFOOTING";
    case RPT_BREAK_FOOTING: return "BREAKFOOTING";
    case RPT_REPORT_FOOTING: return "REPORTFOOTING";
    default: return "DEFAULT";
  }
}

std::string RPTXmlText(const char *field, int length) {
  std::string text;
  XMLAppendEscaped(text, field, size_t(length));
  // The field's blanks stay.
  int blanks = 0;
  while (blanks < length && field[length - 1 - blanks] == ' ') ++blanks;
  // Compares the trailing blanks left after escaping with those of the field and adds the
  // difference: 4 in the field and none left means 4 are appended.
  int kept = 0;
  while (kept < int(text.size()) && text[text.size() - 1 - size_t(kept)] == ' ') ++kept;
  if (blanks > kept) text.append(size_t(blanks - kept), ' ');
  return utf8(text);
}

void RPTXmlItem(const RItem &item, const char *field, int length) {
  std::string name = item.label.empty() ? "NOITEMNAME" : XMLElementName(item.label.data(), item.label.size());
  RPTWrite("<" + name + ">" + RPTXmlText(field, length) + "</" + name + ">\n");
}

RSection *RPTMakeSection(TreePoolHandle handle) {
  if (handle == TR_NULL_HANDLE) return nullptr;
  ReportState &r = *RPTCurrent();
  // A chain read from a code file may loop: a report holds far fewer.
  if (r.sections.size() >= kMaxSections) throw ReportAbort{NDReportBad(handle)};
  ReportSection rec;
  if (NDLoad(handle, rec) != 0) throw ReportAbort{EC_NODE_OUTSIDE_PAGE};
  auto s = std::make_unique<RSection>();
  s->handle = handle;
  s->kind = rec.kind;
  s->headingMode = rec.headingMode;
  s->placement = rec.placement;
  s->condition = rec.condition;
  s->declaredWidth = rec.declaredWidth;
  for (TreePoolHandle h = rec.firstItem; h != TR_NULL_HANDLE;) {
    ReportItem item;
    if (NDLoad(h, item) != 0) throw ReportAbort{EC_NODE_OUTSIDE_PAGE};
    RItem it;
    it.expression = item.expression;
    it.prints = item.prints != 0;
    it.aggregate = item.aggregate != 0;
    // An item without an attribute record keeps the defaults of ReportItemAttrs.
    if (item.attrs != TR_NULL_HANDLE && NDLoad(item.attrs, it.a) != 0) throw ReportAbort{EC_NODE_OUTSIDE_PAGE};
    if (item.heading != TR_NULL_HANDLE) it.label = constText(item.heading);
    if (it.a.mask != TR_NULL_HANDLE) it.maskText = constText(it.a.mask);
    s->items.push_back(std::move(it));
    if (s->items.size() > 4096) throw ReportAbort{NDReportBad(h)};
    h = item.next;
  }
  // Taken before the owner moves into r.sections; it stays valid when that vector grows, since the
  // section itself does not move.
  RSection *p = s.get();
  r.sections.push_back(std::move(s));
  // A record that names itself as its successor is taken as the end of the chain.
  if (rec.next != TR_NULL_HANDLE && rec.next != handle) p->next = RPTMakeSection(rec.next);
  return p;
}

// Binds the expressions and groups the items into lines with columns and widths. Lines are
// appended and attributes and line numbers changed in place, so a section is to be laid out once.
void RPTLayoutSection(RSection &s) {
  ReportState &r = *RPTCurrent();
  s.evalOnly = true;
  if (s.placement == RPT_PLACE_UNSET) {
    bool chained = s.kind == RPT_DETAIL || s.kind == RPT_BREAK_HEADING || s.kind == RPT_BREAK_FOOTING;
    s.placement = chained && r.acrossForm() ? RPT_PLACE_ACROSS : RPT_PLACE_DOWN;
  }
  bool down = s.placement == RPT_PLACE_DOWN;
  bool across = r.acrossForm();
  // A page footing reads the copies of the previous record, the other kinds those of the current
  // one.
  std::vector<uint8_t *> &slots = s.kind == RPT_PAGE_FOOTING ? r.previousSlots : r.currentSlots;
  auto bind = [&](TreePoolHandle e, ValueDescriptor *t) {
    *t = ValueDescriptor{};
    EVBindNode(e, t, r.run.context, slots.data(), nullptr, r.run.items);
  };
  ValueDescriptor t{};
  if (s.condition != TR_NULL_HANDLE) bind(s.condition, &t);
  RLine *line = nullptr;
  bool firstPrinting = true;
  for (size_t i = 0; i < s.items.size(); ++i) {
    RItem &it = s.items[i];
    bind(it.expression, &t);
    // An item that does not print joins the line in progress; before the first line it opens one
    // that is just evaluated.
    if (!it.prints) {
      if (!line) {
        s.lines.push_back(RLine{});
        line = &s.lines.back();
        line->kind = RPT_LINE_EVAL_ONLY;
      }
      line->items.push_back(int(i));
      continue;
    }
    ReportItemAttrs &a = it.a;
    it.type = t.type;
    if ((a.lineMode == RPT_LINE_ABSOLUTE || a.lineMode == RPT_LINE_NEW) && a.lineNumber == 0)
      RPTFail(RPT_ERR_LINE_ZERO, true);
    // The first printing item has no line to continue, so it starts a new one.
    if (firstPrinting && a.lineMode == RPT_LINE_CONTINUE) {
      a.lineMode = RPT_LINE_NEW;
      a.lineNumber = 1;
    }
    // Items with the same absolute number as the line in progress share it; a different number
    // starts another line. An evaluate-only line cannot take printing items.
    bool start = a.newPage > 0 || a.lineMode == RPT_LINE_NEW || a.lineMode == RPT_LINE_OVER ||
                 (a.lineMode == RPT_LINE_ABSOLUTE && (!line || line->number != a.lineNumber)) || !line ||
                 line->kind == RPT_LINE_EVAL_ONLY;
    if (start) {
      s.evalOnly = false;
      // A line without width gives back one line feed: number 1 becomes 0, and RPTEmitLine then
      // ends it with a carriage return. The last line gets the same treatment after the loop.
      if (line && down && line->width == 0) line->number -= 1;
      RLine fresh;
      fresh.kind = a.lineMode;
      fresh.number = a.lineMode == RPT_LINE_OVER || a.lineMode == RPT_LINE_CONTINUE ? 0 : a.lineNumber;
      fresh.newPage = a.newPage;
      s.lines.push_back(fresh);
      // Adding a line can move the vector's contents, so the pointer is taken anew.
      line = &s.lines.back();
      // The first item of a line needs no gap before it.
      if (a.columnMode == RPT_COLUMN_NEXT) {
        a.columnMode = RPT_COLUMN_SPACES;
        a.column = 0;
      }
    }
    int labelLength = 0;
    if (!it.label.empty() && s.kind == RPT_DETAIL && r.columnHeadingsLevel >= 0) labelLength = int(it.label.size());
    it.display = !it.maskText.empty() ? int(it.maskText.size()) : EVDisplayLength(&t);
    int width = a.width;
    // Without a declared width the field fits the longer of value and label: a value of 8 under a
    // label of 12 gets 12.
    if (width < 0) {
      int own = it.display;
      width = labelLength > own ? labelLength : own;
      if (across && width > r.pageWidth) width = r.pageWidth;
    }
    it.width = width;
    bool relative = true;
    switch (a.columnMode) {
      case RPT_COLUMN_AT:
        relative = false;
        if (a.column == 0) RPTFail(RPT_ERR_COLUMN_ZERO, false);
        // Columns are numbered from 1 in the attributes and from 0 in the line. A zero raises the
        // error but still places the item at the left edge.
        it.column = a.column > 0 ? a.column - 1 : 0;
        break;
      case RPT_COLUMN_CENTER:
        it.column = (r.pageWidth - width) / 2;
        if (it.column < 0) it.column = 0;
        break;
      case RPT_COLUMN_SPACES: it.column = line->width + (a.column > 0 ? a.column : 0); break;
      default: it.column = line->width + r.spacing; break;
    }
    // In a block placed across, an item at a fixed page column does not widen the line, so it does
    // not push the next block to the right.
    if (!across || s.placement == RPT_PLACE_DOWN) {
      if (it.column + width > line->width) line->width = it.column + width;
    } else if (relative) {
      line->width = it.column + width;
    }
    if (!it.maskText.empty()) {
      // Needs the value type that bind has just found, so the mask cannot be prepared when the
      // section is made.
      if (MSKPrepareItemMask(&t, reinterpret_cast<uint8_t *>(it.maskText.data()), int(it.maskText.size()),
                             &it.mask) != 0)
        RPTFail(RPT_ERR_NO_MEMORY, true);
    }
    // A declared width smaller than the label turns wrapping on for the item's value as well.
    if (a.flow != RPT_FLOW_NONE || width < labelLength) {
      it.wraps = true;
      it.wrap.width = width;
      it.wrap.text = isText(t.type);
      if (a.flow == RPT_FLOW_NONE) a.flow = RPT_FLOW_WRAP;
    }
    if (a.underline == RPT_ON) line->underline = true;
    it.suppress = a.suppress == RPT_ON &&
                  (s.kind == RPT_DETAIL || s.kind == RPT_BREAK_HEADING || s.kind == RPT_BREAK_FOOTING);
    line->items.push_back(int(i));
    firstPrinting = false;
  }
  if (!s.lines.empty() && down && s.lines.back().width == 0 && s.lines.back().kind != RPT_LINE_EVAL_ONLY)
    s.lines.back().number -= 1;
  s.widest = 0;
  for (const RLine &l : s.lines)
    if (l.width > s.widest) s.widest = l.width;
}

bool RPTConditionHolds(TreePoolHandle condition) {
  if (condition == TR_NULL_HANDLE) return true;
  alignas(8) uint8_t scratch[EV_SCRATCH * 4];
  ValueDescriptor v{};
  v.data = scratch;
  EVEvalNode(condition, &v);
  return EVTruth(&v) != 0;
}

// Takes the first alternative whose condition holds, without evaluating the later ones. Null means
// that none applies.
RSection *RPTChoose(RSection *first) {
  for (RSection *s = first; s; s = s->next)
    if (RPTConditionHolds(s->condition)) return s;
  return nullptr;
}

void RPTEvalItem(const RItem &item, ValueDescriptor *v) { EVEvalNode(item.expression, v); }

// The values are dropped; the evaluation itself is the purpose. During the accumulation pass the
// items that are not aggregates are left out.
void RPTEvalLine(RSection &s, const RLine &line) {
  ReportState &r = *RPTCurrent();
  for (int i : line.items) {
    const RItem &it = s.items[size_t(i)];
    if (r.evalOnlyPass && !it.aggregate) continue;
    alignas(8) uint8_t scratch[EV_SCRATCH * 4];
    ValueDescriptor v{};
    v.data = scratch;
    RPTEvalItem(it, &v);
  }
}

void RPTEvalSection(RSection &s) {
  ReportState &r = *RPTCurrent();
  // A section without lines is evaluated directly from its items, under the same accumulation rule
  // as RPTEvalLine.
  if (s.lines.empty()) {
    for (const RItem &it : s.items) {
      if (r.evalOnlyPass && !it.aggregate) continue;
      alignas(8) uint8_t scratch[EV_SCRATCH * 4];
      ValueDescriptor v{};
      v.data = scratch;
      RPTEvalItem(it, &v);
    }
    return;
  }
  for (const RLine &l : s.lines) RPTEvalLine(s, l);
}

// The pass flag goes back to its earlier value, so a call inside another pass leaves that pass in
// force; the assign mode goes back to 1.
void RPTAccumulate(RSection *s) {
  if (!s) return;
  ReportState &r = *RPTCurrent();
  EVSetAssignMode(0);
  bool was = r.evalOnlyPass;
  r.evalOnlyPass = true;
  RPTEvalSection(*s);
  r.evalOnlyPass = was;
  EVSetAssignMode(1);
}

// Covers the whole chain of alternatives. The kept values stay, but suppressFirst 1 makes the next
// one print without a comparison.
void RPTRestartSuppression(RSection *s) {
  for (; s; s = s->next)
    for (RItem &it : s->items) it.suppressFirst = 1;
}

namespace {

// Places one item's value into the field of the line text at index.
struct LineTexts {
  // Indexes instead of references, because queuing a further line can move the pending entries.
  size_t text = 0, under = 0;
  bool underline = false;
};

void placeItem(RItem &it, const ValueDescriptor &v, bool suppressed, LineTexts at, bool xml) {
  ReportState &r = *RPTCurrent();
  std::string &text = r.pending[at.text].text;
  int field = it.column, length = it.width;
  if (field >= int(text.size())) return;
  // The last character of the text is the line end and must survive: a text of 81 with the field
  // at 75 leaves room for 5 characters.
  if (field + length > int(text.size()) - 1) length = int(text.size()) - 1 - field;
  if (length < 0) length = 0;
  bool text_ = isText(v.type);
  if (v.state == VAL_STATE_VALUE && !suppressed) {
    ValueDescriptor value = v;
    std::string masked;
    if (it.mask != TR_NULL_HANDLE) {
      int n = int(it.maskText.size());
      masked.assign(size_t(n), ' ');
      uint8_t *out = reinterpret_cast<uint8_t *>(masked.data());
      const uint8_t *mask = reinterpret_cast<const uint8_t *>(it.maskText.data());
      if (text_) {
        MSKApplyCharMask(&v, mask, n, out);
      } else if ((v.type & 0x1F) == VAL_DATE) {
        MSKApplyDateMask(&v, mask, n, out);
      } else {
        MSKMaskNumber(&v, mask, n, MSKInfo(it.mask), out);
        // A masked number shorter than its field moves to the right edge: 8 characters in a field
        // of 12 start 4 further on.
        if (n < length && !it.wraps) {
          field += length - n;
          length = n;
        }
      }
      value = ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(n), out};
    }
    if (!it.wraps) {
      ValueDescriptor target{VAL_CHAR, VAL_STATE_VALUE, -1, int16_t(length),
                             reinterpret_cast<uint8_t *>(text.data() + field)};
      if (length > 0) VALConvert(&value, &target);
    } else {
      // Places the first piece; RPTEmitLine puts the rest on further lines.
      RPTWrapStart(it, value);
      RPTWrapNext(it, text.data() + field, length);
    }
    if (at.underline && it.a.underline == RPT_ON) {
      std::string &under = r.pending[at.under].text;
      int from = field, to = field + length;
      // The marks cover the printed characters and not the padding, which is on the right for text
      // and masked values and on the left for others.
      if (text_ || it.mask != TR_NULL_HANDLE) {
        while (to > from && text[size_t(to - 1)] == ' ') --to;
      } else {
        while (from < to && text[size_t(from)] == ' ') ++from;
      }
      for (int i = from; i < to && i < int(under.size()) - 1; ++i) under[size_t(i)] = '_';
    }
  } else {
    if (v.state != VAL_STATE_VALUE) {
      const OutputSettings &set = XSSettings();
      int n = set.nullTextLength < length ? set.nullTextLength : length;
      // The null text follows the justification of the type: text starts at the left of the field,
      // other types end at its right edge.
      if (n > 0) std::memcpy(text.data() + field + (text_ ? 0 : length - n), set.nullText, size_t(n));
    }
    // Ends the wrapping here, so that nothing left over from an earlier value is continued on the
    // next line.
    if (it.wraps) it.wrap.done = true;
  }
  if (xml) RPTXmlItem(it, text.data() + field, length);
}

}  // namespace

// Queues the line, fills in its items, and then queues further lines while a wrapped item has text
// left.
void RPTEmitLine(RSection &s, const RLine &line, int split) {
  ReportState &r = *RPTCurrent();
  if (line.kind == RPT_LINE_EVAL_ONLY) {
    RPTEvalLine(s, line);
    return;
  }
  bool xml = r.xml();
  if (xml) RPTWrite(std::string("<") + RPTXmlSectionName(s.kind) + ">\n");
  char end = line.width == 0 && line.number <= 0 ? '\r' : '\n';
  LineTexts at;
  // The underscores are queued first and end in a carriage return, so that the text line, with
  // number 0, prints over them.
  if (line.underline) {
    RPTQueue(line.kind, line.number, line.width, '\r', split, s.kind);
    at.under = r.pending.size() - 1;
    RPTQueue(RPT_LINE_NEW, 0, line.width, '\n', 1, s.kind);
    at.underline = true;
  } else {
    RPTQueue(line.kind, line.number, line.width, end, split, s.kind);
  }
  at.text = r.pending.size() - 1;
  bool more = false;
  for (int i : line.items) {
    RItem &it = s.items[size_t(i)];
    alignas(8) uint8_t scratch[EV_SCRATCH * 4];
    ValueDescriptor v{};
    v.data = scratch;
    RPTEvalItem(it, &v);
    if (!it.prints) continue;
    // suppressCheck also stores the value, so it must run once per printed line for a suppressed
    // item.
    bool suppressed = it.suppress && !suppressCheck(it, v);
    placeItem(it, v, suppressed, at, xml);
    if (it.wraps && !it.wrap.done) more = true;
  }
  while (more) {
    more = false;
    LineTexts next;
    if (line.underline) {
      RPTQueue(RPT_LINE_NEW, 1, line.width, '\r', 1, s.kind);
      next.under = r.pending.size() - 1;
      RPTQueue(RPT_LINE_NEW, 0, line.width, '\n', 1, s.kind);
    } else {
      RPTQueue(RPT_LINE_NEW, 1, line.width, '\n', 1, s.kind);
    }
    next.text = r.pending.size() - 1;
    for (int i : line.items) {
      RItem &it = s.items[size_t(i)];
      if (!it.prints || !it.wraps || it.wrap.done) continue;
      std::string &text = r.pending[next.text].text;
      if (it.column < int(text.size()) - 1) {
        int length = it.width;
        if (it.column + length > int(text.size()) - 1) length = int(text.size()) - 1 - it.column;
        RPTWrapSegment(it.wrap, text.data() + it.column, length, it.a.flow, false);
      } else {
        // A field that starts outside the line is marked done, as its text could not be placed and
        // the loop would go on.
        it.wrap.done = true;
      }
      if (!it.wrap.done) more = true;
    }
  }
  if (xml) RPTWrite(std::string("</") + RPTXmlSectionName(s.kind) + ">\n");
}

// Queues the labels of the detail sections that have column headings, line by line, with long
// labels continued on further lines.
void RPTColumnHeadings(int split) {
  ReportState &r = *RPTCurrent();
  RSection *lastDetail = nullptr;
  for (RSection *d = r.detail; d; d = d->next) {
    lastDetail = d;
    if (d->headingMode < 0) continue;
    bool first = true;
    for (const RLine &line : d->lines) {
      if (line.kind == RPT_LINE_OVER || line.kind == RPT_LINE_EVAL_ONLY)
        continue;
      RPTQueue(RPT_LINE_NEW, 1, line.width, '\n', first ? split : 1, RPT_BREAK_HEADING);
      first = false;
      size_t at = r.pending.size() - 1;
      // The two vectors run in parallel: entry k of one holds the remaining text, entry k of the
      // other the item that gives its column and width.
      std::vector<WrapState> wraps;
      std::vector<const RItem *> wrapped;
      for (int i : line.items) {
        const RItem &it = d->items[size_t(i)];
        if (!it.prints || it.label.empty()) continue;
        std::string &text = r.pending[at].text;
        int room = int(text.size()) - 1 - it.column;
        int width = it.width < room ? it.width : room;
        if (width <= 0) continue;
        if (int(it.label.size()) > width) {
          WrapState w;
          w.text = true;
          RPTWrapBegin(w, it.label);
          RPTWrapSegment(w, text.data() + it.column, width, RPT_FLOW_WRAP, true);
          if (!w.done) {
            wraps.push_back(w);
            wrapped.push_back(&it);
          }
        } else {
          size_t n = it.label.size();
          // Labels follow the justification of their values: "Total" over a number 10 wide starts
          // 5 characters into the field.
          size_t pos = size_t(it.column) + (isText(it.type) ? 0 : size_t(width) - n);
          std::memcpy(text.data() + pos, it.label.data(), n);
        }
      }
      for (bool more = !wraps.empty(); more;) {
        more = false;
        RPTQueue(RPT_LINE_NEW, 1, line.width, '\n', 1, RPT_BREAK_HEADING);
        std::string &text = r.pending.back().text;
        for (size_t k = 0; k < wraps.size(); ++k) {
          // A label that is finished leaves its field untouched on the remaining lines.
          if (wraps[k].done) continue;
          int room = int(text.size()) - 1 - wrapped[k]->column;
          int width = wrapped[k]->width < room ? wrapped[k]->width : room;
          RPTWrapSegment(wraps[k], text.data() + wrapped[k]->column, width, RPT_FLOW_WRAP, true);
          if (!wraps[k].done) more = true;
        }
      }
    }
  }
  // Decided by the last alternative in the chain, even when that one has no column headings
  // itself.
  if (lastDetail && lastDetail->placement == RPT_PLACE_DOWN) RPTQueue(RPT_LINE_NEW, 1, 1, '\n', 1, RPT_BREAK_HEADING);
}
