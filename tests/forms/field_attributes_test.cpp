// Field attributes: the protection levels a definition gives and their
// inheritance, the bits of the definition, visibility, secret and colours.
#include <gtest/gtest.h>

#include "field_attributes_fixture.h"
#include "forms/fields/field_attributes.h"

namespace {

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
  EXPECT_EQ(a.input & 0xf0, FM_INPUT_TRANSMIT | FM_INPUT_REQUIRED | FM_INPUT_AUTOSKIP | FM_INPUT_CLEAR_ON_TYPE);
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

TEST_F(FieldAttributesTest, MembersInheritTheEffectiveLevelOfTheirGroup) {
  open({component(7, {AttrField{}, AttrField{}, AttrField{}})});
  FieldInstance *group = field(0), *member = field(1), *inner = field(2);
  group->attributes.control |= FM_CONTROL_GROUP;
  group->attributes.members = {member};
  member->attributes.control |= FM_CONTROL_GROUP;
  member->attributes.members = {inner};
  FMSetLevel(group, false, false, true);
  EXPECT_EQ(FMOwnLevel(member), FM_LEVEL_EDITABLE);
  EXPECT_EQ(FMInheritedLevel(member), FM_LEVEL_DISABLED);
  EXPECT_EQ(FMEffectiveLevel(inner), FM_LEVEL_DISABLED) << "recursively down";
  EXPECT_FALSE(FMIsEnterable(inner));
  EXPECT_TRUE(inner->attributes.control & FM_CONTROL_REPAINT) << "its control is disabled";
  FMSetLevel(group, false, true, false);
  EXPECT_EQ(FMEffectiveLevel(inner), FM_LEVEL_READ_ONLY);
  // A member's own level counts when it is the larger.
  FMSetLevel(inner, true, false, false);
  FMSetLevel(group, false, false, false);
  EXPECT_EQ(FMEffectiveLevel(inner), FM_LEVEL_PROTECTED);
  EXPECT_EQ(FMEffectiveLevel(member), FM_LEVEL_EDITABLE);
}

TEST_F(FieldAttributesTest, AStaticTextNeverChangesItsLevel) {
  AttrField text;
  text.controlKind = 1;
  open({component(7, {text})});
  FMSetLevel(field(0), true, false, false);
  EXPECT_EQ(FMOwnLevel(field(0)), FM_LEVEL_EDITABLE);
}

TEST_F(FieldAttributesTest, VisibilityAndSecretMarkARepaintOnlyWhenTheyChange) {
  open({component(7, {AttrField{}})});
  FieldInstance *f = field(0);
  FMSetVisible(f, true);
  FMSetSecret(f, false);
  EXPECT_FALSE(f->attributes.control & FM_CONTROL_REPAINT);
  FMSetVisible(f, false);
  EXPECT_EQ(f->display, FM_SHOW_INVISIBLE);
  EXPECT_FALSE(f->attributes.control & FM_CONTROL_SHOWN);
  EXPECT_TRUE(f->attributes.control & FM_CONTROL_REPAINT);
  FMSetSecret(f, true);
  EXPECT_EQ(f->display, FM_SHOW_INVISIBLE | FM_SHOW_SECRET);
  FMSetVisible(f, true);
  FMSetSecret(f, false);
  EXPECT_EQ(f->display, 0);
  EXPECT_TRUE(f->attributes.control & FM_CONTROL_SHOWN);
}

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
  EXPECT_EQ(field(0)->foreground, 6);
  EXPECT_FALSE(field(0)->attributes.control & FM_CONTROL_BG_DEFAULT);
  FMSetBackground(field(1), 0);
  EXPECT_EQ(field(1)->background, 0);
  EXPECT_TRUE(field(1)->attributes.control & FM_CONTROL_BG_DEFAULT) << "the window's default";
  FMSetForeground(field(0), 0);
  EXPECT_EQ(field(0)->foreground, FM_BUTTON_FOREGROUND_SLOT);
  FMSetForeground(field(1), 12);
  EXPECT_EQ(field(1)->foreground, 12);
  EXPECT_FALSE(field(1)->attributes.state & FM_STATE_FG_DEFAULT);
}

}  // namespace
