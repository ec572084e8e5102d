// Destroying the controls of a field and of its members, the lists and
// buffers they hold, and the field's label.
#include "forms/controls/field_controls.h"
#include "forms/display/field_display.h"
#include "forms/masks/display_masks.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/tree/window_tree.h"
#include "windows/window_state.h"

namespace {

void destroyWindow(FieldInstance *f) {
  WND *w = static_cast<WND *>(f->attributes.controlWindow);
  f->attributes.controlWindow = nullptr;
  if (!w || !WSIsLive(w)) return;
  // Hidden first: what lies beneath it is shown again.
  if (w->style & WS_VISIBLE) SendMessage(w, WM_HIDEWINDOW, 0, 0);
  DestroyWindow(w);
}

}  // namespace

void CTLDestroyControl(FieldInstance *f) {
  if (!f || !f->definition) return;
  const bool closing = CTLMenuBarClosing();
  FieldAttributes &a = f->attributes;
  FMControlState &c = f->ctl;
  const bool formLevel = f->parent == nullptr;
  if (!formLevel && !closing) {
    if (a.labelOwn) {
      a.label.clear();
      a.labelOwn = false;
    }
  }
  switch (f->definition->controlKind) {
    case CTL_KIND_GROUP:
      // The form-level instance's window is the output window's platform
      // window: it stays.
      a.controlWindow = nullptr;
      if (!closing) a.checkedMembers.clear();
      return;
    case CTL_KIND_MENU_ITEM:
      return;
    case CTL_KIND_FRAME:
    case CTL_KIND_RADIO_GROUP:
      destroyWindow(f);
      if (!closing) a.checkedMembers.clear();
      return;
    case CTL_KIND_EDIT:
    case CTL_KIND_COMBO:
      if (f->show.control && f->show.control == f->attributes.controlWindow) {
        f->show.control = nullptr;
        FMSetMaskState(*f, uint8_t(FMMaskState(*f) & ~MSK_STATE_MASK_BUILT));
      }
      destroyWindow(f);
      if (!closing) c.text.clear();
      return;
    default:
      destroyWindow(f);
      return;
  }
}

void CTLDestroyTree(FieldInstance *f) {
  if (!f) return;
  // Members first: their windows live in this field's window.
  for (FieldInstance *child : f->creation) CTLDestroyTree(child);
  for (FieldInstance *child : f->children)
    if (child->definition && child->definition->controlKind == CTL_KIND_MENU_ITEM) CTLDestroyTree(child);
  CTLDestroyControl(f);
}
