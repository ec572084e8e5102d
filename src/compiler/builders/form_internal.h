// What the form, menu and window builders share inside the compiler: a
// zeroed node with its code and the null next word, and raising an error
// with its text.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

// The argument slot of the name or text in error.
constexpr int CMP_ARG_TEXT = 2;

// A node of size bytes in the statement region (zeroed), its first word
// the code and its second 511; null (the pool's error raised) when full.
uint8_t *CMPNewFormNode(int size, int16_t code, TreePoolHandle *handle);
struct DictObject;
// The number of a window from its definition; -1 after raising.
int32_t CMPWindowNumber(const DictObject *window);
// The quote state of a character: a quote 3, "(" 1, ")" 2, "Z" 4; 0 for
// any other (the key list 113 and the window attributes' quote mode).
int8_t CMPQuoteState(int character);
// Raises code with the text as argument 2 (none when null); gives 511.
TreePoolHandle CMPFormRaise(int16_t code, const char *text);
// A numeric constant (type 6, not a host variable): true and its value.
bool CMPNumericConstant(TreePoolHandle handle, double *value);
// A text constant's bytes and length; null for anything else.
const char *CMPTextConstant(TreePoolHandle handle, int *length);
