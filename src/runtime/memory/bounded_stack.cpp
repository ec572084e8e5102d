// The bounded stack (see bounded_stack.h).
#include "runtime/memory/bounded_stack.h"

#include "runtime/memory/allocator.h"
#include "runtime/errors/errors.h"
#include "runtime/os/string_utils.h"

// Keeps stacks of coded entries in an array of slots whose size is fixed when the stack is made.
// The depth set here is read only by RTSStackNew, so changing it leaves existing stacks alone. A
// push allocates an entry the first time it reaches a slot, and a pop releases the text but keeps
// the entry for the next push. Slots from top upward are therefore either null or hold a spare
// entry without text.
static int stackDepth = 40;

void RTSStackSetSize(int depth) {
  if (depth < 0) depth = 0;
  // The upper bound also keeps the depth within the int16_t that holds a stack's capacity.
  if (depth > 1000) depth = 1000;
  stackDepth = depth;
}

int RTSStackSize() { return stackDepth; }

static void freeStack(BoundedStack *stack) {
  if (stack == nullptr) return;
  // The walk covers the whole capacity, not just top, because popped entries remain in the slots
  // above it and would leak.
  for (int i = 0; i < stack->capacity; ++i) {
    if (stack->entries[i] != nullptr) {
      MEMFree(stack->entries[i]->text);
      MEMFree(stack->entries[i]);
    }
  }
  MEMFree(stack->entries);
  MEMFree(stack);
}

int16_t RTSStackNew(BoundedStack **stack) {
  // The caller's pointer must be null or a live stack before the call, as whatever it points to is
  // freed.
  freeStack(*stack);
  *stack = nullptr;
  auto *s = static_cast<BoundedStack *>(MEMAlloc(sizeof(BoundedStack)));
  auto **entries = static_cast<BoundedStackEntry **>(MEMAlloc(sizeof(BoundedStackEntry *) * size_t(stackDepth + 1)));
  if (s == nullptr || entries == nullptr) {
    MEMFree(s);
    MEMFree(entries);
    return EC_NO_STACK_MEMORY;
  }
  // Push and freeStack tell an unused slot by its null pointer, so each one must start out null.
  for (int i = 0; i < stackDepth; ++i) entries[i] = nullptr;
  s->top = 0;
  s->capacity = int16_t(stackDepth);
  s->entries = entries;
  *stack = s;
  return 0;
}

int16_t RTSStackPush(BoundedStack *stack, int16_t code, uint32_t value, const char *text) {
  if (stack == nullptr || stack->top >= stack->capacity) return EC_STACK_FULL;
  BoundedStackEntry *&slot = stack->entries[stack->top];
  if (slot == nullptr) {
    slot = static_cast<BoundedStackEntry *>(MEMAlloc(sizeof(BoundedStackEntry)));
    if (slot == nullptr) return EC_NO_STACK_MEMORY;
    slot->text = nullptr;
  }
  char *copy = nullptr;
  if (text != nullptr) {
    // The copy is made before the slot or top changes, so a failure here leaves the stack's
    // contents as they were.
    copy = UTStrDup(text);
    if (copy == nullptr) return EC_NO_STACK_MEMORY;
  }
  MEMFree(slot->text);
  slot->code = code;
  slot->value = value;
  slot->text = copy;
  stack->top++;
  return 0;
}

int16_t RTSStackPop(BoundedStack *stack, int depth, int16_t *code, uint32_t *value) {
  if (stack == nullptr || stack->top == 0) return EC_STACK_EMPTY;
  if (depth == -1) depth = stack->top - 1;
  if (depth < 0 || depth >= stack->top || stack->entries[depth] == nullptr) return EC_STACK_NO_ENTRY;
  BoundedStackEntry *e = stack->entries[depth];
  if (code != nullptr) *code = e->code;
  if (value != nullptr) *value = e->value;
  MEMFree(e->text);
  e->text = nullptr;
  // The entries above move down; the freed entry goes to the old top slot for reuse.
  for (int i = depth; i < stack->top - 1; ++i) stack->entries[i] = stack->entries[i + 1];
  // After the shift the two highest slots hold the same pointer. Popping depth 0 of A, B, C gives
  // B, C, C, and this store makes it B, C, A; otherwise C would be freed twice.
  stack->entries[stack->top - 1] = e;
  stack->top--;
  return 0;
}

int16_t RTSStackFind(const BoundedStack *stack, int16_t code, const char *name, uint32_t *value, int *depth) {
  if (stack == nullptr || stack->top == 0) return EC_STACK_EMPTY;
  for (int i = stack->top - 1; i >= 0; --i) {
    const BoundedStackEntry *e = stack->entries[i];
    if (e == nullptr) continue;
    // The match works one way only: a search for 147 does not find an entry of code 19.
    bool codeMatches = e->code == code || (code == 19 && e->code == 147);
    if (!codeMatches) continue;
    if (name != nullptr && (e->text == nullptr || UTCompareNoCaseZ(name, e->text) != 1)) continue;
    if (value != nullptr) *value = e->value;
    if (depth != nullptr) *depth = i;
    return 0;
  }
  return EC_STACK_NOT_FOUND;
}

int16_t RTSStackFree(BoundedStack **stack, int emptyError, int entryError) {
  if (stack == nullptr || *stack == nullptr) return 0;
  BoundedStack *s = *stack;
  int16_t result = 0;
  if (emptyError != 0 && s->top > 0) {
    ERRRaise(emptyError);
    result = int16_t(emptyError);
  }
  if (entryError != 0) {
    for (int i = 0; i < s->top; ++i) {
      // The texts belong to the entries, so the errors are raised before freeStack runs.
      if (s->entries[i] != nullptr && s->entries[i]->text != nullptr) ERRPushText(ERR_SLOT_OBJECT, s->entries[i]->text);
      ERRRaise(entryError);
    }
  }
  freeStack(s);
  *stack = nullptr;
  return result;
}
