// The EDITBOX class: the text-entry control, single-line or multi-line, with
// a caret, insert and overwrite modes, keyboard and mouse selection, undo of
// the last deletion, word wrap with soft ('\n') and hard ('\r') breaks, a
// text limit, case forcing, alignment, and the hook record through which the
// forms run time binds a control to a field.
#pragma once
#include <cstdint>

#include "windows/tree/window_records.h"

long EditBoxWndProc(WND *window, int message, long wparam, long lparam);

// The capacity of a new or cleared control's text, and the default limit.
inline constexpr uint32_t kEditMultiLineSize = 1024;
inline constexpr uint32_t kEditSingleLineSize = 256;
inline constexpr int32_t kEditDefaultLimit = 65001;
// The highest textLimit EM_LIMITTEXT sets.
inline constexpr long kEditMaxLimit = 64999;
// The tab width of multi-line controls.
inline constexpr int kEditTabWidth = 4;
// The capacity grows in steps of this many characters while typing.
inline constexpr uint32_t kEditGrowStep = 64;

// What a hook is asked, passed by address; the hook may change it.
struct EditHookRequest {
  uint8_t proceed;   // 1 on entry; a hook clears it to stop the key or selection
  int16_t key;       // slot 2: the reduced cursor key; slot 3: the key itself
  int32_t kept;      // the bound field's kept caret position
  int32_t position;  // -1 on entry (the requested start for a selection); the hook sets it
};

using EditHook = void (*)(FieldInstance *field, EditHookRequest *request);

// The hook slots (EM_SETHOOK wparam).
enum EditHookSlot : int {
  EH_FOCUSGAINED = 0,
  EH_FOCUSLOST = 1,
  EH_CURSORKEY = 2,
  EH_OTHERKEY = 3,
  EH_SLOTS = 4,
};

// The hook record, kept in window long 0 and owned by the control.
struct EditHooks {
  EditHook slots[EH_SLOTS];
};

// The column offset at which the caret of a right-aligned or centred control
// is shown: the alignment padding of the caret line (right-aligned: the cell
// of the character before the caret).
int WSEditAlignOffset(WND *window);
