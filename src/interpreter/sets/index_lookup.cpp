// Index lookups of the scan node (see index_lookup.h).
#include "interpreter/sets/index_lookup.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "interpreter/dml/index_keys.h"
#include "runtime/memory/pointer_table.h"
#include "compiler/nodes/dml_nodes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/optimizer/optimizer.h"
#include "interpreter/sets/set_internal.h"

namespace {

// Turns the key condition of a scan into B-tree seeks. The calls run in the order XSLookupFor,
// which finds or makes the lookup named by the key-range record, XSEvalIndexKeys after a
// (re)start, and XSIndexSeek for one entry after another. Key values are copied into buffers the
// lookup owns, so they outlast the evaluation's scratch memory. XSCloseLookups closes the indexes,
// and XSFreeEndedLookups later frees the lookups whose pointer-table entry is gone.
constexpr int kHandleWord = IndexUpdateRecord::kZero12;
constexpr uint8_t kHighest = 255;
int64_t recordsRead = 0;

// The list owns the lookup. `opened` stays null when the index was found open already, and is null
// again after XSCloseLookups.
struct Lookups {
  IndexLookup *lookup;
  BTHandle *opened;  // the index this lookup opened, closed by the sweep when the statement forgot it
};

// Never destroyed: lookups still listed at the process's end go with it.
std::vector<Lookups> &live() {
  static auto *list = new std::vector<Lookups>;
  return *list;
}

int16_t kindOf(TreePoolHandle h) {
  const uint8_t *p = XSBytes(h, 2);
  return p ? int16_t(BYTGet16LE(p)) : int16_t(-1);
}

constexpr char kLookupName[] = "index lookup";
static_assert(sizeof kLookupName <= PT_NAME_MAX + 1, "the name is kept whole with its entry");

// The lookup a key-range record names (null when none is live): an entry
// of its kind under its name (with the name's end). A scan step asks at
// every member.
IndexLookup *lookupAt(const uint8_t *record) {
  // The state word may be stale or name another kind of object, so kind and name are checked
  // before the cast. The compared size takes in the closing zero, so a longer name that begins
  // alike does not match.
  const PtrEntry *e = PTLiveEntry(PtrIndex(BYTGet32LE(record + XS_LOOKUP_STATE)));
  if (!e || e->kind != PT_KIND_OTHER || std::memcmp(e->name, kLookupName, sizeof kLookupName) != 0) return nullptr;
  return static_cast<IndexLookup *>(e->object);
}

TreePoolHandle word(TreePoolHandle h, int offset) { return TreePoolHandle(NDWord(h, offset)); }

bool isText(uint8_t type) {
  uint8_t base = type & ~(VAL_NOCASE_BIT | VAL_COUNTED_BIT | VAL_NOCOLLATE_BIT);
  return base == VAL_CHAR;
}

Lookups *entryOf(IndexLookup *l) {
  for (Lookups &e : live())
    if (e.lookup == l) return &e;
  return nullptr;
}

// The key type of the lookup: the open index's, else the key field's.
ValueDescriptor keyType(const IndexLookup *l) {
  if (BTHandle *h = l->index()) return h->key;
  ValueDescriptor k{};
  FieldRefNode f;
  if (NDLoad(l->keyField, f) == 0) {
    k.type = f.type;
    k.length = f.length;
    k.scale = f.decimals;
  }
  k.state = VAL_STATE_VALUE;
  return k;
}

// Opens the lookup's index when it is not open.
void openIndex(IndexLookup *l, const SetView &v) {
  const uint8_t *d = XSBytes(l->descriptor, IndexUpdateRecord::kSize);
  if (!d || BYTGet16LE(d + IndexUpdateRecord::kIndexNumber) == 0) {
    l->usable = false;
    return;
  }
  // An index that is already open is kept, also over a restart. `opened` is set only for a handle
  // opened here, so the sweep does not close one that came from elsewhere.
  if (!l->index()) {
    int16_t modes[XS_MAX_ITEMS] = {};
    for (int i = 0; i < v.n && i < XS_MAX_ITEMS; ++i) modes[i] = int16_t(BYTGet16LE(v.modes + 2 * i));
    XSIndexOpen(l->descriptor, modes, v.n, false);
    if (Lookups *e = entryOf(l)) e->opened = l->index();
  }
  l->usable = l->index() != nullptr;
}

// The bytes of a text value (counted text past its count).
void textOf(const ValueDescriptor &v, const uint8_t **text, int *n) {
  // Counted text starts with a 16-bit count: the bytes 3, 0, 'a', 'b', 'c' give a pointer to 'a'
  // and n = 3.
  bool counted = (v.type & VAL_COUNTED_BIT) != 0;
  *text = v.data + (counted ? 2 : 0);
  *n = counted ? int16_t(BYTGet16LE(v.data)) : v.length;
  if (*n < 0) *n = 0;
}

// A fixed text key of the bytes given.
void textKey(const uint8_t *text, int n, uint8_t type, LookupKey *out) {
  out->bytes.assign(text, text + n);
  // Empty text becomes a single blank, so a text key has at least one byte and data() points to
  // real storage.
  if (out->bytes.empty()) out->bytes.push_back(' ');
  out->value = ValueDescriptor{uint8_t(type & ~VAL_COUNTED_BIT), VAL_STATE_VALUE, 0, int16_t(out->bytes.size()),
                               out->bytes.data()};
}

// The upper bound of a prefix: the text without trailing blanks and the
// highest character after it.
void upperOf(const LookupKey &low, LookupKey *high) {
  const uint8_t *text = nullptr;
  int n = 0;
  // Trailing blanks go first: in byte order 'Me  ' followed by 255 sorts before 'Meier', while
  // 'Me' followed by 255 sorts after it.
  textOf(low.value, &text, &n);
  while (n > 0 && text[n - 1] == ' ') --n;
  std::vector<uint8_t> bytes(text, text + n);
  bytes.push_back(kHighest);
  textKey(bytes.data(), int(bytes.size()), low.value.type, high);
}

bool equalKeys(const LookupKey &a, const LookupKey &b) {
  alignas(8) uint8_t truth[EV_SCRATCH];
  ValueDescriptor r{VAL_INT, VAL_STATE_VALUE, 0, 2, truth};
  return VALCompare(VAL_OP_EQUAL, &r, &a.value, &b.value) == 0 && EVTruth(&r);
}

void unusable(IndexLookup *l) {
  l->usable = false;
  l->keyTest = l->keyNode;
}

// The LIKE key: an equality without a wildcard, else the range of the
// prefix (the pattern test kept unless the only wildcard is a final '%').
int16_t likeKey(IndexLookup *l) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor p{};
  p.data = scratch;
  EVEvalNode(word(l->keyNode, BinaryNode::kRight), &p);
  if (p.state != VAL_STATE_VALUE || !p.data || !isText(p.type)) {
    unusable(l);
    return 0;
  }
  const uint8_t *text = nullptr;
  int n = 0;
  textOf(p, &text, &n);
  LookupKey pattern;
  textKey(text, n, p.type, &pattern);
  // The analysis turns the node it is given and the pattern it is given:
  // both are copies, the compiled statement stays as it was.
  BinaryNode like;
  if (NDLoad(l->keyNode, like) != 0) return 0;
  TreePoolHandle copy = NDNew(like);
  if (copy == TR_NULL_HANDLE) return EC_NO_MEMORY;
  TreePoolHandle range = TR_NULL_HANDLE;
  bool prefixOnly = true;
  // textKey pads an empty pattern to one blank; setting the length back to n keeps it empty for
  // the analysis.
  pattern.value.length = int16_t(n);
  if (int16_t rc = OPTLikePrefix(&pattern.value, copy, &range, &prefixOnly)) return rc;
  textOf(pattern.value, &text, &n);
  textKey(text, n, pattern.value.type, &l->low);
  if (kindOf(copy) == EK_EQUAL) {
    l->op = VAL_OP_EQUAL;
    return 0;
  }
  l->op = BT_OP_RANGE;
  upperOf(l->low, &l->high);
  // The range also admits records that merely share the prefix, so a pattern like 'Me%r' is still
  // tested on the records it delivers.
  if (!prefixOnly) l->keyTest = l->keyNode;
  return 0;
}

// Evaluates the members in order and keeps the first of equal values, as a repeated value would
// deliver its records twice: 5, 3, 5 becomes 5, 3. Nulls are left out, since they match no record.
int16_t listKeys(IndexLookup *l, const ValueDescriptor &type) {
  TreePoolHandle list = word(l->keyNode, BinaryNode::kRight);
  const uint8_t *p = XSBytes(list, NaryNode::kSize);
  int count = p ? BYTGet16LE(p + NaryNode::kCount) : 0;
  if (!p || !XSBytes(list, NaryNode::kSize + 2 * count)) {
    unusable(l);
    return 0;
  }
  for (int i = 0; i < count; ++i) {
    LookupKey k;
    int16_t rc = XSEvalKeyValue(TreePoolHandle(BYTGet16LE(p + NaryNode::kArgs + 2 * i)), type, &k);
    if (rc == XS_ERR_KEY_TYPE) {
      unusable(l);
      return 0;
    }
    if (rc != 0) continue;
    bool repeated = false;
    for (const LookupKey &before : l->list) repeated = repeated || equalKeys(before, k);
    if (!repeated) l->list.push_back(std::move(k));
  }
  // Each value points into the bytes of its own element, so the pointers are set again once the
  // vector has stopped moving its elements.
  for (LookupKey &k : l->list) k.value.data = k.bytes.data();
  l->op = VAL_OP_IN;
  if (l->list.empty()) l->ended = true;
  return 0;
}

}  // namespace

int64_t &XSRecordsRead() { return recordsRead; }

BTHandle *IndexLookup::index() const {
  const uint8_t *d = XSBytes(descriptor, IndexUpdateRecord::kSize);
  return d ? static_cast<BTHandle *>(PTGet(PtrIndex(BYTGet32LE(d + kHandleWord)))) : nullptr;
}

IndexLookup *XSLookupFor(TreePoolHandle record, const SetView &v, int item, bool restart) {
  uint8_t *r = XSBytes(record, KeyRangeRecord::kSize);
  if (!r) return nullptr;
  IndexLookup *l = lookupAt(r);
  if (l && l->record == record && !restart) return l;
  if (!l || l->record != record) {
    l = new IndexLookup;
    // Registered before it is listed, so on failure it can be deleted with nothing else pointing
    // at it. The entry has statement scope, and its disappearance is what tells XSFreeEndedLookups
    // to free the lookup.
    l->entry = PTRegister(l, PT_SCOPE_STATEMENT, PT_KIND_OTHER, kLookupName);
    if (l->entry == PT_NONE) {
      delete l;
      return nullptr;
    }
    live().push_back({l, nullptr});
    BYTPut32LE(r + XS_LOOKUP_STATE, l->entry);
    l->record = record;
    l->item = item;
    l->descriptor = TreePoolHandle(BYTGet16LE(r + KeyRangeRecord::kIndexUpdate));
    l->keyNode = TreePoolHandle(BYTGet16LE(r + KeyRangeRecord::kKeyNode));
    int16_t kind = kindOf(l->keyNode);
    l->op = kind;
    if (kind == EK_RANGE) l->keyField = word(l->keyNode, TernaryNode::kA);
    else if ((kind >= EK_LESS && kind <= EK_IN) || kind == EK_EQUAL_STAR || kind == EK_STAR_EQUAL)
      l->keyField = word(l->keyNode, BinaryNode::kLeft);
    const uint8_t *d = XSBytes(l->descriptor, IndexUpdateRecord::kSize);
    l->unique = d && BYTGet16LE(d + IndexUpdateRecord::kKeyMode) == FieldRefNode::kKeyUnique;
    l->marks.assign(size_t(v.n), XS_FLAG_OFF);
    XSBindWithMarks(l->keyNode, v, l->marks.data());
  }
  // Sets `usable` afresh on a restart, so a key value that did not suit the index last time gets
  // another try.
  openIndex(l, v);
  if (l->keyField == TR_NULL_HANDLE) l->usable = false;
  if (!l->usable) l->keyTest = l->keyNode;
  return l;
}

int16_t XSEvalKeyValue(TreePoolHandle expression, const ValueDescriptor &type, LookupKey *out) {
  alignas(8) uint8_t scratch[EV_SCRATCH];
  ValueDescriptor v{};
  v.data = scratch;
  EVEvalNode(expression, &v);
  if (v.state != VAL_STATE_VALUE || !v.data) return 1;
  if (isText(type.type)) {
    if (!isText(v.type)) {
      ERRRaise(XS_ERR_KEY_TYPE);
      return XS_ERR_KEY_TYPE;
    }
    const uint8_t *text = nullptr;
    int n = 0;
    textOf(v, &text, &n);
    textKey(text, n, v.type, out);
    return 0;
  }
  out->bytes.assign(8, 0);
  ValueDescriptor number{VAL_DOUBLE, VAL_STATE_VALUE, type.scale, 8, out->bytes.data()};
  if (isText(v.type)) {
    if (VALParseNumber(&v, &number, 0) != 0 || number.state != VAL_STATE_VALUE) return 1;
    out->value = number;
    return 0;
  }
  // The conversion mode is shared state, so it is saved here and put back before either return
  // below. The status is cleared so that the error tests see this conversion alone.
  int strict = VALStrictConversion();
  VALSetStrictConversion(0);
  VALClearStatus();
  ValueDescriptor own = type;
  own.state = VAL_STATE_VALUE;
  own.data = out->bytes.data();
  bool ownType = type.type != VAL_NUMTEXT && type.length > 0 && type.length <= 8;
  if (ownType) {
    VALConvert(&v, &own);
    ownType = VALLastError() == 0 && VALLastOverflow() == 0 && own.state == VAL_STATE_VALUE;
  }
  // A value the key's own type cannot take is kept as a double: 70000 does not fit a 2-byte
  // integer key, and is then compared as 70000 and not as a cut-off number.
  if (!ownType) {
    own = number;
    VALConvert(&v, &own);
  }
  VALSetStrictConversion(strict);
  if (own.state != VAL_STATE_VALUE) return 1;
  out->value = own;
  out->value.data = out->bytes.data();
  return 0;
}

// Drops what the last evaluation left, then works by the kind of the key node. It relies on the
// `usable` that XSLookupFor has set, and must run before the first seek.
int16_t XSEvalIndexKeys(IndexLookup *l) {
  l->ended = false;
  l->list.clear();
  l->listAt = 0;
  l->keyTest = TR_NULL_HANDLE;
  if (!l->usable) {
    l->keyTest = l->keyNode;
    return 0;
  }
  ValueDescriptor type = keyType(l);
  int16_t kind = kindOf(l->keyNode);
  // The node kind serves as the seek operator as it stands; ranges, LIKE prefixes and value lists
  // replace it.
  l->op = kind;
  auto one = [&](TreePoolHandle expression, LookupKey *key) {
    int16_t rc = XSEvalKeyValue(expression, type, key);
    // The two failures differ: a value of the wrong kind leaves the condition to the test on each
    // record, while a null can match nothing and so ends the scan.
    if (rc == XS_ERR_KEY_TYPE) unusable(l);
    else if (rc != 0) l->ended = true;
    return rc == 0;
  };
  switch (kind) {
    case EK_IN:
      return listKeys(l, type);
    case EK_LIKE:
      return likeKey(l);
    case EK_RANGE: {
      if (!one(word(l->keyNode, TernaryNode::kB), &l->low)) return 0;
      TreePoolHandle high = word(l->keyNode, TernaryNode::kC);
      // Without an upper node the low value sets both ends: text 'Me' covers what begins with
      // 'Me', and the number 7 gives the range 7 to 7.
      if (high == TR_NULL_HANDLE) {
        if (isText(l->low.value.type)) upperOf(l->low, &l->high);
        else l->high = l->low;
        // The copy of low also took over its data pointer, which still leads into low's buffer.
        l->high.value.data = l->high.bytes.data();
      } else {
        one(high, &l->high);
      }
      l->op = BT_OP_RANGE;
      return 0;
    }
    case EK_LESS:
    case EK_GREATER:
    case EK_LESS_EQUAL:
    case EK_GREATER_EQUAL:
    case EK_EQUAL:
    case EK_EQUAL_STAR:
    case EK_STAR_EQUAL:
      one(word(l->keyNode, BinaryNode::kRight), &l->low);
      return 0;
    default:
      unusable(l);
      return 0;
  }
}

// Looks at neither `usable` nor `ended`, so the caller must test both first; after `ended` the key
// values may be incomplete or old.
int16_t XSIndexSeek(IndexLookup *l, bool first) {
  BTHandle *h = l->index();
  if (!h) return EC_NO_INDEX_ENTRY;
  if (l->op == VAL_OP_IN) {
    // A unique index has at most one entry for a value, so after a hit the next value is sought
    // directly. With the list 3, 5, the call after 3 was delivered moves listAt to 1 and seeks 5.
    if (!first && l->unique) {
      ++l->listAt;
      first = true;
    }
    while (l->listAt < l->list.size()) {
      BTKey key;
      key.value = l->list[l->listAt].value;
      int16_t rc = first ? BTFind(h, key, VAL_OP_EQUAL, nullptr, &l->cursor)
                         : BTFindNext(h, VAL_OP_EQUAL, nullptr, &l->cursor);
      if (rc != EC_NO_INDEX_ENTRY) return rc;
      ++l->listAt;
      first = true;
    }
    return EC_NO_INDEX_ENTRY;
  }
  BTKey key, upper;
  key.value = l->low.value;
  upper.value = l->high.value;
  const BTKey *second = l->op == BT_OP_RANGE ? &upper : nullptr;
  return first ? BTFind(h, key, l->op, second, &l->cursor) : BTFindNext(h, l->op, second, &l->cursor);
}

void XSCloseLookups(TreePoolHandle firstStep) {
  int guard = 0;
  // The guard ends the walk even if the chain of steps runs in a circle.
  for (TreePoolHandle h = firstStep; h != TR_NULL_HANDLE && guard++ < XS_MAX_ITEMS * 4; h = word(h, 2)) {
    const uint8_t *p = XSBytes(h, RetrievalStep::kScanSize);
    if (!p) return;
    if (BYTGet16LE(p) != XS_SCAN_STEP) continue;
    const uint8_t *r = XSBytes(TreePoolHandle(BYTGet16LE(p + RetrievalStep::kKeyRange)), KeyRangeRecord::kSize);
    if (!r) continue;
    IndexLookup *l = lookupAt(r);
    if (!l || !l->index()) continue;
    XSIndexClose(l->descriptor);
    // Without this the sweep would close and delete the same handle again.
    if (Lookups *e = entryOf(l)) e->opened = nullptr;
  }
}

void XSFreeEndedLookups() {
  std::vector<Lookups> &list = live();
  size_t kept = 0;
  for (const Lookups &e : list) {
    // The object is compared too, since the entry could by now yield another one. Lookups still
    // alive move to the front, and the rest of the list is cut off.
    if (PTGet(e.lookup->entry) == e.lookup) {
      list[kept++] = e;
      continue;
    }
    if (e.opened) {
      BTClose(e.opened);
      delete e.opened;
    }
    delete e.lookup;
  }
  list.resize(kept);
}
