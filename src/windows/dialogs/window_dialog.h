// Dialog boxes from templates: the DIALOG class procedure and the procedure
// of its item windows, the "MsgBox" template, and the item operations that
// dialogs and form windows share: look-ups, keyboard navigation, mnemonics
// and the text routines of a combo box item.
#pragma once
#include "windows/tree/window_records.h"

long DialogWndProc(WND *window, int message, long wparam, long lparam);
long DialogItemProc(WND *window, int message, long wparam, long lparam);
// WM_CREATE of an item window (dialog item or form item): takes the item
// from the create data and links item and window; the item has no field yet.
void AttachDialogItem(WND *window);

// The notices an item sends its dialog with WM_COMMAND (lparam) when it
// gains and loses the focus.
inline constexpr long DN_FOCUSGAINED = 131;
inline constexpr long DN_FOCUSLOST = 132;
// The command a dialog gets on RETURN in an item that does not take it, and
// the command that cancels it.
inline constexpr long DC_RETURN = 0;
inline constexpr long DC_CANCEL = 1;
// Keys an item hands to its dialog.
inline constexpr long KEY_DIALOG_785 = 785;

// The message box's template, filled in before each use.
DialogTemplate *MsgBoxTemplate();
// Puts the "MsgBox" template's contents into a record.
void WSInitMsgBoxTemplate(DialogTemplate *dialogTemplate);

// Look-ups over the items up to the first of class 0.
DialogItem *FindDialogItem(DialogTemplate *dialogTemplate, long id, int itemClass);
WND *GetDialogItemWindow(DialogTemplate *dialogTemplate, long id);
DialogItem *FindItemOfWindow(DialogTemplate *dialogTemplate, const WND *window);
long CurrentItemId(DialogTemplate *dialogTemplate);

// The COMBOBOX item's text in the template or item table of a window.
void SetDialogItemText(WND *window, long id, const char *text);
void GetDialogItemText(WND *window, long id, char *buffer, long length);

// Focus to the next or previous item that is not TEXT or BOX.
void NextDialogItem(DialogTemplate *dialogTemplate);
void PreviousDialogItem(DialogTemplate *dialogTemplate);
// An Alt+letter or Alt+digit key as an item's mnemonic; 1 when a text had it.
int DialogMnemonic(DialogTemplate *dialogTemplate, int key);
