// Across reports: each page built in a page buffer of rows (page width
// characters, a line feed and a NUL), sections marked across placed as
// blocks side by side, sections marked down below the rows used, the page
// written without trailing blanks when a new page is needed.
#include <cstring>

#include "interpreter/builtins/edit_masks.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/eval/eval.h"
#include "interpreter/reports/report_internal.h"
#include "interpreter/sys_vars.h"

namespace {

// Turns a row value into a pointer into the page buffer. A row value is the line number less one:
// with firstBody 4, the first body line has value 3 and index 0. The added 1 skips the byte that
// RPTClearPage puts before the rows. Values outside the buffer give null, which callers have to
// test.
char *rowAt(ReportState &r, int value) {
  int index = value - r.firstBody + 1;
  if (index < 0 || index >= r.pageLines) return nullptr;
  return r.pageBuffer.data() + 1 + size_t(index) * size_t(r.rowBytes());
}

// Places one line whose first row value is row; the row value after the
// rows it used.
int placeLine(RSection &s, const RLine &line, int row) {
  ReportState &r = *RPTCurrent();
  if (line.kind == RPT_LINE_EVAL_ONLY) {
    RPTEvalLine(s, line);
    return row;
  }
  // A printing line takes one row even when its items turn out null, suppressed or clipped away.
  int reached = row + 1;
  for (int i : line.items) {
    RItem &it = s.items[size_t(i)];
    alignas(8) uint8_t scratch[EV_SCRATCH * 4];
    ValueDescriptor v{};
    v.data = scratch;
    // The value is computed before the prints test, so that an item that is not printed still has
    // its expression evaluated.
    RPTEvalItem(it, &v);
    if (!it.prints) continue;
    // A column given by AT counts from the left edge of the page, the other modes from the left
    // edge of the current block.
    int start = it.a.columnMode == RPT_COLUMN_AT ? it.column : r.offset + it.column;
    int width = it.width;
    // Clipping keeps the line feed and NUL behind the page width intact: start 75 with width 10 on
    // a page of 80 leaves 5.
    if (start + width > r.pageWidth) width = r.pageWidth - start;
    if (width <= 0) continue;
    // The value is kept even when it is null, so in the sequence A, null, A the second A prints
    // again.
    if (it.suppress) {
      bool print = it.suppressFirst == 1 || !(v.state == VAL_STATE_VALUE && it.last.equals(v));
      it.suppressFirst = 2;
      it.last.keep(v);
      if (!print) continue;
    }
    if (v.state != VAL_STATE_VALUE) continue;
    ValueDescriptor value = v;
    // Declared outside the mask branch because value points into it until the text has been
    // placed.
    std::string masked;
    if (it.mask != TR_NULL_HANDLE) {
      int n = int(it.maskText.size());
      masked.assign(size_t(n), ' ');
      uint8_t *out = reinterpret_cast<uint8_t *>(masked.data());
      const uint8_t *mask = reinterpret_cast<const uint8_t *>(it.maskText.data());
      if ((v.type & 0x1F) == VAL_CHAR)
        MSKApplyCharMask(&v, mask, n, out);
      else if ((v.type & 0x1F) == VAL_DATE)
        MSKApplyDateMask(&v, mask, n, out);
      else
        MSKMaskNumber(&v, mask, n, MSKInfo(it.mask), out);
      value = ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(n), out};
    }
    if (!it.wraps) {
      // The row value plus one is the line number. Past bodyLimit the error is raised without
      // unwinding, and the rest of this line is dropped.
      if (row + 1 > r.bodyLimit) {
        RPTFail(RPT_ERR_LINE_PLACE, false, row + 1);
        break;
      }
      char *target = rowAt(r, row);
      if (!target) continue;
      ValueDescriptor t{VAL_CHAR, VAL_STATE_VALUE, -1, int16_t(width), reinterpret_cast<uint8_t *>(target + start)};
      VALConvert(&value, &t);
      if (row + 1 > reached) reached = row + 1;
      continue;
    }
    RPTWrapStart(it, value);
    // An empty text is done at once and takes no further row; otherwise each pass fills one row of
    // the field until the text is used up.
    for (int at = row; !it.wrap.done; ++at) {
      if (at + 1 > r.bodyLimit) {
        RPTFail(RPT_ERR_LINE_PLACE, false, at + 1);
        break;
      }
      char *target = rowAt(r, at);
      if (!target) break;
      RPTWrapNext(it, target + start, width);
      if (at + 1 > reached) reached = at + 1;
    }
  }
  return reached;
}

void placePageLeft();
void acrossColumnHeadings();

// Closes an open row of blocks first, by placing the right-hand section flush with the page edge,
// then moves below the lowest row used and starts at the left margin.
void placeDown(RSection &s) {
  ReportState &r = *RPTCurrent();
  if (r.offset != 0 && r.pageRight) {
    r.offset = r.pageWidth - r.pageRight->widest;
    for (const RLine &l : r.pageRight->lines) placeLine(*r.pageRight, l, r.row);
  }
  r.row = r.highest;
  r.offset = 0;
  r.blocks = 0;
  // The page footing is exempt because RPTNewAcrossPage places it through this method, in the rows
  // that RPTAcrossLayout took off lastBody.
  if (&s != r.pageFooting && r.row + s.height > r.lastBody) RPTNewAcrossPage();
  int before = r.row, highest = r.row;
  for (const RLine &l : s.lines) {
    if (l.kind == RPT_LINE_EVAL_ONLY) {
      RPTEvalLine(s, l);
      continue;
    }
    if (l.newPage > 0 && &s != r.pageHeading && r.bodyFlag == 2) RPTNewAcrossPage();
    int at = l.kind == RPT_LINE_ABSOLUTE ? l.number - 1 : l.kind == RPT_LINE_OVER ? before : r.row + l.number - 1;
    if (l.kind == RPT_LINE_NEW) at = highest + l.number - 1;
    before = placeLine(s, l, at);
    if (before > highest) highest = before;
  }
  r.highest = r.row = highest;
  r.bodyFlag = 2;
}

// Puts the section to the right of the blocks already in the row, after ending the row or the page
// when it does not fit.
void placeAcross(RSection &s) {
  ReportState &r = *RPTCurrent();
  int w = s.declaredWidth > 0 ? s.declaredWidth : s.widest;
  if (r.format > 0) {
    if (w > 0) ++r.blocks;
    // With usableWidth 80, width 30 and spacing 2, blocks start at 0 and 32; the third would start
    // at 64 and reach 94, so it opens a new row.
    if ((r.blocks > r.format || r.offset + w > r.usableWidth) && &s != r.pageRight) {
      RPTEndAcrossRow(r.acrossZero);
      if (w > 0) r.blocks = 1;
    }
  } else if (r.offset + w > r.usableWidth && &s != r.pageRight) {
    RPTEndAcrossRow(r.acrossZero);
  }
  // The test uses the tallest across section, not this one, so that later blocks of the row fit
  // too: row 56 with acrossHeight 5 passes a lastBody of 60.
  if (r.offset == 0 && r.row + r.acrossHeight > r.lastBody) {
    RPTNewAcrossPage();
    if (w > 0) r.blocks = 1;
  }
  if (r.offset == 0 && &s != r.pageLeft) {
    if (r.pageLeft) placePageLeft();
    if (r.columnHeadingsLevel == 0) acrossColumnHeadings();
  }
  int previous = r.row;
  for (const RLine &l : s.lines) {
    if (l.kind == RPT_LINE_EVAL_ONLY) {
      RPTEvalLine(s, l);
      continue;
    }
    // Relative numbers count from r.row, which stays put in this loop, because heights has turned
    // them into offsets from the section's top. Number 2 at row 10 gives row 11.
    int at = l.kind == RPT_LINE_ABSOLUTE ? l.number - 1 : l.kind == RPT_LINE_OVER ? previous : r.row + l.number - 1;
    previous = placeLine(s, l, at);
  }
  if (r.row + s.height > r.highest) r.highest = r.row + s.height;
  if (w > 0) r.offset += w + r.spacing;
  r.bodyFlag = 2;
}

// The rows a text of length n takes when word-wrapped at width w, with k
// rows of room for each full width (k = 8 above width 9, else w - 1).
int wrappedRows(int n, int w, int k) { return ((n / w) * k + n + w - 1) / w; }

// The rows of one printing item: one when it does not wrap and its label
// fits its width; else the rows of its value, and at least the rows of its
// label word-wrapped at the section's declared width d.
int itemHeight(const RItem &it, int d) {
  int labelLength = int(it.label.size());
  // A narrow item goes on to the label calculation even when its value does not wrap.
  if (!it.wraps && it.width >= labelLength) return 1;
  int rows = 1, w = it.width;
  // A display length of 50 at width 20 takes 3 rows as a span and 4 when word-wrapped, where (2 *
  // 8 + 50 + 19) / 20 allows for short lines.
  if (it.wraps && w > 0)
    rows = it.a.flow == RPT_FLOW_SPAN ? (it.display + w - 1) / w : wrappedRows(it.display, w, w > 9 ? 8 : w - 1);
  if (labelLength > 0 && d > 0) {
    int labelRows = wrappedRows(labelLength, d, 8);
    if (labelRows > rows) rows = labelRows;
  }
  return rows;
}

// Heights of a laid-out section: relative lines become offsets from its
// top. A section with column headings and no declared width takes its
// widest line as declared width first, so that its labels count.
void heights(RSection &s) {
  ReportState &r = *RPTCurrent();
  if (s.declaredWidth < 0 && s.headingMode >= 0 && s.kind == RPT_DETAIL) s.declaredWidth = s.widest;
  int used = 0;
  for (RLine &l : s.lines) {
    int h = 1;
    for (int i : l.items) {
      RItem &it = s.items[size_t(i)];
      if (!it.prints) continue;
      it.height = itemHeight(it, s.declaredWidth);
      if (it.height > h) h = it.height;
    }
    l.height = h;
    // Two lines with number 1, the first 3 rows high, get the numbers 1 and 4. The number is
    // changed in place, so a second run over the same section would add the offsets again.
    if (l.kind == RPT_LINE_NEW) {
      l.number = int16_t(l.number + used);
      used = l.number + h - 1;
    } else if (l.kind == RPT_LINE_ABSOLUTE && l.number + h - 1 > used) {
      used = l.number + h - 1;
    }
  }
  s.height = used;
  // The largest height found here decides in placeAcross and RPTEndAcrossRow whether another row
  // of blocks fits the page.
  if (s.placement == RPT_PLACE_ACROSS && s.height > r.acrossHeight) r.acrossHeight = s.height;
}

// Needs a page-left section and an offset of 0, which both callers check; it leaves the offset
// where the next block starts.
void placePageLeft() {
  ReportState &r = *RPTCurrent();
  for (const RLine &l : r.pageLeft->lines) placeLine(*r.pageLeft, l, r.row);
  r.offset = r.pageLeft->widest + r.spacing;
}

// The labels of the detail sections as a block of their own: per line the
// label of its first labelled item, word-wrapped over further rows when it
// is longer than the item's width.
void acrossColumnHeadings() {
  ReportState &r = *RPTCurrent();
  if (r.offset == 0 && r.pageLeft) placePageLeft();
  for (RSection *d = r.detail; d; d = d->next) {
    if (d->headingMode < 0) continue;
    for (const RLine &l : d->lines) {
      if (l.kind == RPT_LINE_OVER || l.kind == RPT_LINE_EVAL_ONLY) continue;
      for (int i : l.items) {
        const RItem &it = d->items[size_t(i)];
        if (!it.prints || it.label.empty()) continue;
        int start = r.offset + it.column;
        int width = start + it.width > r.pageWidth ? r.pageWidth - start : it.width;
        int at = r.row + l.number - 1;
        WrapState w;
        RPTWrapBegin(w, it.label);
        for (; !w.done && width > 0; ++at) {
          char *row = rowAt(r, at);
          if (!row) break;
          // A label longer than its field goes on to further rows; a shorter one is copied whole
          // and ends the loop.
          if (int(it.label.size()) > width) {
            RPTWrapSegment(w, row + start, width, RPT_FLOW_WRAP, false);
          } else {
            std::memcpy(row + start, it.label.data(), it.label.size());
            w.done = true;
          }
          if (at + 1 > r.highest) r.highest = at + 1;
        }
        break;
      }
    }
    // Advances by the same width rule as placeAcross, so that each section's labels take the room
    // its block would take.
    r.offset += (d->declaredWidth > 0 ? d->declaredWidth : d->widest) + r.spacing;
  }
}

}  // namespace

// Raises the page number as well as blanking the buffer, so it has to run after the old page's
// footing and before the new page's heading if both are to see their own number.
void RPTClearPage() {
  ReportState &r = *RPTCurrent();
  r.pageBuffer.assign(1 + size_t(r.pageLines) * size_t(r.rowBytes()), ' ');
  r.pageBuffer[0] = 0;
  // With a page width of 80 a row takes 82 bytes: the line feed is at 80 and the NUL at 81.
  for (int i = 0; i < r.pageLines; ++i) {
    char *row = r.pageBuffer.data() + 1 + size_t(i) * size_t(r.rowBytes());
    row[r.pageWidth] = '\n';
    row[r.pageWidth + 1] = 0;
  }
  ++r.page;
  EVSetCellInt32(SV_PAGE, r.page);
}

// Fills the page to pageSize lines: with firstBody 4, bodyLimit 63 and pageSize 66 it writes 3
// blank lines, 60 rows and 3 blank lines. Suppression then restarts, so that repeated values print
// once more on the next page.
void RPTWritePage() {
  ReportState &r = *RPTCurrent();
  RPTPause();
  for (int i = 0; i < r.firstBody - 1; ++i) RPTWrite("\n");
  int rows = r.bodyLimit - r.firstBody + 1;
  for (int i = 0; i < rows && i < r.pageLines; ++i) {
    const char *row = r.pageBuffer.data() + 1 + size_t(i) * size_t(r.rowBytes());
    int n = r.pageWidth;
    while (n > 0 && row[n - 1] == ' ') --n;
    RPTWrite(r.marginText + std::string(row, size_t(n)) + "\n");
  }
  for (int i = r.bodyLimit; i < r.pageSize; ++i) RPTWrite("\n");
  RPTRestartAllSuppression();
}

// Accepts null, so callers can pass a missing section or the result of RPTChoose directly. A
// section without printing items is evaluated but takes no room.
void RPTPlaceSection(RSection *s) {
  if (!s) return;
  if (s->evalOnly) return RPTEvalSection(*s);
  if (s->placement != RPT_PLACE_DOWN)
    placeAcross(*s);
  else
    placeDown(*s);
}

void RPTEndAcrossRow(RAcross *level) {
  ReportState &r = *RPTCurrent();
  if (r.pageRight) {
    r.offset = r.pageWidth - r.pageRight->widest;
    for (const RLine &l : r.pageRight->lines) placeLine(*r.pageRight, l, r.row);
  }
  // The offset must be 0 before placeDown is called below, or the right-hand section would be
  // placed a second time.
  r.offset = 0;
  r.blocks = 0;
  r.row = r.highest;
  // The footing closes this row and the heading opens the next; either is left out when it would
  // not fit above lastBody.
  if (level) {
    for (RSection *s : {level->footing, level->heading})
      if (s && r.row + s->height <= r.lastBody) placeDown(*s);
  }
  // While the report is ending, closing a row does not start another page.
  if (!r.ending && r.row + r.acrossHeight > r.lastBody) RPTNewAcrossPage();
}

void RPTNewAcrossPage() {
  ReportState &r = *RPTCurrent();
  // Moving to lastBody puts the footing at the foot of the page however few rows the body used.
  r.row = r.highest = r.lastBody;
  r.offset = 0;
  if (r.pageFooting) {
    EVSetAggregateMode(0);
    placeDown(*r.pageFooting);
    EVSetAggregateMode(r.modeInForce);
  }
  RPTWritePage();
  RPTClearPage();
  r.row = r.highest = r.firstBody - 1;
  r.blocks = 0;
  if (r.pageHeading) placeDown(*r.pageHeading);
  // Set after the heading, because placeDown has just marked the page as used with 2.
  r.bodyFlag = 1;
}

void RPTAcrossLayout() {
  ReportState &r = *RPTCurrent();
  r.pageLeft = r.pageLeft;
  for (RSection *s : {r.pageLeft, r.pageRight})
    if (s) RPTLayoutSection(*s);
  for (TreePoolHandle h = r.node.across; h != TR_NULL_HANDLE;) {
    ReportBreakExpr b;
    if (NDLoad(h, b) != 0) throw ReportAbort{EC_NODE_OUTSIDE_PAGE};
    // Ends the walk with an abort when the chain of records loops.
    if (r.across.size() > 512) throw ReportAbort{NDReportBad(h)};
    auto a = std::make_unique<RAcross>();
    a->level = b.operand;
    a->heading = RPTMakeSection(b.headings);
    a->footing = RPTMakeSection(b.footings);
    for (RSection *s : {a->heading, a->footing})
      if (s) RPTLayoutSection(*s);
    if (a->level == 0) r.acrossZero = a.get();
    for (RGroup &g : r.groups)
      if (g.level == a->level && a->level != 0) g.across = a.get();
    r.across.push_back(std::move(a));
    h = b.next;
  }
  for (auto &s : r.sections)
    if (!s->evalOnly) heights(*s);
  // Rows of blocks must stop before the right-hand section: width 80, spacing 2 and a section 10
  // wide leave 68.
  r.usableWidth = r.pageRight ? r.pageWidth - r.spacing - r.pageRight->widest : r.pageWidth;
  if (r.pageFooting) r.lastBody -= r.pageFooting->height;
  if (r.lastBody < r.firstBody) RPTFail(RPT_ERR_NO_BODY, true);
}

void RPTAcrossStart() {
  ReportState &r = *RPTCurrent();
  RPTClearPage();
  r.row = r.highest = r.firstBody - 1;
  if (!r.reportHeading) {
    RPTPlaceSection(r.pageHeading);
  } else if (r.reportHeading->placement == RPT_PLACE_ACROSS) {
    RPTPlaceSection(r.pageHeading);
    RPTPlaceSection(r.reportHeading);
  } else {
    RPTPlaceSection(r.reportHeading);
    // A report heading placed down that used rows gets a page of its own when there is a page
    // heading, which then opens the next page.
    if (r.highest > r.firstBody - 1 && r.pageHeading) {
      RPTWritePage();
      RPTClearPage();
      r.row = r.highest = r.firstBody - 1;
      RPTPlaceSection(r.pageHeading);
    }
  }
}

void RPTAcrossEnd() {
  ReportState &r = *RPTCurrent();
  // Closes the last row like RPTEndAcrossRow, but without the level's heading and without the test
  // for a new page.
  if (r.offset != 0) {
    if (r.pageRight) {
      r.offset = r.pageWidth - r.pageRight->widest;
      for (const RLine &l : r.pageRight->lines) placeLine(*r.pageRight, l, r.row);
    }
    r.offset = 0;
    r.row = r.highest;
    if (r.acrossZero && r.acrossZero->footing) placeDown(*r.acrossZero->footing);
  }
  RPTPlaceSection(r.reportFooting);
  r.row = r.highest = r.lastBody;
  if (r.pageFooting) placeDown(*r.pageFooting);
  RPTWritePage();
}

void RPTAcrossBreakHeadings(size_t changed) {
  ReportState &r = *RPTCurrent();
  for (size_t i = changed; i < r.groups.size(); ++i) {
    RGroup &g = r.groups[i];
    // Groups can share a level; at the breaking level itself, those whose value stayed the same
    // are passed over.
    if (g.level == r.breakLevel && !g.changed) continue;
    if (g.across && g.across->heading) placeDown(*g.across->heading);
    RPTPlaceSection(RPTChoose(g.headings));
    if (g.level == r.columnHeadingsLevel) acrossColumnHeadings();
  }
}

// Runs from the innermost group outwards, the reverse of the headings, and puts a group's own
// footing before its across footing. With levels 1, 2, 3 and a break at 2, it places 3, then 2,
// and stops at 1.
void RPTAcrossBreakFootings(size_t) {
  ReportState &r = *RPTCurrent();
  for (size_t k = r.groups.size(); k-- > 0;) {
    RGroup &g = r.groups[k];
    if (g.level < r.breakLevel) break;
    if (g.level == r.breakLevel && !g.changed) continue;
    RPTPlaceSection(RPTChoose(g.footings));
    if (g.across && g.across->footing) placeDown(*g.across->footing);
  }
}
