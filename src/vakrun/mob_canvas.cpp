// The painter's canvas as a built display (see mob_canvas.h).
#include "vakrun/mob_canvas.h"

#include <cstring>
#include <deque>
#include <string>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/formdefs/fc_forms.h"
#include "forms/cache/definition_cache.h"
#include "forms/display/field_display.h"
#include "forms/fields/field_table.h"
#include "runtime/values/bytes.h"
#include "vakrun/mob_display.h"
#include "vakrun/mob_nodes.h"
#include "vakrun/mob_state.h"

namespace {

// Shows painter forms and fields through the forms run time. MOBShowCanvas has build() pick them
// by operation letter and lay them out as a form-open statement in the tree pool: a chain of form
// references, each with a list of field nodes. Running that statement needs MOBLoadBuiltDisplay,
// which turns the nodes into field definitions. The nodes live only until the pool mark is set
// back, while the texts of the definitions stay in a static store until the next load.
constexpr uint8_t kAttributeHighlight = 16;
constexpr uint8_t kClassUntagged = MOB_CLASS_92P;

// The texts the run time's definitions of the last built display point to.
std::deque<std::string> &loadedTexts() {
  // A deque, because push_back leaves its existing elements where they are: the definitions hold
  // c_str pointers into these strings, which a growing vector would move.
  static std::deque<std::string> texts;
  return texts;
}
FMText keep(const std::string &s) {
  // An empty text takes no entry in the store and yields a default FMText.
  if (s.empty()) return FMText{};
  loadedTexts().push_back(s);
  return FMText{loadedTexts().back().c_str(), int16_t(s.size())};
}

bool liveForm(const PainterForm &f) { return f.presence != '0'; }

// Step 1: whether the operation takes the form.
bool formTaken(const PainterForm &form, const MOBCanvasRequest &r) {
  const bool canvas = form.number == MOB_CANVAS_FORM;
  switch (r.operation) {
    case '1': return liveForm(form) && !canvas;
    // Takes forms in state R or I, and also gone forms unless their state is B.
    case '3': return form.state == 'R' || form.state == 'I' || (!liveForm(form) && form.state != 'B');
    case '4':
    case '5': return canvas && liveForm(form);
    case '8': return form.state == 'E';
    default: return liveForm(form) && (!r.redisplay || canvas);
  }
}

// Whether a form other than the canvas has a field to draw.
bool hasDrawnField(const PainterForm &form, char op) {
  MOBSets &d = MOBData();
  for (int i = 0; i < d.fields.highWater; ++i) {
    const PainterField *f = MOBField(i);
    if (!f || f->numbers[MOB_N_FORM] != form.number) continue;
    const char p = f->letters[MOB_L_PRESENCE];
    // Presence '4' is not drawn at all. A gone field ('0') still counts, except for '9', so
    // restoring can show forms whose fields are deleted.
    if (p != '4' && (op != '9' || p != '0')) return true;
  }
  return false;
}

bool tagged(const PainterField &f) { return f.letters[MOB_L_STATUS] == 'N'; }

// Step 3: whether the operation takes the field of the form.
bool fieldTaken(const PainterField &f, const PainterForm &form, const MOBCanvasRequest &r) {
  const bool canvas = form.number == MOB_CANVAS_FORM;
  switch (r.operation) {
    case '2':
    // The two halves complement each other: the canvas shows its tagged fields, the other forms
    // their untagged ones.
    case '9': return canvas ? tagged(f) : !tagged(f);
    case '3': return !tagged(f);
    case '4': return tagged(f);
    case '5': return canvas && f.number == 2;
    case '8': return f.letters[MOB_L_STATUS] == 'E';
    case '6': return MOBFieldLive(f) && (!r.redisplay || tagged(f));
    default: return MOBFieldLive(f);
  }
}

// Step 5: the node's attributes by operation.
void nodeAttributes(PainterField &n, const PainterField &f, bool canvas, const MOBCanvasRequest &r, bool &firstTagged) {
  const PainterState &s = MOBData().state;
  switch (r.operation) {
    case '1': break;
    case '3':
    case '4': n.attributes = kAttributeHighlight; break;
    case '5': {
      const PainterDefaults &d = (f.classBits & MOB_CLASS_PROMPT) ? s.promptDefaults : s.variableDefaults;
      n.colour1 = r.colour1;
      n.colour2 = r.colour2;
      // Bit 1 lets the defaults take part at all; bits 4 and 8 then replace one colour each. With
      // switches 5 the first colour comes from the defaults and the second stays the request's.
      if (d.switches & 1) {
        if (d.switches & 4) n.colour1 = d.colour1;
        if (d.switches & 8) n.colour2 = d.colour2;
      }
      // Redisplay wins; otherwise the default attributes need both bits of 0x11. Switches 0x15
      // give d.attributes, switches 0x05 give 4.
      n.attributes = r.redisplay ? kAttributeHighlight : (d.switches & 0x11) == 0x11 ? d.attributes : 4;
      break;
    }
    case '6':
    case '9':
      // Cleared before the branches below, so that a node carries only the bits set there and none
      // of the painted field's own.
      n.classBits = n.optionBits = n.shapeBits = n.letterBits = 0;
      if (r.redisplay) {
        n.attributes = kAttributeHighlight;
        n.row = int16_t(n.row - r.rowOffset);
        n.column = int16_t(n.column - r.columnOffset);
        n.classBits = kClassUntagged;
      } else if (tagged(f)) {
        const PainterDefaults &d = (f.classBits & MOB_CLASS_PROMPT) ? s.promptDefaults : s.variableDefaults;
        n.attributes = (d.switches & 0x11) == 0x11 ? d.attributes : 4;
        // Only the first tagged segment of the whole display goes without the untagged class bit.
        // The loader makes an input field of a node without that bit, so the others merely show
        // their value.
        if (firstTagged) n.letterBits = 1;
        else n.classBits = kClassUntagged;
        firstTagged = false;
      } else {
        n.classBits = kClassUntagged;
      }
      break;
    default:  // '2', '7' and '8'
      // Field 2 of the canvas keeps its own class bits, and with them its chance to take input;
      // other fields are marked as display only.
      if (canvas && f.number == 2) {
        if (r.redisplay) n.attributes = kAttributeHighlight;
      } else {
        n.classBits = uint8_t((n.classBits | kClassUntagged) & ~MOB_CLASS_107);
        n.letterBits = 0;
      }
      break;
  }
}

// Step 2 for '3': a form in state I goes back to the origin its deleted
// fields recorded (the form's row and column less one; those of a gone
// field first).
void restoredOrigin(const PainterForm &form, PainterForm *placed) {
  const PainterField *recorded = nullptr;
  MOBSets &d = MOBData();
  for (int i = 0; i < d.fields.highWater; ++i) {
    const PainterField *f = MOBField(i);
    if (!f || f->numbers[MOB_N_FORM] != form.number) continue;
    // The first field found serves until a gone one turns up, and the first gone one is then kept.
    if (!recorded || (f->letters[MOB_L_PRESENCE] == '0' && recorded->letters[MOB_L_PRESENCE] != '0')) recorded = f;
  }
  // Without a recorded field the copy keeps the form's own row and column.
  if (!recorded) return;
  placed->row = int16_t(recorded->numbers[MOB_N_FORM_ROW] + 1);
  placed->column = int16_t(recorded->numbers[MOB_N_FORM_COLUMN] + 1);
}

TreePoolHandle copyNode(const std::string &bytes) { return TRAllocCopy(bytes.data(), int32_t(bytes.size())); }

// Builds the statement; 511 on a full pool (then nothing of it is used).
TreePoolHandle build(const MOBCanvasRequest &r, int *forms, int *slot, bool *full) {
  // Goes through the forms, then through the fields of each form, and appends every node to the
  // pool as it is made. Links and counts are patched into the pool's copies once the later handles
  // and sums are known.
  MOBSets &d = MOBData();
  TreePoolHandle first = TR_NULL_HANDLE;
  uint8_t *lastRef = nullptr;
  *forms = 0;
  *slot = -1;
  // Runs on across the forms and is not reset for each. Three segments in a form repeated 2 down
  // and 2 across make 12; a following form with one segment and no repeats then records 13.
  int32_t total = 0;
  bool firstTagged = true;  // of the display
  for (int k = 0; k < d.forms.highWater; ++k) {
    PainterForm *form = MOBForm(k);
    if (!form || !formTaken(*form, r)) continue;
    const bool canvas = form->number == MOB_CANVAS_FORM;
    // For these operations a form with nothing to draw gets no reference and is not counted in
    // *forms; the canvas is exempt.
    if (!canvas && (r.operation == '1' || r.operation == '3' || r.operation == '6' || r.operation == '7' ||
                    r.operation == '9') &&
        !hasDrawnField(*form, r.operation))
      continue;
    // Changes the painter's form itself, so the next operation '8' does not take it again.
    if (r.operation == '8') form->state = 'O';
    // Step 2: its reference and list.
    PainterForm placed = *form;
    // Placement changes touch only the copy; the painter's form keeps its position.
    if (r.operation == '8') placed.row = placed.column = 1;
    if (r.operation == '3' && form->state == 'I') restoredOrigin(*form, &placed);
    const int32_t number = MOBNextDisplayNumber();
    uint8_t ref[MOBRefNode::kSize], list[MOBListNode::kSize];
    MOBInitFieldNode(ref, placed, number);
    int lastRow = 0, lastColumn = 0;
    MOBFormExtent(form->number, -1, &lastRow, &lastColumn);
    MOBInitListNode(list, number, lastRow, lastColumn);
    // The list goes into the pool first because the reference must carry its handle.
    const TreePoolHandle listHandle = TRAllocCopy(list, MOBListNode::kSize);
    BYTPut16LE(ref + MOBRefNode::kList, listHandle);
    const TreePoolHandle refHandle = TRAllocCopy(ref, MOBRefNode::kSize);
    // Nodes already allocated are simply left: the caller sets the pool mark back.
    if (listHandle == TR_NULL_HANDLE || refHandle == TR_NULL_HANDLE) return *full = true, TR_NULL_HANDLE;
    if (lastRef) BYTPut16LE(lastRef + MOBRefNode::kLink, refHandle);
    else first = refHandle;
    lastRef = NDFetch(refHandle, MOBRefNode::kSize);
    ++*forms;
    // Steps 3 to 6: its fields as segments.
    uint8_t *lastField = nullptr;
    int singles = 0, textTotal = 0, lengthTotal = 0;
    for (int i = 0; i < d.fields.highWater; ++i) {
      PainterField *f = MOBField(i);
      if (!f || f->numbers[MOB_N_FORM] != form->number || !fieldTaken(*f, *form, r)) continue;
      const char presence = f->letters[MOB_L_PRESENCE];
      if (presence == '4' || (r.operation == '9' && presence == '0')) continue;
      // When several fields qualify, the last one drawn gives the slot.
      if (r.operation == '5' || r.operation == '8') *slot = i;
      const bool blanks = r.operation == '3' || r.operation == '4' || (r.operation == '7' && canvas);
      const bool stretched = r.operation == '7' && i == r.stretchSlot;
      std::vector<MOBSegment> segments;
      // A field being stretched is drawn as one block of blanks over its present cells, whatever
      // segments it would normally have.
      if (stretched) segments.push_back(MOBSegment{f->row, f->column, f->width, f->height, ' '});
      else segments = MOBFieldSegments(*f, blanks);
      for (const MOBSegment &g : segments) {
        PainterField n;
        // A bytewise copy shares the text pointers with the painter's field. Both text arrays must
        // therefore be emptied before n goes out of scope, or its destructor would free the
        // field's texts.
        std::memcpy(static_cast<void *>(&n), f, sizeof n);  // the texts are only read
        n.row = int16_t(g.row);
        n.column = int16_t(g.column);
        n.width = int16_t(g.width);
        n.height = int16_t(g.height);
        n.displayLength = int16_t(g.width * g.height);
        std::string segmentText;
        // A segment with a character is filled with it over all its cells: width 5 and height 1
        // with '-' show "-----". The string must live until the node bytes are made, since n only
        // points to it.
        if (g.ch != 0) {
          segmentText.assign(size_t(n.displayLength), g.ch);
          n.texts[MOB_VALUE] = MOBText{segmentText.data(), n.displayLength};
        } else if (blanks) {
          n.texts[MOB_VALUE] = MOBText{};
        }
        nodeAttributes(n, *f, canvas, r, firstTagged);
        if (stretched) {
          n.attributes = kAttributeHighlight;
          n.fill = ' ';
        }
        const bool pattern = MOBData().state.further && r.operation != '5';
        const std::string bytes = MOBFieldNodeBytes(n, pattern);
        for (MOBText &t : n.texts) t = MOBText{};  // not the copy's to free
        for (MOBText &t : n.work) t = MOBText{};
        const TreePoolHandle h = copyNode(bytes);
        if (h == TR_NULL_HANDLE) return *full = true, TR_NULL_HANDLE;
        // The pool's copy of the list is patched here, not the local array it was made from.
        uint8_t *l = NDFetch(listHandle, MOBListNode::kSize);
        if (lastField) BYTPut16LE(lastField + MOBFieldNode::kNext, h);
        else BYTPut16LE(l + MOBListNode::kFirst, h);
        lastField = NDFetch(h, MOBFieldNode::kSize);
        ++singles;
        // Counts only the text bytes that follow the fixed part of the node.
        textTotal += int(bytes.size()) - MOBFieldNode::kSize;
        lengthTotal += n.displayLength;
      }
    }
    uint8_t *l = NDFetch(listHandle, MOBListNode::kSize);
    BYTPut16LE(l + MOBListNode::kSingles, uint16_t(singles));
    BYTPut16LE(l + MOBListNode::kTexts, uint16_t(textTotal));
    BYTPut16LE(l + MOBListNode::kLengths, uint16_t(lengthTotal));
    total += singles * (form->repeatDown > 0 ? form->repeatDown : 1) * (form->repeatAcross > 0 ? form->repeatAcross : 1);
    BYTPut16LE(l + MOBListNode::kTotal, uint16_t(total));
  }
  // Made even when no form was taken; the statement then has a null first reference.
  const TreePoolHandle open = MOBInitFormNode(MOBNextDisplayNumber(), first);
  if (open == TR_NULL_HANDLE) *full = true;
  return open;
}

}  // namespace

int16_t MOBShowCanvas(const MOBCanvasRequest &request, int *forms, int *slot) {
  // Taken before anything is built, so that setting it back drops the whole statement, a
  // half-built one included.
  const TreePoolHandle mark = MOBGetPoolMark();
  bool full = false;
  TreePoolHandle open = TR_NULL_HANDLE;
  {
    // Covers the building only; its scope ends before the display runs.
    MOBQuietPool quiet;
    open = build(request, forms, slot, &full);
  }
  int16_t rc = 0;
  if (full || open == TR_NULL_HANDLE) {
    rc = EC_MOB_MEMORY_SHORT;
  } else if (request.operation != '3' || *forms > 0) {
    TreePoolHandle unused = TR_NULL_HANDLE;
    rc = MOBRunDisplay(open, 0, &unused);
    // The values of a built display are its fields' data values, loaded
    // with it: the displays of its input fields are built from them.
    if (FormRuntimeState *live = rc == 0 ? FMLive() : nullptr)
      for (int i = 0; i < live->nextInstance && rc == 0; ++i)
        if (FieldInstance *f = live->table[size_t(i)]; f->definition && f->definition->valueOffset >= 0)
          rc = FMBuildDisplay(*f);
  }
  // Must wait until the display has run and its input fields are built, as the nodes are gone
  // afterwards.
  MOBSetPoolMark(mark);
  return rc;
}

int16_t MOBLoadBuiltDisplay(FormBuffer *buffer, TreePoolHandle statement, std::vector<UICacheEntry *> &list) {
  const uint8_t *open = NDFetch(statement, FormOpenNode::kSize);
  if (!open) return EC_MOB_MEMORY_SHORT;
  // The entries of the display shown before go with their texts.
  FMCacheEvict(buffer, 0, FM_EVICT_OBJECT, 0, 0);
  // Comes after the eviction, since the evicted definitions point into this store.
  loadedTexts().clear();
  for (TreePoolHandle refHandle = BYTGetU16LE(open + FormOpenNode::kOperand); refHandle != TR_NULL_HANDLE;) {
    const uint8_t *ref = NDFetch(refHandle, MOBRefNode::kSize);
    const uint8_t *l = ref ? NDFetch(BYTGetU16LE(ref + MOBRefNode::kList), MOBListNode::kSize) : nullptr;
    if (!l) return EC_MOB_MEMORY_SHORT;
    const int count = int16_t(BYTGetU16LE(l + MOBListNode::kSingles));
    UICacheEntry *e = nullptr;
    // The slot is taken with room for as many field definitions as the list says it has nodes; the
    // loop below stops at that count even if the chain is longer.
    if (int16_t rc = FMTakeSlot(buffer, BYTGetU32LE(ref + MOBRefNode::kDisplay), count, &e)) return rc;
    int i = 0;
    uint16_t running = 0;  // the value offsets of the input fields
    for (TreePoolHandle h = BYTGetU16LE(l + MOBListNode::kFirst); h != TR_NULL_HANDLE && i < count; ++i) {
      const uint8_t *n = NDFetch(h, MOBFieldNode::kSize);
      if (!n) return EC_MOB_MEMORY_SHORT;
      int lengths[MOB_TEXT_COUNT], sum = 0;
      for (int t = 0; t < MOB_TEXT_COUNT; ++t) sum += lengths[t] = BYTGetU16LE(n + MOBFieldNode::kLengths + 2 * t);
      // The node is fetched twice: the fixed part tells the text lengths, and only their sum gives
      // the size of the whole node.
      const uint8_t *all = NDFetch(h, MOBFieldNode::kSize + sum);
      const char *text = reinterpret_cast<const char *>(all + MOBFieldNode::kTexts);
      std::string texts[MOB_TEXT_COUNT];
      for (int t = 0; t < MOB_TEXT_COUNT; ++t) {
        texts[t].assign(text, size_t(lengths[t]));
        text += lengths[t];
      }
      FieldDefinition *d = FMFieldOf(buffer, *e, i);
      uint8_t *r = d->record;
      const int width = BYTGetU16LE(n + MOBFieldNode::kWidth), height = BYTGetU16LE(n + MOBFieldNode::kHeight);
      // The record keeps row, column, width and height in one byte each, so larger values lose
      // their upper bits; the length and the number get two bytes.
      r[CFR_ROW] = uint8_t(BYTGetU16LE(n + MOBFieldNode::kRow));
      r[CFR_COLUMN] = uint8_t(BYTGetU16LE(n + MOBFieldNode::kColumn));
      r[CFR_WIDTH] = uint8_t(width);
      r[CFR_HEIGHT] = uint8_t(height);
      BYTPut16LE(r + CFR_LENGTH, uint16_t(width * height));
      BYTPut16LE(r + CFR_NUMBER, BYTGetU16LE(n + MOBFieldNode::kNumber));
      r[CFR_FILL] = n[MOBFieldNode::kFill];
      r[CFR_ATTRIBUTES] = n[MOBFieldNode::kAttributes];
      // A colour of 0 is replaced by 127, here and for the background.
      r[CFR_FOREGROUND] = n[MOBFieldNode::kColour1] ? n[MOBFieldNode::kColour1] : 127;
      r[CFR_BACKGROUND] = n[MOBFieldNode::kColour2] ? n[MOBFieldNode::kColour2] : 127;
      // A variable field that is not protected takes input (a display with
      // input); prompts, protected fields, boxes and lines only show their
      // value.
      const uint8_t cls = n[MOBFieldNode::kClass];
      const bool enterable =
          !(cls & (MOB_CLASS_PROMPT | kClassUntagged)) && !(n[MOBFieldNode::kShape] & MOB_SHAPE_LINE);
      std::string shown = texts[MOB_VALUE];
      // Pads with blanks or cuts so that the text fills the cells exactly: "AB" in a field of 5 x
      // 1 becomes "AB" and three blanks.
      shown.resize(size_t(width * height), ' ');
      d->defaultText = keep(shown);
      if (enterable) {
        const uint8_t kind = n[MOBFieldNode::kKind];
        // A kind without any bit of the mask is made alphanumeric; one that has such a bit is
        // taken as it is.
        r[CFR_KIND] = (kind & MOB_KIND_MASK) ? kind : uint8_t(kind | MOB_KIND_ALPHA);
        d->controlKind = FM_CONTROL_EDIT;
        d->valueOffset = int16_t(running);
        // Each input field takes one byte more than its cells. After a field of 5 x 1 at offset 0
        // the next begins at 6.
        running = uint16_t(running + 1 + width * height);
      } else {
        r[CFR_FLAGS1] = FM_DEF_DISPLAY_ONLY;
        d->controlKind = FM_CONTROL_PROMPT;
        // A negative offset means no value in the record; MOBShowCanvas passes over such fields
        // when it builds the displays.
        d->valueOffset = -1;
      }
      d->picture = keep(texts[MOB_PICTURE]);
      d->displayMask = d->picture;
      d->entry = e;
      h = BYTGetU16LE(n + MOBFieldNode::kNext);
    }
    // The sum over the input fields, and 0 for a form that only shows.
    e->recordLength = running;
    e->row = int16_t(BYTGetU16LE(ref + MOBRefNode::kRow));
    e->column = int16_t(BYTGetU16LE(ref + MOBRefNode::kColumn));
    // Counts of zero or less become 1, so the occurrences computed from them are at least one.
    e->down = int16_t(BYTGetU16LE(ref + MOBRefNode::kDown) > 0 ? BYTGetU16LE(ref + MOBRefNode::kDown) : 1);
    e->across = int16_t(BYTGetU16LE(ref + MOBRefNode::kAcross) > 0 ? BYTGetU16LE(ref + MOBRefNode::kAcross) : 1);
    e->occurrences = int16_t(e->down * e->across);
    // Called once the record length and the number of occurrences stand in the entry.
    FMAllocValues(buffer, e);
    list.push_back(e);
    refHandle = BYTGetU16LE(ref + MOBRefNode::kLink);
  }
  return 0;
}
