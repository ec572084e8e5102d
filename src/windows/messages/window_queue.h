// Messages and input of the window system: posting and sending messages
// (with the system requests), the post, deferred-paint and input rings, the
// message pumps GetMessage and DispatchMessages, hit testing, and the start
// of the window system.
#pragma once
#include "windows/tree/window_records.h"

long PostMessage(WND *window, int message, long wparam, long lparam);
long SendMessage(WND *window, int message, long wparam, long lparam);
// The system request of a message number (SendMessage runs it for no window
// or after a non-zero result); *hasResult tells whether it gives its own.
long WSSystemRequest(WND *window, int message, long wparam, long lparam, bool *hasResult);
int GetMessage(WND **window, int *message, long *wparam, long *lparam);
int PeekMessage(MSG *found, WND *window, int first, int last, int flags);
int DispatchMessages();
// Delivers the posted messages queued now and the deferred paints; reads no
// input (a quit or end-modal message is dropped).
void WSDeliverPostedMessages();
void FlushDeferredPaints();
void PurgeWindowMessages(WND *window);
// Drops the queued messages of a window and its descendants (the posts) and
// its deferred paints; PurgeWindowMessages also takes the focus and caret.
void WSDropQueuedMessages(WND *window);
void PushInputEvent(int event, int x, int y);
// The input provider (null: none): asked for the next event whenever the
// input ring and the message ring are both empty, before GetMessage and
// DispatchMessages give up; it queues an input event or posts a message and
// answers true, or answers false when it has nothing.
void WSSetInputProvider(bool (*provider)());
void PollMouse();
WND *WindowFromPoint(int x, int y);
// The window that receives keys (40 and 49).
WND *WSKeyTarget();
int InitWindowSystem();
// How often InitWindowSystem ran in this process (a program without the
// window system keeps it at 0).
int WSStartCount();
