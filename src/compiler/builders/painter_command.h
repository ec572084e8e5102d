// The painter call of the DEFINE statements: the generated command
// "$VAKPainter('name','directory','letter')" that the statement loop runs
// as its next statement.
#pragma once
#include <string>

#include "dictionary/dict_types.h"

// Definition kinds of the painter call (the letters F, D, M and W).
enum : int { CMP_PAINT_FORM = 1, CMP_PAINT_DISPLAY = 2, CMP_PAINT_MENU = 3, CMP_PAINT_WINDOW = 4 };

// Builds the painter call for the name (length bytes) of a definition kind
// in a directory (null: blanks) and makes it the pending command, unless
// the session only checks syntax; gives the text (one buffer, so a second
// call overwrites the first).
const std::string &CMPPainterCommand(const char *name, int length, int kind, const DictObject *directory);
