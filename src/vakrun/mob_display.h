// The running of statements that the painter builds in the tree pool: the
// pool mark (front 1 of the tree pool, read by every builder at its start
// and set back at its end so that its nodes are given up together), the
// display numbers of built displays (counting down from -10 after command
// I), the display node and the runner of a built statement.
#pragma once
#include <cstdint>

#include "runtime/memory/tree_pool.h"

enum : int16_t {
  MOB_FIRST_DISPLAY_NUMBER = -10,
};

// The tree pool's quiet mode for the life of a builder: a full pool (or no
// memory for a page) is then the builder's 3601, never a raised code or
// the end of the process.
class MOBQuietPool {
 public:
  MOBQuietPool();
  ~MOBQuietPool();
  MOBQuietPool(const MOBQuietPool &) = delete;
  MOBQuietPool &operator=(const MOBQuietPool &) = delete;

 private:
  bool was_;
};

// The pool mark: front 1 of the tree pool.
TreePoolHandle MOBGetPoolMark();
void MOBSetPoolMark(TreePoolHandle mark);
// Back to the mark that command I recorded (MOBStartDisplays).
void MOBResetPoolMark();
// Command I: records the session's pool mark and starts the display
// numbers again at -10.
void MOBStartDisplays();
// A new display number: -10, -11, ...
int32_t MOBNextDisplayNumber();

// The display node (statement code 102, the compiled FORM DISPLAY node, with
// its input sub-node when input is set) over a reference of kind 3 to the
// open display at position (occurrence) 1, 1 with empty links; 511 when
// the pool is full.
TreePoolHandle MOBInitWindowNode(bool input);
// Builds the display node and runs it (with input the field input loop
// takes the keys); the pool mark is set back. 0, 3601 or the runner's code.
int16_t MOBShowWindow(bool input);
// Runs a built statement as the current statement of the StmtContext (its
// fronts from the pool mark, its handle, the keep flag; the caller's are
// put back afterwards): codes 101, 102, 105, 107 and 112 through the form
// statement runner (a failure 5006), any other through the statement
// executor (a failure 5003). With keep flag 1 *result is the statement
// handle left in the StmtContext, else 511.
int16_t MOBRunDisplay(TreePoolHandle node, int keep, TreePoolHandle *result);
// Places the terminal's cursor at the painter cursor and reads one key on
// the screen (the terminal stays in screen mode: MOBCommand leaves it).
int MOBReadKeyAtCursor();
// Shows the canvas with the cursor at the painter cursor, reads one key and
// stores into the command record the cursor row and column, the form and
// field under the cursor, the 20-character text of the exit that the key
// would make (its name: "exitkey", "transmitkey" or "enterfield") and
// as name the key's name for key codes below 0 or from 256 up, else the
// typed character. *key is the key code. 0, 3601 or the runner's code.
int16_t MOBShowCursor(int *key);
// The slot of the first live field (of a live form) whose cells hold the
// painter cursor; -1 none.
int MOBFieldAtCursor();
