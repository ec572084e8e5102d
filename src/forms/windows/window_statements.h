// The window statements (codes 220 to 256): the compiled statement as the
// window manager reads it (`WindowRequest`), its execution over the window
// operations, the statement options and the window attribute statement,
// and the evaluation of their operand expressions.
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"
#include "windows/formwin/window_formwin.h"

inline constexpr TreePoolHandle kNoOperand = 511;

// Statement codes.
enum : int16_t {
  WM_STMT_OPEN = 220,
  WM_STMT_CLOSE = 221,
  WM_STMT_SHOW = 222,
  WM_STMT_HIDE = 223,
  WM_STMT_ORDER = 224,
  WM_STMT_MOVE = 225,
  WM_STMT_CLEAR = 226,
  WM_STMT_SELECT = 227,
  WM_STMT_REDRAW = 229,
  WM_STMT_RESET = 230,
  WM_STMT_OPTION = 231,
  WM_STMT_OPEN_BY_ID = 232,
  WM_STMT_SIZE = 245,
  WM_STMT_SCROLL = 246,
  WM_STMT_INTERACTIVE_SIZE = 248,
  WM_STMT_SET_SHORT = 255,
  WM_STMT_SET = 256,
};

// Statement options of code 231.
enum : int16_t {
  WM_OPTION_CONSOLE_INPUT = 240,
  WM_OPTION_CONSOLE_OUTPUT = 241,
  WM_OPTION_RAISE = 242,
  WM_OPTION_NO_EFFECT = 243,
};

// Bits of the attribute statement's set and clear masks.
inline constexpr uint32_t kWMSetOption1 = 0x80, kWMSetOption2 = 0x100, kWMSetNavigation = 0x400;
inline constexpr uint32_t kWMSetTitle = 0x2000000, kWMSetStatus = 0x4000000;
inline constexpr uint32_t kWMSetBackground = 0x4000, kWMSetForeground = 0x8000, kWMSetBorder = 0x200;
inline constexpr uint32_t kWMSetActivation = 0x40, kWMSetKeepsFocus = 0x10;

struct WindowRequest {
  int16_t code = 0;
  uint32_t definitionId = 0;  // 0: the output window
  TreePoolHandle name = kNoOperand;
  int16_t subCode = 0;
  // Row and column values (column -2: the row holds a position code) and
  // the operand expressions, evaluated together.
  int16_t rowValue = 0, columnValue = 0;
  bool rowGiven = false, columnGiven = false;  // an operand for each (a value or an expression)
  TreePoolHandle row = kNoOperand, column = kNoOperand, height = kNoOperand, width = kNoOperand;
  // Opens: the definition's record, whether it is of the character kind,
  // the form it shows (its size), the parent it names.
  bool hasRecord = false;
  WindowRecord record{};
  bool characterKind = true;
  bool showsForm = false;
  int formHeight = 0, formWidth = 0;
  bool namesParent = false;
  uint32_t parentId = 0;
  std::string parentName;
  // Option statement (231): the option and its operand text.
  int16_t option = 0;
  TreePoolHandle optionText = kNoOperand;
  // Attribute statement (256).
  uint32_t setMask = 0, clearMask = 0;
  uint16_t notifySet = 0, notifyClear = 0;
  uint8_t navigation = 0, background = 0, foreground = 0, border = 0;
  TreePoolHandle title = kNoOperand, number = kNoOperand, text = kNoOperand, file = kNoOperand,
                 status = kNoOperand;
};

// What statements 245 and 246 resolve for their caller.
struct WindowResolved {
  int window = -1;
  int row = -1, column = -1;
};

struct FDRuntimeWindow;
// The request of an open from the window definition the dictionary loaded:
// its window record (the title points into the definition), whether it is
// a character window (no widget class, or class 2), the parent it names.
void WMRequestFromDefinition(const FDRuntimeWindow &definition, WindowRequest &request);

// Executes one window statement: 0 or an error code; the window number out.
int WMExecStatement(TreePoolHandle node, int flag, int *window);
int WMExecRequest(WindowRequest &request, int *window, WindowResolved *resolved = nullptr);
// The attribute statement over the target window.
int WMSetAttributes(int window, const WindowRequest &request);
int WMExecSetAttributes(WindowRequest &request, int *window);
// The statement options 240 to 243 (3805 for another number).
int WMSetOption(int option, const char *value);
// Operand expressions: a text of at most 64 characters without trailing
// blanks, a file name of at most 256 with its prefix expanded, a 16-bit
// number (0 when the expression gives no value; `given` tells).
std::string WMEvalText(TreePoolHandle expression);
std::string WMEvalPath(TreePoolHandle expression);
int16_t WMEvalShort(TreePoolHandle expression, bool *given = nullptr);
// A number of 2 or 4 bytes: false (and 0) when the expression gives none.
bool WMEvalInteger(TreePoolHandle expression, int bytes, int32_t *out);
