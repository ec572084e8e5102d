// The painter's display nodes against bytes written out by hand and
// against the compiler's FORM OPEN node, and the segments of boxes, lines
// and plain fields.
#include <gtest/gtest.h>

#include <string>

#include "compiler/builders/form_builders.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/bytes.h"
#include "vakrun/mob_display.h"
#include "vakrun/mob_nodes.h"

namespace {

// Painter forms and fields are turned into display nodes and segments, which are compared with
// little-endian bytes put together by hand or, for the open node, with the one CMPFormNode builds.
// Nodes reached by a handle live in the tree pool, so those tests call TRInitPool first; the
// reference, list and field nodes are written to plain buffers or strings and need no pool.
// Segments are compared as text through describeSegments.
std::string nodeLe16(int v) { return std::string{char(v & 0xff), char((v >> 8) & 0xff)}; }
// The low half goes first, and the masks keep a negative number's two's complement bytes: -10
// gives f6 ff ff ff.
std::string nodeLe32(int32_t v) { return nodeLe16(v & 0xffff) + nodeLe16((v >> 16) & 0xffff); }

// Owns one field and deletes it at the end of the scope, also when a failed ASSERT leaves the test
// early.
struct NodeField {
  PainterField *f = MOBNewField();
  ~NodeField() { MOBDeleteField(f); }
};

TEST(PainterNodes, TheFormOpenNodeIsTheCompiledOneWithTheDisplayNumber) {
  ASSERT_EQ(TRInitPool(), 0);
  const TreePoolHandle compiled = CMPFormNode(CMP_FORM_OPEN, nullptr, CMP_OPT_NUMBERED, 300);
  const TreePoolHandle built = MOBInitFormNode(-10, 300);
  ASSERT_NE(built, TR_NULL_HANDLE);
  std::string a(reinterpret_cast<const char *>(NDFetch(compiled, FormOpenNode::kSize)), FormOpenNode::kSize);
  std::string b(reinterpret_cast<const char *>(NDFetch(built, FormOpenNode::kSize)), FormOpenNode::kSize);
  // The object number is the one part meant to differ, so it is checked alone and then overwritten
  // with the compiled node's bytes; after that the two nodes must agree in every byte.
  EXPECT_EQ(b.substr(FormOpenNode::kObject, 4), nodeLe32(-10));
  b.replace(FormOpenNode::kObject, 4, a.substr(FormOpenNode::kObject, 4));
  EXPECT_EQ(a, b);
  EXPECT_EQ(NDWord(built, 0), 101);
}

TEST(PainterNodes, FormReferenceAndListNodesByHand) {
  PainterForm form;
  form.number = 999;
  form.row = 3;
  form.column = 7;
  form.repeatDown = 2;
  form.repeatAcross = 1;
  uint8_t ref[MOBRefNode::kSize];
  MOBInitFieldNode(ref, form, -11);
  // The position comes before the form's number, and the repeat counts follow it. As 16-bit words,
  // -1 is ff ff and 511 is ff 01.
  const std::string expectedRef = std::string{1, 'R', 0, 0} + nodeLe32(-11) + nodeLe16(3) + nodeLe16(7) + nodeLe16(999) + nodeLe16(2) +
                                  nodeLe16(1) + nodeLe16(-1) + nodeLe16(511) + nodeLe16(511);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(ref), sizeof ref), expectedRef);
  uint8_t list[MOBListNode::kSize];
  MOBInitListNode(list, -11, 4, 20);
  const std::string expectedList = nodeLe32(-11) + nodeLe16(4) + nodeLe16(20) + std::string(12, '\0') + std::string{0, 0} +
                                   nodeLe16(511);
  // The first field is 511 until a field is appended.
  std::string listBytes(reinterpret_cast<char *>(list), sizeof list);
  // The first-field word is checked by itself and then zeroed, because the expected bytes hold
  // zeros over that whole stretch.
  EXPECT_EQ(listBytes.substr(MOBListNode::kFirst, 2), nodeLe16(511));
  listBytes.replace(MOBListNode::kFirst, 2, std::string(2, '\0'));
  EXPECT_EQ(listBytes, expectedList);
}

TEST(PainterNodes, AFieldNodeCarriesItsLeadingPartAndTexts) {
  NodeField h;
  PainterField &f = *h.f;
  f.number = 4;
  f.row = 2;
  f.column = 5;
  f.width = 6;
  f.height = 1;
  f.displayLength = 6;
  f.shownLength = 6;
  f.classBits = 1;
  f.attributes = 16;
  f.colour1 = 1;
  f.colour2 = 8;
  f.fill = '_';
  ASSERT_EQ(MOBSetText(&f.texts[MOB_PICTURE], "XXXXXX", 6), 0);
  ASSERT_EQ(MOBSetText(&f.texts[MOB_PATTERN], "A*", 2), 0);
  ASSERT_EQ(MOBSetText(&f.texts[MOB_VALUE], "Name:  more", 11), 0);
  ASSERT_EQ(MOBSetText(&f.texts[MOB_TEXT5], "help", 4), 0);
  // The words follow the order number, row, column, width, height and the two lengths; the single
  // bytes after them include the class bits, the attributes, both colours and the fill.
  const std::string head = nodeLe16(4) + nodeLe16(2) + nodeLe16(5) + nodeLe16(6) + nodeLe16(1) + nodeLe16(6) + nodeLe16(6) +
                           std::string{1, 0, 0, 0, 0, 0, 16, 1, 8, '_'} + nodeLe16(511);
  // Five text lengths come before the texts, which follow with nothing between them. With false
  // the pattern counts as length 0 and its bytes are left out; with true its length is 2 and "A*"
  // stands between picture and value. The 11 characters of the value are cut to the field's six,
  // "Name: ", in both.
  EXPECT_EQ(MOBFieldNodeBytes(f, false),
            head + nodeLe16(6) + nodeLe16(0) + nodeLe16(6) + nodeLe16(0) + nodeLe16(4) + "XXXXXX" + "Name: " + "help");
  EXPECT_EQ(MOBFieldNodeBytes(f, true),
            head + nodeLe16(6) + nodeLe16(2) + nodeLe16(6) + nodeLe16(0) + nodeLe16(4) + "XXXXXX" + "A*" + "Name: " + "help");
}

TEST(PainterNodes, TheDisplayNodeIsAtOneOneOfKindThreeWithEmptyLinks) {
  ASSERT_EQ(TRInitPool(), 0);
  for (bool input : {false, true}) {
    const TreePoolHandle node = MOBInitWindowNode(input);
    ASSERT_NE(node, TR_NULL_HANDLE);
    EXPECT_EQ(NDWord(node, 0), 102);
    const uint8_t *d = NDFetch(node, FormDisplayNode::kSize);
    const TreePoolHandle input104 = BYTGetU16LE(d + FormDisplayNode::kInput);
    // The input node is linked only when asked for; otherwise the link holds the null handle.
    EXPECT_EQ(input104 != TR_NULL_HANDLE, input);
    if (input) {
      EXPECT_EQ(NDWord(input104, 0), 104);
    }
    const uint8_t *r = NDFetch(BYTGetU16LE(d + FormDisplayNode::kOperand), FormRefNode::kSize);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r[FormRefNode::kKind], 3);
    EXPECT_EQ(BYTGetU16LE(r + FormRefNode::kMinus1), 1);
    EXPECT_EQ(BYTGetU16LE(r + FormRefNode::kMinus2), 1);
    for (int at : {FormRefNode::kFirst, FormRefNode::kSecond, FormRefNode::kThird})
      EXPECT_EQ(BYTGetU16LE(r + at), TR_NULL_HANDLE);
    EXPECT_EQ(BYTGetU16LE(r + FormRefNode::kLink), TR_NULL_HANDLE);
  }
}

// Writes each segment as "row,column widthxheight 'character';", for example "1,2 3x1 '-';". The
// order of the segments is kept, so it is part of what is compared.
std::string describeSegments(const std::vector<MOBSegment> &segments) {
  std::string s;
  for (const MOBSegment &g : segments)
    s += std::to_string(g.row) + "," + std::to_string(g.column) + " " + std::to_string(g.width) + "x" +
         std::to_string(g.height) + " '" + std::string(1, g.ch) + "';";
  return s;
}

TEST(PainterNodes, BoxesLinesAndFieldsAsSegments) {
  struct Case {
    const char *name;
    uint8_t shape;
    int width, height;
    const char *value;
    bool blanks;
    const char *segments;
  };
  // A box takes its characters as the corners top left, top right, bottom left and bottom right,
  // then the top, bottom, left and right sides. Sides leave the corners out: in the 5 x 4 box the
  // top is 3 x 1 from column 2 and the left side 1 x 2 from row 2. At 2 x 2 nothing is left
  // between the corners, so there are no side segments. A line takes its two ends first, then its
  // middle.
  const Case cases[] = {
      {"a box of 3 x 3 takes its eight characters in order", MOB_SHAPE_BOX, 3, 3, "12345678", false,
       "1,1 1x1 '1';1,3 1x1 '2';3,1 1x1 '3';3,3 1x1 '4';1,2 1x1 '5';3,2 1x1 '6';2,1 1x1 '7';2,3 1x1 '8';"},
      {"a larger box: sides between the corners", MOB_SHAPE_BOX, 5, 4, "++++-=|!", false,
       "1,1 1x1 '+';1,5 1x1 '+';4,1 1x1 '+';4,5 1x1 '+';1,2 3x1 '-';4,2 3x1 '=';2,1 1x2 '|';2,5 1x2 '!';"},
      {"a short value leaves blanks", MOB_SHAPE_BOX, 3, 3, "ab", false,
       "1,1 1x1 'a';1,3 1x1 'b';3,1 1x1 ' ';3,3 1x1 ' ';1,2 1x1 ' ';3,2 1x1 ' ';2,1 1x1 ' ';2,3 1x1 ' ';"},
      {"a line of 1 x 4: ends and middle", MOB_SHAPE_LINE, 4, 1, "<>-", false,
       "1,1 1x1 '<';1,4 1x1 '>';1,2 2x1 '-';"},
      {"a vertical line", MOB_SHAPE_LINE, 1, 3, "^v|", false, "1,1 1x1 '^';3,1 1x1 'v';2,1 1x1 '|';"},
      {"blanks drawn", MOB_SHAPE_LINE, 3, 1, "<>-", true, "1,1 1x1 ' ';1,3 1x1 ' ';1,2 1x1 ' ';"},
      {"a box too small has no sides", MOB_SHAPE_BOX, 2, 2, "12345678", false,
       "1,1 1x1 '1';1,2 1x1 '2';2,1 1x1 '3';2,2 1x1 '4';"},
      {"a plain field is one segment", 0, 6, 2, "text", false, "1,1 6x2 '\0';"},
  };
  for (const Case &c : cases) {
    NodeField h;
    // At row 1, column 1 the expected positions are also the places within the field.
    h.f->row = h.f->column = 1;
    h.f->width = int16_t(c.width);
    h.f->height = int16_t(c.height);
    h.f->shapeBits = c.shape;
    ASSERT_EQ(MOBSetText(&h.f->texts[MOB_VALUE], c.value, int(std::strlen(c.value))), 0);
    std::string expected = c.segments;
    // A plain field's segment carries a zero character, which would end the C string of the table
    // early, so the expected text is put together here with the zero as a character of its own.
    if (c.shape == 0) expected = std::string("1,1 6x2 '") + '\0' + "';";
    EXPECT_EQ(describeSegments(MOBFieldSegments(*h.f, c.blanks)), expected) << c.name;
  }
}

}  // namespace
