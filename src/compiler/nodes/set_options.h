// The SET options: every option number named once, and one table of them
// (number, option word, kind, range of a numeric value) that the SET
// builders of the compiler and the executor's SET routine both read.
//
// Kinds: what the builder makes of the value and what the executor reads.
//   none         no value (SAVE, RESTORE, RESET, XML, XMLSIMPLE)
//   switch       program switches 2 to 5 and 30 to 34: an on/off constant
//                acting while the statement is parsed (kept in compiled code)
//   session      the compiler's session switches: an on/off constant acting
//                while parsed, nothing built
//   server mode  1 to 3 while parsed (107, 108)
//   block factor 1 to 100 while parsed (132)
//   text         a text constant or an expression
//   number       a 16-bit constant or an expression, in [low, high]
//   on/off       "on" or "off" as "1" or "0", or an expression
//   value word   an on/off word or an expression, always left to run time
//   form switch  the forms and window SET options: on/off as for on/off,
//                in a node whose code is 110 (150 to 156) or 231 (240 to
//                243), run by the form and window run time
// The executor reads none, text and number as they are and every other
// kind as on/off.
#pragma once
#include <cstdint>

enum : int16_t {
  SETOPT_ECHO = 2,
  SETOPT_COMPILED = 3,
  SETOPT_FLOW = 4,
  SETOPT_ECHO_STATEMENTS = 5,
  SETOPT_LOCAL_FIRST = 30,  // SET LOCAL of 2 to 5: 30 to 33
  SETOPT_LOCAL_ECHO = 30,
  SETOPT_LOCAL_COMPILED = 31,
  SETOPT_LOCAL_FLOW = 32,
  SETOPT_LOCAL_ECHO_STATEMENTS = 33,
  SETOPT_ACCOUNTING = 34,
  SETOPT_OUTPUT_DOCUMENT = 65,
  SETOPT_DELIMITER = 66,
  SETOPT_HEADINGS = 67,
  SETOPT_COLUMN = 68,
  SETOPT_INFORMATION = 69,
  SETOPT_ERRORS = 70,
  SETOPT_WARNINGS = 71,
  SETOPT_MESSAGES = 72,
  SETOPT_OUTPUT_APPEND = 73,
  SETOPT_PAUSE = 74,
  SETOPT_PAGESIZE = 75,
  SETOPT_PAGEWIDTH = 76,
  SETOPT_BREAKABLE = 77,
  SETOPT_NULLTEXT = 78,
  SETOPT_SAVE = 79,
  SETOPT_RESTORE = 80,
  SETOPT_DEADLOCK_RETRY = 81,
  SETOPT_PROGRESS = 82,
  SETOPT_PROGRESS_STEP = 83,
  SETOPT_TRANSACTION_FLOW = 84,
  SETOPT_RESET = 85,
  SETOPT_CHANGE_HOOKS = 86,
  SETOPT_REQUIRED_CHECK = 87,
  SETOPT_TERMINATOR = 88,
  SETOPT_ENCLOSURE = 89,
  SETOPT_LINEFEED = 90,
  SETOPT_DOCUMENT_FORMAT = 91,
  SETOPT_ESCAPES = 92,
  SETOPT_LINE_LENGTH = 93,
  SETOPT_LOCK_TIMEOUT = 94,
  SETOPT_OUTPUT_TRIM = 95,
  SETOPT_OUTPUT_FORMAT = 96,
  SETOPT_INPUT_FORMAT = 97,
  SETOPT_DERIVED = 98,
  SETOPT_WIDTHS = 99,
  SETOPT_STOP_ERRORS = 100,
  SETOPT_IDLE_FIRST = 101,  // 101 and 110: accepted, kept, read by nothing
  SETOPT_BAREWORDS = 102,
  SETOPT_SINGLE_STEP = 103,
  SETOPT_MEMBER_CHECK = 104,
  SETOPT_XREF = 105,
  SETOPT_DEPENDENCY = 106,
  SETOPT_SERVER_COMPILE = 107,
  SETOPT_SERVER_MODE = 108,
  SETOPT_SQL_TRACE = 109,   // the SQL trace of server statements at prepare
  SETOPT_IDLE_THIRD = 110,
  SETOPT_SKIP_SKIPPABLE = 111,  // statements of XS_COMPILE_SKIPPABLE stay out of code files
  SETOPT_HEX_ESCAPES = 112,
  SETOPT_MASKS = 113,
  SETOPT_MESSAGES_WINDOW = 114,
  SETOPT_DEFAULT_TYPE = 115,
  SETOPT_READ_LOCKS = 116,
  SETOPT_LOCK_LIMIT = 117,
  SETOPT_CHANGE_LOG = 118,
  SETOPT_STATEMENT_TX = 119,
  SETOPT_KEY_TIMEOUT = 120,
  SETOPT_XML = 125,
  SETOPT_XML_HEADER = 126,
  SETOPT_XML_SIMPLE = 128,
  SETOPT_FOR_UPDATE = 131,
  SETOPT_BLOCKFACTOR = 132,
  SETOPT_VALIDDATE = 133,
  SETOPT_SERVERSETS = 134,
  SETOPT_NULLSLAST = 135,
  SETOPT_JAVATRACE = 136,
  SETOPT_FORM_FIRST = 150,  // 150 to 156: the forms SET options (statement 110)
  SETOPT_FORM_MESSAGES = 150,
  SETOPT_FORM_SAVE = 151,
  SETOPT_FORM_IN = 152,
  SETOPT_FORM_FUNCTIONKEYS = 153,
  SETOPT_CURSOR = 154,
  SETOPT_FORM_LAST = 156,
  SETOPT_WINDOW_FIRST = 240,  // 240 to 243: the window SET options (statement 231)
  SETOPT_WINDOW_IN = 240,
  SETOPT_WINDOW_OUTPUT = 241,
  SETOPT_WINDOW_OUTPUT_ACTIVATE = 242,
  SETOPT_WINDOW_IN_ACTIVATE = 243,
  SETOPT_WINDOW_LAST = 243,
};

// The word of SET TRANSACTION DEFAULTTYPE that names update transactions.
constexpr int16_t SETOPT_WRITE_WORD = 31;

enum SetOptionKind : uint8_t {
  SETKIND_NONE,
  SETKIND_SWITCH,
  SETKIND_SESSION,
  SETKIND_SERVER_MODE,
  SETKIND_BLOCK_FACTOR,
  SETKIND_TEXT,
  SETKIND_NUMBER,
  SETKIND_ON_OFF,
  SETKIND_VALUE_WORD,
  SETKIND_FORM_SWITCH,
};

struct SetOptionSpec {
  int16_t number;
  // The option word the SET grammar looks up itself (not a keyword of the
  // language, so a field or variable of that name keeps its meaning
  // elsewhere); null for options written with keywords.
  const char *word;
  SetOptionKind kind;
  // A numeric value's range, checked when the option is applied (the
  // builder only checks that a constant fits 16 bits).
  int16_t low, high;
};

// The row of an option number; null for a number that names no option of
// the table (the documents 65 and 73 have their own builder).
const SetOptionSpec *CMPSetOptionSpec(int option);
// The option of an option word (case-insensitive), 0 when the word names
// none; "write" gives SETOPT_WRITE_WORD.
int16_t CMPOptionWord(const char *word);
