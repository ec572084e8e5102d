// Field attributes: the protection levels a definition gives and their
// inheritance, the bits of the definition, visibility, secret and colours.
#include <gtest/gtest.h>

#include <cstring>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "field_attributes_fixture.h"
#include "forms/attributes/attribute_change.h"
#include "forms/attributes/field_statements.h"
#include "forms/display/field_search.h"
#include "forms/fields/field_attributes.h"
#include "forms/statements/field_refs.h"
#include "forms/statements/form_exec.h"
#include "forms/windows/window_table.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "interpreter/eval/eval.h"
#include "interpreter/interpreter_hooks.h"
#include "runtime/values/values.h"

namespace {

// Each case becomes one field of a single component, so the index in the case table is also the
// index in the live table. The fields have no group, so the own and the effective level must
// agree. The last case has both 0x40 and 0x04 in the first flags byte, and the disabled level wins
// over the protected one.
TEST_F(FieldAttributesTest, TheDefinitionGivesTheProtectionLevel) {
  struct Case {
    uint8_t flags1, flags2;
    int level;
    bool editable, enterable;
  } cases[] = {
      {0, 0, FM_LEVEL_EDITABLE, true, true},       {0, 1, FM_LEVEL_READ_ONLY, false, true},
      {0x04, 1, FM_LEVEL_PROTECTED, false, false},  {0x40, 0, FM_LEVEL_DISABLED, false, false},
      {0x44, 1, FM_LEVEL_DISABLED, false, false},
  };
  std::vector<AttrField> fields;
  for (const Case &c : cases) {
    AttrField t;
    t.flags1 = c.flags1;
    t.flags2 = c.flags2;
    fields.push_back(t);
  }
  // The fixture puts the fields side by side on row 1. With a width of 4 and a gap of 1 they start
  // at columns 1, 6, 11, 16 and 21, which keeps the order of the cases.
  open({component(7, fields)});
  for (size_t i = 0; i < std::size(cases); ++i) {
    FieldInstance *f = field(int(i));
    EXPECT_EQ(FMOwnLevel(f), cases[i].level) << i;
    EXPECT_EQ(FMEffectiveLevel(f), cases[i].level) << i;
    EXPECT_EQ(FMIsEditable(f), cases[i].editable) << i;
    EXPECT_EQ(FMIsEnterable(f), cases[i].enterable) << i;
  }
}

TEST_F(FieldAttributesTest, TheDefinitionGivesTheInputBitsAndTheDisplayAttributeByte) {
  AttrField t;
  t.flags1 = 0x02 | 0x08 | 0x10 | 0x20;  // transmit, required, autoskip, clear-on-type
  t.flags2 = 0x02 | 0x04 | 0x08;         // option 1, partial match, rules
  t.attributes = FM_SHOW_HIGHLIGHT | FM_SHOW_SECRET;
  AttrField plain;
  plain.attributes = FM_SHOW_INVISIBLE;
  open({component(7, {t, plain})});
  const FieldAttributes &a = field(0)->attributes;
  // The mask leaves the low half of the byte out of the comparison. The bit for an empty value is
  // checked by itself below.
  EXPECT_EQ(a.input & 0xf0, FM_INPUT_TRANSMIT | FM_INPUT_REQUIRED | FM_INPUT_AUTOSKIP | FM_INPUT_CLEAR_ON_TYPE);
  // Only the three bits a definition can give are compared here. A new field also has the in-step
  // and edit-shown bits, as the unmasked check of the second field shows.
  EXPECT_EQ(a.options & 0x07, FM_OPTION_1 | FM_OPTION_PARTIAL | FM_OPTION_RULES);
  EXPECT_TRUE(a.input & FM_INPUT_EMPTY) << "a blank value";
  EXPECT_TRUE(a.state & FM_STATE_CREATED);
  EXPECT_TRUE(a.control & FM_CONTROL_INPUT);
  EXPECT_EQ(field(0)->display, FM_SHOW_HIGHLIGHT | FM_SHOW_SECRET);
  EXPECT_TRUE(a.control & FM_CONTROL_SHOWN);
  const FieldAttributes &b = field(1)->attributes;
  EXPECT_EQ(b.input & 0xf0, 0);
  EXPECT_EQ(b.options, FM_OPTION_IN_STEP | FM_OPTION_EDIT_SHOWN) << "a new field shows its edit text, in step";
  EXPECT_FALSE(b.control & FM_CONTROL_SHOWN) << "an invisible field";
}

// The three fields are laid out without groups, and the test links them by hand into a chain of
// group, member and inner member. The level of the outer group must then reach the innermost field
// through the child lists.
TEST_F(FieldAttributesTest, MembersInheritTheEffectiveLevelOfTheirGroup) {
  open({component(7, {AttrField{}, AttrField{}, AttrField{}})});
  FieldInstance *group = field(0), *member = field(1), *inner = field(2);
  group->groupFlag = true;
  group->children = {member};
  member->groupFlag = true;
  member->children = {inner};
  // The three switches are, in order, protected, read-only and disabled. With all of them false
  // the field is editable again.
  FMSetLevel(group, false, false, true);
  // The group's level is kept apart from the member's own level, so taking it off the group later
  // needs no repair of the members.
  EXPECT_EQ(FMOwnLevel(member), FM_LEVEL_EDITABLE);
  EXPECT_EQ(FMInheritedLevel(member), FM_LEVEL_DISABLED);
  EXPECT_EQ(FMEffectiveLevel(inner), FM_LEVEL_DISABLED) << "recursively down";
  EXPECT_FALSE(FMIsEnterable(inner));
  EXPECT_TRUE(inner->attributes.control & FM_CONTROL_REPAINT) << "its control is disabled";
  FMSetLevel(group, false, true, false);
  // The inherited level is replaced and not accumulated: after disabled, the weaker read-only
  // level comes through.
  EXPECT_EQ(FMEffectiveLevel(inner), FM_LEVEL_READ_ONLY);
  // A member's own level counts when it is the larger.
  FMSetLevel(inner, true, false, false);
  // The group is editable again, so what is left is the larger of the own and the inherited level:
  // protected for the inner field, which has its own, and editable for the member, which has none.
  FMSetLevel(group, false, false, false);
  EXPECT_EQ(FMEffectiveLevel(inner), FM_LEVEL_PROTECTED);
  EXPECT_EQ(FMEffectiveLevel(member), FM_LEVEL_EDITABLE);
}

TEST_F(FieldAttributesTest, AStaticTextNeverChangesItsLevel) {
  AttrField text;
  text.controlKind = 1;
  open({component(7, {text})});
  // Control kind 1 is the static text. The request to protect it is dropped without an error, and
  // the level stays what the definition gave.
  FMSetLevel(field(0), true, false, false);
  EXPECT_EQ(FMOwnLevel(field(0)), FM_LEVEL_EDITABLE);
}

TEST_F(FieldAttributesTest, VisibilityAndSecretMarkARepaintOnlyWhenTheyChange) {
  open({component(7, {AttrField{}})});
  FieldInstance *f = field(0);
  // Both calls ask for the state the field already has, so they must not mark a repaint. They have
  // to come first, because the later calls do set the mark and nothing here clears it.
  FMSetVisible(f, true);
  FMSetSecret(f, false);
  EXPECT_FALSE(f->attributes.control & FM_CONTROL_REPAINT);
  FMSetVisible(f, false);
  EXPECT_EQ(f->display, FM_SHOW_INVISIBLE);
  EXPECT_FALSE(f->attributes.control & FM_CONTROL_SHOWN);
  EXPECT_TRUE(f->attributes.control & FM_CONTROL_REPAINT);
  // Invisible and secret are separate bits of one display byte, so setting one must keep the
  // other.
  FMSetSecret(f, true);
  EXPECT_EQ(f->display, FM_SHOW_INVISIBLE | FM_SHOW_SECRET);
  FMSetVisible(f, true);
  FMSetSecret(f, false);
  EXPECT_EQ(f->display, 0);
  EXPECT_TRUE(f->attributes.control & FM_CONTROL_SHOWN);
}

// Two fields with the same colours differ only in control kind, 4 for the push button and 2 for
// the plain field. Background zero therefore shows the special case of the button next to the
// usual meaning, the default of the window.
TEST_F(FieldAttributesTest, APushButtonGivenBackgroundZeroTakesSlot33AndKeepsItsForeground) {
  AttrField button;
  button.controlKind = 4;
  button.background = 5;
  button.foreground = 6;
  AttrField plain = button;
  plain.controlKind = 2;
  open({component(7, {button, plain})});
  FMSetBackground(field(0), 0);
  EXPECT_EQ(field(0)->background, FM_BUTTON_BACKGROUND_SLOT);
  // Replacing the background by the button slot must not pull the foreground to its own slot. That
  // happens only when foreground zero is asked for, further down.
  EXPECT_EQ(field(0)->foreground, 6);
  EXPECT_FALSE(field(0)->attributes.control & FM_CONTROL_BG_DEFAULT);
  // For the plain field zero is stored as it is and the default bit is set with it. The button
  // gets a real slot instead, and its default bit stays off.
  FMSetBackground(field(1), 0);
  EXPECT_EQ(field(1)->background, 0);
  EXPECT_TRUE(field(1)->attributes.control & FM_CONTROL_BG_DEFAULT) << "the window's default";
  FMSetForeground(field(0), 0);
  EXPECT_EQ(field(0)->foreground, FM_BUTTON_FOREGROUND_SLOT);
  FMSetForeground(field(1), 12);
  EXPECT_EQ(field(1)->foreground, 12);
  EXPECT_FALSE(field(1)->attributes.state & FM_STATE_FG_DEFAULT);
}

// The answer of a query, trailing blanks cut.
std::string answer(const FieldInstance *f, int number) {
  char text[FM_ATTRIBUTE_TEXT];
  // A number that is no attribute gives this text, which keeps it apart from an attribute whose
  // answer is blank.
  if (!FMGetAttribute(f, number, text)) return "(none)";
  std::string s(text, sizeof text);
  // For an answer of blanks only, the search returns npos. Adding 1 wraps it to 0, so the whole
  // text is erased and the result is empty.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

TEST_F(FieldAttributesTest, ProtectingAnEmptyEditableMaskedFieldBlanksItsDisplay) {
  AttrField masked;
  masked.picture = "99/99";
  AttrField plain;
  open({component(7, {masked, plain})});
  std::string shown[2] = {"__/__", "ab  "};
  // The display texts point into the local strings, so whatever the change writes can be read back
  // from them directly.
  for (int i = 0; i < 2; ++i) {
    field(i)->displayText = reinterpret_cast<uint8_t *>(shown[i].data());
    field(i)->displayLength = int16_t(shown[i].size());
  }
  // The state bit is set by hand to stand for a field that shows its picture at the moment. Only
  // the first field gets it.
  field(0)->attributes.state |= FM_STATE_PICTURE;
  // The reference of kind 3 takes the whole display, so both fields are protected by one change.
  // The value of the first is empty, so its mask of five characters turns into five blanks.
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_PROTECT, 0, ref(3, 0))), 0);
  EXPECT_EQ(shown[0], "     ");
  EXPECT_FALSE(field(0)->attributes.state & FM_STATE_PICTURE);
  EXPECT_EQ(shown[1], "ab  ") << "a field without picture keeps its text";
  EXPECT_EQ(FMOwnLevel(field(0)), FM_LEVEL_PROTECTED);
  // The live state counts the enterable fields. The count has to follow each level change: 0 with
  // both fields protected, 2 once both are editable again.
  EXPECT_EQ(FMLive()->enterable, 0);
  // With 0x40000000 the level is 3; clearing 0x40 makes both editable.
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_DISABLE, 0, ref(3, 0))), 0);
  EXPECT_EQ(FMOwnLevel(field(1)), FM_LEVEL_DISABLED);
  // Clearing the protect flag alone also lifts the disabled level set just before, without the
  // disable flag in the clear word.
  ASSERT_EQ(FMApplyAttributeChange(change(0, FM_ATTR_PROTECT, ref(3, 0))), 0);
  EXPECT_TRUE(FMIsEditable(field(0)) && FMIsEditable(field(1)));
  EXPECT_EQ(FMLive()->enterable, 2);
}

// All five fields start with the protect flag in their definition, and one change tries to clear
// it. Only the first is released. Bit 0x02 or 0x01 of the third flags byte holds the level for the
// next two, and control kinds 11 and 14 hold it for the last two.
TEST_F(FieldAttributesTest, ClearingProtectionIsRefusedWhereTheDefinitionForbidsIt) {
  struct Case {
    uint8_t flags3;
    int16_t control;
    int level;
  } cases[] = {{0x00, 2, FM_LEVEL_EDITABLE}, {0x02, 2, FM_LEVEL_PROTECTED}, {0x01, 2, FM_LEVEL_PROTECTED},
               {0x00, 11, FM_LEVEL_PROTECTED}, {0x00, 14, FM_LEVEL_PROTECTED}};
  std::vector<AttrField> fields;
  for (const Case &c : cases) {
    AttrField t;
    t.flags1 = 0x04;
    t.flags3 = c.flags3;
    t.controlKind = c.control;
    fields.push_back(t);
  }
  open({component(7, fields)});
  // A group box (11) takes no level at all; give it one by hand.
  field(3)->attributes.level = uint8_t(FM_LEVEL_PROTECTED << FM_LEVEL_SHIFT);
  // The refusal is silent: the change returns 0 although four of the five fields keep their level.
  ASSERT_EQ(FMApplyAttributeChange(change(0, FM_ATTR_PROTECT, ref(3, 0))), 0);
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(FMOwnLevel(field(int(i))), cases[i].level) << i;
}

// Component 7 has two fields on each of three rows and takes indexes 0 to 5, component 8 takes
// index 6. Each expected string has one digit for each field in that order. Field 2 of occurrence
// 3 is at (3 - 1) * 2 + (2 - 1) = 5, hence "0000010".
TEST_F(FieldAttributesTest, AListChangesOnlyTheFieldsItSelects) {
  UICacheEntry *seven = component(7, {AttrField{}, AttrField{}}, 3);
  UICacheEntry *eight = component(8, {AttrField{}});
  eight->row = 5;  // below the three rows of component 7
  open({seven, eight});
  FormRuntimeState *s = FMLive();
  // Reads the required bit of every live field into a string, so one comparison shows both the
  // fields that were hit and those that were wrongly touched.
  auto required = [&] {
    std::string bits;
    for (int i = 0; i < s->nextInstance; ++i) bits += (field(i)->attributes.input & FM_INPUT_REQUIRED) ? '1' : '0';
    return bits;
  };
  struct Case {
    TreePoolHandle list;
    int16_t rc;
    const char *bits;  // fields in tab order: row 1 to 3 of component 7 (two fields each), then 8
  } cases[] = {
      {ref(1, 7, {2}), 0, "0011000"},                 // component 7, occurrence 2
      {ref(1, 7), 0, "1111110"},                      // every occurrence
      {ref(1, 99), 0, "0000000"},                     // no such component: nothing, no error
      {ref(4, 0, {-1, 2, 3}), 0, "0000010"},          // numbers: field 2 of occurrence 3
      {ref(3, 0), 0, "1111111"},                      // the display
      {ref(2, 999), FM_ERR_NO_FIELD, "0000000"},      // a field not on the form
      {ref(4, 0, {-1, -1, 9}), FM_ERR_NO_FIELD, "0000000"},
  };
  for (const Case &c : cases) {
    // The bit is taken off by hand before each case. Otherwise the fields selected by an earlier
    // list would still show as set.
    for (int i = 0; i < s->nextInstance; ++i) field(i)->attributes.input &= uint8_t(~FM_INPUT_REQUIRED);
    // The two kinds of miss differ. A component that is not there selects nothing and returns 0,
    // while a missing field or field number returns the error. Either way no field may change.
    EXPECT_EQ(FMApplyAttributeChange(change(FM_ATTR_REQUIRED, 0, c.list)), c.rc) << c.bits;
    EXPECT_EQ(required(), c.bits);
  }
}

TEST_F(FieldAttributesTest, AFieldSelectedBySubscriptIsTheOccurrenceAndAMissingOneRaises3508) {
  open({component(7, {AttrField{}}, 2)});
  // The field's variable id selects it (kind 2); its occurrence counts.
  for (int i = 0; i < 2; ++i) FMFieldOf(&buffer_, buffer_.slots[0], 0)->variable = 55;
  // Subscripts count from 1, so 2 selects the instance at index 1 and the first occurrence stays
  // untouched.
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_TRANSMIT, 0, ref(2, 55, {2}))), 0);
  EXPECT_FALSE(field(0)->attributes.input & FM_INPUT_TRANSMIT);
  EXPECT_TRUE(field(1)->attributes.input & FM_INPUT_TRANSMIT);
  // The component has two occurrences, so subscript 3 matches no instance and the change fails.
  EXPECT_EQ(FMApplyAttributeChange(change(FM_ATTR_TRANSMIT, 0, ref(2, 55, {3}))), FM_ERR_NO_FIELD);
  // Without a subscript the reference is not tied to one occurrence, so the bit set on the second
  // one above is cleared again.
  ASSERT_EQ(FMApplyAttributeChange(change(0, FM_ATTR_TRANSMIT, ref(2, 55))), 0);
  EXPECT_FALSE(field(1)->attributes.input & FM_INPUT_TRANSMIT);
}

// The reference check leaves the subscript's value in the reference: the
// walk takes it and does not evaluate the subscript a second time.
TEST_F(FieldAttributesTest, ASubscriptValueLeftByTheCheckIsTakenAsItIs) {
  open({component(7, {AttrField{}}, 2)});
  for (int i = 0; i < 2; ++i) FMFieldOf(&buffer_, buffer_.slots[0], 0)->variable = 55;
  const TreePoolHandle list = ref(2, 55, {1});
  // The fixture fills the value words with 0xffff. Writing 2 into the first one, in the node
  // itself, imitates what the check leaves behind, while the expression still says 1. The two
  // disagree on purpose, so the field that changes shows which of them was read.
  BYTPut16LE(NDFetch(list, FormRefNode::kSize) + FormRefNode::kMinus1, 2);
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_TRANSMIT, 0, list)), 0);
  EXPECT_FALSE(field(0)->attributes.input & FM_INPUT_TRANSMIT) << "the expression says 1, the value word 2";
  EXPECT_TRUE(field(1)->attributes.input & FM_INPUT_TRANSMIT);
}

// The changes go straight to one field with no list. In each direct call of this kind in these
// tests the last argument equals the index of the field in the live table.
TEST_F(FieldAttributesTest, SetAndClearWordsSwitchTheirBits) {
  open({component(7, {AttrField{}})});
  FieldInstance *f = field(0);
  struct Case {
    uint32_t flag;
    uint8_t FieldAttributes::*byte;
    uint8_t bit;
  } cases[] = {
      {FM_ATTR_TRANSMIT, &FieldAttributes::input, FM_INPUT_TRANSMIT},
      {FM_ATTR_REQUIRED, &FieldAttributes::input, FM_INPUT_REQUIRED},
      {FM_ATTR_AUTOSKIP, &FieldAttributes::input, FM_INPUT_AUTOSKIP},
      {FM_ATTR_CLEAR_ON_TYPE, &FieldAttributes::input, FM_INPUT_CLEAR_ON_TYPE},
      {FM_ATTR_OPTION_1, &FieldAttributes::options, FM_OPTION_1},
      {FM_ATTR_PARTIAL, &FieldAttributes::options, FM_OPTION_PARTIAL},
      {FM_ATTR_FOCUS_NOTIFY, &FieldAttributes::options, FM_OPTION_FOCUS},
      {FM_ATTR_CHANGE_NOTIFY, &FieldAttributes::level, FM_LEVEL_CHANGE},
      {FM_ATTR_DOUBLE_CLICK, &FieldAttributes::level, FM_LEVEL_DOUBLE_CLICK},
  };
  // Each flag is set and cleared before the next one is tried. The level byte holds notification
  // bits as well as the protection level, so the member pointer names the byte and the mask picks
  // the bit.
  for (const Case &c : cases) {
    FMSetAttributes(change(c.flag, 0, TR_NULL_HANDLE), f, 0);
    EXPECT_TRUE(f->attributes.*c.byte & c.bit) << std::hex << c.flag;
    FMSetAttributes(change(0, c.flag, TR_NULL_HANDLE), f, 0);
    EXPECT_FALSE(f->attributes.*c.byte & c.bit) << std::hex << c.flag;
  }
  // Display bits: invisible and secret, reverse, the four of character
  // mode, and "all off".
  FMSetAttributes(change(FM_ATTR_INVISIBLE | FM_ATTR_SECRET | FM_ATTR_REVERSE | FM_ATTR_UNDERLINE, 0, TR_NULL_HANDLE),
                  f, 0);
  EXPECT_EQ(f->display, FM_SHOW_INVISIBLE | FM_SHOW_SECRET | FM_SHOW_REVERSE | FM_SHOW_UNDERLINE);
  EXPECT_EQ(answer(f, 28), "1");
  EXPECT_EQ(answer(f, 6), "1");
  // Only the two named bits go away. Secret and reverse were set by the same earlier change and
  // must survive.
  FMSetAttributes(change(0, FM_ATTR_INVISIBLE | FM_ATTR_UNDERLINE, TR_NULL_HANDLE), f, 0);
  EXPECT_EQ(f->display, FM_SHOW_SECRET | FM_SHOW_REVERSE);
  // Both flags are in the same set word, so the order of applying them matters: if the highlight
  // were set first, the "all off" flag would wipe it out again.
  FMSetAttributes(change(FM_ATTR_ALL_OFF | FM_ATTR_HIGHLIGHT, 0, TR_NULL_HANDLE), f, 0);
  EXPECT_EQ(f->display, FM_SHOW_HIGHLIGHT) << "all off, then the highlight";
  // Read-only: enterable but not editable.
  FMSetAttributes(change(FM_ATTR_READ_ONLY, 0, TR_NULL_HANDLE), f, 0);
  // Attribute 87 answers for read-only and 37 for editable. The field can still be entered, so a 0
  // for 37 does not mean that the cursor skips it.
  EXPECT_EQ(answer(f, 87), "1");
  EXPECT_EQ(answer(f, 37), "0");
  EXPECT_TRUE(FMIsEnterable(f));
}

TEST_F(FieldAttributesTest, AResetTakesEverythingFromTheDefinitionAgain) {
  AttrField t;
  t.flags1 = 0x08;  // required
  t.attributes = FM_SHOW_UNDERLINE;
  t.background = 3;
  open({component(7, {t})});
  FieldInstance *f = field(0);
  // One change moves the field away from its definition in every respect checked below: display,
  // level, background and the required bit. A reset that missed one of them would show.
  AttributeChange c = change(FM_ATTR_INVISIBLE | FM_ATTR_PROTECT | FM_ATTR_BACKGROUND, FM_ATTR_REQUIRED, TR_NULL_HANDLE);
  c.background = 9;
  FMSetAttributes(c, f, 0);
  EXPECT_EQ(f->background, 9);
  // The reset takes no values of its own. The background goes from 9 back to the 3 of the
  // definition, and the required bit comes back although it was cleared explicitly.
  FMSetAttributes(change(FM_ATTR_RESET, 0, TR_NULL_HANDLE), f, 0);
  EXPECT_EQ(f->display, FM_SHOW_UNDERLINE);
  EXPECT_EQ(f->background, 3);
  EXPECT_TRUE(f->attributes.input & FM_INPUT_REQUIRED);
  EXPECT_TRUE(FMIsEditable(f));
}

TEST_F(FieldAttributesTest, TheQueryAnswersByNumber) {
  AttrField t;
  t.background = 12;
  t.foreground = 7;
  t.attributes = FM_SHOW_BLINK | FM_SHOW_GRAPHICS;
  open({component(7, {t, AttrField{}})});
  FieldInstance *f = field(0);
  f->attributes.label = "Total";
  struct Case {
    int number;
    const char *text;
  } cases[] = {{55, "12"}, {56, "7"},  {13, "1"},      {45, "1"}, {46, "1"}, {49, "1"}, {47, "0"}, {50, "0"},
               {32, "0"},  {37, "1"}, {61, "Total"}, {95, "0"}, {1, "(none)"}, {999, "(none)"}};
  for (const Case &c : cases) EXPECT_EQ(answer(f, c.number), c.text) << c.number;
  // The number is known but there is no text, so the answer is blank and not "(none)".
  EXPECT_EQ(answer(field(1), 61), "") << "no label: a blank";
  // Through the list: the first field of each node answers.
  char text[FM_ATTRIBUTE_TEXT];
  int16_t error = 0;
  // The list covers both fields, but only the first one answers: 12 is its background, and the
  // second field has 0. The answer is padded with blanks and not cut.
  EXPECT_EQ(FMQueryAttribute(ref(3, 0), 55, text, &error), 1);
  EXPECT_EQ(std::string(text, 3), "12 ");
  EXPECT_EQ(FMQueryAttribute(ref(2, 4242), 55, text, &error), 0);
  EXPECT_EQ(error, FM_ERR_NO_FIELD);
  // The buffer still held "12" from the query before. A failed query must blank it, so that the
  // caller does not read an old answer.
  EXPECT_EQ(text[0], ' ');
}

TEST_F(FieldAttributesTest, AFieldWhoseGroupIsDisabledAnswersDisabled) {
  open({component(7, {AttrField{}, AttrField{}})});
  FieldInstance *group = field(0), *member = field(1);
  group->groupFlag = true;
  group->children = {member};
  member->parent = group;
  EXPECT_EQ(answer(member, 48), "0");
  // Only the group is changed. The member's answers turn because the query uses the effective
  // level: 48 and 32 go to "1", and 37, editable, goes to "0".
  FMSetAttributes(change(FM_ATTR_DISABLE, 0, TR_NULL_HANDLE), group, 0);
  EXPECT_EQ(answer(member, 48), "1");
  EXPECT_EQ(answer(member, 32), "1");
  EXPECT_EQ(answer(member, 37), "0");
}

TEST_F(FieldAttributesTest, SelectingARadioMenuItemUnchecksTheCheckedItemOfItsGroup) {
  AttrField item;
  item.controlKind = 5;
  open({component(7, {AttrField{}, item, item, item})});
  FieldInstance *group = field(0);
  for (int i = 1; i <= 3; ++i) {
    // Control kind 5 with item kind 3 makes a radio item. Items with the same parent exclude each
    // other, and the third has no parent, so it stands outside the group of the first two.
    field(i)->definition->itemKind = 3;
    field(i)->parent = i < 3 ? group : nullptr;  // the third is of another group
  }
  FMSelectCheckItem(field(1));
  FMSelectCheckItem(field(3));
  EXPECT_EQ(answer(field(1), 95), "1");
  FMSelectCheckItem(field(2));
  EXPECT_EQ(answer(field(1), 95), "0");
  EXPECT_EQ(answer(field(2), 95), "1");
  EXPECT_EQ(answer(field(3), 95), "1") << "another group keeps its item";
  // The group keeps its own list of checked items. It must be updated together with the items:
  // selecting the second has to remove the first from the list, not just add to it.
  EXPECT_EQ(group->attributes.checkedMembers, std::vector<FieldInstance *>{field(2)});
  // Through the set and clear words of a change.
  FMSetAttributes(change(FM_ATTR_CHECKED, 0, TR_NULL_HANDLE), field(1), 1);
  EXPECT_EQ(answer(field(1), 95), "1");
  EXPECT_EQ(answer(field(2), 95), "0");
  // Clearing has no effect on a radio item, so the group is not left without a checked one. The
  // item loses its check only when another of the group is selected.
  FMSetAttributes(change(0, FM_ATTR_CHECKED, TR_NULL_HANDLE), field(1), 1);
  EXPECT_EQ(answer(field(1), 95), "1") << "a radio item is not unchecked by itself";
}

// The field search and the field display read the levels that the
// attribute statements set.
TEST_F(FieldAttributesTest, AProtectedFieldIsSkippedByTheFieldSearch) {
  open({component(7, {AttrField{}, AttrField{}})});
  ASSERT_TRUE(FMFieldEnterable(*field(0)));
  // These checks use the functions of the field search, not those of the attribute module, so a
  // level set by a change must be visible to both.
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_PROTECT, 0, ref(3, 7))), 0);
  EXPECT_FALSE(FMFieldEnterable(*field(0)));
  EXPECT_FALSE(FMFieldEditable(*field(1)));
  ASSERT_EQ(FMApplyAttributeChange(change(0, FM_ATTR_PROTECT, ref(3, 7))), 0);
  EXPECT_TRUE(FMFieldEnterable(*field(0)));
}

TEST_F(FieldAttributesTest, TheCurrentFieldHighlightIsSetMovedAndRestored) {
  open({component(7, {AttrField{}, AttrField{}})});
  // No field carries the highlight yet, so the call only records the display bits. They reach a
  // field with the first move.
  FMSetCurrentFieldAttributes(change(FM_ATTR_REVERSE | FM_ATTR_UNDERLINE, 0, TR_NULL_HANDLE));
  EXPECT_EQ(FMLive()->display.highlightDisplay, FM_SHOW_REVERSE | FM_SHOW_UNDERLINE) << "for the field display's move";
  // A new record replaces the old one and is not merged with it, so the underline is gone.
  FMSetCurrentFieldAttributes(change(FM_ATTR_REVERSE, 0, TR_NULL_HANDLE));
  EXPECT_EQ(FMLive()->display.highlightDisplay, FM_SHOW_REVERSE);
  FMMoveHighlight(0);
  EXPECT_EQ(field(0)->display, FM_SHOW_REVERSE);
  // A change of the highlighted field lands under the highlight.
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_UNDERLINE, 0, ref(3, 0))), 0);
  EXPECT_EQ(field(0)->display, FM_SHOW_REVERSE | FM_SHOW_UNDERLINE);
  FMMoveHighlight(1);
  EXPECT_EQ(field(0)->display, FM_SHOW_UNDERLINE) << "its own attributes back";
  // The reverse bit came with the highlight. The underline is the field's own, because the change
  // above listed the whole display and so reached this field too.
  EXPECT_EQ(field(1)->display, FM_SHOW_REVERSE | FM_SHOW_UNDERLINE);
  // A new record goes onto the carrier at once; a reset takes it off.
  FMSetCurrentFieldAttributes(change(FM_ATTR_BLINK, 0, TR_NULL_HANDLE));
  // The old highlight is taken off before the new one goes on: reverse disappears, blink comes,
  // and the field's own underline stays.
  EXPECT_EQ(field(1)->display, FM_SHOW_BLINK | FM_SHOW_UNDERLINE);
  FMSetCurrentFieldAttributes(change(FM_ATTR_RESET, 0, TR_NULL_HANDLE));
  EXPECT_EQ(field(1)->display, FM_SHOW_UNDERLINE);
  FMMoveHighlight(0);
  EXPECT_EQ(field(0)->display, FM_SHOW_UNDERLINE) << "inactive: nothing moves";
}

TEST_F(FieldAttributesTest, TheShortChangeIsAppliedAsAFullOne) {
  open({component(7, {AttrField{}, AttrField{}})});
  uint8_t n[ShortChangeNode::kSize] = {};
  BYTPut16LE(n, XS_FORM_SHORT_CHANGE);
  BYTPut32LE(n + ShortChangeNode::kSet, FM_ATTR_REQUIRED | FM_ATTR_FOREGROUND);
  n[ShortChangeNode::kForeground] = 6;
  // The second number of a kind 4 reference is the field number, counted from 1, so 2 means the
  // field at index 1. The unused first number is left out with -1.
  BYTPut16LE(n + ShortChangeNode::kList, ref(4, 0, {-1, 2}));
  AttributeChange c;
  // The short node carries only a set word, a foreground and a list. The preparation turns it into
  // a full change record with the code of the long statement and no label, so the same routine can
  // apply both.
  ASSERT_TRUE(FMPrepareShortChange(TRAllocCopy(n, sizeof n), &c));
  EXPECT_EQ(c.code, XS_FORM_ATTRIBUTES);
  EXPECT_EQ(c.label, TR_NULL_HANDLE);
  ASSERT_EQ(FMApplyAttributeChange(c), 0);
  EXPECT_FALSE(field(0)->attributes.input & FM_INPUT_REQUIRED);
  EXPECT_TRUE(field(1)->attributes.input & FM_INPUT_REQUIRED);
  EXPECT_EQ(field(1)->foreground, 6);
}

TEST_F(FieldAttributesTest, TheCursorRequestQueuesOneEnterEventForTheField) {
  open({component(7, {AttrField{}, AttrField{}})});
  FormRuntimeState *s = FMLive();
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_CURSOR, 0, ref(4, 0, {-1, 1}))), 0);
  // The second request replaces the first, in the requested index as well as in the queue. If both
  // stayed queued, the cursor would be sent to the first field and then on to the second.
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_CURSOR, 0, ref(4, 0, {-1, 2}))), 0);
  EXPECT_EQ(s->requested, 1);
  ASSERT_EQ(PLCount(s->queue), 1) << "the earlier request was dropped";
  EXPECT_EQ(FMQueuePeek(s->queue)->type, FM_EVENT_ENTER);
  EXPECT_EQ(FMQueuePeek(s->queue)->request->field, field(1));
}

TEST_F(FieldAttributesTest, ClearScreenResetsTheListedFieldsToTheirDefaults) {
  AttrField t;
  t.defaultText = "dflt";
  open({component(7, {t, t})});
  // The values are overwritten first, so that a field which was reset can be told from one that
  // was left alone. Field width and default text are both four bytes.
  for (int i = 0; i < 2; ++i) std::memcpy(field(i)->value, "Ann ", 4);
  uint8_t n[FormOperandNode::kSize] = {};
  BYTPut16LE(n, XS_FORM_CLEARSCREEN);
  BYTPut16LE(n + FormOperandNode::kOperand, ref(4, 0, {-1, 2}));
  ASSERT_EQ(FMResetFieldValues(TRAllocCopy(n, sizeof n)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field(0)->value), 4), "Ann ");
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field(1)->value), 4), "dflt");
  BYTPut16LE(n + FormOperandNode::kOperand, TR_NULL_HANDLE);
  ASSERT_EQ(FMResetFieldValues(TRAllocCopy(n, sizeof n)), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(field(0)->value), 4), "dflt") << "no list: every field";
  BYTPut16LE(n + FormOperandNode::kOperand, ref(2, 31337));
  // A list that names an unknown field is an error, unlike the missing list above, which means
  // every field.
  EXPECT_EQ(FMResetFieldValues(TRAllocCopy(n, sizeof n)), FM_ERR_NO_FIELD);
}

TEST_F(FieldAttributesTest, TheDisplayRequestMarksTheListedFieldsDisplayFieldsToo) {
  AttrField title;
  title.flags1 = 0x01;  // a display field
  // Without a value the fixture gives the field the offset -1 and reserves no bytes for it in the
  // record.
  title.value = false;
  open({component(7, {title, AttrField{}})});
  // The list names the display field alone, and it is accepted here. The category 3 marks the
  // request, while the unlisted field stays at 1.
  ASSERT_EQ(FMRequestDisplay(ref(4, 0, {-1, 1})), 0);
  EXPECT_EQ(field(0)->category, 3);
  EXPECT_EQ(field(1)->category, 1);
  EXPECT_TRUE(FMLive()->display.pendingDisplay);
  // An attribute change passes display fields by outside framed windows.
  EXPECT_EQ(FMApplyAttributeChange(change(FM_ATTR_REQUIRED, 0, ref(4, 0, {-1, 1}))), FM_ERR_NO_FIELD);
}

// The mode is stored in every case, but a pending key results from only one combination:
// XS_CURSOR_ONE with mode 2 leaves key 265. The same mode with the other statement code leaves
// none.
TEST_F(FieldAttributesTest, ThePositioningStatementSetsTheModeAndThePendingKey) {
  open({component(7, {AttrField{}})});
  FormRuntimeState *s = FMLive();
  struct Case {
    int16_t code, mode, key;
  } cases[] = {{XS_CURSOR_ONE, 2, 265}, {XS_CURSOR_ONE, 1, 0}, {XS_CURSOR_ONE, 3, 0}, {XS_FORM_FIELD_MOVE, 2, 0}};
  for (const Case &c : cases) {
    // The first case leaves 265 behind. Without this line the following cases, which expect 0,
    // would see that old key.
    s->movementKey = 0;
    uint8_t n[10] = {};
    BYTPut16LE(n, uint16_t(c.code));
    // The mode is written at offset 4 and at offset 6, so the same node bytes serve both statement
    // codes.
    BYTPut16LE(n + 4, uint16_t(c.mode));
    BYTPut16LE(n + 6, uint16_t(c.mode));
    ASSERT_EQ(FMFieldStatement(TRAllocCopy(n, sizeof n)), 0);
    EXPECT_EQ(s->positioning, c.mode);
    EXPECT_EQ(s->movementKey, c.key);
  }
}

TEST_F(FieldAttributesTest, TheInteractiveProgramKnowsNoDisabledLevelAndTakesTheCursorAtOnce) {
  open({component(7, {AttrField{}, AttrField{}})});
  FormRuntimeState *s = FMLive();
  // The program kind is a setting outside the fixture, so it is switched back to Agent below, once
  // the changes are done, and the later tests do not run under the interactive rules.
  WMSetProgram(WMProgram::Interactive);
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_PROTECT | FM_ATTR_DISABLE, 0, ref(4, 0, {-1, 1}))), 0);
  EXPECT_EQ(FMOwnLevel(field(0)), FM_LEVEL_PROTECTED);
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_DISABLE, 0, ref(4, 0, {-1, 2}))), 0);
  EXPECT_EQ(FMOwnLevel(field(1)), FM_LEVEL_EDITABLE) << "0x40000000 alone adds nothing";
  // A movement key is left pending on purpose. Placing the cursor at once has to cancel it, or the
  // key would move the cursor away from the requested field.
  s->movementKey = FM_KEY_TABFORWARD;
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_CURSOR, 0, ref(4, 0, {-1, 2}))), 0);
  WMSetProgram(WMProgram::Agent);
  EXPECT_EQ(s->current, 1);
  EXPECT_EQ(s->edit.cursorRow, field(1)->row);
  EXPECT_EQ(s->edit.cursorColumn, field(1)->column);
  EXPECT_EQ(s->movementKey, 0);
  EXPECT_EQ(PLCount(s->queue), 0) << "no request is queued";
}

TEST_F(FieldAttributesTest, ClosingTheDisplayGivesItsQueuedRequestsBack) {
  open({component(7, {AttrField{}, AttrField{}})});
  // The cursor request takes one event from the pool and leaves it in the queue. Closing must
  // return it before the queue goes, and the fixture checks at the end of each test that no event
  // is still in use.
  ASSERT_EQ(FMApplyAttributeChange(change(FM_ATTR_CURSOR, 0, ref(4, 0, {-1, 2}))), 0);
  ASSERT_EQ(FMEventsInUse(), 1);
  EXPECT_EQ(FMCloseForm(0), 0);
  EXPECT_EQ(FMEventsInUse(), 0);
  EXPECT_EQ(FMLive()->queue, nullptr) << "a complete close frees the queue";
}

// The tab-order key by the navigation mode, in a window of 80 x 24: by
// rows, by columns, by form, occurrence and field number, by group.
TEST_F(FieldAttributesTest, TheTabOrderKeyFollowsTheNavigationMode) {
  UICacheEntry *e = component(7, {AttrField{}, AttrField{}}, 2);
  e->tabNumber = 3;
  open({e});
  // Two fields to an occurrence put the second field of the second occurrence at index 1 * 2 + 1 =
  // 3.
  FieldInstance *f = field(3);  // the second field of occurrence 1 (0-based)
  ASSERT_EQ(f->occurrence, 1);
  // Row and column count from 1 and the keys from 0. Row 3, column 5 gives 2 * 80 + 4 = 164 by
  // rows and 4 * 24 + 2 = 98 by columns. By form the key is 3001002: tab number 3, occurrence 1,
  // field number 2.
  f->row = 3;
  f->column = 5;
  f->group = 77;
  struct Case {
    uint8_t mode;
    uint32_t key;
  } cases[] = {{1, 2 * 80 + 4}, {2, 4 * 24 + 2}, {3, 3 * 1000000 + 1 * 1000 + 2}, {4, 77}};
  for (const Case &c : cases) {
    FMLive()->navigation = c.mode;
    EXPECT_EQ(FMTabOrderKey(f), c.key) << int(c.mode);
  }
  FMLive()->navigation = 1;
}

TEST_F(FieldAttributesTest, RebuildingTheTabOrderSortsTheFieldsAndKeepsTheCurrentField) {
  open({component(7, {AttrField{}, AttrField{}, AttrField{}})});
  FormRuntimeState *s = FMLive();
  FieldInstance *first = field(0), *second = field(1);
  // By rows in a window of 80 columns the moved field has the key 80, while the others at columns
  // 6 and 11 have 5 and 10. It therefore sorts from index 0 to index 2.
  first->row = 2;  // moved below the others
  s->current = 0;
  s->requested = 1;
  FMRebuildTabOrder();
  EXPECT_EQ(field(2), first);
  EXPECT_EQ(field(0), second);
  EXPECT_EQ(s->current, 2) << "the current field is found again";
  // The requested field is stored as an index too. It named the second field at index 1, which is
  // now at index 0.
  EXPECT_EQ(s->requested, 0);
}

// The evaluator's node of kind 238: a reference, an attribute number and
// the result buffer (511 until the first evaluation makes it).
TEST_F(FieldAttributesTest, TheEvaluatorsAttributeNodeAnswersThroughTheFormRunTime) {
  AttrField t;
  t.background = 12;
  open({component(7, {t})});
  // The hooks are shared by the whole process, so a copy is kept and put back at the end.
  const InterpreterHooks saved = XSHooks();
  auto evaluate = [](TreePoolHandle reference, int number, std::string *text) {
    BinaryNode n;
    n.kind = EK_TEXT_ITEM;
    n.left = reference;
    // The right side holds the attribute number itself and not the handle of a node.
    n.right = TreePoolHandle(number);
    n.result = TR_NULL_HANDLE;
    const TreePoolHandle node = NDNew(n);
    alignas(8) uint8_t scratch[EV_SCRATCH] = {};
    // The descriptor starts as null, so a node that answers nothing leaves that state visible. The
    // text is copied out before the scratch buffer goes out of scope.
    ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
    EVEvalNode(node, &v);
    *text = v.data ? std::string(reinterpret_cast<const char *>(v.data), size_t(v.length)) : "";
    return int(v.state);
  };
  std::string text;
  // Without the form run time's hook the node answers nothing.
  XSHooks().formFieldAttribute = nullptr;
  EXPECT_EQ(evaluate(ref(3, 7), 55, &text), VAL_STATE_NULL);
  XSHooks().formFieldAttribute = FMQueryFieldAttribute;
  EXPECT_EQ(evaluate(ref(3, 7), 55, &text), VAL_STATE_VALUE);
  // The answer always has the full attribute length, so "12" is followed by blanks up to that
  // size.
  EXPECT_EQ(text, "12" + std::string(FM_ATTRIBUTE_TEXT - 2, ' '));
  EXPECT_EQ(evaluate(ref(3, 7), 37, &text), VAL_STATE_VALUE);
  EXPECT_EQ(text.substr(0, 2), "1 ");
  // A number that is no attribute, and a display that is not open.
  EXPECT_EQ(evaluate(ref(3, 7), 3, &text), VAL_STATE_NULL);
  EXPECT_EQ(text, std::string(FM_ATTRIBUTE_TEXT, ' '));
  // Only the open mark is taken away and the live fields stay in the table, so the null answer
  // comes from the closed display and not from a missing field.
  buffer_.open = 0;
  EXPECT_EQ(evaluate(ref(3, 7), 55, &text), VAL_STATE_NULL);
  EXPECT_EQ(text, std::string(FM_ATTRIBUTE_TEXT, ' ')) << "the text stays blank";
  XSHooks() = saved;
}

}  // namespace
