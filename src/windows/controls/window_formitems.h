// Form items: the item table of a form window (a block in the shape of a
// dialog template: the header, then count + 1 item slots, the last always
// of class 0), the ten constructors of the controls that show a form's
// fields, FormItemProc (the procedure of every control window of a form),
// and the item queries of the message pump and the window manager.
#pragma once
#include "windows/tree/window_records.h"

// The item table of a form window: made for count items and hung on the
// window as its creation data (null when count is negative or memory is
// short); freed again (1 when there was a table, else 0).
DialogTemplate *CreateFormItemTable(WND *formWindow, int count);
int FreeFormItemTable(WND *formWindow);
// The item table of a form window (null when it has none).
DialogTemplate *FormItemTable(WND *formWindow);

// The constructors: the control of item index of the item table of the
// form window on the parent's chain, at x, y of the parent's client area;
// null when the index is outside the table, no form window lies on the
// chain or the window cannot be made (the slot keeps class 0).
WND *CreateFormText(WND *parent, int index, const char *text, int x, int y, int width, int height, uint32_t style,
                    FieldInstance *field);
WND *CreateFormEditBox(WND *parent, int index, const char *text, int x, int y, int width, int height, uint32_t style,
                       FieldInstance *field);
WND *CreateFormCheckBox(WND *parent, int index, const char *text, int x, int y, int width, int height,
                        uint32_t style, FieldInstance *field);
WND *CreateFormRadioButton(WND *parent, int index, const char *text, int x, int y, int width, int height,
                           uint32_t style, FieldInstance *field);
WND *CreateFormButton(WND *parent, int index, const char *text, int x, int y, int width, int height, uint32_t style,
                      FieldInstance *field);
WND *CreateFormFrame(WND *parent, int index, const char *text, int x, int y, int width, int height, uint32_t style,
                     FieldInstance *field);
WND *CreateFormListBox(WND *parent, int index, const char *text, int x, int y, int width, int height, uint32_t style,
                       FieldInstance *field);
WND *CreateFormComboBox(WND *parent, int index, const char *text, int x, int y, int width, int height,
                        uint32_t style, FieldInstance *field);
WND *CreateFormGraphic(WND *parent, int index, const char *text, int x, int y, int width, int height, uint32_t style,
                       FieldInstance *field);
WND *CreateFormScrollBar(WND *parent, int index, const char *text, int x, int y, int width, int height,
                         uint32_t style, FieldInstance *field);

// The procedure of every form item window.
long FormItemProc(WND *window, int message, long wparam, long lparam);

// Moves every item window of the form window's table by the offsets.
void OffsetItemWindows(WND *formWindow, int rows, int columns);
// Whether x is the rightmost column of a LISTBOX of the current language
// window's form window (the list's scroll bar).
int IsListBoxScrollHit(WND *window, int x);
