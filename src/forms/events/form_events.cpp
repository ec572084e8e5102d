// The event pool, the request queues, the input read of FMNextEvent and
// the event information (see form_events.h).
#include "forms/events/form_events.h"

#include <new>

#include "forms/fields/field_table.h"
#include "forms/buffers/buffer_tables.h"

namespace {

// Hands out event records from a fixed pool, stacks them in request queues and falls back to the
// keyboard when a queue is empty. Queueing a request wraps it in a record, which then owns it;
// FMNextEvent takes the newest record out, and its caller must give it back with FMEventFree. Free
// records are chained by index through their type member, starting at firstFree. The event
// information is a second shared state, reset and refilled for each input read.
FormEvent *pool = nullptr;
int firstFree = -1;
int inUse = 0;

// Key codes of the read.
enum : int { kCtrlLetterLast = 26, kLetterOffset = 64 };
// Modifier bits of the input message and the key state bits they go to.
enum : uint8_t {
  kStateAlt = 0x10, kStateCtrl = 0x20, kStateShift = 0x40, kStateKeptByReset = 0x03, kState2ClearedByReset = 0x01,
};

int indexOf(const FormEvent *e) { return int(e - pool); }

}  // namespace

int FMEventPoolInit() {
  if (!pool) {
    pool = new (std::nothrow) FormEvent[FM_EVENT_POOL_SIZE];
    if (!pool) return 0;
  }
  // A repeated call puts records still held by a queue back into the free list too, so queues must
  // be drained first. In a new pool the request pointers are null and the delete does nothing.
  for (int i = 0; i < FM_EVENT_POOL_SIZE; ++i) {
    delete pool[i].request;
    pool[i] = FormEvent{};
    pool[i].type = i + 1 < FM_EVENT_POOL_SIZE ? i + 1 : -1;
  }
  firstFree = 0;
  inUse = 0;
  return 1;
}

void FMEventPoolRelease() {
  if (!pool) return;
  for (int i = 0; i < FM_EVENT_POOL_SIZE; ++i) delete pool[i].request;
  delete[] pool;
  pool = nullptr;
  firstFree = -1;
  inUse = 0;
}

FormEvent *FMEventAlloc() {
  if (!pool && !FMEventPoolInit()) return nullptr;
  if (firstFree < 0) return nullptr;
  FormEvent *e = &pool[firstFree];
  // The link must be read before the record is blanked, because type holds it only while the
  // record is free.
  firstFree = e->type;
  *e = FormEvent{};
  e->inUse = 1;
  ++inUse;
  return e;
}

FormEvent *FMEventMake(int32_t type, const WMInputRecord *message, FormRequest *request, int16_t mark) {
  FormEvent *e = FMEventAlloc();
  if (!e) return nullptr;
  e->type = type;
  if (message) e->message = *message;
  e->request = request;
  e->mark = mark;
  return e;
}

int FMEventFree(FormEvent *e) {
  // Refusing a record that is already free keeps it from entering the chain twice, which would
  // hand it to two owners.
  if (!e || !pool || e < pool || e >= pool + FM_EVENT_POOL_SIZE || !e->inUse) return 0;
  delete e->request;
  *e = FormEvent{};
  e->type = firstFree;
  firstFree = indexOf(e);
  --inUse;
  return 1;
}

int FMEventsInUse() { return inUse; }

PointerList *FMQueueCreate() { return PLCreate(FM_QUEUE_STEP); }

void FMQueueFree(PointerList *queue) { PLFree(queue); }

bool FMQueueEmpty(const PointerList *queue) { return PLCount(queue) == 0; }

int FMQueueEvent(PointerList *queue, FormEvent *e) { return queue && e ? PLPush(queue, e) : 0; }

FormEvent *FMQueuePeek(const PointerList *queue) {
  const int n = PLCount(queue);
  return n > 0 ? static_cast<FormEvent *>(PLItemAt(queue, n - 1)) : nullptr;
}

namespace {

int queueRequest(PointerList *queue, int32_t type, FormRequest *request, const WMInputRecord *message, int16_t mark) {
  // A failed allocation in either caller arrives here as null.
  if (!request) return 0;
  FormEvent *e = FMEventMake(type, message, request, mark);
  if (!e) {
    // No record has taken the request yet, so it is freed here; once FMEventMake has succeeded,
    // FMEventFree releases both.
    delete request;
    return 0;
  }
  if (!FMQueueEvent(queue, e)) {
    FMEventFree(e);
    return 0;
  }
  return 1;
}

}  // namespace

int FMQueueEnterField(PointerList *queue, FieldInstance *field, const WMInputRecord *message, int16_t first,
                      int16_t second) {
  FormRequest *r = new (std::nothrow) FormRequest{field, first, second, 0};
  return queueRequest(queue, FM_EVENT_ENTER, r, message, FM_MARK_NONE);
}

int FMQueueMoveTo(PointerList *queue, FieldInstance *field, const WMInputRecord *message, int key, int direction,
                  int leave, int16_t mark) {
  // The order changes here: leave goes into first and direction into second, unlike the order of
  // the parameters.
  FormRequest *r = new (std::nothrow) FormRequest{field, leave, direction, key};
  return queueRequest(queue, FM_EVENT_MOVE_TO, r, message, mark);
}

int FMReadInput(WMInputRecord *record) {
  for (;;) {
    const int key = WMscrmap(2, FMOutputWindow(), record, 0);
    record->key = key;
    // Tested before the codes that are passed over, so that exhausted input ends the loop instead
    // of being read again.
    if (WMInputExhausted()) return key;
    const FormRuntimeState *s = FMLive();
    if (key == WMK_WINDOWEVENT && !(s && s->menu)) continue;
    if (key == WMK_REDISPLAY) {
      FormRuntimeState *live = FMLive();
      // Mode 1 becomes 2 and any other value becomes 1. In a framed form the mode stays, but the
      // key is still swallowed.
      if (live && !live->windowed) live->insertMode = live->insertMode == 1 ? 2 : 1;
      continue;
    }
    return key;
  }
}

FormEvent *FMNextEvent(PointerList *queue) {
  if (const int n = PLCount(queue); n > 0) return static_cast<FormEvent *>(PLRemoveAt(queue, n - 1));
  WMInputRecord record;
  FMReadInput(&record);
  FMResetEventInformation();
  // A control letter arrives as 1 to 26 and is turned into its capital: Ctrl-A comes as 1 and
  // becomes 65. With Alt held as well the code stays as it is.
  if (record.kind == WMI_KEY && record.key >= 1 && record.key <= kCtrlLetterLast &&
      (record.shift & kWMShiftControl) && !(record.shift & kWMShiftAlt))
    record.key += kLetterOffset;
  EventInformation &info = FMEventInformation().info;
  info.keyCharacter = int16_t(record.key);
  info.state = uint8_t(info.state & ~(kStateAlt | kStateCtrl | kStateShift));
  if (record.shift & kWMShiftAlt) info.state |= kStateAlt;
  if (record.shift & kWMShiftControl) info.state |= kStateCtrl;
  if (record.shift & kWMShiftShift) info.state |= kStateShift;
  return FMEventMake(FM_EVENT_INPUT, &record, nullptr, FM_MARK_NONE);
}

bool FMQueueTruncate(PointerList *queue, int n) {
  bool freed = false;
  // The second test ends the loop at an empty queue when n is negative.
  while (PLCount(queue) > n && PLCount(queue) > 0) {
    FMEventFree(static_cast<FormEvent *>(PLRemoveAt(queue, PLCount(queue) - 1)));
    freed = true;
  }
  return freed;
}

int FMQueueClear(PointerList *queue) {
  const int n = PLCount(queue);
  FMQueueTruncate(queue, 0);
  if (queue) PLReset(queue);
  return n;
}

int FMQueueDropAll(PointerList *queue) { return FMQueueClear(queue); }

int FMQueueTrimRequest(PointerList *queue) {
  FormEvent *top = FMQueuePeek(queue);
  if (!top || (top->type != FM_EVENT_MOVE_TO && top->type != FM_EVENT_ENTER)) return 0;
  if (top->mark == FM_MARK_NONE) {
    FMEventFree(static_cast<FormEvent *>(PLRemoveAt(queue, PLCount(queue) - 1)));
    return 1;
  }
  const int before = PLCount(queue);
  // The mark is passed by value before the top record is freed. With 5 events and a mark of 2,
  // three are freed and 3 is returned.
  FMQueueTruncate(queue, top->mark);
  return before - PLCount(queue);
}

void FMEventHook() {}

FormEventInformation &FMEventInformation() {
  static FormEventInformation information;
  return information;
}

void FMResetEventInformation() {
  FormEventInformation &e = FMEventInformation();
  // Both bytes are saved before the whole record is overwritten: a state of 0x31 comes back as
  // 0x01, a state2 of 0x05 as 0x04.
  const uint8_t state = e.info.state & kStateKeptByReset;
  const uint8_t state2 = e.info.state2 & uint8_t(~kState2ClearedByReset);
  e = FormEventInformation{};
  e.info.state = state;
  e.info.state2 = state2;
}

void FMPublishEventInformation() { XSSetEventVariables(FMEventInformation().info); }
