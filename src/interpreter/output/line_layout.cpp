// Line layout, heading lines, data lines and blank lines (see
// line_layout.h), with the settings of output_settings.h: column spacing,
// null text, delimiter, enclosing character, line-feed text, the derived
// fields switch and the document line length.
#include "interpreter/output/line_layout.h"

#include <cstring>
#include <string>
#include <vector>

#include "compiler/builders/output_columns.h"
#include "runtime/values/bytes.h"
#include "interpreter/eval/eval.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/output_settings.h"

namespace {

// Lays out an output line for a chain of columns and writes heading and data lines into it, either
// at fixed positions or as delimited pieces. XSLineLayout comes first: it measures the columns,
// allocates the line and records type, width and offset per column. XSHeadingLine calls it and
// adds the headings, while XSDataLine evaluates the columns into a line using that record. The
// record is indexed by place in the chain, hidden columns included, so the data line needs the
// same chain the layout was made from.
constexpr int kNumberWidth = 17;

// The two flag bits are masked off first, so flagged variants of a text type count as text too.
// The answer decides alignment and whether a delimited value is enclosed.
bool isText(int type) {
  int base = type & ~(VAL_NOCASE_BIT | VAL_COUNTED_BIT);
  return base == VAL_CHAR || base == VAL_NUMTEXT;
}

// A blank, tab or zero setting gives a comma.
char delimiterChar() {
  char c = XSSettings().delimiter;
  return c == ' ' || c == '\t' || c == 0 ? ',' : c;
}
// The same three settings give a double quote here.
char enclosingChar() {
  char c = XSSettings().enclosing;
  return c == ' ' || c == '\t' || c == 0 ? '"' : c;
}

// The columns of the chain, in order.
std::vector<OutputColumn> columnsOf(TreePoolHandle chain) {
  std::vector<OutputColumn> out;
  // The limit of 32767 columns also ends a chain that loops; a node that fails to load ends the
  // list with the columns read so far.
  for (TreePoolHandle h = chain; h != TR_NULL_HANDLE && out.size() < 32767;) {
    OutputColumn c;
    if (NDLoad(h, c) != 0) break;
    out.push_back(c);
    h = c.next;
  }
  return out;
}

// The heading text of a column (empty when none or an expression).
std::string headingOf(const OutputColumn &c) {
  if (c.heading == TR_NULL_HANDLE || c.headingLength <= 0) return std::string();
  const uint8_t *p = NDPeek(c.heading, c.headingLength);
  return p ? std::string(reinterpret_cast<const char *>(p), size_t(c.headingLength)) : std::string();
}

// A heading of exactly one byte with the value 1 is a mark that hides the column, not a text to
// print.
bool hiddenByHeading(const OutputColumn &c) {
  if (c.heading == TR_NULL_HANDLE || c.headingLength != 1) return false;
  const uint8_t *p = NDPeek(c.heading, 1);
  return p && p[0] == 1;
}

// Printed: not hidden, and derived fields shown, or no field reference, or
// a field without a derived value.
bool printed(const OutputColumn &c) {
  if (c.width == ND_WIDTH_NO_DISPLAY || hiddenByHeading(c)) return false;
  if (XSSettings().derivedFields) return true;
  const uint8_t *p = NDPeek(c.expression, FieldRefNode::kSize);
  int16_t kind = p ? BYTGet16LE(p) : -1;
  if (kind != EK_FIELD && kind != EK_DOC_FIELD) return true;
  return TreePoolHandle(BYTGet16LE(p + FieldRefNode::kExpression)) == TR_NULL_HANDLE;
}

// Writes text of n bytes at the place, cut at width, right-aligned when asked.
void place(char *line, int position, int width, const char *text, int n, bool right) {
  if (n > width) n = width;
  if (n <= 0) return;
  // With width 6 and 4 characters, right alignment starts the copy 2 places in.
  std::memcpy(line + position + (right ? width - n : 0), text, size_t(n));
}

std::string trimmed(const char *text, int n) {
  int a = 0;
  while (a < n && text[a] == ' ') ++a;
  while (n > a && text[n - 1] == ' ') --n;
  return std::string(text + a, size_t(n - a));
}

}  // namespace

// Returns null when an allocation fails. On success the line has its length and column record set
// but no text yet.
char *XSLineLayout(TreePoolHandle columns, int headings, int spacing, int *lineLength, int format,
                   int16_t **columnInfo) {
  const OutputSettings &set = XSSettings();
  std::vector<OutputColumn> cols = columnsOf(columns);
  std::vector<int16_t> info(cols.size() * XS_COLUMN_INFO, 0);
  int64_t length = 0;
  int shown = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    const OutputColumn &c = cols[i];
    int16_t *ci = &info[i * XS_COLUMN_INFO];
    ValueDescriptor d{};
    // The bind must come before the width is chosen: it fills d, which gives the recorded type and
    // the display length of a column that is not a field.
    EVBindNode(c.expression, &d, 0, nullptr, nullptr, 0);
    ci[XS_INFO_TYPE] = d.type;
    if (!printed(c)) {
      ci[XS_INFO_WIDTH] = XS_NOT_PRINTED;
      continue;
    }
    int width = c.width == ND_WIDTH_DOCUMENT_LINE ? set.documentLineLength
                : c.width == ND_WIDTH_NOT_FIELD   ? EVDisplayLength(&d)
                                                  : c.width;
    if (width < 0) width = 0;
    // The column grows to its heading, so a heading is not cut by a narrower value.
    if (headings && c.headingLength > width) width = c.headingLength;
    ci[XS_INFO_WIDTH] = int16_t(width);
    ++shown;
    if (format == XS_FORMAT_DELIMITED) {
      // Null text is written without enclosing characters, so two of its places are covered by the
      // 3 added per column below. A null text of 12 therefore needs 10 here.
      int h = width > set.nullTextLength - 2 ? width : set.nullTextLength - 2;
      // The worst case is a value made only of line feeds: width 10 with a replacement of 3
      // characters needs 30.
      if (set.lineFeedLength > 1 && width * set.lineFeedLength > h) h = width * set.lineFeedLength;
      length += h;
    } else {
      length += spacing + width;
    }
  }
  // Delimited columns each add two enclosing characters and a delimiter. Fixed columns have
  // spacing only between them, so one is taken off: widths 5 and 8 with spacing 2 give 7 + 10 - 2
  // = 15.
  if (format == XS_FORMAT_DELIMITED)
    length += 3 * shown;
  else
    length -= spacing;
  // With no column shown the fixed sum is minus the spacing, which becomes 0.
  if (length < 0) length = 0;
  if (length > 32767) length = 32767;
  // The 2 extra bytes hold the newline and the terminating zero.
  auto *line = reinterpret_cast<char *>(EVStmtAlloc(nullptr, int32_t(length + 2)));
  int16_t *kept = nullptr;
  // The vector ends with this function, so the record handed to the caller must live in statement
  // memory.
  if (line && !info.empty())
    kept = reinterpret_cast<int16_t *>(EVStmtAlloc(info.data(), int32_t(info.size() * sizeof(int16_t))));
  if (!line || (!info.empty() && !kept)) return nullptr;
  int position = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    int16_t *ci = &kept[i * XS_COLUMN_INFO];
    // A hidden column takes neither width nor spacing: widths 5 and 8 with spacing 2 start at 0
    // and 7 even with a hidden one between them.
    if (ci[XS_INFO_WIDTH] == XS_NOT_PRINTED) continue;
    ci[XS_INFO_OFFSET] = int16_t(position);
    position += ci[XS_INFO_WIDTH] + spacing;
  }
  *lineLength = int(length);
  if (columnInfo) *columnInfo = kept;
  return line;
}

// With headings 0 the line comes back without any text written; otherwise it is blanked, filled
// and ended with a newline.
char *XSHeadingLine(TreePoolHandle columns, int headings, int spacing, int *lineLength, int format) {
  int16_t *info = nullptr;
  char *line = XSLineLayout(columns, headings, spacing, lineLength, format, &info);
  if (!line || !headings) return line;
  int length = *lineLength;
  XSBlankLine(line, length);
  std::vector<OutputColumn> cols = columnsOf(columns);
  int at = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    const int16_t *ci = &info[i * XS_COLUMN_INFO];
    if (ci[XS_INFO_WIDTH] == XS_NOT_PRINTED) continue;
    std::string h = headingOf(cols[i]);
    if (format == XS_FORMAT_DELIMITED) {
      std::string piece = std::string(1, enclosingChar()) + h + enclosingChar() + delimiterChar();
      int n = int(piece.size());
      // A piece that would pass the line length is cut, which leaves room for the final zero.
      if (at + n > length) n = length - at;
      if (n > 0) std::memcpy(line + at, piece.data(), size_t(n));
      at += n > 0 ? n : 0;
    } else {
      // Headings align like their values: text to the left, other types to the right.
      place(line, ci[XS_INFO_OFFSET], ci[XS_INFO_WIDTH], h.data(), int(h.size()), !isText(ci[XS_INFO_TYPE]));
    }
  }
  if (format == XS_FORMAT_DELIMITED) {
    if (at > 0) {
      // The newline replaces the delimiter after the last heading.
      line[at - 1] = '\n';
      line[at] = 0;
    } else {
      line[0] = '\n';
      line[1] = 0;
    }
  } else {
    // Trailing blanks are dropped, so a heading line can be shorter than the layout length.
    int end = length;
    while (end > 0 && line[end - 1] == ' ') --end;
    line[end] = '\n';
    line[end + 1] = 0;
  }
  return line;
}

// Each value goes to two places: into the line, cut to fit, and to GSAddTrimmedText. The line must
// have room for lineLength + 2 bytes.
void XSDataLine(TreePoolHandle columns, char *line, int lineLength, int format, int, const int16_t *info) {
  const OutputSettings &set = XSSettings();
  XSBlankLine(line, lineLength);
  std::vector<OutputColumn> cols = columnsOf(columns);
  int at = 0, lastEnd = -1;
  bool any = false;
  for (size_t i = 0; i < cols.size(); ++i) {
    const int16_t *ci = &info[i * XS_COLUMN_INFO];
    int width = ci[XS_INFO_WIDTH];
    if (width == XS_NOT_PRINTED) continue;
    any = true;
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{};
    v.data = scratch;
    EVEvalNode(cols[i].expression, &v);
    bool text = isText(v.type);
    // Line feeds in a text become the replacement text, unless they came
    // from a document field's line-end sequences.
    bool expand = text && set.lineFeedLength > 0 && v.state == VAL_STATE_VALUE && !EVLineEndsConverted();
    std::string piece;  // the value as written, for the trimmed-text list
    if (format == XS_FORMAT_DELIMITED) {
      if (v.state == VAL_STATE_VALUE && text) {
        int16_t n = 0;
        const uint8_t *t = nullptr;
        uint8_t conv[24];
        EVTextOf(&v, &n, &t, conv);
        while (n > 0 && t[n - 1] == ' ') --n;
        piece.assign(reinterpret_cast<const char *>(t), size_t(n > 0 ? n : 0));
        if (expand && !piece.empty()) {
          // Sized for a value of line feeds only, then shortened to the count the expansion
          // returns.
          std::string wide(piece.size() * size_t(set.lineFeedLength), ' ');
          wide.resize(size_t(XSExpandLineFeeds(piece.data(), int(piece.size()), wide.data(), int(wide.size()))));
          piece = wide;
        }
        piece = std::string(1, enclosingChar()) + piece + enclosingChar();
      } else if (v.state == VAL_STATE_VALUE) {
        char number[kNumberWidth];
        ValueDescriptor t{VAL_CHAR, VAL_STATE_VALUE, -1, kNumberWidth, reinterpret_cast<uint8_t *>(number)};
        VALConvert(&v, &t);
        // The number is converted into a fixed field of 17 characters, so the blanks around it are
        // removed.
        piece = trimmed(number, kNumberWidth);
      } else if (set.nullTextLength > 0) {
        piece.assign(set.nullText, size_t(set.nullTextLength));
      } else {
        // Without a null text, a null looks the same as an empty text: two enclosing characters.
        piece = std::string(2, enclosingChar());
      }
      piece += delimiterChar();
      int n = int(piece.size());
      if (at + n > lineLength) n = lineLength - at;
      if (n > 0) std::memcpy(line + at, piece.data(), size_t(n));
      if (n > 0) at += n;
      // The length minus 1 leaves out the delimiter but keeps the enclosing characters; the piece
      // is passed whole even if the line cut it.
      GSAddTrimmedText(piece.data(), int(piece.size()) - 1);
      continue;
    }
    int position = ci[XS_INFO_OFFSET];
    if (v.state == VAL_STATE_VALUE) {
      ValueDescriptor t{VAL_CHAR, VAL_STATE_VALUE, -1, int16_t(width), reinterpret_cast<uint8_t *>(line + position)};
      if (width > 0) VALConvert(&v, &t);
      if (expand && width > 0 && std::memchr(line + position, '\n', size_t(width))) {
        std::string wide(size_t(width) * size_t(set.lineFeedLength), ' ');
        XSExpandLineFeeds(line + position, width, wide.data(), int(wide.size()));
        // Only the column's own width is copied back, so the longer text cannot run into the next
        // column. In width 4, "a", line feed, "b", blank with the replacement "<>" becomes "a<>b".
        std::memcpy(line + position, wide.data(), size_t(width));
      }
      int own = set.xmlOutput ? EVDisplayLength(&v) : 0;
      if (own > width) {
        // XML output takes the whole value, however wide its column.
        std::string whole(size_t(own), ' ');
        ValueDescriptor w{VAL_CHAR, VAL_STATE_VALUE, -1, int16_t(own), reinterpret_cast<uint8_t *>(whole.data())};
        VALConvert(&v, &w);
        GSAddTrimmedText(whole.data(), own);
      } else {
        GSAddTrimmedText(line + position, width);
      }
    } else {
      int n = set.nullTextLength;
      // Alignment comes from the type recorded at layout, so nulls line up with the column's
      // values.
      place(line, position, width, set.nullText, n, !isText(ci[XS_INFO_TYPE]));
      GSAddTrimmedText(set.nullText, n);
    }
    lastEnd = position + width;
  }
  if (!any) {
    // When no column is printed the line is an empty string, without even a newline.
    line[0] = 0;
    return;
  }
  if (format == XS_FORMAT_DELIMITED) {
    if (at > 0) {
      line[at - 1] = '\n';
      line[at] = 0;
    }
    return;
  }
  // A last column that ends exactly at lineLength needs nothing here, because XSBlankLine already
  // put the newline there.
  if (lastEnd >= 0 && lastEnd < lineLength) {
    line[lastEnd] = '\n';
    line[lastEnd + 1] = 0;
  }
}

// Copies the text with each line feed replaced by the set text, stops when room is used up and
// returns the number of characters written. A shorter result is filled with blanks up to the old
// length: with an empty replacement, "a", line feed, "b" gives "ab" and one blank.
int XSExpandLineFeeds(const char *text, int length, char *buffer, int room) {
  const OutputSettings &set = XSSettings();
  int out = 0;
  for (int i = 0; i < length && out < room; ++i) {
    if (text[i] != '\n') {
      buffer[out++] = text[i];
      continue;
    }
    for (int k = 0; k < set.lineFeedLength && out < room; ++k) buffer[out++] = set.lineFeedText[k];
  }
  while (out < length && out < room) buffer[out++] = ' ';
  return out;
}

// Writes n + 2 bytes, the newline and zero included, so the buffer must be that large; a negative
// n counts as 0.
void XSBlankLine(char *buffer, int n) {
  if (n > 0) std::memset(buffer, ' ', size_t(n));
  buffer[n < 0 ? 0 : n] = '\n';
  buffer[(n < 0 ? 0 : n) + 1] = 0;
}
