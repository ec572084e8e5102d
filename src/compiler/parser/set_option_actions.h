// The grammar actions of the SET statements of options: option words the
// grammar looks up, named constants in the place of an option word, SET
// TRANSACTION DEFAULTTYPE and SET OUTPUT switches. Internal to the parser.
#pragma once
#include <cstdint>

#include "compiler/builders/set_builders.h"
#include "runtime/memory/tree_pool.h"

// SET [LOCAL] word value: the option word's node, or 4805 with the word.
TreePoolHandle PRSSetWord(const char *word, TreePoolHandle value, bool local);
// Keeps a copy of an option word; the copy.
const char *PRSKeepSetWord(const char *word);
// Keeps the name of the constant just read (its text when it was a number
// written out); PRSSetConstantName gives it back.
void PRSKeepSetConstantName();
const char *PRSSetConstantName();
// SET TRANSACTION DEFAULTTYPE: 3 (READ) or the word or constant of value
// 31 (update, 1); any other value reports 4805 with its name.
TreePoolHandle PRSSetDefaultType(int value, const char *name);
// A number written with a minus: the negated constant.
TreePoolHandle PRSNegativeSetValue(TreePoolHandle number);
// SET OUTPUT constant value: options 98, 99 and 113 only, else 4805.
TreePoolHandle PRSSetOutputSwitch(int code, const char *name, TreePoolHandle value);
// SET word OUTPUT document [APPEND]: the trace form for the word of value 2
// (ECHO); any other word 4805.
TreePoolHandle PRSSetTraceOutput(int code, const char *name, DictObject *document, bool append);
