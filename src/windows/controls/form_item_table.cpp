// The item table of a form window and the ten constructors of its controls.
// The table block: a hidden count word, then the header and count + 1 item
// slots in the shape of a dialog template (every slot of class 0 until a
// constructor fills it), so the dialog look-ups walk it as a template.
#include <cstddef>
#include <cstring>
#include <unordered_set>

#include "runtime/memory/allocator.h"
#include "runtime/os/string_utils.h"
#include "windows/editbox/window_editbox.h"
#include "windows/controls/window_formitems.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

// The bytes before the template: the count, kept aligned for the header.
constexpr size_t kCountBytes = alignof(std::max_align_t);

// The live tables (creation data of a form window may be something else).
std::unordered_set<const DialogTemplate *> &liveTables() {
  static std::unordered_set<const DialogTemplate *> tables;
  return tables;
}

char *blockOf(DialogTemplate *t) { return reinterpret_cast<char *>(t) - kCountBytes; }
long tableCount(DialogTemplate *t) { return *reinterpret_cast<long *>(blockOf(t)); }

// What a constructor adds and does after creation.
enum class TextUse { SetText, Copy, Ignore };
struct ItemKind {
  int windowClass;
  uint32_t addedStyle;
  TextUse text;
};

// The form window of a constructor's parent: the parent or its first
// ancestor that is a user language window.
WND *formWindowOf(WND *parent) {
  for (WND *w = parent; w; w = w->parent) {
    if (WSIsUserWindow(w)) return w;
  }
  return nullptr;
}

void furtherSettings(WND *w, DialogItem *item, int height, uint32_t style) {
  switch (item->itemClass) {
    case CLS_EDITBOX:
      if (!w->long0) w->long0 = reinterpret_cast<long>(WSCalloc(1, sizeof(EditHooks)));
      if (height > 1) w->style |= WS_MULTILINE;
      break;
    case CLS_VAKCHECKBOX:
    case CLS_VAKRADIOBUTTON:
    case CLS_BUTTON:
      item->initialState = item->currentState = 1;
      break;
    case CLS_SCROLLBAR:
      w->sbVertical = int16_t((style & WS_VSCROLL) ? 1 : 0);
      break;
    default:
      break;
  }
}

WND *construct(const ItemKind &kind, WND *parent, int index, const char *text, int x, int y, int width, int height,
               uint32_t style, FieldInstance *field) {
  WND *form = WSIsLive(parent) ? formWindowOf(parent) : nullptr;
  DialogTemplate *table = form ? FormItemTable(form) : nullptr;
  if (!table || index < 0 || index >= tableCount(table)) return nullptr;
  DialogItem *item = table->items + index;
  item->x = x;
  item->y = y;
  item->height = height;
  item->width = width;
  item->id = index + 100;
  const uint32_t fullStyle = style | kind.addedStyle;
  WND *w = CreateWindow(kind.windowClass, nullptr, x, y, height, width, item, parent, FormItemProc, fullStyle);
  item->window = w;
  if (!w) {
    item->field = nullptr;
    return nullptr;
  }
  item->field = field;
  item->itemClass = kind.windowClass;
  MEMFree(item->dataText);
  item->dataText = kind.text == TextUse::Copy ? UTStrDup(text) : nullptr;
  furtherSettings(w, item, height, fullStyle);
  if (kind.text == TextUse::SetText && text) SendMessage(w, WM_SETTEXT, reinterpret_cast<long>(text), 0);
  return WSIsLive(w) ? w : nullptr;
}

}  // namespace

DialogTemplate *CreateFormItemTable(WND *form, int count) {
  if (!WSIsLive(form) || count < 0) return nullptr;
  const size_t bytes = kCountBytes + offsetof(DialogTemplate, items) + sizeof(DialogItem) * (size_t(count) + 1);
  char *block = static_cast<char *>(MEMAlloc(bytes));
  if (!block) return nullptr;
  std::memset(block, 0, bytes);
  *reinterpret_cast<long *>(block) = count;
  auto *table = reinterpret_cast<DialogTemplate *>(block + kCountBytes);
  table->header.name = nullptr;
  table->header.title = form->title;
  table->header.x = form->left;
  table->header.y = form->top;
  table->header.height = form->height;
  table->header.width = form->width;
  liveTables().insert(table);
  form->createData = table;
  return table;
}

int FreeFormItemTable(WND *form) {
  DialogTemplate *table = FormItemTable(form);
  if (!table) return 0;
  liveTables().erase(table);
  form->createData = nullptr;
  MEMFree(blockOf(table));
  return 1;
}

DialogTemplate *FormItemTable(WND *form) {
  if (!WSIsLive(form)) return nullptr;
  auto *table = static_cast<DialogTemplate *>(form->createData);
  return table && liveTables().count(table) ? table : nullptr;
}

#define FORM_ITEM_CONSTRUCTOR(name, cls, added, use)                                                              \
  WND *name(WND *parent, int index, const char *text, int x, int y, int width, int height, uint32_t style,        \
            FieldInstance *field) {                                                                               \
    static const ItemKind kind = {cls, added, use};                                                               \
    return construct(kind, parent, index, text, x, y, width, height, style, field);                              \
  }

FORM_ITEM_CONSTRUCTOR(CreateFormText, CLS_TEXT, 0, TextUse::SetText)
FORM_ITEM_CONSTRUCTOR(CreateFormEditBox, CLS_EDITBOX, 0, TextUse::Copy)
FORM_ITEM_CONSTRUCTOR(CreateFormCheckBox, CLS_VAKCHECKBOX, 0, TextUse::Copy)
FORM_ITEM_CONSTRUCTOR(CreateFormRadioButton, CLS_VAKRADIOBUTTON, 0, TextUse::Copy)
FORM_ITEM_CONSTRUCTOR(CreateFormButton, CLS_BUTTON, 0, TextUse::Ignore)
FORM_ITEM_CONSTRUCTOR(CreateFormFrame, CLS_FRAME, 0, TextUse::Copy)
FORM_ITEM_CONSTRUCTOR(CreateFormListBox, CLS_LISTBOX, WS_VSCROLL, TextUse::Copy)
FORM_ITEM_CONSTRUCTOR(CreateFormComboBox, CLS_COMBOBOX, 0, TextUse::Copy)
FORM_ITEM_CONSTRUCTOR(CreateFormGraphic, CLS_GRAPHIC, 0, TextUse::Ignore)
FORM_ITEM_CONSTRUCTOR(CreateFormScrollBar, CLS_SCROLLBAR, 0, TextUse::Ignore)
