// FormItemProc, the procedure of every control window of a form: it binds
// the window to its item, takes the control's colours from the bound field,
// keeps a text control's scroll-bar bits in step with its text, routes a
// focus request on another language window's control to that form window
// and keeps the item's data text for set-text; and the item queries of the
// message pump and the window manager.
#include <cstring>

#include "runtime/memory/allocator.h"
#include "runtime/os/string_utils.h"
#include "windows/screen/window_device.h"
#include "windows/dialogs/window_dialog.h"
#include "windows/controls/window_formitems.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

namespace {

// Sits between a form's control windows and their classes: most messages are adjusted here and
// then passed to the control's own class procedure. The item record links the window to its field
// and data text; creation attaches it and destruction empties it. Colours are read from the field
// again on every paint, and scroll-bar bits are worked out from the current text, so neither has
// to be updated when its source changes. Focus requests depend on whether the control's form is
// the current window.
constexpr int kDisabledColourSlot = 29;
constexpr int kFieldForeground = 1;
constexpr int kFieldBackground = 0;

long classProc(WND *w, int message, long wparam, long lparam) {
  return WSCallWindowClassProc(w, message, wparam, lparam);
}

// Field colours count from 1 and window colours from 0, with -1 for none. Foregrounds wrap after
// 16 and backgrounds after 8: 16 gives 15 and 17 gives 0, while a background of 9 gives 0.
int8_t foregroundIndex(int c) { return int8_t(c <= 0 ? -1 : (c - 1) % 16); }
int8_t backgroundIndex(int c) { return int8_t(c <= 0 ? -1 : (c - 1) % 8); }

void coloursFromField(WND *w) {
  DialogItem *item = w->formItem;
  if (!item || !item->field) return;
  if (w->style & WS_DISABLED) {
    // Disabled controls take text and frame foreground from the system colour; enabled ones get
    // only the text foreground from the field and keep the frame's.
    const int8_t disabled = int8_t(GetSysColor(kDisabledColourSlot));
    w->colours[COLOUR_TEXT_FG] = disabled;
    w->colours[COLOUR_FRAME_FG] = disabled;
  } else {
    w->colours[COLOUR_TEXT_FG] = foregroundIndex(WSFieldColour(item->field, w, kFieldForeground));
  }
  const int8_t background = backgroundIndex(WSFieldColour(item->field, w, kFieldBackground));
  w->colours[COLOUR_TEXT_BG] = background;
  w->colours[COLOUR_FRAME_BG] = background;
  w->colours[COLOUR_EXTRA_BG] = background;
}

bool isTextControl(const WND *w) {
  return w->windowClass == CLS_EDITBOX || w->windowClass == CLS_LISTBOX || w->windowClass == CLS_TEXTBOX;
}

// The scroll-bar bits follow the lines and the widest line; a change
// repaints the frame.
void updateScrollBits(WND *w) {
  // Only the rows and columns inside the frame count: a height of 10 with one row above and one
  // below holds 8 lines, and the ninth sets WS_VSCROLL.
  const int rows = w->height - WSTopRows(w->style) - WSBottomRows(w->style);
  const int width = w->width - ((w->style & WS_BORDER) ? 2 : 0);
  uint32_t style = w->style & ~uint32_t(WS_VSCROLL | WS_HSCROLL);
  if (w->lineCount > rows) style |= WS_VSCROLL;
  if (w->longestLine > width) style |= WS_HSCROLL;
  // Without this return each paint would repaint the frame as well.
  if (style == w->style) return;
  w->style = style;
  SendMessage(w, WM_NCPAINT, 0, 0);
}

long setText(WND *w, long wparam, long lparam) {
  DialogItem *item = w->formItem;
  const int cls = w->windowClass;
  if (item && (cls == CLS_VAKRADIOBUTTON || cls == CLS_VAKCHECKBOX || cls == CLS_BUTTON || cls == CLS_FRAME)) {
    // The item owns its data text, so the old copy is freed and a new one made. The paint then
    // shows it, for a frame through WM_NCPAINT.
    MEMFree(item->dataText);
    item->dataText = UTStrDup(reinterpret_cast<const char *>(wparam));
    SendMessage(w, cls == CLS_FRAME ? WM_NCPAINT : WM_PAINT, 0, 0);
    return 1;
  }
  long result = classProc(w, WM_SETTEXT, wparam, lparam);
  if (!WSIsLive(w)) return result;
  const int rows = w->height - WSTopRows(w->style) - WSBottomRows(w->style);
  // Edit and text controls with two or more inner rows have their lines laid out again for the new
  // text.
  if (rows >= 2 && (cls == CLS_EDITBOX || cls == CLS_TEXT)) SendMessage(w, WM_COMMAND, TC_REFORMAT, 0);
  return result;
}

long focus(WND *w, long wparam, long lparam) {
  // Losing the focus goes straight to the class, whichever form the control is on.
  if (!wparam) return classProc(w, WM_SETFOCUS, wparam, lparam);
  WND *form = GetFormWindow(w);
  if (form == WSGetPlatformWindow(-1)) {
    classProc(w, WM_SETFOCUS, wparam, lparam);
    return 1;
  }
  // The form of another window gets the request in place of the control, and the control's class
  // does not see it.
  return SendMessage(form, WM_SETFOCUS, wparam, lparam);
}

}  // namespace

long FormItemProc(WND *w, int message, long wparam, long lparam) {
  if (!WSIsLive(w)) return 0;
  switch (message) {
    case WM_CREATE:
      // Attached before the class handles the creation, so that the item is already there.
      AttachDialogItem(w);
      break;
    case WM_DESTROY:
      if (DialogItem *item = w->formItem) {
        MEMFree(item->dataText);
        item->dataText = nullptr;
        // The link is cleared only if it still names this window; the item may have been bound to
        // another one. The item itself is not freed here.
        if (item->window == w) item->window = nullptr;
      }
      break;
    case WM_SETFOCUS:
      return focus(w, wparam, lparam);
    case WM_PAINT:
      coloursFromField(w);
      if (isTextControl(w)) updateScrollBits(w);
      // Changed scroll bits send a frame paint, which may have destroyed the window.
      if (!WSIsLive(w)) return 0;
      break;
    case WM_NCPAINT:
      coloursFromField(w);
      if (w->windowClass == CLS_EDITBOX) {
        WindowSystemState &s = WS();
        WND *had = s.focus;
        // The edit box's frame is painted with no focus window set, and the old one returns only
        // if it is still live.
        s.focus = nullptr;
        classProc(w, message, wparam, lparam);
        if (WSIsLive(had)) s.focus = had;
        return 1;
      }
      break;
    case WM_SETTEXT:
      return setText(w, wparam, lparam);
    case FI_COLOURQUERY: {
      DialogItem *item = w->formItem;
      // The cast brings the colour into 0 to 255, so a negative one does not come back as
      // negative; without a field the answer is 0.
      return item && item->field ? long(uint8_t(WSFieldColour(item->field, w, int(wparam)))) : 0;
    }
    case FI_FILLCHAR:
      w->fillChar = uint8_t(wparam & 0xff);
      break;
    default:
      break;
  }
  return classProc(w, message, wparam, lparam);
}

void OffsetItemWindows(WND *form, int rows, int columns) {
  DialogTemplate *table = FormItemTable(form);
  if (!table) return;
  // An entry of class 0 ends the table. Items without a live window are passed over.
  for (DialogItem *item = table->items; item->itemClass != 0; ++item) {
    // The move takes columns before rows, the reverse of this function's own order.
    if (WSIsLive(item->window)) MoveWindowBy(item->window, columns, rows);
  }
}

int IsListBoxScrollHit(WND *w, int x) {
  if (!WSIsLive(w) || w->windowClass != CLS_LISTBOX) return 0;
  WND *form = GetFormWindow(w);
  // True only for a list box on the current window's form, and only in its rightmost column.
  return form && form == WSGetPlatformWindow(-1) && x == w->right ? 1 : 0;
}
