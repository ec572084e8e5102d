// FMLoadDisplay and FMLoadComponent.
#include "forms/cache/display_load.h"

#include <algorithm>
#include <cstring>

#include "compiler/nodes/node_access.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/cache/definition_cache.h"
#include "forms/fields/twip_settings.h"
#include "forms/statements/executor_statement.h"
#include "interpreter/definition_records.h"
#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"

namespace {

// Turns a display's component records into live cache entries. FMLoadDisplay first claims entries
// the buffer already holds for the same objects, then compacts the cache, then builds the
// remaining components through FMLoadComponent. That one takes a slot, reads the header record,
// lets buildField fill one definition per field record, and packs the texts of all fields into one
// block that the entry points to. Claiming comes before loading because taking a slot may evict
// entries still at state 0.
constexpr int kChainRecord = 0, kChainNext = 2, kChainNode = 4;
constexpr int kReadCode = 42, kReadNode = 8;
constexpr uint8_t kNotEnterable = 1;
constexpr uint8_t kValueKindMask = 0x0f;
constexpr uint16_t kNameLengthMask = 0x7fff;

struct Record {
  const uint8_t *bytes = nullptr;
  TreePoolHandle handle = TR_NULL_HANDLE;
};

// The records of a chain of statement 42's answer, header first.
int16_t recordsOf(TreePoolHandle chain, std::vector<Record> &out) {
  // An empty chain is an error, so after success the vector holds at least the header and
  // records[0] may be used unchecked.
  if (chain == TR_NULL_HANDLE) return FD_ERR_NO_RECORD;
  for (TreePoolHandle at = chain; at != TR_NULL_HANDLE;) {
    const uint8_t *item = NDPeek(at, kChainNode);
    if (!item) return EC_FORMS_NO_MEMORY;
    Record r;
    r.handle = BYTGetU16LE(item + kChainRecord);
    // Asks only for the short fixed part, which textBytes needs for the lengths; buildField
    // fetches each field record again at its full size.
    r.bytes = NDPeek(r.handle, CF_SHORT_FIELD);
    if (!r.bytes) return EC_FORMS_NO_MEMORY;
    out.push_back(r);
    at = BYTGetU16LE(item + kChainNext);
  }
  return 0;
}

// The compiled records of an object, header first (statement 42).
int16_t readRecords(uint32_t object, std::vector<Record> &out) {
  uint8_t node[kReadNode] = {};
  BYTPut16LE(node, kReadCode);
  BYTPut16LE(node + 2, TR_NULL_HANDLE);
  BYTPut32LE(node + 4, object);
  TreePoolHandle statement = TRAllocCopy(node, kReadNode);
  if (statement == TR_NULL_HANDLE) return EC_FORMS_NO_MEMORY;
  TreePoolHandle chain = TR_NULL_HANDLE;
  if (int16_t rc = FMRunExecutorStatement(statement, true, &chain)) return rc;
  return recordsOf(chain, out);
}

// Copies one text to the area and moves the area past it and its closing zero, so a text of 4
// characters uses 5 bytes and an empty one uses 1.
FMText textAt(char *&area, const uint8_t *from, int length) {
  FMText t;
  t.text = area;
  t.length = int16_t(length);
  std::memcpy(area, from, size_t(length));
  area += length;
  *area++ = 0;
  return t;
}

// One field definition from its compiled record; the texts go into the area.
bool buildField(const Record &r, bool extended, char *&area, FieldDefinition *d) {
  const int fixed = extended ? CF_LONG_FIELD : CF_SHORT_FIELD;
  const uint8_t *p = NDPeek(r.handle, fixed);
  if (!p) return false;
  // The lengths sit in the fixed part, so that part is fetched first and the record is fetched
  // again once the total is known. A negative length counts as 0.
  const int lengths[5] = {BYTGet16LE(p + CFR_PICTURE_LENGTH), BYTGet16LE(p + CFR_LABEL_LENGTH),
                          BYTGet16LE(p + CFR_TEXT3_LENGTH), BYTGet16LE(p + CFR_TEXT4_LENGTH),
                          BYTGet16LE(p + CFR_TEXT5_LENGTH)};
  int total = fixed;
  for (int n : lengths) total += std::max(n, 0);
  const uint8_t *all = NDPeek(r.handle, total);
  if (!all) return false;
  *d = FieldDefinition{};
  std::memcpy(d->record, all, size_t(fixed));
  d->extended = extended;
  const uint8_t *t = all + fixed;
  // The order must match the lengths above, as the texts follow the fixed part back to back.
  FMText *texts[5] = {&d->picture, &d->label, &d->defaultText, &d->text4, &d->text5};
  for (int i = 0; i < 5; ++i) {
    *texts[i] = textAt(area, t, std::max(lengths[i], 0));
    t += std::max(lengths[i], 0);
  }
  // The picture's mask letters become the language file's (kinds 1 to 3
  // by the value kind, any other 4).
  const int valueKind = all[CFR_KIND] & kValueKindMask;
  // Changes the copy in the entry's text area in place, so the compiled record keeps its own
  // letters.
  FMLocaliseMask(const_cast<char *>(d->picture.text), d->picture.length,
                 valueKind >= FM_MASK_TEXT && valueKind <= FM_MASK_DATE ? valueKind : FM_MASK_OTHER,
                 FMWindowFramed(FMOutputWindow()));
  d->variable = int32_t(BYTGet32LE(all + CFR_ID));
  d->controlKind = extended ? int16_t(BYTGet16LE(all + CFR_CONTROL)) : int16_t((all[CFR_FLAGS1] & kNotEnterable) ? 1 : 2);
  d->tabIndex = int16_t(BYTGet16LE(all + CFR_SEQUENCE));
  // Shares the picture's characters, already localised, which is why textBytes counts five texts
  // and not six.
  d->displayMask = d->picture;
  return true;
}

// Space for the texts of the records from the given index on, each with a closing zero. Lengths 4,
// 0, 3, 0 and 0 need 7 + 5 bytes, and the last + 1 keeps the size above zero for a form without
// fields.
int textBytes(const std::vector<Record> &records, size_t from) {
  int total = 0;
  for (size_t i = from; i < records.size(); ++i) {
    const uint8_t *p = records[i].bytes;
    for (int at : {CFR_PICTURE_LENGTH, CFR_LABEL_LENGTH, CFR_TEXT3_LENGTH, CFR_TEXT4_LENGTH, CFR_TEXT5_LENGTH})
      total += std::max<int>(BYTGet16LE(p + at), 0) + 1;
  }
  return total + 1;
}

// The form's record buffer as the numbered set of its id (statement 46);
// a negative id (a form built on the fly) has none.
void registerSet(const UICacheEntry &e) {
  if (int32_t(e.object) >= 0) FMRegisterFormSet(e.object, e.occurrences);
}

bool given(int32_t twips) { return twips != FM_TWIP_NONE && twips > 0; }

// What the component record gives its entry: flags, place, layout and tab
// number; in a framed window the twip position and the twip size (whole
// rows and columns of twips, at least one); with explicit geometry the
// height and width it gives.
void placeComponent(UICacheEntry *e, const FMComponent &c, bool framed) {
  // Row and column count only together; when one is missing, both become 0 and the cell geometry
  // is reported as missing to FMTwipPosition.
  const bool placed = c.row > 0 && c.column > 0;
  e->flags = uint16_t(c.flags & ~FM_EXPLICIT_GEOMETRY);
  e->row = placed ? c.row : 0;
  e->column = placed ? c.column : 0;
  e->layout = c.layout;
  e->tabNumber = c.tabNumber;
  if (framed) {
    const FMTwips &t = FMTwipSettings();
    int32_t x = FM_TWIP_NONE, y = FM_TWIP_NONE;
    if (int16_t rc = FMTwipPosition(c.row, c.column, c.twipRow, c.twipColumn, &x, &y, !placed, t.dimensions))
      ERRRaise(rc);
    e->twipRow = x;
    e->twipColumn = y;
    // Rounds down to whole rows: with 240 twips a row, 500 becomes 480, while 100 would become 0
    // and is raised to 240.
    if (given(c.twipHeight)) e->twipHeight = std::max(t.perRow, c.twipHeight / t.perRow * t.perRow);
    if (given(c.twipWidth)) e->twipWidth = std::max(t.perColumn, c.twipWidth / t.perColumn * t.perColumn);
  } else {
    e->twipRow = e->twipColumn = FM_TWIP_NONE;
  }
  if (c.explicitGeometry()) {
    // A size of 0 is not given and leaves the entry's present size alone.
    if (c.height > 0) e->height = c.height;
    if (c.width > 0) e->width = c.width;
  }
}

}  // namespace

int &FMDefinitionBuilds() {
  static int builds = 0;
  return builds;
}

std::vector<FMComponent> FMComponentsOf(TreePoolHandle first, int max) {
  std::vector<FMComponent> out;
  // Stops once max + 1 components are read, so a result longer than max shows that there are too
  // many without following the rest of the chain.
  for (TreePoolHandle at = first; at != TR_NULL_HANDLE && int(out.size()) <= max;) {
    const uint8_t *n = NDPeek(at, FN_SIZE);
    if (!n) break;
    FMComponent c;
    c.object = BYTGetU32LE(n + FN_ID);
    c.flags = BYTGetU16LE(n + FN_FLAGS);
    c.row = int16_t(BYTGet16LE(n + FN_ROW));
    c.column = int16_t(BYTGet16LE(n + FN_COLUMN));
    // A repetition of 0 or less counts as 1, so a component has at least one occurrence each way.
    c.down = std::max<int16_t>(1, int16_t(BYTGet16LE(n + FN_REPEAT1)));
    c.across = std::max<int16_t>(1, int16_t(BYTGet16LE(n + FN_REPEAT2)));
    c.layout = char(n[FN_ARRANGE]);
    // The flag word doubles as the tab number once its top bit is removed: 0x8003 is explicit
    // geometry with tab number 3.
    c.tabNumber = int16_t(c.flags & ~FM_EXPLICIT_GEOMETRY);
    c.definition = BYTGetU16LE(n + FN_HANDLE);
    c.twipRow = int32_t(BYTGetU32LE(n + FN_PLACE1));
    c.twipColumn = int32_t(BYTGetU32LE(n + FN_PLACE2));
    if (c.explicitGeometry()) {
      c.height = int16_t(BYTGet16LE(n + FN_SIZE1));
      c.width = int16_t(BYTGet16LE(n + FN_SIZE2));
      c.twipHeight = int32_t(BYTGetU32LE(n + FN_EXTENT1));
      c.twipWidth = int32_t(BYTGetU32LE(n + FN_EXTENT2));
      c.framedOnly = n[FN_BYTE0] != 0;
    }
    out.push_back(c);
    at = BYTGetU16LE(n + FN_NEXT);
  }
  return out;
}

int16_t FMLoadComponent(FormBuffer *b, const FMComponent &c, UICacheEntry **out) {
  *out = nullptr;
  const bool framed = FMWindowFramed(FMOutputWindow());
  std::vector<Record> records;
  if (int16_t rc = c.definition != TR_NULL_HANDLE ? recordsOf(c.definition, records) : readRecords(c.object, records))
    return rc;
  const uint8_t *h = NDPeek(records[0].handle, CF_FORM_HEADER);
  if (!h) return EC_FORMS_NO_MEMORY;
  const bool extended = (BYTGetU16LE(h + CH_NAME_LENGTH) & XS_DEFINITION_LONG_MARK) != 0;
  // The header is the first record and is no field.
  const int fields = int(records.size()) - 1;
  const int declared = BYTGet16LE(h + CH_PROMPTS) + BYTGet16LE(h + CH_VALUE_FIELDS);
  UICacheEntry *e = nullptr;
  if (int16_t rc = FMTakeSlot(b, c.object, fields, &e)) return rc;
  if (c.explicitGeometry() && c.framedOnly && !framed) {
    // Nothing has been allocated for the entry's texts or values yet, so returning the slot is
    // enough.
    FMGiveBackSlot(b);
    return FM_ERR_GEOMETRY;
  }
  ++FMDefinitionBuilds();
  e->down = c.down;
  e->across = c.across;
  e->occurrences = int16_t(c.down * c.across);
  // Needs the occurrences set just before.
  registerSet(*e);
  // The header's size must be set before placeComponent, which may replace it with explicit
  // values.
  e->height = int16_t(BYTGet16LE(h + CH_ROWS));
  e->width = int16_t(BYTGet16LE(h + CH_COLUMNS));
  placeComponent(e, c, framed);
  // The length word also carries the mark for long records, so it is masked, then capped to what
  // the name can hold.
  int nameLength = std::min<int>(BYTGetU16LE(h + CH_NAME_LENGTH) & kNameLengthMask, FM_NAME_LENGTH);
  std::memcpy(e->name, h + CH_NAME, size_t(nameLength));
  e->textCounts[0] = int16_t(BYTGet16LE(h + CH_PROMPTS));
  e->textCounts[1] = int16_t(BYTGet16LE(h + CH_VALUE_FIELDS));
  e->textCounts[2] = int16_t(BYTGet16LE(h + CH_TEXT_TOTAL));
  e->texts = static_cast<char *>(MEMAlloc(size_t(textBytes(records, 1))));
  char *area = e->texts;
  uint16_t running = 0;
  for (int i = 0; i < fields; ++i) {
    FieldDefinition *d = FMFieldOf(b, *e, i);
    if (!buildField(records[size_t(i) + 1], extended, area, d)) return EC_FORMS_NO_MEMORY;
    d->entry = e;
    // Each enterable field takes a marker byte and its length. Lengths 10 and 4 give offsets 0 and
    // 11 and a record length of 16; other fields keep offset -1.
    if (!(d->record[CFR_FLAGS1] & kNotEnterable)) {
      d->valueOffset = int16_t(running);
      running = uint16_t(running + 1 + BYTGet16LE(d->record + CFR_LENGTH));
    }
  }
  e->recordLength = running;
  // Must follow the loop, since the buffer's size and the value pointers depend on the record
  // length and offsets.
  FMAllocValues(b, e);
  *out = e;
  // The entry is complete for the records actually read and already handed out when the mismatch
  // is reported.
  if (fields != declared) return FM_ERR_FIELD_COUNT;
  return 0;
}

int16_t FMLoadDisplay(FormBuffer *b, std::vector<FMComponent> &components, std::vector<UICacheEntry *> &list) {
  list.clear();
  const bool framed = FMWindowFramed(FMOutputWindow());
  // Reuse pass.
  for (FMComponent &c : components) {
    for (int s = 0; s <= b->lastUsed; ++s) {
      UICacheEntry &e = b->slots[size_t(s)];
      // Entries above state 1 belong to outer levels and must not be claimed.
      if (e.object != c.object || e.state > FM_STATE_CURRENT) continue;
      e.state = FM_STATE_CURRENT;
      e.owner = b->currentDisplay;
      placeComponent(&e, c, framed);
      // Other repetitions change the size of the value buffer: a record length of 16 at 2 by 3
      // needs 16 x 6 x 2 + 1 = 193 bytes. With equal repetitions the buffer is only filled anew.
      if (e.down != c.down || e.across != c.across) {
        e.down = c.down;
        e.across = c.across;
        e.occurrences = int16_t(c.down * c.across);
        registerSet(e);
        FMAllocValues(b, &e);
      } else {
        FMInitValues(b, &e);
      }
      c.loaded = true;
      break;
    }
  }
  // Moves slots, so the list of entry pointers is built only afterwards.
  FMCompactCache(b);
  for (int s = 0; s <= b->lastUsed; ++s)
    if (b->slots[size_t(s)].state == FM_STATE_CURRENT) FMInsertByTabOrder(list, &b->slots[size_t(s)]);
  // Load pass.
  for (FMComponent &c : components) {
    if (c.loaded) continue;
    UICacheEntry *e = nullptr;
    int16_t rc = FMLoadComponent(b, c, &e);
    if (rc) {
      // After a failed load no display counts as current.
      b->currentDisplay = 0;
      return rc;
    }
    c.loaded = true;
    // Slots may have moved while room was made: list the entries again.
    list.clear();
    for (int s = 0; s <= b->lastUsed; ++s)
      if (b->slots[size_t(s)].state == FM_STATE_CURRENT) FMInsertByTabOrder(list, &b->slots[size_t(s)]);
  }
  return 0;
}
