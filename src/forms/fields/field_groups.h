// The group structure of a windowed form or a menu: every field hangs
// under a parent (the group field it belongs to, or the form-level
// instance), and a parent holds two lists of its fields: the child list
// (menu items by their order key, other fields by their group number) and
// the creation list (every field but a menu item, by its order key). The
// menu bar is built from the child lists, a framed window's controls from
// the creation lists.
#pragma once
#include <cstdint>

#include "forms/fields/field_table.h"

enum : int { FM_CONTROL_RADIO_HOLDER = 4, FM_CONTROL_MENU_ITEM = 5 };

// A field's order key: the high half of its group number (the running
// occurrence) with its definition's item number in the low half.
uint32_t FMOrderKey(const FieldInstance &field);
// Builds the structure over the live field table: the form-level instance
// gets the blank definition and the group flag; a field whose definition
// names a group (the tab index of its group field) hangs under the first
// field of that tab index bound as it is (FMSameFieldBinding; 3556 raised
// for menu items bound incompatibly), every other field under the
// form-level instance.
void FMBuildGroups();
