// ReportState pages in the line forms: the pending lines with their placement
// and predicted position, the split points that move a page break back to
// the start of a section that does not fit, page breaks, and the page,
// report and break headings and footings and the detail lines.
#include "interpreter/eval/eval.h"
#include "interpreter/reports/report_internal.h"
#include "interpreter/sys_vars.h"

namespace {

// Writes nothing when n is zero or negative. Callers rely on this, because they pass differences
// such as page size minus lines written without checking the sign. The count of written lines is
// left to the caller.
void emptyLines(int n) {
  for (int i = 0; i < n; ++i) RPTWrite("\n");
}

void advance(int &position, const PendingLine &p) {
  if (p.kind == RPT_LINE_ABSOLUTE)
    position = position < p.number ? p.number : position + 1;
  else if (p.kind == RPT_LINE_NEW)
    position += p.number;
}

// The page count and the SV_PAGE cell must change together, since expressions in the headings can
// read only the cell.
void newPageNumber(ReportState &r) {
  ++r.page;
  EVSetCellInt32(SV_PAGE, r.page);
}

void emitSection(RSection &s, int kind) {
  for (const RLine &l : s.lines) {
    if (l.kind == RPT_LINE_EVAL_ONLY) {
      RPTEvalLine(s, l);
      continue;
    }
    // The section takes on the caller's kind just while its line is emitted, then gets its own
    // kind back, so a later use of the section is not affected.
    int16_t saved = s.kind;
    s.kind = int16_t(kind);
    RPTEmitLine(s, l, 1);
    s.kind = saved;
  }
}

}  // namespace

void RPTQueue(uint8_t kind, int16_t number, int width, char lineEnd, int split, int sectionKind) {
  ReportState &r = *RPTCurrent();
  // A split point holds the index of the line about to be queued, so a break there writes the
  // lines before it and carries this one over. The level is kept for break headings and is -1 for
  // other kinds. A full list ends the report.
  if (split == 2) {
    if (r.splits.size() >= r.splitCapacity) RPTFail(RPT_ERR_SPLIT_FULL, true);
    SplitPoint p;
    p.first = r.pending.size();
    p.kind = int16_t(sectionKind);
    p.level = sectionKind == RPT_BREAK_HEADING ? r.breakLevel : int16_t(-1);
    r.splits.push_back(p);
  }
  // An overprinting line shares the row of the line before it, so that line's ending becomes a
  // carriage return. Taking back() is valid because each queued text holds at least its ending,
  // even at width 0.
  if (kind == RPT_LINE_OVER && !r.pending.empty()) r.pending.back().text.back() = '\r';
  PendingLine p;
  p.kind = kind;
  p.number = number;
  if (width < 0) width = 0;
  p.text.assign(size_t(width), ' ');
  p.text += lineEnd;
  advance(r.predicted, p);
  r.pending.push_back(std::move(p));
}

// Replays the queue from the row above the body. With firstBody 4 and two new lines of 1, the
// result is 5. Needed whenever lines were removed from the queue or put in front of it, because
// RPTQueue only adds to the old value.
void RPTRecomputePredicted() {
  ReportState &r = *RPTCurrent();
  r.predicted = r.firstBody - 1;
  for (const PendingLine &p : r.pending) advance(r.predicted, p);
}

// Writes the first stop lines, removes them from the queue and leaves the rest for the next page.
// A stop beyond the end means the whole queue. Callers starting a page set linesWritten to 0
// first.
void RPTWritePending(size_t stop) {
  ReportState &r = *RPTCurrent();
  if (stop > r.pending.size()) stop = r.pending.size();
  for (size_t i = 0; i < stop; ++i) {
    const PendingLine &p = r.pending[i];
    // The top margin is written only once a line needs it, so an empty queue writes no margin.
    while (r.linesWritten < r.firstBody - 1) {
      RPTWrite("\n");
      ++r.linesWritten;
    }
    if (p.kind == RPT_LINE_ABSOLUTE) {
      if (r.linesWritten >= p.number || p.number > r.bodyLimit) {
        RPTFail(RPT_ERR_LINE_PLACE, false, p.number);
      } else {
        while (r.linesWritten < p.number - 1) {
          RPTWrite("\n");
          ++r.linesWritten;
        }
      }
      ++r.linesWritten;
    } else if (p.kind == RPT_LINE_NEW) {
      if (r.linesWritten + p.number > r.bodyLimit) {
        // Fills the rest of the page and the next top margin in one go. With page size 66, 60 rows
        // written and firstBody 4, that is 9 blanks, and the line lands on row 4 of the next page.
        emptyLines(r.pageSize - r.linesWritten + r.firstBody - 1);
        r.linesWritten = r.firstBody;
      } else {
        emptyLines(p.number - 1);
        if (p.number > 0) ++r.linesWritten;
      }
    }
    // The line without its trailing blanks.
    size_t n = p.text.size() - 1;
    while (n > 0 && p.text[n - 1] == ' ') --n;
    // The ending is kept out of both the trimming and the XML conversion and is added back last,
    // so a carriage return set for overprinting survives.
    std::string body = r.xml() ? RPTXmlText(p.text.data(), int(n)) : p.text.substr(0, n);
    RPTWrite(r.marginText + body + p.text.back());
  }
  r.pending.erase(r.pending.begin(), r.pending.begin() + long(stop));
  // Split points before stop are gone with their lines. The others move down with the queue: index
  // 7 after writing 5 lines becomes 2.
  std::vector<SplitPoint> kept;
  for (SplitPoint s : r.splits)
    if (s.first >= stop) {
      s.first -= stop;
      kept.push_back(s);
    }
  r.splits = kept;
}

// Ends the page with everything that is pending. Heading mode 1 repeats break headings under the
// page heading, 2 queues the page heading alone, and 3 queues nothing, in which case the page
// number does not advance here either.
void RPTPageBreak(int newPage, int footingMode, int headingMode) {
  ReportState &r = *RPTCurrent();
  RPTPause();
  r.linesWritten = 0;
  RPTWritePending(r.pending.size());
  RPTPageFooting(footingMode);
  // The break itself already ends one page, so a newPage of 3 adds two blank pages.
  for (int i = 1; i < newPage; ++i) emptyLines(r.pageSize);
  if (headingMode == 1) RPTPageHeadingWithBreaks();
  if (headingMode == 2) RPTPageHeading();
  if (headingMode == 3) RPTRecomputePredicted();
}

// Returns 1 when the queue fits the body, 2 when a page was broken at a split point, and 3 when it
// overflows but there is no split point to break at.
int RPTCheckFit(int footingMode, int headingMode) {
  ReportState &r = *RPTCurrent();
  if (r.predicted <= r.lastBody) return 1;
  if (r.splits.empty()) return 3;
  size_t i = r.splits.size() - 1;
  // Steps back so that a heading is not left behind without its detail, nor a footing moved on
  // without one. With split points heading, detail, footing, the choice goes from the footing to
  // the detail and then to the heading.
  if (r.splits[i].kind == RPT_DETAIL && i > 0 && r.splits[i - 1].kind == RPT_BREAK_HEADING) {
    --i;
  } else if (r.splits[i].kind == RPT_BREAK_FOOTING && i > 0 && r.splits[i - 1].kind == RPT_DETAIL) {
    --i;
    if (i > 0 && r.splits[i - 1].kind == RPT_BREAK_HEADING) --i;
  }
  // Copied by value, because writing the lines and printing the footing both change the list of
  // split points.
  SplitPoint chosen = r.splits[i];
  RPTPause();
  r.linesWritten = 0;
  RPTWritePending(chosen.first);
  if (footingMode != 3) RPTPageFooting(footingMode);
  // Must be set before the headings are built: RPTPageHeadingWithBreaks uses the kind and level to
  // leave out headings that the carried-over lines already contain.
  r.splitKind = chosen.kind;
  r.splitLevel = chosen.level;
  r.splits.clear();
  if (headingMode == 1) RPTPageHeadingWithBreaks();
  if (headingMode == 2) RPTPageHeading();
  if (headingMode == 3) RPTRecomputePredicted();
  return 2;
}

// Completes the current page and resets linesWritten to 0. Mode 3 suppresses the footing and just
// fills the page, as happens when the report has none. Mode 2 also counts the current member into
// the footing before printing it.
void RPTPageFooting(int mode) {
  ReportState &r = *RPTCurrent();
  r.splits.clear();
  // When the body ran past its last row, this page is filled up and the code goes on to put the
  // footing at the foot of a further page.
  if (!r.pageFooting || r.linesWritten > r.lastBody || mode == 3) {
    emptyLines(r.pageSize - r.linesWritten);
    r.linesWritten = 0;
    if (!r.pageFooting || mode == 3) return;
  }
  emptyLines(r.lastBody - r.linesWritten);
  if (r.linesWritten < r.lastBody) r.linesWritten = r.lastBody;
  // Lines held over for the next page step aside, so that the footing can use the same queue and
  // be written alone.
  std::vector<PendingLine> aside;
  aside.swap(r.pending);
  if (mode == 2) {
    r.previous = r.current;
    EVSetAggregateMode(1);
    RPTAccumulate(r.pageFooting);
    // Tells the member loop that the footing has already taken this member, so it is not counted
    // twice.
    r.footingAccumulated = true;
  }
  EVSetAggregateMode(0);
  for (const RLine &l : r.pageFooting->lines) RPTEmitLine(*r.pageFooting, l, 1);
  // Goes back to the mode of the caller, not to a fixed value: break footings run with mode 0 and
  // the member loop with mode 1.
  EVSetAggregateMode(r.modeInForce);
  int saveFirst = r.firstBody, saveLimit = r.bodyLimit;
  // The footing sits below the body, so for this one write the top margin is off and the limit is
  // the whole page.
  r.firstBody = 0;
  r.bodyLimit = r.pageSize;
  RPTWritePending(r.pending.size());
  r.firstBody = saveFirst;
  r.bodyLimit = saveLimit;
  r.pending.swap(aside);
  emptyLines(r.pageSize - r.linesWritten);
  r.linesWritten = 0;
}

// The page number advances before the heading is emitted, so the heading shows the new page. Lines
// already pending are put back behind the heading, and the predicted position is then worked out
// anew.
void RPTPageHeading() {
  ReportState &r = *RPTCurrent();
  newPageNumber(r);
  if (r.pageHeading || r.columnHeadingsLevel == 0) {
    std::vector<PendingLine> aside;
    aside.swap(r.pending);
    if (r.pageHeading) emitSection(*r.pageHeading, RPT_PAGE_HEADING);
    // While breakLevel is 0 at the start of the report, RPTBreakHeadings queues these column
    // headings itself; doing it here too would print them twice.
    if (r.columnHeadingsLevel == 0 && r.breakLevel != 0) RPTColumnHeadings(1);
    for (PendingLine &p : aside) r.pending.push_back(std::move(p));
  }
  RPTRecomputePredicted();
}

void RPTPageHeadingWithBreaks() {
  ReportState &r = *RPTCurrent();
  int repeat = r.node.repeatLevel;
  // Nothing is repeated when the carried-over lines start with a break heading at or outside the
  // repeat level, since they bring the needed headings along.
  if (repeat > 0 && !(r.splitKind == RPT_BREAK_HEADING && r.splitLevel <= repeat)) {
    std::vector<PendingLine> aside;
    aside.swap(r.pending);
    bool columns = false;
    for (RGroup &g : r.groups) {
      if (g.level < repeat) continue;
      // Groups from the split level inwards have their headings in the carried-over lines. With
      // repeat level 2 and split level 3, only level 2 is repeated. A split level of -1 sets no
      // inner bound.
      if (r.splitLevel != -1 && g.level >= r.splitLevel) break;
      RSection *s = RPTChoose(g.headings);
      if (!s) s = g.headings;
      if (s) {
        EVSetAssignMode(0);
        emitSection(*s, RPT_BREAK_HEADING);
        EVSetAssignMode(1);
      }
      if (g.level == r.columnHeadingsLevel && !columns) {
        RPTColumnHeadings(1);
        columns = true;
      }
    }
    for (PendingLine &p : aside) r.pending.push_back(std::move(p));
  }
  // Comes last, yet its lines end up on top, because RPTPageHeading puts them in front of what is
  // pending.
  RPTPageHeading();
}

void RPTReportHeading() {
  ReportState &r = *RPTCurrent();
  RSection &s = *r.reportHeading;
  if (s.evalOnly) {
    RPTEvalSection(s);
    return;
  }
  newPageNumber(r);
  bool first = true;
  for (const RLine &l : s.lines) {
    if (l.kind == RPT_LINE_EVAL_ONLY) {
      RPTEvalLine(s, l);
      continue;
    }
    if (first && l.newPage > 1) {
      emptyLines((l.newPage - 1) * r.pageSize);
    } else if (!first && l.newPage > 0) {
      RPTPageBreak(l.newPage, 3, 3);
      newPageNumber(r);
    }
    RPTEmitLine(s, l, 1);
    first = false;
  }
  if (!r.pageHeading) {
    r.bodyFlag = r.headingFlag = r.footingFlag = 2;
    // startReport calls RPTPageHeading next, which counts the page again. Taking one off keeps the
    // report heading and the first body lines on page 1; with a page heading, the body starts on
    // page 2.
    --r.page;
    EVSetCellInt32(SV_PAGE, r.page);
  } else {
    RPTPageBreak(1, 3, 3);
  }
}

void RPTReportFooting() {
  ReportState &r = *RPTCurrent();
  RSection &s = *r.reportFooting;
  bool first = true, newPageMet = false;
  for (const RLine &l : s.lines) {
    if (l.kind == RPT_LINE_EVAL_ONLY) {
      RPTEvalLine(s, l);
      continue;
    }
    if (first && l.newPage <= 0) {
      RPTEmitLine(s, l, 2);
    } else if (first) {
      RPTPageBreak(l.newPage, 2, 3);
      newPageNumber(r);
      RPTEmitLine(s, l, 1);
      newPageMet = true;
    } else if (l.newPage > 0) {
      if (RPTCheckFit(2, 3) == 2) {
        newPageNumber(r);
        RPTPageBreak(1, 3, 3);
        newPageNumber(r);
      }
      RPTEmitLine(s, l, 1);
      newPageMet = true;
    } else {
      RPTEmitLine(s, l, 1);
    }
    first = false;
  }
  RPTCheckFit(2, 2);
  // Writes out what is left. After a new-page line, the footing belongs to pages of its own, so
  // the page footing is left out.
  RPTPageBreak(1, newPageMet ? 3 : 2, 3);
}

void RPTDetail() {
  ReportState &r = *RPTCurrent();
  RSection *s = RPTChoose(r.detail);
  if (!s) return;
  if (s->evalOnly) {
    RPTEvalSection(*s);
    return;
  }
  if (r.acrossForm()) {
    RPTPlaceSection(s);
    return;
  }
  // The page is exactly full, so this detail will start the next one, and suppression starts over
  // for it.
  if (r.predicted == r.lastBody) RPTRestartAllSuppression();
  bool first = true;
  for (const RLine &l : s->lines) {
    if (l.kind == RPT_LINE_EVAL_ONLY) {
      RPTEvalLine(*s, l);
      continue;
    }
    // A flag of 2 lets the section's first line become a place to split the page; 1 means the
    // section must stay with what precedes it. bodyFlag serves details, headingFlag break headings
    // and footingFlag break footings.
    if (first && l.newPage <= 0 && r.bodyFlag == 2) {
      RPTEmitLine(*s, l, 2);
      r.footingFlag = 2;
    } else {
      if (l.newPage > 0 && r.bodyFlag == 2) {
        if (first) {
          // This break is not made through RPTCheckFit, so the split values are set by hand. Level
          // -1 lets the headings of all levels from the repeat level inwards appear again.
          r.splitKind = RPT_DETAIL;
          r.splitLevel = -1;
          RPTPageBreak(l.newPage, 1, 1);
        } else {
          // Lines of this section are already queued and may overflow, so they are fitted first
          // and the requested break follows.
          RPTCheckFit(1, 1);
          RPTPageBreak(l.newPage, 2, 2);
        }
        r.headingFlag = 2;
        r.footingFlag = 1;
      }
      RPTEmitLine(*s, l, 1);
    }
    if (l.width > 0) r.bodyFlag = 2;
    first = false;
  }
  if (RPTCheckFit(1, 1) != 1) {
    r.headingFlag = 2;
    r.footingFlag = 1;
  }
  r.bodyFlag = 2;
}

// Works from the outermost changed group inwards. Just the first queued line may be a split point,
// after which split drops to 1, so the headings of all the groups move to a new page as one block.
void RPTBreakHeadings(size_t changed) {
  ReportState &r = *RPTCurrent();
  if (r.acrossForm()) return RPTAcrossBreakHeadings(changed);
  int split = 2;
  bool columns = false;
  if (r.columnHeadingsLevel == 0 && r.breakLevel == 0) {
    RPTColumnHeadings(2);
    split = 1;
    columns = true;
  }
  for (size_t gi = changed; gi < r.groups.size(); ++gi) {
    RGroup &g = r.groups[gi];
    // Column headings go in once, ahead of the first group deeper than their level, and only if
    // the break is at that level or further out. With column level 1 and a break at level 1, they
    // precede the heading of level 2.
    if (r.columnHeadingsLevel >= r.breakLevel && r.columnHeadingsLevel < g.level && !columns) {
      RPTColumnHeadings(split);
      split = 1;
      columns = true;
    }
    RSection *s = RPTChoose(g.headings);
    // Several groups can share a level. At the level of the break, only those whose own value
    // changed print a heading.
    if (!s || (g.level == r.breakLevel && !g.changed)) continue;
    bool first = true;
    for (const RLine &l : s->lines) {
      if (l.kind == RPT_LINE_EVAL_ONLY) {
        RPTEvalLine(*s, l);
        continue;
      }
      if (first && gi == changed && r.headingFlag == 2 && l.newPage <= 0) {
        RPTEmitLine(*s, l, split);
        split = 1;
        r.bodyFlag = r.footingFlag = 2;
      } else {
        if (l.newPage > 0) {
          if (r.headingFlag == 2) {
            if (first) {
              r.splitKind = RPT_BREAK_HEADING;
              r.splitLevel = r.breakLevel;
              RPTPageBreak(l.newPage, 1, 1);
            } else {
              RPTCheckFit(1, 1);
              RPTPageBreak(l.newPage, 2, 2);
            }
          } else if (l.newPage > 1 || !first) {
            RPTPageBreak(l.newPage, 2, 2);
          }
          r.bodyFlag = r.headingFlag = r.footingFlag = 1;
        }
        RPTEmitLine(*s, l, 1);
      }
      first = false;
    }
  }
  // With the column level equal to the innermost group, no deeper group triggers them in the loop,
  // so they follow the last heading.
  if (!r.groups.empty() && r.groups.back().level == r.columnHeadingsLevel && !columns) RPTColumnHeadings(1);
  if (RPTCheckFit(1, 1) != 1) r.bodyFlag = r.footingFlag = 1;
  r.headingFlag = 2;
}

void RPTBreakFootings(size_t changed) {
  ReportState &r = *RPTCurrent();
  (void)changed;
  if (r.acrossForm()) return RPTAcrossBreakFootings(changed);
  int lastWidth = -1;
  // Footings run from the innermost group outwards and stop at the first level outside the break.
  // At the end of the report breakLevel is 0, so groups of level 0 and above all take part.
  for (size_t k = r.groups.size(); k-- > 0;) {
    RGroup &g = r.groups[k];
    if (g.level < r.breakLevel) break;
    RSection *chosen = nullptr;
    // The first section whose condition holds is printed. The others are still evaluated, whether
    // they stand before or after it.
    for (RSection *s = g.footings; s; s = s->next) {
      if (!chosen && RPTConditionHolds(s->condition))
        chosen = s;
      else
        RPTEvalSection(*s);
    }
    if (!chosen) continue;
    if (g.level == r.breakLevel && !g.changed) {
      continue;
    }
    bool deepest = k + 1 == r.groups.size();
    bool first = true;
    for (const RLine &l : chosen->lines) {
      if (l.kind == RPT_LINE_EVAL_ONLY) {
        RPTEvalLine(*chosen, l);
        continue;
      }
      if (first && deepest && r.footingFlag == 2 && l.newPage <= 0) {
        // An overprinting line is not a split point, because a page break before it would part it
        // from the row it prints on.
        RPTEmitLine(*chosen, l, l.kind == RPT_LINE_OVER ? 1 : 2);
      } else {
        if (l.newPage > 0) {
          if (r.footingFlag == 2) {
            if (!(first && deepest)) RPTCheckFit(2, 1);
            RPTPageBreak(l.newPage, 2, 2);
          } else if (l.newPage > 1 || (first && deepest) || !first) {
            RPTPageBreak(l.newPage, 2, 2);
          }
          r.footingFlag = 1;
          // A zero-width line prints nothing, so the new page still counts as empty for the
          // sections that follow.
          if (l.width == 0) r.bodyFlag = r.headingFlag = 1;
        }
        RPTEmitLine(*chosen, l, 1);
      }
      lastWidth = l.width;
      first = false;
    }
  }
  if (lastWidth > 0) r.bodyFlag = r.headingFlag = 2;
  RPTCheckFit(1, 1);
  r.footingFlag = 2;
}
