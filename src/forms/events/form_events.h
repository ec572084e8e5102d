// Form events: the pool of 50 FormEvent records allocated once for the
// session, the request queues of the open form levels (a PointerList per
// level, newest event last and taken first), and the run time's event
// information that the event system variables are filled from.
//
// Invariants:
//  1. A record is either in the free list (in use 0) or owned by exactly
//     one holder (a queue or the caller that took it); FMEventFree puts it
//     back and frees its request data.
//  2. A record in a queue is in use; a queue is drained before it is freed.
#pragma once
#include <cstdint>

#include "forms/windows/window_input.h"
#include "interpreter/event_vars.h"
#include "runtime/memory/pointer_list.h"

struct FieldInstance;

enum : int { FM_EVENT_POOL_SIZE = 50, FM_QUEUE_STEP = 5 };
// Event types.
enum : int32_t { FM_EVENT_INPUT = 0, FM_EVENT_MOVE_TO = 5, FM_EVENT_ENTER = 6, FM_EVENT_NONE = 255 };
constexpr int16_t FM_MARK_NONE = -1;

// The request data of an event: enter a field (first, second) or move to
// a field (leave flag, direction flag, key code).
struct FormRequest {
  FieldInstance *field = nullptr;
  int32_t first = 0, second = 0, key = 0;  // enter: first, second; move: leave, direction, key
};

struct FormEvent {
  int16_t inUse = 0;
  int32_t type = FM_EVENT_NONE;  // while free: the index of the next free record (-1 none)
  int16_t mark = FM_MARK_NONE;   // a request's queue length a trim cuts back to
  WMInputRecord message{};
  FormRequest *request = nullptr;  // owned; freed with the event
};

// Allocates the pool and chains it free: 1, or 0 when it cannot be had.
int FMEventPoolInit();
// Frees the pool (the session's end and tests).
void FMEventPoolRelease();
// A record of the free list (in use, type 255, mark -1, no request, a
// blank message), or null when all 50 are in use.
FormEvent *FMEventAlloc();
FormEvent *FMEventMake(int32_t type, const WMInputRecord *message, FormRequest *request, int16_t mark);
// Puts the record back (its request data freed): 1; 0 for null or a free one.
int FMEventFree(FormEvent *event);
// The records in use.
int FMEventsInUse();

// Queues. The queueing calls return 0 when no record or request can be had.
PointerList *FMQueueCreate();
void FMQueueFree(PointerList *queue);
bool FMQueueEmpty(const PointerList *queue);
int FMQueueEvent(PointerList *queue, FormEvent *event);
FormEvent *FMQueuePeek(const PointerList *queue);
int FMQueueEnterField(PointerList *queue, FieldInstance *field, const WMInputRecord *message, int16_t first,
                      int16_t second);
int FMQueueMoveTo(PointerList *queue, FieldInstance *field, const WMInputRecord *message, int key, int direction,
                  int leave, int16_t mark);
// The newest event, taken out of the queue; with an empty queue the next
// input (FMReadInput) as a new type-0 event, the event information reset.
FormEvent *FMNextEvent(PointerList *queue);
// Frees events until n remain: whether any was freed.
bool FMQueueTruncate(PointerList *queue, int n);
// Frees every queued event: how many there were.
int FMQueueClear(PointerList *queue);
int FMQueueDropAll(PointerList *queue);
// A request on top (type 5 or 6): with mark -1 it alone is freed (1), else
// the queue is cut back to its mark (the number freed); otherwise 0.
int FMQueueTrimRequest(PointerList *queue);
// Called when the window layer reads a message; does nothing.
void FMEventHook();

// Waits for the next key of the output window (mode 2): a pending break
// gives 259; 459 is passed over unless the form level is a menu; 427
// toggles the insert mode (not in a framed form) and is passed over.
int FMReadInput(WMInputRecord *record);

// The event information of the run time.
struct FormEventInformation {
  int16_t key = -1, finalKey = -1;
  EventInformation info;  // what the event variables read
};
FormEventInformation &FMEventInformation();
// The reset values; the key state keeps its bits 0 and 1, the second
// flags byte loses bit 0.
void FMResetEventInformation();
// Fills the event system variables from the event information.
void FMPublishEventInformation();
