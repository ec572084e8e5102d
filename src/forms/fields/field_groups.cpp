// FMBuildGroups.
#include "forms/fields/field_groups.h"

#include <algorithm>

#include "forms/values/field_values.h"
#include "runtime/values/bytes.h"

namespace {

// Inserts after the fields of an equal key.
void insertByKey(std::vector<FieldInstance *> &list, FieldInstance *f, uint32_t (*key)(const FieldInstance &)) {
  // The upper bound lands past the fields whose key equals the new one, so fields of the same key
  // stay in the order they were inserted, which is instance order.
  auto at = std::upper_bound(list.begin(), list.end(), f,
                             [key](const FieldInstance *a, const FieldInstance *b) { return key(*a) < key(*b); });
  list.insert(at, f);
}

bool menuItem(const FieldInstance &f) { return f.definition->controlKind == FM_CONTROL_MENU_ITEM; }
uint32_t childKey(const FieldInstance &f) { return menuItem(f) ? FMOrderKey(f) : f.group; }

FieldInstance *groupFieldOf(FormRuntimeState *s, FieldInstance *f) {
  const int16_t group = f->definition->group;
  // A group number of 0 means no group; FMBuildGroups then hangs the field under the form-level
  // instance.
  if (group == 0) return nullptr;
  for (int i = 1; i <= s->nextInstance; ++i) {
    FieldInstance *g = &s->instances[size_t(i)];
    if (g == f || g->definition->tabIndex != group) continue;
    // A matching tab index alone is not enough: when the binding differs, the search goes on to
    // the next instance.
    if (FMSameFieldBinding(g, f)) return g;
  }
  return nullptr;
}

}  // namespace

uint32_t FMOrderKey(const FieldInstance &f) {
  // The running occurrence sits in the high half and so sorts first: occurrence 2 of item 7 gives
  // 0x00020007, after every item of occurrence 1.
  return (f.group & 0xffff0000u) | BYTGetU16LE(f.definition->record + CFR_NUMBER);
}

void FMBuildGroups() {
  FormRuntimeState *s = FMLive();
  if (!s || s->instances.empty()) return;
  FieldInstance &top = s->instances[0];
  s->formLevel = FieldDefinition{};
  s->formLevel.controlKind = 0;
  top = FieldInstance{};
  top.definition = &s->formLevel;
  top.groupFlag = true;
  // All lists are emptied in a pass of their own, because a group field may have a higher index
  // than its members; clearing it during the linking pass would drop members already inserted.
  for (int i = 1; i <= s->nextInstance; ++i) {
    FieldInstance *f = &s->instances[size_t(i)];
    f->children.clear();
    f->creation.clear();
    f->groupFlag = false;
  }
  for (int i = 1; i <= s->nextInstance; ++i) {
    FieldInstance *f = &s->instances[size_t(i)];
    FieldInstance *parent = groupFieldOf(s, f);
    if (!parent) parent = &top;
    f->parent = parent;
    parent->groupFlag = true;
    insertByKey(parent->children, f, childKey);
    if (!menuItem(*f)) insertByKey(parent->creation, f, FMOrderKey);
  }
  // The menu bar (menus) and the controls (framed windows) are made from
  // these lists by their own parts; a menu's and a form's are not made
  // here.
}
