// The REPORT statement builders (see report_builders.h).
#include "compiler/builders/report_builders.h"

#include <cstring>
#include <string>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/output_columns.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/report_nodes.h"

namespace {

// State that outlives a single builder call, for one report at a time: settings can arrive before
// the report node exists, and the two tail handles let a later call append to a chain without
// walking it.
struct ReportBuildState {
  TreePoolHandle report = TR_NULL_HANDLE;
  TreePoolHandle settings[ReportNode::SETTINGS];
  bool settingGiven[ReportNode::SETTINGS] = {};
  TreePoolHandle lastDetail = TR_NULL_HANDLE;
  TreePoolHandle lastAcross = TR_NULL_HANDLE;
};

ReportBuildState &state() {
  static ReportBuildState s;
  return s;
}

// The node written over zeroed bytes, so that the words a layout leaves
// unset read 0.
template <class Node>
TreePoolHandle newZeroed(const Node &node) {
  TreePool *pool = TRCurrentPool();
  TreePoolHandle h = TRAlloc(1, node.size(), &pool->front1);
  uint8_t *p = h != TR_NULL_HANDLE ? NDPeek(h, node.size()) : nullptr;
  if (!p) return TR_NULL_HANDLE;
  std::memset(p, 0, size_t(node.size()));
  node.encode(p);
  return h;
}

// A field reference is decoded through its node, and any other kind is read as a variable
// reference with the object id taken straight from its bytes. Null when the node can't be read or
// the lookup finds nothing; the lookup's code is dropped.
DictObject *objectOf(TreePoolHandle expression, int16_t kind) {
  int16_t code = 0;
  if (kind == EK_FIELD || kind == EK_DOC_FIELD) {
    FieldRefNode f;
    if (NDLoad(expression, f) != 0) return nullptr;
    return DIRFindById(nullptr, f.objectId, &code);
  }
  const uint8_t *p = NDPeek(expression, VarRefNode::kSize);
  return p ? DIRFindById(nullptr, int32_t(BYTGet32LE(p + VarRefNode::kObjectId)), &code) : nullptr;
}

// The stored heading and mask of a detail item over a field or variable;
// false after an error (raised).
bool describeItem(TreePoolHandle h) {
  ReportItem item;
  if (NDLoad(h, item) != 0) return false;
  // An item that already has a heading leaves here, so its stored mask is not looked up either.
  if (item.heading != TR_NULL_HANDLE || item.expression == TR_NULL_HANDLE) return true;
  const uint8_t *p = NDPeek(item.expression, 2);
  int16_t kind = p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
  if (kind != EK_FIELD && kind != EK_DOC_FIELD && kind != EK_VARIABLE && kind != EK_VAR_BY_NODE) return true;
  DictObject *object = objectOf(item.expression, kind);
  // An object that can't be found is no error: the item just stays without a heading.
  if (!object) return true;
  std::string heading = object->name;
  if (object->kind == DD_KIND_FIELD) {
    int16_t code = 0;
    DescriptorSlot *slot = DIRReadDescriptor(object, 0, &code);
    if (!slot) {
      ERRRaise(code ? code : int16_t(EC_NO_MEMORY));
      return false;
    }
    uint8_t d[FD_SIZE];
    // Copied out so that the text lookups below don't depend on the slot still holding this
    // record.
    std::memcpy(d, slot->record, sizeof d);
    std::string mask, stored;
    if (GSFieldText(object, d, FD_OPTION_TEXT, mask) && !mask.empty()) {
      TreePoolHandle attrs = GSReportItemAttrs(h);
      ReportItemAttrs a;
      if (attrs == TR_NULL_HANDLE || NDLoad(attrs, a) != 0) return false;
      // A mask already set on the item wins over the field's stored one.
      if (a.mask == TR_NULL_HANDLE) {
        a.mask = CMPTextNode(mask.data(), int(mask.size()));
        if (a.mask == TR_NULL_HANDLE) return false;
        NDStore(attrs, a);
      }
      // GSReportItemAttrs may have just written a new attrs handle into the stored item. Without
      // this reload the store at the end would put back the older copy and lose that handle, and
      // the mask with it.
      if (NDLoad(h, item) != 0) return false;
    }
    if (GSFieldText(object, d, FD_HEAD_TEXT, stored) && !stored.empty()) heading = stored;
  }
  item.heading = CMPTextNode(heading.data(), int(heading.size()));
  if (item.heading == TR_NULL_HANDLE) return false;
  item.headingLength = int16_t(heading.size());
  return NDStore(h, item) == 0;
}

}  // namespace

TreePoolHandle GSCurrentReport() { return state().report; }

// Gives the report back unchanged unless the server mode in force, picked by compile or interpret
// mode, is 2 or 3 and the hook is installed. With mode 1, for example, the hook isn't called. A
// code from the hook is raised and turns the result into the null handle.
TreePoolHandle GSReportEnd(TreePoolHandle report) {
  ReportNode node;
  if (report == TR_NULL_HANDLE || NDLoad(report, node) != 0) return report;
  int16_t mode = CMPFlags().compileMode ? CMPSwitches().serverModeCompile : CMPSwitches().serverModeInterpret;
  if ((mode != 2 && mode != 3) || !CMPHooks().sqlResolveServerSets) return report;
  TreePoolHandle server = TR_NULL_HANDLE;
  if (int16_t rc = CMPHooks().sqlResolveServerSets(node.count, &server)) {
    ERRRaise(rc);
    return TR_NULL_HANDLE;
  }
  return report;
}

void GSResetReport() {
  ReportBuildState &s = state();
  s = ReportBuildState();
  // The struct gives the settings array no null handles of its own, so they are filled in here.
  for (TreePoolHandle &v : s.settings) v = TR_NULL_HANDLE;
}

// Must come before GSReportNode, which copies the settings; a later call doesn't reach a node
// already built. The flag beside the value tells a setting given as null from one never given. An
// index out of range is ignored.
void GSReportSetting(int which, TreePoolHandle value) {
  if (which < 0 || which >= ReportNode::SETTINGS) return;
  state().settings[which] = value;
  state().settingGiven[which] = true;
}

TreePoolHandle GSReportNode(TreePoolHandle setEval, TreePoolHandle count, TreePoolHandle compute, const char *name) {
  ReportBuildState &s = state();
  ReportNode node;
  node.setEval = setEval;
  // Settings that were not given keep the node's own defaults.
  for (int i = 0; i < ReportNode::SETTINGS; ++i)
    if (s.settingGiven[i]) node.settings[i] = s.settings[i];
  node.count = count;
  node.compute = compute;
  node.name = name ? std::string(name).substr(0, ReportNode::kNameRoom - 1) : "";
  s.report = newZeroed(node);
  // The tails belong to the previous report's chains and must not be carried into this one.
  s.lastDetail = s.lastAcross = TR_NULL_HANDLE;
  return s.report;
}

// Builds the section and hangs it on the report. Detail sections form a chain, while the page and
// report slots hold one handle each, so a later section of the same kind replaces the earlier. The
// detail tail is shared state, so the report passed should be the one GSReportNode built last.
TreePoolHandle GSReportSection(int kind, TreePoolHandle firstItem, int headingMode, int placement,
                               TreePoolHandle condition, TreePoolHandle report) {
  ReportNode r;
  if (report == TR_NULL_HANDLE || NDLoad(report, r) != 0) return TR_NULL_HANDLE;
  ReportSection section;
  section.kind = int16_t(kind);
  section.firstItem = firstItem;
  section.condition = condition;
  section.headingMode = -1;
  switch (kind) {
    case RPT_DETAIL:
      section.headingMode = int16_t(headingMode);
      section.placement = RPT_PLACE_UNSET;
      break;
    case RPT_BREAK_FOOTING:
      section.headingMode = int16_t(headingMode);
      section.placement = RPT_PLACE_DOWN;
      break;
    case RPT_PAGE_HEADING:
      section.headingMode = int16_t(headingMode);
      section.breakLevel = int16_t(headingMode);
      section.placement = uint8_t(placement);
      break;
    case RPT_PAGE_LEFT:
    case RPT_PAGE_RIGHT: section.placement = RPT_PLACE_ACROSS; break;
    case RPT_PAGE_FOOTING:
    case RPT_BREAK_HEADING:
    case RPT_ROW_HEADING:
    case RPT_ROW_FOOTING: section.placement = RPT_PLACE_DOWN; break;
    default: section.placement = uint8_t(placement); break;
  }
  // Done before the section is allocated, so a failing item leaves the report as it was. A
  // negative heading mode skips the stored headings and masks altogether.
  if (kind == RPT_DETAIL && headingMode >= 0)
    for (TreePoolHandle h = firstItem; h != TR_NULL_HANDLE; h = TreePoolHandle(NDWord(h, ReportItem::kNext)))
      if (!describeItem(h)) return TR_NULL_HANDLE;
  TreePoolHandle sh = newZeroed(section);
  if (sh == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  ReportBuildState &s = state();
  switch (kind) {
    case RPT_DETAIL:
      // With details A and then B, A becomes the report's first detail and the tail; B is then
      // linked behind A and becomes the tail, while the report still points to A.
      if (s.lastDetail == TR_NULL_HANDLE || r.detail == TR_NULL_HANDLE) {
        r.detail = sh;
      } else {
        ReportSection last;
        if (NDLoad(s.lastDetail, last) != 0) return TR_NULL_HANDLE;
        last.next = sh;
        NDStore(s.lastDetail, last);
      }
      s.lastDetail = sh;
      break;
    case RPT_PAGE_HEADING:
      r.pageHeading = sh;
      r.repeatLevel = int16_t(headingMode);
      break;
    case RPT_PAGE_FOOTING: r.pageFooting = sh; break;
    case RPT_PAGE_LEFT: r.pageLeft = sh; break;
    case RPT_PAGE_RIGHT: r.pageRight = sh; break;
    case RPT_REPORT_HEADING: r.reportHeading = sh; break;
    case RPT_REPORT_FOOTING: r.reportFooting = sh; break;
    // Break and row sections are not attached here; the caller gets the bare handle to pass on.
    default: return sh;
  }
  return NDStore(report, r) == 0 ? sh : TR_NULL_HANDLE;
}

// Keeps the groups in ascending level, equal levels in call order. With levels 1 and 3 present, a
// new 2 goes between them, and a new 1 goes after the existing 1.
TreePoolHandle GSReportBreak(int level, TreePoolHandle expression, TreePoolHandle headings, TreePoolHandle footings,
                             TreePoolHandle report) {
  ReportNode r;
  if (report == TR_NULL_HANDLE || NDLoad(report, r) != 0) return TR_NULL_HANDLE;
  ReportBreak group;
  group.level = int16_t(level);
  group.expression = expression;
  group.headings = headings;
  group.footings = footings;
  // Before the first group of a higher level, after those of the same.
  TreePoolHandle before = r.firstBreak;
  ReportBreak b;
  while (before != TR_NULL_HANDLE) {
    if (NDLoad(before, b) != 0) return TR_NULL_HANDLE;
    if (b.level > level) break;
    before = b.next;
  }
  group.next = before;
  // When the loop stopped early, b still holds the group at "before", so its previous link is the
  // new group's predecessor.
  group.previous = before == TR_NULL_HANDLE ? r.lastBreak : b.previous;
  TreePoolHandle gh = newZeroed(group);
  if (gh == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  if (group.previous == TR_NULL_HANDLE) {
    r.firstBreak = gh;
  } else {
    ReportBreak prev;
    if (NDLoad(group.previous, prev) != 0) return TR_NULL_HANDLE;
    prev.next = gh;
    NDStore(group.previous, prev);
  }
  if (before == TR_NULL_HANDLE) {
    r.lastBreak = gh;
  } else {
    if (NDLoad(before, b) != 0) return TR_NULL_HANDLE;
    b.previous = gh;
    NDStore(before, b);
  }
  return NDStore(report, r) == 0 ? gh : TR_NULL_HANDLE;
}

namespace {

// The caller passes the first handle from its loaded copy of the report, so it must store that
// copy afterwards. The tail moves only once the link is made.
TreePoolHandle appendRecord(TreePoolHandle &first, TreePoolHandle &last, const ReportBreakExpr &record) {
  TreePoolHandle h = newZeroed(record);
  if (h == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  if (first == TR_NULL_HANDLE || last == TR_NULL_HANDLE) {
    first = h;
  } else {
    ReportBreakExpr prev;
    if (NDLoad(last, prev) != 0) return TR_NULL_HANDLE;
    prev.next = h;
    NDStore(last, prev);
  }
  last = h;
  return h;
}

}  // namespace

// Records stay in call order, not sorted by level as in GSReportBreak.
TreePoolHandle GSReportBreakExpr(int level, TreePoolHandle headings, TreePoolHandle footings, TreePoolHandle report) {
  ReportNode r;
  if (report == TR_NULL_HANDLE || NDLoad(report, r) != 0) return TR_NULL_HANDLE;
  ReportBreakExpr record;
  record.operand = int16_t(level);
  record.headings = headings;
  record.footings = footings;
  TreePoolHandle h = appendRecord(r.across, state().lastAcross, record);
  if (h == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return NDStore(report, r) == 0 ? h : TR_NULL_HANDLE;
}

TreePoolHandle GSReportItem(TreePoolHandle expression, int prints, int aggregate) {
  ReportItem item;
  item.expression = expression;
  // Reduced to 0 or 1 before the cast, since a value such as 256 would otherwise become 0 in a
  // byte.
  item.prints = uint8_t(prints ? 1 : 0);
  item.aggregate = uint8_t(aggregate ? 1 : 0);
  return newZeroed(item);
}

// Creates the attributes on first request and stores their handle in the item, so a caller holding
// a loaded copy of the item must load it again.
TreePoolHandle GSReportItemAttrs(TreePoolHandle h) {
  ReportItem item;
  if (h == TR_NULL_HANDLE || NDLoad(h, item) != 0) return TR_NULL_HANDLE;
  if (item.attrs != TR_NULL_HANDLE) return item.attrs;
  item.attrs = newZeroed(ReportItemAttrs());
  if (item.attrs == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return NDStore(h, item) == 0 ? item.attrs : TR_NULL_HANDLE;
}

// Returns the item so that the caller can pass it as the next "last". A null last starts a chain;
// a null item links nothing and is returned as null.
TreePoolHandle GSAppendReportItem(TreePoolHandle last, TreePoolHandle item) {
  if (last != TR_NULL_HANDLE && item != TR_NULL_HANDLE) {
    ReportItem l;
    if (NDLoad(last, l) == 0) {
      l.next = item;
      NDStore(last, l);
    }
  }
  return item;
}

// The text must be readable as a constant node, which supplies the length; otherwise the item is
// left alone. Call it before GSReportSection, which fills in stored headings only where none is
// set.
void GSReportItemHeading(TreePoolHandle h, TreePoolHandle text) {
  ReportItem item;
  ConstNode c;
  if (h == TR_NULL_HANDLE || NDLoad(h, item) != 0 || text == TR_NULL_HANDLE || NDLoad(text, c) != 0) return;
  item.heading = text;
  item.headingLength = c.length;
  NDStore(h, item);
}
