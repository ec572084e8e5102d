// Choosing the order of retrieval (OPTChooseOrder): the distribution of
// the WHERE condition over the items, the join links of SQL-style
// statements, the estimate of each item's own predicate and the
// depth-first search of the cheapest order.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_switches.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/node_access.h"
#include "compiler/optimizer/optimizer_state.h"

namespace {

// At each level at most this many untravelled links are followed, in list order, so the order
// chosen is the cheapest of those tried and not of all possible ones.
constexpr int kBranches = 3;             // recursions a level
// Added as a cost, not used as a ban: when no order fits the owner list, a complete one is still
// returned.
constexpr double kOutOfOrder = 1e17;     // an order breaking the outer joins
constexpr double kOtherKindCount = 10;   // record count of other kinds
constexpr float kStoredSetSelectivity = 1.0f;
// Byte offsets in the link record. Handles are 16-bit words and the selectivity is a 32-bit float;
// writeLink does not write bytes 12 to 15 and 22 to 23.
constexpr int kLinkSize = 24;
constexpr int kLinkOther = 0, kLinkNext = 2, kLinkPredicate = 4, kLinkReverse = 6, kLinkIndexPredicate = 8,
              kLinkVisited = 10, kLinkSelectivity = 16, kLinkIndexField = 20;

// Replaced at the start of every OPTChooseOrder call, so pointers got from OPTFindItem or
// OPTFindLink hold only until the next one.
OptimizerState state;

bool hasStep(const DictObject *o) { return o && o->kind != DD_KIND_RELATIONSHIP; }
bool isStoredSet(const OptItem &i) { return i.object && i.object->kind == DD_KIND_SET; }

bool serverMode() {
  int16_t mode = CMPSwitches().serverModeCompile;
  return mode == 2 || mode == 3;
}

// The search of one statement.
struct Search {
  int limit = 0;  // D
  int depth = -1;
  double cost = 0, product = 1;
  std::vector<int> pathItems, pathLinks;  // -1: none
  std::vector<int> bestItems, bestLinks;
  bool complete = false;
  bool allLocal = true;
  std::vector<int32_t> owners;  // fixed order: the owner list
  std::vector<double> counts;   // record count of each item

  // Enters item i through link l (-1 for the start) and tries the orders that go on from there.
  // Path, marks, cost and product are shared by all levels, so whatever is set on the way in must
  // be put back on the way out, or the sibling branches would start from wrong values. The vectors
  // of state must not grow meanwhile, as item is a reference into one.
  void run(int i, int l, const std::vector<int> &frontier) {
    OptItem &item = state.items[size_t(i)];
    double savedCost = cost, savedProduct = product;
    bool fresh = !item.onPath;
    item.onPath = true;
    ++depth;
    pathItems[size_t(depth)] = fresh ? i : -1;
    pathLinks[size_t(depth)] = l;
    float s = item.selectivity;
    if (l >= 0) {
      OptLink &link = state.links[size_t(l)];
      link.visited = true;
      // Both directions count as travelled, so a path uses each join predicate once.
      state.links[size_t(link.reverse)].visited = true;
      s = std::min(s, link.selectivity);
    }
    if (fresh) {
      double n = counts[size_t(i)];
      if (isStoredSet(item)) {
        if (n == 0) {
          n = OPTFactors().emptyCount;
          s = OPTFactors().emptySetSelectivity;
        } else {
          s = kStoredSetSelectivity;
        }
      }
      // product estimates the rows reached so far, and each step costs that many times its weight.
      // An item of 200 records at selectivity 0.25 gives 50 rows; a second of 10 records at 1
      // brings product to 500, so the cost is 50 times the first weight plus 500 times the second.
      // Selectivity 0 counts as one row; otherwise product would become 0 and every later step
      // would be free.
      double rows = s == 0 ? 1.0 : double(s) * n;
      product *= rows;
      const OptimizerFactors &f = OPTFactors();
      int w = isStoredSet(item) ? f.setWeight : s != 1.0f ? f.setWeight + f.restrictedExtra : f.plainWeight;
      cost += product * w;
    }
    if (!owners.empty()) {
      int32_t owner = item.object ? item.object->id : 0;
      bool inPlace = depth < int(owners.size()) && owners[size_t(depth)] == owner;
      cost += inPlace ? 1 : kOutOfOrder;
    }
    if (depth < limit) {
      std::vector<int> next;
      if (fresh)
        for (int k : item.links)
          if (!state.links[size_t(k)].visited) next.push_back(k);
      // Open links of earlier items are carried along, so the path may branch from any item on it.
      // This is also why an item met again adds none of its own links above.
      for (int k : frontier)
        if (k != l) next.push_back(k);
      int tried = 0;
      for (int k : next) {
        if (tried >= kBranches) break;
        if (state.links[size_t(k)].visited) continue;
        ++tried;
        run(state.links[size_t(k)].to, k, next);
      }
    } else {
      complete = true;
      if (state.bestCost < 0 || cost < state.bestCost) {
        state.bestCost = cost;
        bestItems.assign(pathItems.begin(), pathItems.begin() + depth + 1);
        bestLinks.assign(pathLinks.begin(), pathLinks.begin() + depth + 1);
      }
    }
    --depth;
    if (fresh) item.onPath = false;
    if (l >= 0) {
      OptLink &link = state.links[size_t(l)];
      link.visited = false;
      state.links[size_t(link.reverse)].visited = false;
    }
    cost = savedCost;
    product = savedProduct;
  }

  // bestCost is left alone, so successive starts compete for one result; a caller who wants a
  // fresh contest sets it to -1 first. The result tells whether this start reached the full depth,
  // even if it was not the cheapest.
  bool from(int i) {
    depth = -1;
    cost = 0;
    product = 1;
    complete = false;
    run(i, -1, {});
    return complete;
  }
};

// Needs an item with an object, which hasStep ensures for those in state. A layout that cannot be
// read counts as empty.
double recordCount(const OptItem &item) {
  DictObject *o = item.object;
  int16_t code = 0;
  double n = kOtherKindCount;
  switch (o->kind) {
    case DD_KIND_ENTITY_SET:
    case DD_KIND_RELATIONSHIP_FILE:
    case DD_KIND_DOCUMENT: {
      SlotLayout l;
      n = GSReadSlotLayout(o, &l) == 0 ? l.count : 0;
      break;
    }
    // A stored set returns its raw 0, because Search::run looks for that 0 to replace both count
    // and selectivity.
    case DD_KIND_SET: {
      DescriptorSlot *d = DIRReadDescriptor(o, 0, &code);
      return d ? BYTGetDoubleLE(d->record + GS_SET_COUNT) : 0;
    }
    default:
      break;
  }
  return n == 0 ? OPTFactors().emptyCount : n;
}

// The most selective index access the predicate offers to one of the
// item's slots.
SelectivityEstimate bestEstimate(TreePoolHandle predicate, const std::vector<int16_t> &slots) {
  SelectivityEstimate best;
  for (int16_t slot : slots) {
    SelectivityEstimate e = CMPEstimateSelectivity(predicate, slot, OPTFactors().selectivity);
    if (e.access >= 0 && (best.access < 0 || e.selectivity < best.selectivity)) best = e;
    // Remembered only while no access of 0 or more is known; one found in a later slot still
    // replaces it.
    if (best.access < 0 && e.access == CMP_ACCESS_UNUSABLE) best.access = CMP_ACCESS_UNUSABLE;
  }
  return best;
}

// The position of the link is computed from the address of l, so l must be an element of
// state.links and not a copy. Call it once all links exist, since the next and reverse handles
// come from other elements.
void writeLink(const OptLink &l) {
  uint8_t *p = NDPeek(l.handle, kLinkSize);
  if (!p) return;
  const OptLink &reverse = state.links[size_t(l.reverse)];
  const OptItem &from = state.items[size_t(l.from)];
  auto pos = std::find(from.links.begin(), from.links.end(), int(&l - state.links.data()));
  TreePoolHandle next = pos != from.links.end() && pos + 1 != from.links.end()
                            ? state.links[size_t(*(pos + 1))].handle
                            : TR_NULL_HANDLE;
  BYTPut16LE(p + kLinkOther, state.items[size_t(l.to)].handle);
  BYTPut16LE(p + kLinkNext, next);
  BYTPut16LE(p + kLinkPredicate, l.predicate);
  BYTPut16LE(p + kLinkReverse, reverse.handle);
  BYTPut16LE(p + kLinkIndexPredicate, l.indexPredicate);
  BYTPut16LE(p + kLinkVisited, 0);
  uint32_t bits;
  std::memcpy(&bits, &l.selectivity, sizeof bits);
  BYTPut32LE(p + kLinkSelectivity, bits);
  BYTPut16LE(p + kLinkIndexField, uint16_t(l.indexField));
}

// A pair of links between items a and b over the join predicate.
bool linkPair(int a, int b, TreePoolHandle predicate) {
  TreePool *pool = TRCurrentPool();
  int base = int(state.links.size());
  for (int k = 0; k < 2; ++k) {
    OptLink l;
    l.from = k == 0 ? a : b;
    l.to = k == 0 ? b : a;
    // The two links lie side by side and name each other: with base 4, link 4 has reverse 5 and
    // link 5 has reverse 4.
    l.reverse = base + 1 - k;
    l.predicate = predicate;
    l.handle = TRAlloc(2, kLinkSize, &pool->front2);
    if (l.handle == TR_NULL_HANDLE) return false;
    // The index is sought on the item being entered, so the two directions may differ in
    // selectivity.
    const OptItem &entered = state.items[size_t(l.to)];
    if (predicate != TR_NULL_HANDLE && !isStoredSet(entered)) {
      SelectivityEstimate best = bestEstimate(predicate, entered.slots);
      l.indexField = best.access;
      if (best.access >= 0) {
        l.indexPredicate = best.node;
        l.selectivity = best.selectivity;
      }
    }
    state.links.push_back(l);
    state.items[size_t(l.from)].links.push_back(base + k);
  }
  return true;
}

// The split of *rest over the slots of the items: the conjuncts that
// depend on them and on no other item of the list.
int16_t splitFor(TreePoolHandle *rest, const std::vector<int16_t> &slots, const std::vector<int16_t> &others,
                 TreePoolHandle *taken) {
  TreePoolHandle independent, dependent;
  if (int16_t rc = CMPSplitCondition(*rest, slots.data(), int(slots.size()), &independent, &dependent)) return rc;
  *taken = dependent;
  *rest = independent;
  if (dependent == TR_NULL_HANDLE || others.empty()) return 0;
  // Conjuncts that also touch another item go back. For item A in A.x = 1 AND A.y = B.z, the first
  // split takes both; this one keeps A.x = 1 and returns A.y = B.z to *rest.
  TreePoolHandle alone, shared;
  if (int16_t rc = CMPSplitCondition(dependent, others.data(), int(others.size()), &alone, &shared)) return rc;
  *taken = alone;
  *rest = CMPAndConditions(*rest, shared);
  return 0;
}

// Distributes *predicate over the items of the list (only the prescribed
// one when given) and, with pairs, links them through their join
// predicates.
int16_t distribute(TreePoolHandle *predicate, const std::vector<int> &which, int only, bool pairs) {
  // Covers all items of the context, even those outside which, so a conjunct that touches one of
  // them stays in *predicate.
  auto othersOf = [&](std::initializer_list<int> skip) {
    std::vector<int16_t> out;
    for (size_t k = 0; k < state.items.size(); ++k)
      if (std::find(skip.begin(), skip.end(), int(k)) == skip.end())
        out.insert(out.end(), state.items[k].slots.begin(), state.items[k].slots.end());
    return out;
  };
  for (int k : which) {
    if (only >= 0 && k != only) continue;
    OptItem &item = state.items[size_t(k)];
    TreePoolHandle taken;
    if (int16_t rc = splitFor(predicate, item.slots, othersOf({k}), &taken)) return rc;
    if (taken != TR_NULL_HANDLE) item.own = CMPAndConditions(item.own, taken);
  }
  if (!pairs) return 0;
  for (size_t i = 0; i < which.size(); ++i)
    for (size_t j = i + 1; j < which.size(); ++j) {
      int a = which[i], b = which[j];
      std::vector<int16_t> both = state.items[size_t(a)].slots;
      both.insert(both.end(), state.items[size_t(b)].slots.begin(), state.items[size_t(b)].slots.end());
      TreePoolHandle join;
      if (int16_t rc = splitFor(predicate, both, othersOf({a, b}), &join)) return rc;
      // The search moves along links only, so an item that has none yet is linked even without a
      // join predicate. With items A, B and C and one condition between B and C, A-B and A-C get
      // links with a null predicate and B-C gets the condition.
      if (join != TR_NULL_HANDLE || state.items[size_t(a)].links.empty() || state.items[size_t(b)].links.empty())
        if (!linkPair(a, b, join)) return 5002;
    }
  return 0;
}

// The item holding a table position, or -1.
int itemAt(int position) {
  for (size_t k = 0; k < state.items.size(); ++k) {
    const SetItemRecord &r = state.items[k].record;
    if (position >= r.firstEntry && position < r.firstEntry + r.entryCount) return int(k);
  }
  return -1;
}

// The join conditions of the context's relationship items: each over the
// items it connects, with their links; what no item takes goes to the
// WHERE condition.
int16_t joinRelationships(TreePoolHandle *predicate, int context) {
  std::vector<PendingJoin> joins;
  // The swap empties the shared list, so a later call cannot use these conditions again.
  joins.swap(OPTPendingJoins());
  for (PendingJoin &j : joins) {
    if (j.context != context) continue;
    std::vector<int> which;
    for (int16_t p : j.positions) {
      int k = itemAt(p);
      if (k >= 0 && std::find(which.begin(), which.end(), k) == which.end()) which.push_back(k);
    }
    TreePoolHandle rest = j.condition;
    if (int16_t rc = distribute(&rest, which, -1, true)) return rc;
    *predicate = CMPAndConditions(*predicate, rest);
  }
  return 0;
}

// Raises the code (unless raised already) and leaves no order.
int16_t fail(int16_t code, TreePoolHandle *items, int *steps, bool raised = false) {
  if (!raised) ERRRaise(code);
  items[0] = TR_NULL_HANDLE;
  *steps = 0;
  return code;
}

}  // namespace

OptimizerState &OPTState() { return state; }

OptItem *OPTFindItem(TreePoolHandle handle) {
  for (OptItem &i : state.items)
    if (i.handle == handle) return &i;
  return nullptr;
}

OptLink *OPTFindLink(TreePoolHandle handle) {
  if (handle == TR_NULL_HANDLE) return nullptr;
  for (OptLink &l : state.links)
    if (l.handle == handle) return &l;
  return nullptr;
}

double OPTLastCost() { return state.bestCost; }

int16_t OPTChooseOrder(TreePoolHandle *predicate, TreePoolHandle firstItem, SetSpecContext *, int contextIndex,
                       int *steps, TreePoolHandle *items, TreePoolHandle *links, TreePoolHandle prescribed) {
  state = OptimizerState{};
  state.context = contextIndex;
  *steps = 0;
  std::vector<int32_t> owners;
  if (int16_t rc = OPTCheckOuterOrder(&owners)) return fail(rc, items, steps, true);
  int first = -1;
  for (TreePoolHandle h = firstItem; h != TR_NULL_HANDLE && state.items.size() < GS_MAX_ITEMS;) {
    OptItem item;
    if (!GSGetItem(h, item.record)) break;
    item.handle = h;
    item.object = item.record.resolved;
    if (h == prescribed) {
      if (!hasStep(item.object)) return fail(OPT_ERR_FIRST_RELATIONSHIP, items, steps);
      first = int(state.items.size());
    }
    if (hasStep(item.object)) {
      // The condition that comes with the item (a role's) is its own.
      item.own = item.record.condition;
      for (int i = 0; i < item.record.entryCount; ++i)
        item.slots.push_back(int16_t(contextIndex * GS_SLOTS_PER_CONTEXT + item.record.firstEntry + i));
      state.items.push_back(item);
    }
    h = item.record.next;
  }
  if (state.items.empty()) return fail(OPT_ERR_NO_ORDER, items, steps);

  // The outer-join owners fix the order when every item has a place.
  Search search;
  bool fixed = false;
  if (!owners.empty()) {
    fixed = true;
    // Items the outer joins do not name go behind the listed owners, in item order.
    for (const OptItem &i : state.items) {
      int32_t id = i.object ? i.object->id : 0;
      if (std::find(owners.begin(), owners.end(), id) == owners.end()) owners.push_back(id);
    }
    search.owners = owners;
  }
  // Must come before the general distribution: what the connected items do not take is added to
  // *predicate and is then shared out with it.
  if (int16_t rc = joinRelationships(predicate, contextIndex)) return fail(rc, items, steps, true);
  bool pairs = PRSLexer().sqlStyle;
  std::vector<int> all;
  for (size_t k = 0; k < state.items.size(); ++k) all.push_back(int(k));
  if (int16_t rc = distribute(predicate, all, first, pairs)) return fail(rc, items, steps, true);
  for (OptLink &l : state.links) writeLink(l);

  int itemCount = int(state.items.size());
  for (OptItem &item : state.items) {
    item.selectivity = 1.0f;
    item.indexPredicate = TR_NULL_HANDLE;
    item.indexField = CMP_ACCESS_NONE;
    if (GSObjectServer(item.object) != 1 &&
        (item.object->kind == DD_KIND_ENTITY_SET || item.object->kind == DD_KIND_RELATIONSHIP_FILE))
      search.allLocal = false;
    if (isStoredSet(item) || item.own == TR_NULL_HANDLE) continue;
    SelectivityEstimate best = bestEstimate(item.own, item.slots);
    item.indexField = best.access;
    if (best.access >= 0) {
      item.indexPredicate = best.node;
      item.selectivity = best.selectivity;
    }
  }
  // A separate loop, because allLocal is settled only when every item has been looked at. In
  // server mode one item that is not local scales down the counts of all but stored sets: 5000
  // records count as 50.
  for (OptItem &item : state.items) {
    double n = recordCount(item);
    if (serverMode() && !search.allLocal && !isStoredSet(item)) n /= 100;
    search.counts.push_back(n);
  }
  int linkCount = int(state.links.size());
  // Each level after the first uses up one pair of links, so a complete path runs along every
  // pair. Three items linked pairwise have 6 links and limit 3: four steps, the last returning to
  // an item on the path. Two items without a link have limit 1, which no path reaches.
  search.limit = std::max(linkCount / 2, itemCount - 1);
  search.pathItems.assign(size_t(search.limit + 1), -1);
  search.pathLinks.assign(size_t(search.limit + 1), -1);
  state.bestCost = -1;
  // Every item must work as a start. One that cannot reach the limit shows that the items are not
  // all linked together, and then no order is given.
  for (int i = 0; i < itemCount; ++i)
    if (!search.from(i)) return fail(OPT_ERR_NO_ORDER, items, steps);
  // The contest is run again from the prescribed item alone, so the earlier winner is dropped even
  // if cheaper. An order fixed by outer joins takes precedence over the prescribed item.
  if (first >= 0 && !fixed) {
    state.bestCost = -1;
    if (!search.from(first)) return fail(OPT_ERR_NO_ORDER, items, steps);
  }

  // A step that comes back to an item on the path only adds its link's
  // join predicate: that goes to the rest of the condition.
  int n = 0;
  for (size_t d = 0; d < search.bestItems.size(); ++d) {
    int l = search.bestLinks[d];
    if (search.bestItems[d] < 0) {
      if (l >= 0) *predicate = CMPAndConditions(*predicate, state.links[size_t(l)].predicate);
      continue;
    }
    items[n] = state.items[size_t(search.bestItems[d])].handle;
    // The first step has no link and gets a null handle. An item is written once at most, so the
    // arrays need room for one entry per item.
    links[n++] = l >= 0 ? state.links[size_t(l)].handle : TR_NULL_HANDLE;
  }
  *steps = n;
  return 0;
}
