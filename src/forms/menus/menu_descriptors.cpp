// The menu descriptors: new bars, pop-ups and items, item texts with their
// mnemonic mark and shortcut, and adding, inserting and removing items and
// pop-up slots.
#include <cstring>

#include "forms/menus/language_menus.h"
#include "runtime/memory/allocator.h"
#include "runtime/os/string_utils.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"

namespace {

constexpr char kTab = '\t', kBackspace = '\b';

int slotCount(const Menu *bar) { return int(bar->count); }

// Counts up to the first item without text and does not read the itemCount field. A filled item
// therefore must have a text, or it would end the array early.
int itemCount(const MenuPopup *p) {
  int n = 0;
  for (const MenuItem *i = p && p->items ? p->items : nullptr; i && i->text; ++i) ++n;
  return n;
}

// Room for one more item: the array is grown to the items, the new one and
// the empty item after them.
void growItems(MenuPopup *p) {
  // For three items the array becomes five: the three, the new one and the end mark. Both new
  // entries get null text, so itemCount still answers three until the new one is filled. The array
  // may move, so item pointers taken earlier are stale.
  const int n = itemCount(p);
  p->items = static_cast<MenuItem *>(MEMRealloc(p->items, sizeof(MenuItem) * size_t(n + 2)));
  MNUInitItem(&p->items[n]);
  MNUInitItem(&p->items[n + 1]);
  p->items[n].flags = 0;
  p->items[n + 1].flags = 0;
}

// Room for one more slot on the bar (and the empty slot after the last).
void growSlots(Menu *bar) {
  // The reallocation may move the array, so a slot address handed out by an earlier add or insert
  // holds only until the next growth.
  const int n = slotCount(bar);
  bar->popups = static_cast<MenuPopup *>(MEMRealloc(bar->popups, sizeof(MenuPopup) * size_t(n + 2)));
  MNUInitPopupSlot(&bar->popups[n]);
  MNUInitPopupSlot(&bar->popups[n + 1]);
}

// Reserves one byte more when the mark is missing: "File" has length 4 and takes 6 bytes as
// "&File" with its end, the same as "&File" given with the mark. Null text gives "&".
char *titleOf(const char *text) {
  if (!text) text = "";
  const bool mark = std::strchr(text, '&') == nullptr;
  const size_t length = std::strlen(text);
  char *t = static_cast<char *>(MEMAlloc(length + (mark ? 2 : 1)));
  char *p = t;
  if (mark) *p++ = '&';
  std::memcpy(p, text, length + 1);
  return t;
}

// Overwrites the item without freeing what it held, since after a shift its pointers belong to the
// neighbour they were copied to.
void fillItem(MenuItem *item, uint32_t flags, MenuPopup *sub, const char *text, long id, const char *help) {
  MNUInitItem(item);
  item->flags = flags;
  // A separator gets no id, help or sub-menu; its one-character text still counts as text and so
  // does not end the array.
  if (flags & MNU_SEPARATOR) {
    item->text = static_cast<char *>(MEMAlloc(2));
    item->text[0] = MNU_SEPARATOR_TEXT;
    item->text[1] = 0;
    return;
  }
  MNUSetItemText(item, text);
  item->id = id;
  item->help = help && *help ? UTStrDup(help) : nullptr;
  if (flags & MNU_SUBMENU) item->subMenu = sub;
}

// Like fillItem it frees nothing. It allocates count + 1 empty items, so even a count of 0 leaves
// an end mark to stop at.
void fillSlot(MenuPopup *slot, const char *text, long id, int count) {
  MNUInitPopupSlot(slot);
  slot->title = titleOf(text);
  slot->id = id;
  slot->itemCount = 0;
  slot->items = static_cast<MenuItem *>(MEMAlloc(sizeof(MenuItem) * size_t(count + 1)));
  for (int i = 0; i <= count; ++i) MNUInitItem(&slot->items[i]), slot->items[i].flags = 0;
}

// A bar not yet taken by a live window is left alone; that window would have nothing to refresh.
void retake(Menu *bar) {
  if (bar->window && WSIsLive(bar->window)) {
    SendMessage(bar->window, MB_SETMENU, reinterpret_cast<long>(bar), 0);
    SendMessage(bar->window, WM_PAINT, 0, 0);
  }
}

}  // namespace

Menu *MNUNewMenuBar(int popups) {
  auto *bar = static_cast<Menu *>(MEMAlloc(sizeof(Menu)));
  *bar = Menu{};
  bar->selected = -1;
  bar->count = 0;
  bar->popups = static_cast<MenuPopup *>(MEMAlloc(sizeof(MenuPopup) * size_t(popups + 2)));
  // The loop sets slots 0 to popups and the next call the last one: for 3 pop-ups, slots 0 to 3
  // and then 4. The count stays 0 until items are added.
  for (int i = 0; i <= popups; ++i) MNUInitPopupSlot(&bar->popups[i]);
  MNUInitPopupSlot(&bar->popups[popups + 1]);
  return bar;
}

MenuPopup *MNUNewPopup(int items) {
  auto *p = static_cast<MenuPopup *>(MEMAlloc(sizeof(MenuPopup)));
  MNUInitPopupSlot(p);
  p->itemCount = 0;
  p->items = static_cast<MenuItem *>(MEMAlloc(sizeof(MenuItem) * size_t(items + 1)));
  // MNUInitItem leaves an item grey, so the flag is cleared again for entries that only mark the
  // end.
  for (int i = 0; i <= items; ++i) MNUInitItem(&p->items[i]), p->items[i].flags = 0;
  return p;
}

void MNUInitPopupSlot(MenuPopup *slot) { *slot = MenuPopup{}; }

void MNUInitItem(MenuItem *item) {
  *item = MenuItem{};
  item->flags = MNU_GREY;
}

void MNUSetItemText(MenuItem *item, const char *text) {
  if (!item) return;
  if (!text) text = "";
  // A TAB wins even when a backspace stands before it. "Save\tCtrl+S" becomes the text "&Save" and
  // the shortcut "Ctrl+S".
  const char *cut = std::strchr(text, kTab);
  if (!cut) cut = std::strchr(text, kBackspace);
  const size_t length = cut ? size_t(cut - text) : std::strlen(text);
  // Only the part before the separator is searched, so an "&" in the shortcut does not count as
  // the item's mark.
  const bool mark = std::memchr(text, '&', length) == nullptr;
  item->text = static_cast<char *>(MEMAlloc(length + (mark ? 2 : 1)));
  char *p = item->text;
  if (mark) *p++ = '&';
  std::memcpy(p, text, length);
  p[length] = 0;
  item->shortcut = cut ? UTStrDup(cut + 1) : nullptr;
}

void MNUAddItem(void *menu, uint32_t flags, MenuPopup **popup, const char *text, long id, int count,
                const char *help) {
  if (!menu) return;
  // The flags decide what the untyped pointer is taken for: 0x10 alone means a Menu, 0x18 or no
  // bar bit a MenuPopup. The caller must pass the matching kind.
  if ((flags & MNU_ON_BAR) && !(flags & MNU_SUBMENU) && !(flags & MNU_SEPARATOR)) {
    Menu *bar = static_cast<Menu *>(menu);
    growSlots(bar);
    MenuPopup *slot = &bar->popups[bar->count];
    fillSlot(slot, text, id, count);
    ++bar->count;
    if (popup) *popup = slot;
    return;
  }
  auto *p = static_cast<MenuPopup *>(menu);
  growItems(p);
  // The new entry has no text yet, so the count is also its index.
  const int n = itemCount(p);
  fillItem(&p->items[n], flags, popup ? *popup : nullptr, text, id, help);
  ++p->itemCount;
}

void MNUInsertItem(void *menu, int position, uint32_t flags, long id, MenuPopup **popup, const char *text,
                   const char *help) {
  if (!menu) return;
  if ((flags & MNU_ON_BAR) && !(flags & MNU_SUBMENU) && !(flags & MNU_SEPARATOR)) {
    Menu *bar = static_cast<Menu *>(menu);
    const int n = slotCount(bar);
    // A position out of range, such as -1, appends.
    if (position < 0 || position > n) position = n;
    growSlots(bar);
    // With 3 slots and position 1, slots 1 and 2 move to 2 and 3, and slot 4 stays the empty one.
    // Slot 1 then still holds the old pointers until fillSlot overwrites it.
    std::memmove(&bar->popups[position + 1], &bar->popups[position], sizeof(MenuPopup) * size_t(n - position));
    MenuPopup *slot = &bar->popups[position];
    // Must be read before the record is freed below.
    MenuItem *items = popup && *popup ? (*popup)->items : nullptr;
    fillSlot(slot, text, id, 0);
    if (items) {
      // The pop-up's own items come along into the slot; its record goes.
      MEMFree(slot->items);
      slot->items = items;
      // Recounted from the texts, since fillSlot has just set the count to 0.
      slot->itemCount = itemCount(slot);
      // Only the record is freed, as its items now belong to the slot. It must therefore be a
      // separately allocated pop-up, as MNUNewPopup and MNURemoveBarItem make them.
      MEMFree(*popup);
    }
    ++bar->count;
    if (popup) *popup = slot;
    if (bar->titles) {
      bar->titles = static_cast<MenuTitle *>(MEMRealloc(bar->titles, sizeof(MenuTitle) * size_t(bar->count)));
      bar->titles[bar->count - 1] = MenuTitle{};
    }
    retake(bar);
    return;
  }
  auto *p = static_cast<MenuPopup *>(menu);
  const int n = itemCount(p);
  if (position < 0 || position > n) position = n;
  growItems(p);
  std::memmove(&p->items[position + 1], &p->items[position], sizeof(MenuItem) * size_t(n - position));
  fillItem(&p->items[position], flags, popup ? *popup : nullptr, text, id, help);
  ++p->itemCount;
}

void MNURemoveBarItem(Menu *bar, int position, MenuPopup **popup) {
  if (!bar) return;
  const int n = slotCount(bar);
  if (position < 0 || position >= n) return;
  MenuPopup *removed = &bar->popups[position];
  if (popup && *popup == removed) {
    // The caller keeps the pop-up: a copy of its slot, its items with it.
    auto *copy = static_cast<MenuPopup *>(MEMAlloc(sizeof(MenuPopup)));
    *copy = *removed;
    // The title is not kept because putting the pop-up back builds a new one from the field's
    // text.
    MEMFree(copy->title);
    copy->title = nullptr;
    *popup = copy;
  } else {
    MEMFree(removed->title);
    for (MenuItem *i = removed->items; i && i->text; ++i) {
      MEMFree(i->text);
      MEMFree(i->shortcut);
      MEMFree(i->help);
    }
    MEMFree(removed->items);
  }
  std::memmove(&bar->popups[position], &bar->popups[position + 1], sizeof(MenuPopup) * size_t(n - position - 1));
  // After the shift the last slot repeats the pointers of the one before it, so it is emptied
  // without freeing them.
  MNUInitPopupSlot(&bar->popups[n - 1]);
  --bar->count;
  retake(bar);
}

void MNURemovePopupItem(MenuPopup *menu, int position) {
  if (!menu) return;
  const int n = itemCount(menu);
  if (position < 0 || position >= n) return;
  // The sub-menu is left alone: the hidden group keeps it in ctl.popup and hands it back when it
  // is shown again.
  MenuItem &item = menu->items[position];
  MEMFree(item.text);
  MEMFree(item.shortcut);
  MEMFree(item.help);
  std::memmove(&menu->items[position], &menu->items[position + 1], sizeof(MenuItem) * size_t(n - position - 1));
  // Restores the end mark; the repeated pointers now belong to the item before.
  MNUInitItem(&menu->items[n - 1]);
  menu->items[n - 1].flags = 0;
  --menu->itemCount;
}
