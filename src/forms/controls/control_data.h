// The control data of a field: what a definition says about the control
// of its fields (FMControlDefinition, in every FieldDefinition) and what an
// instance keeps of its control (FMControlState, in every FieldInstance).
// The control window, colours, label, check state, current item, scroll
// values and member lists are the attributes' (FieldAttributes). Nothing
// here is stored or sent; the form compiler writes none of the
// definition's control values yet, so they keep these defaults until a
// definition sets them.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct Menu;
struct MenuPopup;

// Control kinds of a definition.
enum : int16_t {
  CTL_KIND_GROUP = 0,
  CTL_KIND_TEXT = 1,
  CTL_KIND_EDIT = 2,
  CTL_KIND_CHECK = 3,
  CTL_KIND_BUTTON = 4,
  CTL_KIND_MENU_ITEM = 5,
  CTL_KIND_FRAME = 6,
  CTL_KIND_LIST = 7,
  CTL_KIND_COMBO = 8,
  CTL_KIND_RADIO_GROUP = 9,
  CTL_KIND_PICTURE_BUTTON = 10,
  CTL_KIND_GRAPHIC = 11,
  CTL_KIND_SCROLL_BAR = 13,
  CTL_KIND_FOREIGN = 17,  // destroyed and read like the others, never created here
};
// Item kinds of a definition (menu items and radio buttons).
enum : int16_t {
  CTL_ITEM_PLAIN = 1,
  CTL_ITEM_CHECK = 2,
  CTL_ITEM_RADIO = 3,
  CTL_ITEM_POPUP = 4,
  CTL_ITEM_SEPARATOR = 5,
};

struct FMControlDefinition {
  uint8_t style = 1;        // the style number
  uint8_t look = 0;         // the byte the window system reads for the look
  uint8_t orientation = 1;  // scroll bar: 2 vertical, else horizontal
  uint8_t editOption = 0;   // bit 0: typing in a combo makes the found item current
  uint8_t scrollBars = 0;   // 1 to 5: the control asks for scroll bars
  bool wordWrap = false;
  bool thirdState = false;  // a check box shows state 2 for an empty value
  bool keyButton = false;   // the form's key button
  bool windowGeometry = true;  // placed by its own window geometry
  int16_t defaultNumber = 0;   // above 0: the default push button
  int32_t scrollMinimum = 0, scrollMaximum = 100, lineStep = 1, pageStep = 10;
  int32_t rgbForeground = -1, rgbBackground = -1;  // -1 none
  std::string items;        // "a;b\;c": the items of a list or combo
  std::string thirdValue;   // the value of check state 2
  std::string help;         // a menu item's help text
  std::string pictureFile;  // a picture button's file
};

// Control flags of an instance.
enum : uint16_t {
  CTL_FLAG_GROUP = 0x01,          // a group container (frame, radio group, pop-up)
  CTL_FLAG_LIST = 0x02,           // a list field
  CTL_FLAG_MASKED = 0x04,         // the control holds the display text of a masked field
  CTL_FLAG_NOT_FROM_CONTROL = 0x10,  // the value is not taken from the control
  CTL_FLAG_OWNS_VALUE = 0x20,     // the value buffer belongs to the control
  CTL_FLAG_FILLED_FROM_SET = 0x40,
  CTL_FLAG_INHERIT_FOREGROUND = 0x100,
  CTL_FLAG_INHERIT_BACKGROUND = 0x200,
  CTL_FLAG_SHOW_WITH_PARENT = 0x400,
  CTL_FLAG_IN_MENU = 0x800,       // a menu item or pop-up stands in its parent's menu
};

struct FMControlState {
  int16_t x = 0, y = 0, width = 0, height = 0;  // cells, in the parent's client area
  uint16_t flags = CTL_FLAG_SHOW_WITH_PARENT;
  uint8_t look = 0;
  int32_t itemCount = 0;
  std::vector<char> text;    // an edit box's or own-text combo's buffer (maximum length + 1)
  int16_t itemKind = 0;      // the item kind in force (a menu item's may change at build)
  uint32_t menuFlags = 0;    // a menu item's flags
  MenuPopup *popup = nullptr;  // a pop-up group's own menu (a hidden one's, or a sub-menu)
  Menu *bar = nullptr;         // the form-level instance of a menu: its bar
};
