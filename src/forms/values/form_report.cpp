// FMReportRows and FMFormReport.
#include "forms/values/form_report.h"

#include <algorithm>

#include "forms/fields/field_table.h"
#include "interpreter/output_settings.h"
#include "runtime/errors/language_file.h"
#include "runtime/io/text_channel.h"
#include "runtime/values/bytes.h"

namespace {

// Renders the open display as plain text. FMReportRows makes a page of blanks the size of the
// buffer's extent, lets placeField draw the visible fields on it in instance order, so that a
// later field overwrites an earlier one where they overlap, and then trims the rows. FMFormReport
// sends these rows to the output channel and flushes it. Without an extent both return an error
// code and no row is written.
constexpr int kLeftScrollMark = 5, kRightScrollMark = 6;  // places in the mask characters

// A field's text within its area: width x height cells from the scroll offset.
void placeField(const FieldInstance &f, std::vector<std::string> &page, int rows, int columns) {
  const FieldDefinition &d = *f.definition;
  // A recorded width of 0 falls back to the value's length, and width and height are at least one
  // cell.
  const int width = std::max<int>(1, d.record[CFR_WIDTH] ? d.record[CFR_WIDTH] : f.valueLength);
  const int height = std::max<int>(1, d.record[CFR_HEIGHT]);
  const char fill = char(d.record[CFR_FILL]);
  // An enterable field shows its display text, another its value.
  const bool shown = f.displayText != nullptr;
  const char *text = reinterpret_cast<const char *>(shown ? f.displayText : f.value);
  int length = text ? (shown ? f.displayLength : f.valueLength) : 0;
  // A number stands right-aligned in its visible cells.
  if (shown && FMFieldKind(d) == MSK_KIND_NUMERIC) length = FMFieldDisplayLength(&f);
  while (length > 0 && text[length - 1] == ' ') --length;
  // A scroll offset beyond the trimmed text is pulled back to its end, so the field then shows
  // only fill.
  const int from = std::min<int>(f.scroll, length);
  const char *marks = LNGMaskCharacters();
  for (int line = 0; line < height; ++line) {
    // Field positions count from 1 and the page from 0; cells outside the page are skipped one by
    // one, so a field partly outside still shows the rest.
    const int row = f.row + line - 1;
    if (row < 0 || row >= rows) continue;
    std::string &r = page[size_t(row)];
    for (int c = 0; c < width; ++c) {
      const int column = f.column + c - 1;
      if (column < 0 || column >= columns) continue;
      // The text flows on from line to line: with offset 2 and width 10, cell 3 of the second line
      // shows character 2 + 10 + 3 = 15.
      const int at = from + line * width + c;
      if (at < length) r[size_t(column)] = text[at];
      else if (fill != ' ' && fill != 0) r[size_t(column)] = fill;
    }
    // Only one-line fields get scroll marks, which replace the character already placed in the
    // edge cell.
    if (height == 1 && f.column >= 1) {
      if (from > 0 && f.column - 1 < columns) r[size_t(f.column - 1)] = marks[kLeftScrollMark];
      // This is the 0-based last cell: column 5 with width 10 gives 13. The mark appears when more
      // than 10 characters remain from the offset.
      const int last = f.column + width - 2;
      if (length - from > width && last < columns) r[size_t(last)] = marks[kRightScrollMark];
    }
  }
}

}  // namespace

int16_t FMReportRows(FormBuffer *b, std::vector<std::string> &out) {
  FormRuntimeState *s = b->state;
  const int rows = b->extentRow, columns = b->extentColumn;
  if (rows <= 0 || columns <= 0) return FM_ERR_NO_EXTENT;
  std::vector<std::string> page(size_t(rows), std::string(size_t(columns), ' '));
  for (int i = 0; i < s->nextInstance; ++i) {
    const FieldInstance &f = s->instances[size_t(i) + 1];
    if (!f.definition || (f.display & FM_SHOW_INVISIBLE)) continue;
    placeField(f, page, rows, columns);
  }
  out.clear();
  for (std::string &r : page) {
    r.erase(r.find_last_not_of(' ') + 1);
    out.push_back(r);
  }
  return 0;
}

int16_t FMFormReport(FormBuffer *b) {
  std::vector<std::string> rows;
  if (int16_t rc = FMReportRows(b, rows)) return rc;
  TextChannel &channel = RTOutputChannel();
  for (const std::string &r : rows) CHNWriteLineEnd(&channel, r.c_str());
  CHNFlush(&channel);
  return 0;
}
