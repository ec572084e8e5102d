// The painter's display nodes and field segments (see mob_nodes.h).
#include "vakrun/mob_nodes.h"

#include <cstring>

#include "compiler/builders/form_builders.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/values/bytes.h"

namespace {

// Lays out the painter's display nodes as little-endian bytes and breaks box and line fields into
// the runs they are drawn as. The form-open node is created in the tree pool by the compiler's
// writer and then patched; form-reference and list nodes are filled in a buffer that the caller
// provides at full size; a field node comes back as a string with its texts attached. Reference,
// list and field nodes leave here with null links, so chaining them is left to the caller.
void put16(uint8_t *p, int offset, int v) { BYTPut16LE(p + offset, uint16_t(v)); }

// Character i of the field's data value, a blank past its end.
char segmentChar(const PainterField &f, int i, bool blanks) {
  const MOBText &v = f.texts[MOB_VALUE];
  return !blanks && i < v.length ? v.bytes[i] : ' ';
}

}  // namespace

TreePoolHandle MOBInitFormNode(int32_t displayNumber, TreePoolHandle firstReference) {
  // FORM OPEN with the reset mode, as the compiler writes it.
  const TreePoolHandle h = CMPFormNode(CMP_FORM_OPEN, nullptr, CMP_OPT_NUMBERED, firstReference);
  if (h == TR_NULL_HANDLE) return h;
  // The compiler's writer is not given the display number, so it is stored as the object id
  // afterwards.
  if (uint8_t *p = NDFetch(h, FormOpenNode::kSize)) BYTPut32LE(p + FormOpenNode::kObject, uint32_t(displayNumber));
  return h;
}

// What is filled here is a form-reference node; field nodes come from MOBFieldNodeBytes.
void MOBInitFieldNode(uint8_t *node, const PainterForm &form, int32_t displayNumber) {
  using R = MOBRefNode;
  std::memset(node, 0, R::kSize);
  node[R::kKind] = R::kKindForm;
  node[R::kLetter] = uint8_t(R::kLetterR);
  BYTPut32LE(node + R::kDisplay, uint32_t(displayNumber));
  put16(node, R::kRow, form.row);
  put16(node, R::kColumn, form.column);
  put16(node, R::kForm, form.number);
  put16(node, R::kDown, form.repeatDown);
  put16(node, R::kAcross, form.repeatAcross);
  put16(node, R::kMinus1, -1);
  // The null handle is 511, not 0, so the cleared bytes would not read as an empty link.
  put16(node, R::kLink, TR_NULL_HANDLE);
  put16(node, R::kList, TR_NULL_HANDLE);
}

void MOBInitListNode(uint8_t *node, int32_t displayNumber, int lastRow, int lastColumn) {
  using L = MOBListNode;
  // Clearing also starts the field counts and the length totals at 0.
  std::memset(node, 0, L::kSize);
  BYTPut32LE(node + L::kDisplay, uint32_t(displayNumber));
  put16(node, L::kLastRow, lastRow);
  put16(node, L::kLastColumn, lastColumn);
  put16(node, L::kFirst, TR_NULL_HANDLE);
  put16(node, L::kSpare, TR_NULL_HANDLE);
}

std::string MOBFieldNodeBytes(const PainterField &f, bool withPattern) {
  using F = MOBFieldNode;
  std::string s(size_t(F::kSize), '\0');
  uint8_t *p = reinterpret_cast<uint8_t *>(s.data());
  put16(p, F::kNumber, f.number);
  put16(p, F::kRow, f.row);
  put16(p, F::kColumn, f.column);
  put16(p, F::kWidth, f.width);
  put16(p, F::kHeight, f.height);
  put16(p, F::kDisplayLength, f.displayLength);
  put16(p, F::kShownLength, f.shownLength);
  p[F::kClass] = f.classBits;
  p[F::kOption] = f.optionBits;
  p[F::kShape] = f.shapeBits;
  p[F::kLetters] = f.letterBits;
  p[F::kKind] = f.kind;
  p[F::kJustify] = f.justification;
  p[F::kAttributes] = f.attributes;
  p[F::kColour1] = f.colour1;
  p[F::kColour2] = f.colour2;
  p[F::kFill] = uint8_t(f.fill);
  put16(p, F::kNext, TR_NULL_HANDLE);
  std::string texts;
  for (int i = 0; i < MOB_TEXT_COUNT; ++i) {
    const MOBText &t = f.texts[i];
    // A pattern left out still gets its length entry, as 0, so the five lengths keep their places.
    int n = i == MOB_PATTERN && !withPattern ? 0 : t.length;
    if (i == MOB_VALUE && n > f.displayLength) n = f.displayLength > 0 ? f.displayLength : 0;
    // The length stored is the one after cutting, because a text is found by adding up the lengths
    // before it. With a picture of 4, no pattern and a value of 10 cut to display length 6, the
    // lengths start 4, 0, 6 and the value begins at offset 40.
    put16(p, F::kLengths + 2 * i, n);
    if (n > 0) texts.append(t.bytes, size_t(n));
  }
  return s + texts;
}

std::vector<MOBSegment> MOBFieldSegments(const PainterField &f, bool blanks) {
  const int r = f.row, c = f.column, w = f.width, h = f.height;
  std::vector<MOBSegment> all;
  // A box needs every bit of its mask, a line any bit of its own; testing the box first makes a
  // shape that meets both a box.
  if ((f.shapeBits & MOB_SHAPE_BOX) == MOB_SHAPE_BOX) {
    // A box at row 2, column 5, 4 wide and 3 high has corners (2,5), (2,8), (4,5) and (4,8), a top
    // side at (2,6) of width 2 and a left side at (3,5) of height 1.
    all = {{r, c, 1, 1, 0},         {r, c + w - 1, 1, 1, 0}, {r + h - 1, c, 1, 1, 0},
           {r + h - 1, c + w - 1, 1, 1, 0}, {r, c + 1, w - 2, 1, 0},  {r + h - 1, c + 1, w - 2, 1, 0},
           {r + 1, c, 1, h - 2, 0}, {r + 1, c + w - 1, 1, h - 2, 0}};
    // A box of one row or column has no second corner there.
    if (w < 2) all[1].width = all[3].width = 0;
    if (h < 2) all[2].height = all[3].height = 0;
  } else if (f.shapeBits & MOB_SHAPE_LINE) {
    // Height 1 makes the line horizontal; any other height makes it vertical, and the width is
    // then ignored.
    if (h == 1)
      all = {{r, c, 1, 1, 0}, {r, c + w - 1, 1, w > 1 ? 1 : 0, 0}, {r, c + 1, w - 2, 1, 0}};
    else
      all = {{r, c, 1, 1, 0}, {r + h - 1, c, 1, 1, 0}, {r + 1, c, 1, h - 2, 0}};
  } else {
    return {{r, c, w, h, 0}};
  }
  std::vector<MOBSegment> out;
  for (size_t i = 0; i < all.size(); ++i) {
    all[i].ch = segmentChar(f, int(i), blanks);
    if (all[i].width > 0 && all[i].height > 0) out.push_back(all[i]);
  }
  return out;
}
