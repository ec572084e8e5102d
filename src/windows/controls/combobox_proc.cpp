// ComboBoxWndProc: the edit part of a combo box: it makes its list on
// creation, draws the drop-down arrow, opens the list, hands list messages
// on, and runs the combo's key handling: list steps, deletion and typing
// with the prefix search of the list.
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/values/collate.h"
#include "windows/controls/window_combobox.h"
#include "windows/screen/window_device.h"
#include "windows/dialogs/window_dialog.h"
#include "windows/window_hooks.h"
#include "windows/controls/window_listbox.h"
#include "windows/messages/window_messages.h"
#include "windows/paint/window_paint.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Runs the one-row edit part of a combo box and ties it to a separate list window, which it
// creates, sizes and destroys. Keys may arrive through the edit part or the list, and both pass
// them to ComboKey, which steps the list, deletes or types. Typing searches the list by prefix,
// selects the item found and then settles what text the edit part shows. The type-ahead text lives
// in the window system state and is shared by all combos. Selecting in the list writes into the
// edit part, so the order of selection, text and caret matters.
static long editProc(WND *w, int message, long wparam, long lparam) {
  return WSCallParentClassProc(CLS_COMBOBOX, w, message, wparam, lparam);
}

static long listBoxProc(WND *list, int message, long wparam, long lparam) {
  return WSCallClassProc(CLS_LISTBOX, list, message, wparam, lparam);
}

static bool simpleCombo(const WND *w) { return (w->style & WS_COMBOSTYLE) != 0; }

// Checks the stored pointer on each call: the list must still be live and must still have this
// combo as its parent. Callers ask again after sending messages that may have destroyed it.
WND *ComboList(const WND *combo) {
  WND *list = combo ? static_cast<WND *>(combo->createData) : nullptr;
  return WSIsLive(list) && list->parent == combo ? list : nullptr;
}

void ComboResetTypeAhead(WND *) { WS().comboTypeAhead.clear(); }

static long comboId(const WND *w) { return w->formItem ? w->formItem->id : 0; }
static FieldInstance *comboField(const WND *w) { return w->formItem ? w->formItem->field : nullptr; }

// Four zeros stand for no selection, which is how deleteKey clears it.
static bool hasSelection(const WND *w) {
  return w->selStartLine || w->selStartColumn || w->selEndLine || w->selEndColumn;
}

// The combo's text up to its first line break, at most the type-ahead room.
static std::string comboText(const WND *w) {
  std::string text;
  for (const char *p = w->text; p && *p && *p != '\n' && *p != '\r'; ++p) text += *p;
  if (text.size() > size_t(kComboTypeAheadRoom)) text.resize(size_t(kComboTypeAheadRoom));
  return text;
}

// Puts a text into the combo through the item table of its owner.
static void setComboText(WND *combo, const std::string &text) {
  SetDialogItemText(combo->parent, comboId(combo), text.c_str());
}

static void placeCaret(WND *combo, int column) {
  // Takes a text column and subtracts the scrolled-off part: column 12 with a first column of 5 is
  // shown at 7.
  if (WSIsLive(combo)) SendMessage(combo, SR_PLACECARET, 0, PackPos(column - combo->firstColumn, combo->caretRow));
}

// Creation: the given height includes the list, which lies one row below.
static long create(WND *w, long wparam, long lparam) {
  // At least two rows, one for the edit part and one for the list.
  int height = std::max(w->height, 2);
  bool simple = simpleCombo(w);
  uint32_t style = WS_SAVEBITS | WS_VSCROLL | (simple ? 0u : uint32_t(WS_UNCLIPPED));
  bool bordered = height >= kComboBorderedRows && (w->style & WS_OWNVSCROLL);
  if (bordered) style |= WS_BORDER | WS_OWNVSCROLL;
  int shift = simple && bordered ? 1 : 0;
  // A bordered simple list starts one column further left, so that its frame sits around the edit
  // part: for a combo at column 10 with width 20 it starts at 9 and is 22 wide. The other lists
  // start at 10 and are 21 wide.
  int width = w->width + (simple && bordered ? 2 : 1);
  long result = editProc(w, WM_CREATE, wparam, lparam);
  if (!WSIsLive(w)) return result;
  // Uses the position and height the combo was given, so it has to run before the combo shrinks: 6
  // rows give a list of 5, starting one row down.
  WND *list = CreateWindow(CLS_LISTBOX, nullptr, w->left - shift, w->top + 1, height - 1, width, nullptr, w,
                           ComboListProc, style);
  if (!WSIsLive(w)) return result;
  // From here createData is the link to the list, which ComboList reads.
  w->createData = list;
  // Only the edit row stays with the combo. Top and bottom are both inclusive, so they become
  // equal.
  w->height = 1;
  w->bottom = w->top;
  w->style &= ~uint32_t(WS_BORDER | WS_VSCROLL | WS_HSCROLL);
  if (list && simple && !list->inSiblingList) WSLinkOnTop(list);
  return result;
}

// Typing.

// The first character an item is found by: after the mark column and a '['.
static const char *searchText(const WND *list, int item) {
  // A multiple-choice line " [Open]" is matched from "Open]" on. The mark column is skipped only
  // if the line has one, so that an empty line does not lead into the next.
  const char *p = list->text + list->lineOffsets[item];
  if ((list->style & WS_MULTILINE) && *p && *p != '\n' && *p != '\r') ++p;
  if (*p == '[') ++p;
  return p;
}

// Ignores case and stops at the line's end, so a prefix longer than the item does not match. An
// empty prefix matches everything; typeKey keeps it out.
static bool startsWith(const char *text, const std::string &prefix) {
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (!text[i] || text[i] == '\n' || text[i] == '\r') return false;
    if (VALToLower(uint8_t(text[i])) != VALToLower(uint8_t(prefix[i]))) return false;
  }
  return true;
}

static int searchList(const WND *list, const std::string &prefix, int start) {
  int n = list->text ? list->lineCount : 0;
  if (n == 0) return -1;
  // The search includes the start item and wraps round: 5 items from 3 are tried as 3, 4, 0, 1, 2.
  // A start outside the list means 0, which covers stepping past the last item.
  int first = start <= 0 || start >= n ? 0 : start;
  for (int k = 0; k < n; ++k) {
    int item = (first + k) % n;
    if (startsWith(searchText(list, item), prefix)) return item;
  }
  return -1;
}

static int forcedCase(const WND *w, int c) {
  // Uppercase wins if both bits are set.
  if (w->style & WS_UPPERCASE) return VALToUpper(uint8_t(c));
  if (w->style & WS_LOWERCASE) return VALToLower(uint8_t(c));
  return c;
}

// Types a key (or, without one, searches again) in the type-ahead text.
static void typeKey(WND *combo, WND *list, int key, bool withKey, long shift) {
  std::string &typed = WS().comboTypeAhead;
  FieldInstance *field = comboField(combo);
  bool listField = WSIsListField(field);
  int start = list->currentItem;
  size_t position = 0;
  if (listField) {
    // For a list field each key starts a new search behind the current item, so pressing the same
    // letter again steps through the items that begin with it.
    typed.clear();
    ++start;
  } else {
    typed = comboText(combo);
    position = std::min(size_t(std::max(combo->caretColumn, 0)), typed.size());
    // Ordered and clamped to the text, so a selection made backwards works too: in "Berlin", from
    // 4 to 1, the columns 1 to 3 go and "Bin" is left with the position at 1.
    size_t a = std::min(size_t(std::max(std::min(combo->selStartColumn, combo->selEndColumn), 0)), typed.size());
    size_t b = std::min(size_t(std::max(std::max(combo->selStartColumn, combo->selEndColumn), 0)), typed.size());
    if (hasSelection(combo) && a < b) {
      // The selected part does not count; the edit part keeps its text.
      typed.erase(a, b - a);
      position = a;
    }
  }
  // A negative limit counts as 0. When the room is used up the key is dropped, but the search
  // below still runs.
  size_t room = size_t(std::min(std::max(combo->textLimit, 0), kComboTypeAheadRoom));
  if (withKey && typed.size() < room) {
    typed.insert(std::min(position, typed.size()), 1, char(forcedCase(combo, key)));
    ++position;
  }
  int found = typed.empty() ? -1 : searchList(list, typed, start);
  if (!field || WSFieldEditOption(field)) {
    if (found >= 0) {
      if (listField) {
        // Goes through the combo, whose handler also copies the item's text into the edit part.
        SendMessage(combo, LB_SETCURSEL, found, 0);
      } else {
        SendMessage(list, LB_SELECT, found, (list->style & WS_MULTILINE) ? shift : 0);
      }
    } else if (list->currentItem >= 0) {
      SendMessage(list, LB_SETCURSEL, -1, 0);
    }
  }
  if (!WSIsLive(combo)) return;
  int column = int(position);
  // LB_SELECT has put the whole text of the found item into the edit part. With a field that is
  // not a list field, what was typed is written back over it; without a field the item's text
  // stays.
  if (field && !listField) {
    setComboText(combo, typed);
    if (withKey) column = std::min(column, std::max(combo->caretColumn, 0));
  }
  if (WSIsLive(combo)) {
    combo->caretColumn = column;
    placeCaret(combo, column);
  }
}

// BACKSPACE and DELETE in the combo's text.
static void deleteKey(WND *combo, WND *list, long key, long shift) {
  std::string text = comboText(combo);
  int column = combo->caretColumn;
  // With a selection both keys mean the same: typeKey without a key removes the selected part and
  // searches with the rest.
  if (hasSelection(combo) && size_t(std::min(combo->selStartColumn, combo->selEndColumn)) < text.size()) {
    typeKey(combo, list, 0, false, shift);
    return;
  }
  // In "abcd" with the caret at 2, BACKSPACE leaves "acd" and caret 1, DELETE leaves "abd" and
  // caret 2. At the edge of the text nothing happens.
  if (key == KEY_BACKSPACE) {
    if (column <= 0 || size_t(column) > text.size()) return;
    text.erase(size_t(column - 1), 1);
    --column;
  } else {
    if (column < 0 || size_t(column) >= text.size()) return;
    text.erase(size_t(column), 1);
  }
  setComboText(combo, text);
  if (!WSIsLive(combo)) return;
  combo->selStartLine = combo->selStartColumn = combo->selEndLine = combo->selEndColumn = 0;
  FieldInstance *field = comboField(combo);
  // The shortened text is not searched for. The list loses its current item, unless the field's
  // edit option is off: then item 0 is selected.
  if (field && !WSFieldEditOption(field)) {
    SendMessage(list, LB_SELECT, 0, 0);
  } else {
    SendMessage(list, LB_SETCURSEL, -1, 0);
  }
  if (!WSIsLive(combo)) return;
  if (column < combo->width - 1) combo->caretColumn = column;
  placeCaret(combo, combo->caretColumn);
}

// Shared by the edit part and the list. It returns 1 for a key it has dealt with and 0 for left
// and right, which either caller handles in its own way.
long ComboKey(WND *combo, WND *list, long key, long shift) {
  if (!WSIsLive(combo) || !WSIsLive(list)) return 0;
  switch (key) {
    case KEY_BACKSPACE:
    case KEY_DELETE:
      deleteKey(combo, list, key, shift);
      return 1;
    case KEY_HOME:
    case KEY_PAGEUP:
    case KEY_END:
    case KEY_PAGEDOWN:
    case KEY_UP:
    case KEY_DOWN:
      WS().comboTypeAhead.clear();
      // Calls the list box class directly. Sending the key to the list window would bring it back
      // here through ComboListProc without end.
      listBoxProc(list, WM_KEYDOWN, key, shift);
      return 1;
    case KEY_LEFT:
    case KEY_RIGHT:
      return 0;
    default:
      typeKey(combo, list, int(key & 0xff), true, shift);
      return 1;
  }
}

// The combo's messages.

static long keyDown(WND *w, long key, long shift) {
  WND *list = ComboList(w);
  if (!list) return editProc(w, WM_KEYDOWN, key, shift);
  if (WS().focus == list) {
    if (key == KEY_LEFT || key == KEY_RIGHT) return editProc(w, WM_KEYDOWN, key, shift);
    // The list's own procedure calls ComboKey and not this function, so the key does not circle
    // between the two windows.
    return SendMessage(list, WM_KEYDOWN, key, shift);
  }
  if (key == KEY_OPENLIST || (key == KEY_DOWN && (shift & 3))) {
    // Giving the list the focus is what opens it: its focus handler sets the shown flag and shows
    // the window.
    SendMessage(list, WM_SETFOCUS, 1, 0);
    return 1;
  }
  long result = ComboKey(w, list, key, shift);
  if (key == KEY_LEFT || key == KEY_RIGHT) return editProc(w, WM_KEYDOWN, key, shift);
  return result;
}

// The arrow is one cell, the last column of the top row, where drawArrow puts it.
static bool onArrow(const WND *w, long pos) { return PosX(pos) == w->right && PosY(pos) == w->top; }

static void drawArrow(WND *w) {
  if (simpleCombo(w) || !IsWindowVisible(w)) return;
  SetTextColours(w);
  HideMousePointer();
  PutWindowChar(w, LC_DOWN_ARROW, w->width - 1, 0);
  ShowMousePointer();
}

static long setCurrent(WND *w, long index) {
  WND *list = ComboList(w);
  if (!list) return 1;
  SendMessage(list, LB_SETCURSEL, index, 0);
  char text[kListTextRoom] = "";
  // Reads back the item the list now holds as current, not the index asked for, so the edit part
  // agrees with the list.
  SendMessage(list, LB_GETTEXT, reinterpret_cast<long>(text), list->currentItem);
  if (WSIsLive(w)) setComboText(w, text);
  return 1;
}

long ComboBoxWndProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  WND *list = ComboList(w);
  switch (message) {
    case WM_CREATE:
      return create(w, wparam, lparam);
    case WM_DESTROY:
      // Cleared first, so that ComboList finds nothing while the list is being destroyed.
      w->createData = nullptr;
      if (list) DestroyWindow(list);
      return WSIsLive(w) ? editProc(w, message, wparam, lparam) : 1;
    case WM_PAINT: {
      long result = editProc(w, message, wparam, lparam);
      // After the edit class, whose painting would otherwise cover the arrow.
      if (WSIsLive(w)) drawArrow(w);
      return result;
    }
    case WM_KEYDOWN:
      return keyDown(w, wparam, lparam);
    case WM_LBUTTONDOWN:
      if (list && !simpleCombo(w)) {
        if (onArrow(w, lparam)) {
          SendMessage(list, WM_SETFOCUS, 1, 0);
        } else {
          // A click beside the arrow goes to the list and then to the edit class as well.
          SendMessage(list, message, wparam, lparam);
        }
      }
      return WSIsLive(w) ? editProc(w, message, wparam, lparam) : 1;
    case WM_BUTTONUP: {
      long result = editProc(w, message, wparam, lparam);
      // Looked up again, since the edit class may have destroyed the list.
      list = ComboList(w);
      // Letting go on the arrow leaves the list as it is; anywhere else chooses the current item.
      if (list && !simpleCombo(w) && !onArrow(w, lparam)) SendMessage(list, LB_CHOOSE, list->currentItem, 0);
      return result;
    }
    case LB_SETCURSEL:
      return setCurrent(w, wparam);
    case WM_SETSIZE:
      // The size covers both parts: 6 rows become 5 for the list and 1 for the edit part.
      if (list) SendMessage(list, WM_SETSIZE, wparam, PackPos(PosX(lparam), PosY(lparam) - 1));
      return WSIsLive(w) ? editProc(w, message, wparam, PackPos(PosX(lparam), 1)) : 1;
    case LB_RESET:
      ComboResetTypeAhead(w);
      return list ? SendMessage(list, message, wparam, lparam) : 1;
    case LB_GETCURSEL:
    case LB_ADDSTRING:
    case LB_FINDEXACT:
    case LB_FINDPREFIX:
    case LB_DIR:
      // Without a list these answer -1, while LB_RESET answers 1.
      return list ? SendMessage(list, message, wparam, lparam) : -1;
    default:
      return editProc(w, message, wparam, lparam);
  }
}
