// The answers the window system asks about the field behind a control
// (inactive, style bits, kept caret, list field, edit option, colours,
// shown with its parent) and the filling of those hooks and the menu hooks.
#include "forms/controls/field_controls.h"
#include "forms/fields/field_attributes.h"
#include "forms/menus/language_menus.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/tree/window_records.h"
#include "windows/window_hooks.h"

namespace {

// Answers questions about the field behind a window, so that the window system can ask them
// through a table of function pointers. CTLInstallHooks fills that table, which WSHooks returns by
// reference, and adds two menu functions. The answers come from the field's display bits, control
// flags, attributes and definition, and a null field is accepted throughout. Some calls send
// messages back to a window, to place the caret, ask a parent's colour or repaint.
constexpr int kNoFieldForeground = 16, kNoFieldBackground = 1;

// Definition flag bits of a control's look and the style bits they give.
enum : int { kFlagBlink = 1, kFlagHighlight = 2, kFlagUnderline = 4, kFlagReverse = 0x10 };
enum : int { kBitHighlight = 1, kBitBlink = 2, kBitReverse = 4, kBitUnderline = 8 };

}  // namespace

bool CTLFieldInactive(FieldInstance *f) {
  if (!f || !f->definition) return false;
  // A read-only field still counts as active; a level above it or an invisible field does not.
  return (f->display & FM_SHOW_INVISIBLE) || FMEffectiveLevel(f) > FM_LEVEL_READ_ONLY;
}

void CTLFieldStyleBits(FieldInstance *f, int *bits, int *listFlag) {
  *bits = 0;
  *listFlag = 0;
  if (!f) return;
  *bits = f->display & (FM_SHOW_UNDERLINE | FM_SHOW_REVERSE | FM_SHOW_BLINK | FM_SHOW_HIGHLIGHT);
  *listFlag = (f->display & FM_SHOW_REVERSE) ? 1 : 0;
}

// The two sets number the same looks differently, so the bits cannot be copied across: flags 5
// (blink and underline) become bits 10.
void CTLStyleBitsFromFlags(int flags, int *bits, int *listFlag) {
  *bits = 0;
  *listFlag = 0;
  if (flags & kFlagUnderline) *bits |= kBitUnderline;
  if (flags & kFlagReverse) {
    *bits |= kBitReverse;
    *listFlag = 1;
  }
  if (flags & kFlagHighlight) *bits |= kBitHighlight;
  if (flags & kFlagBlink) *bits |= kBitBlink;
}

// The kept caret itself is the control mask's (MSKInstallCaretHooks).
int CTLRestoreCaret(FieldInstance *f) {
  if (!f || !f->attributes.controlWindow || !WSKeepsCaret(f)) return 0;
  const long kept = WSGetKeptCaret(f);
  // Selects the one character at the kept position, with the end in the high half and the start in
  // the low half: position 3 gives 4 << 16 | 3.
  SendMessage(static_cast<WND *>(f->attributes.controlWindow), EM_SETSEL, 0, (kept + 1) << 16 | kept);
  return 1;
}

bool CTLIsListField(FieldInstance *f) { return f && f->definition && f->definition->controlKind == CTL_KIND_LIST; }

bool CTLFieldEditOption(FieldInstance *f) { return f && f->definition && (f->definition->control.editOption & 1); }

int CTLFieldColour(FieldInstance *f, WND *window, int which) {
  if (which != 0 && which != 1) return 0;
  if (!f) return which ? kNoFieldForeground : kNoFieldBackground;
  // In these calls which is 1 for the foreground and 0 for the background.
  const bool inherits = f->ctl.flags & (which ? CTL_FLAG_INHERIT_FOREGROUND : CTL_FLAG_INHERIT_BACKGROUND);
  if (!inherits) {
    const int32_t c = which ? f->attributes.foreground : f->attributes.background;
    return c == FM_COLOUR_NONE ? 0 : int(c);
  }
  WND *parent = f->parent ? static_cast<WND *>(f->parent->attributes.controlWindow) : nullptr;
  if (!parent && window) parent = window->parent;
  // A window must not be asked for its own inherited colour, as the query could come straight back
  // here.
  if (!parent || parent == window) return 0;
  return int(SendMessage(parent, FI_COLOURQUERY, which, 0) & 0xff);
}

int CTLRepaintIfFlagged(FieldInstance *f, WND *window, int which) {
  if (!f || !window) return 0;
  // Any other value of which gives flag 0, so the test below fails and nothing is painted.
  const uint16_t flag = which == 0 ? CTL_FLAG_INHERIT_BACKGROUND : which == 1 ? CTL_FLAG_INHERIT_FOREGROUND : 0;
  if (!(f->ctl.flags & flag)) return 0;
  SendMessage(window, WM_PAINT, 0, 0);
  return 1;
}

bool CTLShowWithParent(FieldInstance *f) { return !f || (f->ctl.flags & CTL_FLAG_SHOW_WITH_PARENT); }

void CTLInstallHooks() {
  WindowHooks &h = WSHooks();
  h.CTLFieldInactive = CTLFieldInactive;
  h.CTLFieldStyleBits = CTLFieldStyleBits;
  h.CTLStyleBitsFromFlags = CTLStyleBitsFromFlags;
  h.CTLRestoreCaret = CTLRestoreCaret;
  h.CTLIsListField = CTLIsListField;
  h.CTLFieldEditOption = CTLFieldEditOption;
  h.CTLFieldColour = CTLFieldColour;
  h.CTLShowWithParent = CTLShowWithParent;
  h.MNUCmdExit = MNUCmdExit;
  h.MNUSetItemText = MNUSetItemText;
}
