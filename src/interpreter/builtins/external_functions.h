// External functions ($userfunction 243, $paintfunction 252, $ddefunction
// 254): each call goes as one request message to the external-function
// program (named by ZEVARUV, default "./zevaruv") over a private System V
// message queue, and its reply message gives the result. The program is
// started at the first call of the session with the queue id as its only
// argument, and killed with its queue removed at the session's end. The
// message layout is in external_message.h.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

// The binder's part: the node's message buffer (in its result slot) sized
// for its arguments, with the result capacity and type in it.
void EVBindExternal(TreePoolHandle node);
// One call of the function of the n-ary node into result; on a failure the
// error of the system and then 5126 are raised and the result is null.
void EVCallExternal(TreePoolHandle node, ValueDescriptor *result);
// Ends the program (SIGKILL, reaped) and removes the queue; nothing when
// neither exists. Runs at every end of the session.
void EVKillExternal();
// Forgets the program and the queue (session start).
void EVResetExternal();

// Tests: the process id of the program (-1 none) and the queue id (-1 none).
int EVExternalProcess();
int EVExternalQueue();
