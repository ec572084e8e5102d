// Building a menu from its instances (the bar, its pop-up groups and their
// items), keeping it in step as items are hidden, shown, checked and
// greyed, and removing it from its window.
#include <string>

#include "forms/buffers/buffer_tables.h"
#include "forms/controls/field_controls.h"
#include "forms/fields/field_attributes.h"
#include "forms/menus/language_menus.h"
#include "forms/values/field_values.h"
#include "forms/windows/window_table.h"
#include "runtime/memory/allocator.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"

namespace {

// Stays null when the call fills nothing in; the building, updating and removing code tests for
// that before it touches the window.
WND *outputPlatform() {
  WND *w = nullptr;
  WMGetPlatformWindow(FMOutputWindow(), &w);
  return w;
}

bool isBar(const FieldInstance *f) { return f && f->parent == nullptr; }
// Decided by the children alone, so a group without children is handled as a plain item. Unlike
// isBar, it needs a non-null f.
bool isGroup(const FieldInstance *f) { return !isBar(f) && !f->children.empty(); }
// A menu item is hidden while its secret bit is set; invisible shows it
// with a blank text.
bool hidden(const FieldInstance *f) { return f->display & FM_SHOW_SECRET; }
bool greyed(const FieldInstance *f) { return FMEffectiveLevel(f) == FM_LEVEL_DISABLED; }
long idOf(const FieldInstance *f) { return f->definition ? f->definition->tabIndex : 0; }

std::string textOf(const FieldInstance *f) {
  if (f->display & FM_SHOW_INVISIBLE) return " ";
  return f->attributes.label;
}
const char *helpOf(const FieldInstance *f) { return f->definition ? f->definition->control.help.c_str() : ""; }

// The slot is looked up by id each time because the bar's slot array is reallocated as it grows,
// which would leave a kept pointer stale. With equal ids the first slot wins.
MenuPopup *slotOf(Menu *bar, long id) {
  if (!bar || !bar->popups) return nullptr;
  for (long i = 0; i < bar->count; ++i)
    if (bar->popups[i].id == id) return &bar->popups[i];
  return nullptr;
}

// The menu a group's items go into: its slot on the bar while it stands
// there, else its own pop-up.
MenuPopup *menuOf(FieldInstance *group) {
  // A group hidden from the bar still has a menu, its own ctl.popup, so its items can be built,
  // hidden and shown while the group is away.
  FieldInstance *parent = group->parent;
  if (isBar(parent) && (group->ctl.flags & CTL_FLAG_IN_MENU)) return slotOf(parent->ctl.bar, idOf(group));
  return group->ctl.popup;
}

// Counts the siblings that stand in the descriptors now, by the in-menu flag and not by the secret
// bit, which may already have changed. With A in the menu, B taken out and C in it, C is at 1.
int positionAmongShown(const FieldInstance *f) {
  const FieldInstance *p = f->parent;
  int n = 0;
  for (const FieldInstance *c : p->children) {
    if (c == f) return n;
    if (c->ctl.flags & CTL_FLAG_IN_MENU) ++n;
  }
  return -1;
}

// Rebuilds ctl.menuFlags from nothing, so bits set there before are lost. A greyed, checked radio
// item gets 0x1 + 0x4 + 0x2 = 0x7. The instance must have a definition.
void itemFlags(FieldInstance *f) {
  const FieldDefinition &d = *f->definition;
  uint32_t flags = greyed(f) ? MNU_GREY : 0;
  if (f->ctl.itemKind == CTL_ITEM_CHECK || f->ctl.itemKind == CTL_ITEM_RADIO)
    flags |= f->attributes.checked ? MNU_CHECK_ITEM | MNU_CHECKED : MNU_CHECK_ITEM;
  if (d.itemKind == CTL_ITEM_SEPARATOR) flags |= MNU_SEPARATOR;
  f->ctl.menuFlags = flags;
}

// Goes from parent to child: the bar or pop-up of f has to exist before the recursion at the end
// adds the children to it. A hidden field gets its flags but no in-menu flag, which is how
// MNUShowItem later knows it can be put in.
void build(FieldInstance *f) {
  CTLBuildControl(f);
  FieldInstance *parent = f->parent;
  const int children = int(f->children.size());
  if (isBar(f)) {
    f->ctl.bar = MNUNewMenuBar(children);
    f->ctl.menuFlags = MNU_ON_BAR;
  } else if (!isGroup(f)) {
    itemFlags(f);
    if (!hidden(f)) {
      MenuPopup *into = nullptr;
      uint32_t flags = f->ctl.menuFlags;
      void *menu = nullptr;
      if (isBar(parent)) {
        flags |= MNU_ON_BAR;
        menu = parent->ctl.bar;
      } else {
        menu = menuOf(parent);
      }
      MNUAddItem(menu, flags, &into, textOf(f).c_str(), idOf(f), 0, helpOf(f));
      f->ctl.flags |= CTL_FLAG_IN_MENU;
    }
  } else if (isBar(parent)) {
    f->ctl.menuFlags = MNU_ON_BAR | (greyed(f) ? MNU_GREY : 0);
    if (hidden(f)) {
      // The children need a menu to go into even now; MNUShowItem later moves this pop-up's items
      // into a slot of the bar.
      f->ctl.popup = MNUNewPopup(children);
    } else {
      MenuPopup *slot = nullptr;
      MNUAddItem(parent->ctl.bar, MNU_ON_BAR, &slot, textOf(f).c_str(), idOf(f), children, helpOf(f));
      f->ctl.flags |= CTL_FLAG_IN_MENU;
    }
  } else {
    f->ctl.popup = MNUNewPopup(children);
    // With MNU_SUBMENU set, MNUAddItem takes its pop-up path despite MNU_ON_BAR, so the menu
    // passed for this group must be a MenuPopup.
    f->ctl.menuFlags = MNU_ON_BAR | MNU_SUBMENU | (greyed(f) ? MNU_GREY : 0);
    if (!hidden(f)) {
      MNUAddItem(menuOf(parent), f->ctl.menuFlags, &f->ctl.popup, textOf(f).c_str(), idOf(f), 0, helpOf(f));
      f->ctl.flags |= CTL_FLAG_IN_MENU;
    }
  }
  for (FieldInstance *child : f->children) build(child);
}

// Stops at the first item without text, the end mark. The record itself is freed too, so p must be
// one allocated alone and not a slot inside a bar's array.
void freePopup(MenuPopup *p) {
  for (MenuItem *i = p->items; i && i->text; ++i) {
    MEMFree(i->text);
    MEMFree(i->shortcut);
    MEMFree(i->help);
    if (i->subMenu) freePopup(i->subMenu);
  }
  MEMFree(p->items);
  MEMFree(p->title);
  MEMFree(p);
}

// Frees the pop-ups below f that stand in no menu (hidden groups); the
// others go with the menu that holds them.
void freeOwnPopups(FieldInstance *f) {
  // A nested group standing in a hidden one is not freed by its own call, because its in-menu flag
  // is set; freePopup reaches it through the parent's sub-menu pointer. Freeing it in both places
  // would free it twice.
  for (FieldInstance *child : f->children) freeOwnPopups(child);
  if (f->ctl.popup && !(f->ctl.flags & CTL_FLAG_IN_MENU)) freePopup(f->ctl.popup);
  f->ctl.popup = nullptr;
  f->ctl.flags &= uint16_t(~CTL_FLAG_IN_MENU);
}

}  // namespace

int MNUItemPosition(const FieldInstance *f) {
  if (!f || !f->definition || f->definition->controlKind != CTL_KIND_MENU_ITEM || !f->parent) return -1;
  const FieldInstance *p = f->parent;
  int n = 0;
  // Counts by the secret bit, so it gives the place the item takes once the wanted states are
  // applied; positionAmongShown counts what is in the menu at the moment.
  for (const FieldInstance *c : p->children) {
    if (c == f) return n;
    if (!hidden(c)) ++n;
  }
  return -1;
}

void MNUBuildFromForm(FieldInstance *f) {
  if (!f) return;
  build(f);
  if (!isBar(f)) return;
  FormRuntimeState *s = FMLive();
  WND *platform = outputPlatform();
  if (platform && f->ctl.bar) {
    SetMenu(platform, f->ctl.bar);
    DrawMenuBar(platform);
    if (s) s->menuBar = true;
    if (WMWindow *w = WMWindowAt(FMOutputWindow())) w->outputBits |= kWMOutputMenuBar;
  }
  // The check items take their state from their values.
  CTLPutValues();
}

std::string MNUBuildMnemonics(const FieldInstance *bar) {
  std::string letters;
  if (!bar) return letters;
  for (const FieldInstance *c : bar->children) letters += c->attributes.mnemonic;
  return letters;
}

void MNURemoveMenuBar() {
  FormRuntimeState *s = FMLive();
  if (!s || !s->menu || s->instances.empty()) return;
  FieldInstance *top = &s->instances[0];
  if (!top->ctl.bar) return;
  CTLMenuBarClosing() = true;
  // Runs while the in-menu flags still tell which pop-ups the bar holds; the call clears those
  // flags as it goes.
  freeOwnPopups(top);
  CTLMenuBarClosing() = false;
  WND *platform = outputPlatform();
  // The window's menu is taken away only if it is still this bar; a bar that is not attached is
  // freed directly.
  if (platform && GetMenu(platform) == top->ctl.bar) {
    SetMenu(platform, nullptr);
    SendMessage(platform, WM_PAINT, 0, 0);
  } else {
    WSFreeMenu(top->ctl.bar);
  }
  top->ctl.bar = nullptr;
  s->menuBar = false;
  if (WMWindow *w = WMWindowAt(FMOutputWindow())) w->outputBits &= uint8_t(~kWMOutputMenuBar);
}

void MNUShareMenuBarState(const FormBuffer *menu, FormBuffer *form) {
  if (!form || !form->open || !form->state) return;
  // A missing or closed menu buffer gives false, so the form does not keep a bar that has gone.
  form->state->menuBar = menu && menu->open && menu->state && menu->state->menuBar;
}

void MNUHideItem(FieldInstance *f) {
  if (!f || !(f->ctl.flags & CTL_FLAG_IN_MENU)) return;
  FieldInstance *parent = f->parent;
  const int at = positionAmongShown(f);
  if (isBar(parent)) {
    MenuPopup *slot = slotOf(parent->ctl.bar, idOf(f));
    // Pointing ctl.popup at the slot makes MNURemoveBarItem hand back a copy that owns the items.
    // A plain item passes null instead, and its slot's contents are freed.
    f->ctl.popup = slot;
    MNURemoveBarItem(parent->ctl.bar, at, isGroup(f) ? &f->ctl.popup : nullptr);
    if (!isGroup(f)) f->ctl.popup = nullptr;
  } else {
    MNURemovePopupItem(menuOf(parent), at);
  }
  f->ctl.flags &= uint16_t(~CTL_FLAG_IN_MENU);
}

void MNUShowItem(FieldInstance *f) {
  if (!f || (f->ctl.flags & CTL_FLAG_IN_MENU) || !f->parent) return;
  FieldInstance *parent = f->parent;
  const int at = MNUItemPosition(f) >= 0 ? MNUItemPosition(f) : positionAmongShown(f);
  uint32_t flags = f->ctl.menuFlags | MNU_PUT_BACK;
  void *menu = nullptr;
  if (isBar(parent)) {
    flags |= MNU_ON_BAR;
    menu = parent->ctl.bar;
    if (!isGroup(f)) flags &= ~uint32_t(MNU_SUBMENU);
  } else {
    menu = menuOf(parent);
  }
  // The in-menu flag stays clear here, so the next updateBar tries the item again.
  if (!menu) return;
  MenuPopup *popup = f->ctl.popup;
  MNUInsertItem(menu, at, flags, idOf(f), &popup, textOf(f).c_str(), helpOf(f));
  // The insert has moved the items into the slot and freed the old record, so the pointer would
  // dangle; menuOf finds the slot by id from now on.
  if (isBar(parent)) f->ctl.popup = nullptr;
  f->ctl.flags |= CTL_FLAG_IN_MENU;
}

namespace {

void updateBar() {
  FormRuntimeState *s = FMLive();
  if (!s || !s->menu || s->instances.empty() || !s->instances[0].ctl.bar) return;
  Menu *bar = s->instances[0].ctl.bar;
  bool redraw = false;
  // Instance 0 is the bar itself, so the walk starts at 1; nextInstance is the last index in use
  // and is included.
  for (int i = 1; i <= s->nextInstance; ++i) {
    FieldInstance *f = &s->instances[size_t(i)];
    if (!f->definition || !f->parent) continue;
    // The flags are refreshed before the show, because MNUShowItem puts the item back with
    // ctl.menuFlags. A group only has its grey bit replaced, since itemFlags would wipe its bar
    // and sub-menu bits.
    if (!isGroup(f)) itemFlags(f);
    else f->ctl.menuFlags = (f->ctl.menuFlags & ~uint32_t(MNU_GREY)) | (greyed(f) ? MNU_GREY : 0);
    const bool in = f->ctl.flags & CTL_FLAG_IN_MENU;
    if (hidden(f) && in) MNUHideItem(f), redraw = true;
    else if (!hidden(f) && !in) MNUShowItem(f), redraw = true;
    if (f->ctl.flags & CTL_FLAG_IN_MENU) {
      EnableMenuItem(bar, idOf(f), greyed(f) ? 1 : 0);
      if (f->ctl.itemKind == CTL_ITEM_CHECK || f->ctl.itemKind == CTL_ITEM_RADIO)
        CheckMenuItem(bar, idOf(f), f->attributes.checked);
    }
  }
  (void)redraw;
  WND *platform = outputPlatform();
  if (platform && GetMenu(platform) == bar) {
    SendMessage(platform->menuBarWindow, MB_SETMENU, reinterpret_cast<long>(bar), 0);
    DrawMenuBar(platform);
  }
}

}  // namespace

void MNUSetItemStates(bool storeMarked) {
  // The descriptors are brought in step first; only then are values stored.
  updateBar();
  // The items a check changed hand their values to their variables.
  if (FormBuffer *b = FMTables().live; storeMarked && b && b->state) FMStoreFormValues(b, FM_STORE_VALUES, 1);
}

Menu *MNUCurrentMenu() { return GetMenu(outputPlatform()); }
