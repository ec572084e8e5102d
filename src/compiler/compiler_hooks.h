// Upward calls of the compiler: services of the interpreter (and later of
// the forms run time and the agent) that compiler code calls. Each hook has
// a do-nothing or error default; the higher library or the program's
// start-up fills it in. Every upward call of this layer is listed here.
#pragma once
#include <cstdint>

#include "text_channel.h"
#include "tree_pool.h"

struct CompilerHooks {
  // Interpreter: the session's output channel, where source lines and
  // statements are echoed. Unset or null: echo goes nowhere.
  TextChannel *(*outputChannel)() = nullptr;
  // Interpreter: the handle of an output statement node (code 17) over a
  // set specification (511 none), a column list, a line-end flag (1 or 0)
  // and a set-specification context; 511 when it cannot be made. Unset: 511.
  TreePoolHandle (*outputNode)(TreePoolHandle setSpec, TreePoolHandle columns, int lineEnd, int context) = nullptr;
};

CompilerHooks &CMPHooks();
