// The bounded stack: a stack of {code, value, text} entries whose capacity is
// the stack depth set from the option "compiler stack"; the code generator
// keeps its open blocks, jumps and labels on such stacks.
#pragma once
#include <cstdint>

struct BoundedStackEntry {
  int16_t code;
  uint32_t value;
  char *text;  // the entry's own copy, or null
};

struct BoundedStack {
  int16_t top;                   // number of entries on the stack
  int16_t capacity;              // the stack depth when the stack was made
  BoundedStackEntry **entries;   // capacity slots; an entry is kept for reuse after a pop
};

// The capacity of stacks created from now on (clamped to 0..1000; 40 at first).
void RTSStackSetSize(int depth);
int RTSStackSize();
// Frees a stack already at *stack (raising nothing), then makes an empty one:
// 0, or 9100 when memory runs out.
int16_t RTSStackNew(BoundedStack **stack);
// 0; 9110 when the stack is full; 9100 when memory runs out.
int16_t RTSStackPush(BoundedStack *stack, int16_t code, uint32_t value, const char *text);
// Takes the top entry (depth -1) or the entry at depth (0 the bottom; the
// entries above move down one place) and releases its text: 0; 9111 when the
// stack is empty; 9112 when no entry is at that depth (nothing changes).
int16_t RTSStackPop(BoundedStack *stack, int depth, int16_t *code, uint32_t *value);
// Searches from the top down for the first entry of the code (code 19 also
// matches code 147) whose text, when a name is given, equals it without regard
// to case: 0 with its value and depth; 9113 when none matches, 9111 when empty.
int16_t RTSStackFind(const BoundedStack *stack, int16_t code, const char *name, uint32_t *value,
                     int *depth);
// With emptyError not 0 and entries left: raises it once and the result is
// it (else 0); with entryError not 0 raises it once per entry left, with the
// entry's text as argument 3 when it has one. Frees everything; *stack = null.
int16_t RTSStackFree(BoundedStack **stack, int emptyError, int entryError);
