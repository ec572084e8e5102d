// Window creation and destruction, the window-system globals, and the
// memory wrappers with the out-of-memory handling.
#include <cstring>

#include "runtime/memory/allocator.h"
#include "windows/controls/window_combobox.h"
#include "windows/screen/window_device.h"
#include "windows/controls/window_formitems.h"
#include "windows/formwin/window_formwin.h"
#include "windows/screen/window_geometry.h"
#include "windows/window_hooks.h"
#include "windows/menus/window_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/dialogs/window_msgbox.h"
#include "windows/messages/window_queue.h"
#include "windows/window_state.h"
#include "windows/tree/window_tree.h"

// Creates and destroys windows and manages the memory of their records. CreateWindow fills a
// zeroed record, adds it to the live list and only then sends it messages; WSDestroyWindow takes
// the children down first and frees the record last. Both work on the shared state from WS(). A
// window may be destroyed during its own creation messages, so CreateWindow tests WSIsLive before
// it goes on or returns the pointer. When memory runs out the desktop is sent WM_DESTROY and no
// further window is created.
WND *GetDesktopWindow() { return WS().desktop; }
bool IsWindow(const WND *window) { return window && WSIsLive(window); }
WND *GetFocus() { return WS().focus; }

void *WSCalloc(size_t count, size_t size) {
  // The division finds a product that would overflow before it is computed, so no block smaller
  // than asked for is returned.
  if (count && size > SIZE_MAX / count) {
    WSOutOfMemory();
    return nullptr;
  }
  size_t bytes = count * size;
  void *block = MEMAlloc(bytes ? bytes : 1);
  if (!block) {
    WSOutOfMemory();
    return nullptr;
  }
  std::memset(block, 0, bytes ? bytes : 1);
  return block;
}

void *WSMalloc(size_t size) {
  void *block = MEMAlloc(size ? size : 1);
  if (!block && size) WSOutOfMemory();
  return block;
}

void *WSRealloc(void *block, size_t size) {
  void *grown = MEMRealloc(block, size ? size : 1);
  if (!grown && size) WSOutOfMemory();
  return grown;
}

void WSFree(void *block) { MEMFree(block); }

void WSOutOfMemory() {
  WindowSystemState &s = WS();
  if (s.outOfMemory) return;
  // The flag is set first: allocations that fail while the windows are being destroyed return at
  // the test above instead of starting again.
  s.outOfMemory = true;
  if (s.desktop) SendMessage(s.desktop, WM_DESTROY, 0, 0);
}

static char *copyText(const char *text) {
  size_t n = std::strlen(text);
  char *copy = static_cast<char *>(WSMalloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

void WSFreeRecord(WND *w) {
  // A combo's list owns its item record.
  if (w->wndProc == ComboListProc) WSFree(w->formItem);
  WSFree(w->title);
  WSFree(w->savedCells);
  WSFree(w->text);
  WSFree(w->lineOffsets);
  WSFree(w->undoText);
  WSFree(w->barText);
  WSRetireRecord(w);
}

void WSChildren(WND *w, std::vector<WND *> &out) {
  out.clear();
  for (WND *c = w->firstChild; c; c = c->nextSibling) out.push_back(c);
  for (WND *c : WS().windows) {
    // Unlinked children are known only by their parent pointer; the inSiblingList test keeps
    // linked ones from being listed twice.
    if (c->parent == w && !c->inSiblingList) out.push_back(c);
  }
}

WND *CreateWindow(int windowClass, const char *title, int x, int y, int height, int width, void *createData,
                  WND *parent, WNDPROC wndProc, uint32_t style) {
  WindowSystemState &s = WS();
  if (s.outOfMemory) return nullptr;
  if (windowClass < 0 || windowClass >= CLS_COUNT) return nullptr;
  if (parent && !WSIsLive(parent)) return nullptr;
  WND *w = static_cast<WND *>(WSCalloc(1, sizeof(WND)));
  if (!w) return nullptr;
  try {
    w->redraw = 1;
    w->fillChar = ' ';
    w->textFlags = 0;
    w->inSiblingList = 0;
    w->activeChild = nullptr;
    w->updateRect = kEmptyRect;
    w->wndProc = wndProc ? wndProc : WSClass(windowClass).wndProc;
    // -1 means the full screen size. It is settled before the centring below, which needs the real
    // size: width 40 on 80 columns gives x 20.
    if (height == -1) height = WSScreenHeight();
    if (width == -1) width = WSScreenWidth();
    if (w->wndProc != SystemMenuProc) {
      if (x == -1) x = (WSScreenWidth() - width) / 2;
      if (y == -1) y = (WSScreenHeight() - height) / 2;
    }
    if (title) style |= WS_CAPTION;
    for (int c = windowClass, steps = 0; c >= 0 && c < CLS_COUNT && steps < CLS_COUNT; ++steps) {
      style |= WSClass(c).style;
      c = WSClass(c).parentClass;
    }
    if (!parent) parent = s.desktop;
    if (parent) {
      // Here x and y count from the parent's client corner: parent left 10, border 1 and x 3 give
      // 14. In the other branch they are screen positions, moved only if they lie left of or above
      // the client area.
      if ((WSIsLanguageWindow(parent) && windowClass != CLS_MENUBAR) || parent->windowClass == CLS_FRAME) {
        x += parent->left + WSBorderColumns(parent->style);
        y += parent->top + WSTopRows(parent->style);
      } else if (!(style & WS_UNCLIPPED) && parent->windowClass != CLS_COMBOBOX) {
        if (x < WSClientLeft(parent)) x = WSClientLeft(parent);
        if (y < WSClientTop(parent)) y = WSClientTop(parent);
      }
    }
    w->windowClass = windowClass;
    w->createData = createData;
    w->left = x;
    w->top = y;
    // Right and bottom are inclusive: x 5 and width 10 end at 14.
    w->right = x + width - 1;
    w->bottom = y + height - 1;
    w->height = height;
    w->width = width;
    if ((style & WS_OWNSCROLLBARS) && height > 2 && width > 2) style |= WS_BORDER;
    w->style = style;
    if (title) w->title = copyText(title);
    w->parent = parent;
    w->showState = w->prevShowState = SHOW_NORMAL;
    w->restoreRect = WSWindowRect(w);
    WSCopyClassColours(w);
  } catch (...) {
    // The record is not live yet, so it is freed directly; after WSAddLive a failure goes through
    // WM_DESTROY.
    WSFreeRecord(w);
    throw;
  }
  // The window must be live before WM_CREATE, as a procedure such as TextBoxWndProc ignores
  // windows that are not.
  WSAddLive(w);
  if (!parent && !s.desktop) s.desktop = w;
  try {
    SendMessage(w, WM_CREATE, 0, 0);
    if (WSIsLive(w) && IsWindowVisible(w) && w != s.desktop) SendMessage(w, WM_SHOWWINDOW, 0, 0);
  } catch (...) {
    if (WSIsLive(w)) SendMessage(w, WM_DESTROY, 1, 0);
    throw;
  }
  return WSIsLive(w) ? w : nullptr;
}

void DestroyWindow(WND *w) { SendMessage(w, WM_DESTROY, 1, 0); }

static bool onStack(WND *top, WND *WND::*link, const WND *w) {
  int guard = 0;
  // The count stops the walk if the links form a ring.
  for (WND *e = top; e && guard < 100000; e = e->*link, ++guard) {
    if (e == w) return true;
  }
  return false;
}

// Forgets every reference the window system holds to a record about to be freed.
static void forget(WND *w) {
  WindowSystemState &s = WS();
  if (s.focus == w) s.focus = nullptr;
  if (s.hitTestWindow == w) s.hitTestWindow = nullptr;
  if (s.caretOwner == w) s.caretOwner = nullptr;
  if (s.editKeySelection == w) s.editKeySelection = nullptr;
  if (s.scrollBarDrag == w) s.scrollBarDrag = nullptr;
  if (s.frameShowing == w) s.frameShowing = nullptr;
  if (s.editPress == w) s.editPress = nullptr, s.editDragging = false;
  if (s.trackWindow == w) s.trackWindow = nullptr;
  if (s.desktop == w) s.desktop = nullptr;
  if (s.outline.parent == w) s.outline.parent = nullptr;
  if (s.menus.openPopDown == w) s.menus.openPopDown = nullptr;
  for (WND *&stacked : s.menus.cascade) {
    if (stacked == w) stacked = nullptr;
  }
  for (WND *o : s.windows) {
    if (o->activeChild == w) o->activeChild = nullptr;
    if (o->ownedWindow == w) o->ownedWindow = nullptr;
    if (o->menuBarWindow == w) o->menuBarWindow = nullptr;
    if (o->statusBarWindow == w) o->statusBarWindow = nullptr;
    if (o->lastFocusItem == w) o->lastFocusItem = nullptr;
    if (o->focusBeforeMenu == w) o->focusBeforeMenu = nullptr;
    if (o->helpLink == w) o->helpLink = nullptr;
    if (o->parent == w) o->parent = nullptr;
  }
}

void WSDestroyWindow(WND *w, bool focusToParent) {
  WindowSystemState &s = WS();
  w->showState = SHOW_DESTROYING;
  if (onStack(s.captureTop, &WND::captureLink, w)) SendMessage(w, SR_POPCAPTURE, 0, 0);
  if (onStack(s.modalTop, &WND::modalLink, w)) SendMessage(w, SR_POPMODAL, 0, 0);
  if (WND *owned = w->ownedWindow) {
    // The link is cut first so that the nested destruction cannot come back to it.
    w->ownedWindow = nullptr;
    if (owned != w) SendMessage(owned, WM_DESTROY, 1, 0);
  }
  SendMessage(w, WM_HIDEWINDOW, 0, 0);
  WSUnlink(w);  // a procedure that ignored the hide still leaves the list
  std::vector<WND *> children;
  for (;;) {
    // The list is built anew for each child, since destroying one may remove others.
    WSChildren(w, children);
    if (children.empty()) break;
    // The linked children top down first, then the unlinked ones.
    WND *child = nullptr;
    for (WND *c : children) {
      if (c->inSiblingList) child = c;
    }
    if (!child) child = children.front();
    // The focus moves up to w, so the step after the loop decides where it goes.
    if (s.focus == child) s.focus = w;
    SendMessage(child, WM_DESTROY, 1, 0);
    // A procedure that refused to die goes all the same.
    if (WSIsLive(child) && child->parent == w) WSDestroyWindow(child);
  }
  if (s.focus == w) {
    if (focusToParent) {
      FocusParentWindow();
    } else {
      s.focus = nullptr;
    }
  }
  if (w->parent && w->parent->activeChild == w) w->parent->activeChild = nullptr;
  PurgeWindowMessages(w);
  bool ownResult = false;
  // If w is still on a stack after the pop messages above, the request is now made directly,
  // without going through a message.
  if (onStack(s.captureTop, &WND::captureLink, w)) WSSystemRequest(w, SR_POPCAPTURE, 0, 0, &ownResult);
  if (onStack(s.modalTop, &WND::modalLink, w)) WSSystemRequest(w, SR_POPMODAL, 0, 0, &ownResult);
  // References go first, then the live entry, then the memory; w must not be used after this.
  forget(w);
  WSRemoveLive(w);
  WSFreeRecord(w);
}
