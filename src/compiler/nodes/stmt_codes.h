// Statement codes (XSCode): the first word of every statement node. One
// numbering serves the compiler's builders, the dispatcher, the code file,
// the statement executor, transaction control and the form and window run
// time. Beside the codes: the dispatcher's class of each code (1 form,
// window and menu statements; 2 kept statements, recorded and not run; 0
// all others, run by the executor), the failure code of each class, and
// which codes are compiled control codes (jumps and procedure bookkeeping
// of the code file).
//
//   class 1: 14, 100-119, 123, 124, 161-168, 220-227, 229-232, 245, 246,
//            248, 253-256, 270-277                         (failure 5006)
//   class 2: 120, 122                                       (failure 5007)
//   class 0: every other code                               (failure 5003)
//   in compile mode the failure code of every class is 5004
//   compiled control codes: 133, 137-147, 170-176, 181-185
#pragma once
#include <cstdint>

enum XSCode : int16_t {
  XS_LIST_FILL_RUN = -5,
  XS_MEMBER_RESULT = 0,
  XS_LIST = 1,
  XS_ADD = 2,
  XS_CHANGE = 3,
  XS_DELETE = 4,
  XS_FIND = 5,
  XS_SORT = 6,
  XS_REPORT = 7,
  XS_COMPUTE = 8,
  XS_LOCATE = 9,
  XS_INDEX_WORK = 10,
  XS_PASSWORD = 11,
  XS_ENCRYPT = 12,
  XS_DECRYPT = 13,
  XS_FORM_FROM_SET = 14,
  XS_LOGIN = 15,
  XS_LET = 16,
  XS_OUTPUT = 17,
  XS_IF = 18,
  XS_WHILE = 19,
  XS_ELSEIF = 20,
  XS_SET_EVAL = 21,
  XS_KEEP = 22,
  XS_GROUP = 23,
  XS_DISTINCT = 24,
  XS_ORDER = 25,
  XS_SCAN_STEP = 26,
  XS_FILTER = 27,
  XS_SET_SCAN_STEP = 28,
  XS_DOCUMENT_STEP = 29,
  XS_ERASE_FILE = 30,
  XS_SORT_STEP = 31,
  XS_CALL_BEGIN = 32,
  XS_CALL_END = 33,
  XS_LOCAL = 34,
  XS_CALL_ARGUMENTS = 35,
  XS_SET_ALGEBRA = 36,
  XS_SORTED_RESULT = 37,
  XS_SOURCE_READ = 38,
  XS_INPUT = 39,
  XS_SET = 40,
  XS_END_MARKER = 41,
  XS_READ_DEFINITION = 42,  // read an object's definition records (form run time)
  XS_VALUES_TO_TEXTS = 43,  // list of values as texts
  XS_WRITE_PAGE = 45,  // write a page of lines (form report)
  XS_SET_NUMBERED_ENTRY = 46,  // store a value under a number
  XS_EVALUATE_COORDINATES = 47,  // evaluate the coordinates of a list
  XS_STORE_FORM = 48,
  XS_ERASE_OBJECT = 49,
  XS_NEXT = 50,
  XS_PREVIOUS = 51,
  XS_TOP = 52,
  XS_BOTTOM = 53,
  XS_RUN_EDITOR = 54,  // run the editor on a file (passed over by the agent)
  XS_OUTPUT_FILE = 55,
  XS_TRANSACTION = 56,
  XS_END_TRANSACTION = 57,
  XS_QUIT_TRANSACTION = 58,
  XS_STORE_MENU = 59,
  XS_DISPOSE = 60,
  XS_OPEN_QUERY = 61,
  XS_CLOSE_QUERY = 62,
  XS_PRINT = 66,
  XS_COMPILE_SKIPPABLE = 67,  // left out of compiled code while SET option 111 is on
  XS_EDIT = 68,
  XS_WINDOW_WORK = 89,
  XS_END_SESSION = 90,
  XS_SYSTEM = 91,
  XS_CONNECT = 92,
  XS_DISCONNECT = 93,
  XS_REMOTE_EXEC = 94,
  XS_REMOTE_PROC = 95,
  XS_SERVER_WRAPPER = 96,
  XS_FORM_STARTUP = 100,
  XS_FORM_OPEN = 101,
  XS_FORM_DISPLAY = 102,
  XS_FORM_CLOSE_CAPTURE = 103,  // close the forms capture file
  XS_FORM_IN = 104,
  XS_FORM_RELEASE = 105,
  XS_FORM_SHORT_CHANGE = 106,  // short attribute change
  XS_FORM_KEYS = 107,
  XS_FORM_MODE = 108,
  XS_CLEARSCREEN = 109,
  XS_FORM_SET = 110,
  XS_FORM_REPORT = 111,
  XS_FORM_FIELD_MOVE = 112,  // field navigation and positioning
  XS_KEY_LIST = 113,
  XS_CURSOR_ONE = 114,
  XS_CURSOR_TWO = 115,
  XS_CURSOR = 116,
  XS_FORM_CLEARSCREEN = 117,
  XS_FORM_CHANGE = 118,  // attribute change of fields
  XS_FORM_CLOSE = 119,
  XS_WINDOW_STARTUP = 120,
  XS_DEFINE_HOLDER = 122,
  XS_FORM_OPEN_LISTED = 123,  // form open that carries its component list
  XS_FORM_ATTRIBUTES = 124,
  XS_CREATE_MEMORY_SET = 127,
  XS_SET_CONNECTOR = 129,
  XS_XML_ROW_ELEMENT = 130,
  XS_INTERPRETED_ONLY = 133,  // refused in compiled code (9123)
  XS_SET_SEQUENCE = 134,
  XS_RETURN_VALUE = 135,
  XS_TRANSFORM = 136,
  XS_ELSE = 137,
  XS_ENDIF = 138,
  XS_ENDWHILE = 139,
  XS_CONTINUE = 140,
  XS_BREAK = 141,
  XS_PROCEDURE_START = 142,
  XS_PROCEDURE_END = 143,
  XS_RETURN = 144,
  XS_BYE = 145,
  XS_STOP = 146,
  XS_WHILE_ALWAYS = 147,
  XS_FORM_SCROLL = 161,
  XS_SCROLL_KEYS = 162,
  XS_FORM_SAVE = 163,
  XS_FORM_RESTORE = 164,
  XS_WHOLE_FORM_ATTRIBUTES = 165,
  XS_LIST_FILL = 166,
  XS_LIST_FILL_2 = 167,
  XS_DYNAMIC_LIST = 168,
  XS_COLUMN_VALUES = 169,  // column values of a set
  XS_ON = 170,  // ON (compiled); in the executor: column texts of a set
  XS_ENDON = 171,
  XS_EXCEPTION = 172,  // SET EXCEPTION, and the entry of an ON handler (compiled)
  XS_LABEL = 173,
  XS_GOTO = 174,
  XS_GOTO_PREVIOUS = 175,
  XS_GOTO_NEXT = 176,
  XS_LOCAL_PROCEDURE_NAME = 181,
  XS_LOCAL_CALL = 182,
  XS_PROCEDURE_BEGIN = 183,
  XS_LOCAL_PROCEDURE_END = 184,
  XS_LOCAL_PROCEDURE_BEGIN = 185,
  XS_CALL = 200,
  XS_WINDOW_OPEN_RECORD = 220,  // open a window from its record
  XS_WINDOW_CLOSE = 221,  // WINDOW CLOSE
  XS_WINDOW_ACTIVATE = 222,  // WINDOW ACTIVATE
  XS_WINDOW_DEACTIVATE = 223,  // WINDOW DEACTIVATE
  XS_WINDOW_DISPLAY = 224,  // WINDOW DISPLAY
  XS_WINDOW_MOVE = 225,  // WINDOW MOVE
  XS_WINDOW_CLEARSCREEN = 226,  // WINDOW CLEARSCREEN
  XS_WINDOW_SELECT = 227,  // WINDOW SET CURRENTSET or FOCUS
  XS_WINDOW_UNUSED = 228,  // not run (class 0; the window run time refuses it)
  XS_SCREEN_CLEARSCREEN = 229,  // SCREEN CLEARSCREEN
  XS_SCREEN_RESET = 230,  // SCREEN RESET
  XS_WINDOW_CONSOLE = 231,  // console input and output options of a window
  XS_WINDOW_OPEN = 232,  // WINDOW OPEN (by definition id)
  XS_FORM_CLEARSCREEN_LIST = 238,  // the form node of variant 12 (no statement form builds it)
  XS_WINDOW_SIZE = 245,  // WINDOW SIZE
  XS_WINDOW_SCROLL = 246,  // WINDOW SCROLL
  XS_WINDOW_RESOLVE = 248,  // resolve a window for the caller
  XS_WINDOW_SPARE_LOW = 253,  // form class, refused by the window run time
  XS_WINDOW_SPARE_HIGH = 254,  // form class, refused by the window run time
  XS_WINDOW_SET_SHORT = 255,  // window attributes, copied into a WINDOW SET node
  XS_WINDOW_SET = 256,
  XS_MENU_OPEN = 270,
  XS_MENU_DISPLAY = 271,
  XS_MENU_IN = 272,
  XS_MENU_CHANGE = 273,  // menu attribute change
  XS_MENU_CLOSE = 274,
  XS_MENU_CLEARSCREEN = 275,
  XS_MENU_ATTRIBUTES = 276,
  XS_MENU_TOOLBAR = 277,
  XS_INIT_PERUSER = 300,};

enum XSClass : int16_t {
  XS_CLASS_EXECUTOR = 0,  // run by the statement executor
  XS_CLASS_FORM = 1,      // run by the form and window run time
  XS_CLASS_KEPT = 2,      // recorded in the StmtContext, not run
};

constexpr int16_t XS_FAIL_EXECUTOR = 5003;
constexpr int16_t XS_FAIL_COMPILE = 5004;
constexpr int16_t XS_FAIL_FORM = 5006;
constexpr int16_t XS_FAIL_KEPT = 5007;

// The class of any code (0 for codes without an entry).
XSClass XSCodeClass(int code);
// True for the compiled control codes.
bool XSIsCompiledControl(int code);
// The dumper's name of a code; null for a code this numbering does not know.
const char *XSCodeName(int code);
// True when the node's second word is the next node of its chain; false for
// the codes whose second word is an operand (1, 3 to 6, 8, 9, 17, 21 to 25,
// 36 and 91): their node ends the chain.
bool XSHasNextWord(int code);

// The dispatcher's classification: the class and the failure code of a
// statement code (5004 for every class while CompilerFlags.compileMode is
// set); returns 0.
int16_t CMPStatementClass(int code, int16_t *cls, int16_t *failureCode);
