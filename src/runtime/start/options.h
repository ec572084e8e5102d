// The option table: 125 configuration options filled at start-up from the
// configuration files config.vak, config.db, config.def and #config.def, and
// read by number by every subsystem afterwards.
#pragma once
#include <cstdint>

// Option numbers (the number is the option's place in the table).
enum OptionNumber : int {
  OPT_DATABASE_PATH = 0,
  OPT_WORK_PATH = 1,
  OPT_CLEAR_SNOW = 2,
  OPT_BUFFERS = 3,
  OPT_FILES = 4,
  OPT_SORT_BUFFERS = 5,
  OPT_DIRECTORIES = 6,
  OPT_DESCRIPTORS = 7,
  OPT_MAXIMUM_FORMS = 8,
  OPT_MAXIMUM_FORM_FIELDS = 9,
  OPT_BANNER = 10,
  OPT_ERROR_TRACE = 11,
  OPT_COMPILER_STACK = 12,
  OPT_MULTIUSER_FILE_TABLE_SIZE = 13,
  OPT_COMPILER_BUFFERS = 14,
  OPT_RUNTIME_FILES = 15,
  OPT_RUNTIME_BUFFERS = 16,
  OPT_RUNTIME_TRACE = 17,
  OPT_MAXIMUM_PARAMETERS = 18,
  OPT_PARAMETER_SIZE = 19,
  OPT_FILE_STATISTICS = 20,
  OPT_NOVELL_LOCKING = 21,
  OPT_VAKICG_DATASIZE = 22,
  OPT_MAXIMUM_READ_COUNT = 23,
  OPT_MAXIMUM_WRITE_COUNT = 24,
  OPT_MEMORY = 25,
  OPT_TIMEOUT = 26,
  OPT_AUDIT_UPDATES = 27,
  OPT_SCREEN_IO = 28,
  OPT_RETRIES = 29,
  OPT_DELAY = 30,
  OPT_TRANSACTION_RETRIES = 31,
  OPT_TRANSACTION_DELAY = 32,
  OPT_DOCUMENT_LINE_LENGTH = 33,
  OPT_MAXIMUM_ROWS = 34,
  OPT_MAXIMUM_COLUMNS = 35,
  OPT_MAXIMUM_LOCKS = 36,
  OPT_DATABASE_SERVER = 37,
  OPT_MAXIMUM_USERS = 38,
  OPT_AUTOMATIC_RECOVERY = 39,
  OPT_MULTIUSER_CREATE = 40,
  OPT_NOVELL_TTS = 41,
  OPT_NOVELL_32BIT_COMPATIBLE = 42,
  OPT_AUDIT_PATH = 43,
  OPT_VERIFY_BUFFERS = 44,
  OPT_FILE_EXTEND = 45,
  OPT_MILLISECOND_DELAY = 46,
  OPT_LARGE_FILE_LOCKING = 47,
  OPT_DATA_EXTEND = 48,
  OPT_LOG_MANAGER = 49,
  OPT_SQL_SERVER_NAME = 50,
  OPT_SQL_DATABASE_NAME = 51,
  OPT_SQL_APPLICATION_ID = 52,
  OPT_SERVER_ACCESS_MODULE = 53,
  OPT_MAXIMUM_FILE_NUMBER = 54,
  OPT_MAXIMUM_OPEN_WINDOWS = 55,
  OPT_DEFERRED_WRITES = 56,
  OPT_HORIZONTAL_MOUSE = 57,
  OPT_VERTICAL_MOUSE = 58,
  OPT_MOUSE_DOUBLE_CLICK = 59,
  OPT_BACKSCREEN_HEADING = 60,
  OPT_BACKSCREEN_FILLCOLOR = 61,
  OPT_BACKSCREEN_PENCOLOR = 62,
  OPT_BACKSCREEN_DISPLAY = 63,
  OPT_SCROLL_MODE = 64,
  OPT_SYSTEM_LOCKS = 65,
  OPT_BACKSCREEN_HIDE = 66,
  OPT_SCROLL_PAUSE = 67,
  OPT_BACKSCREEN_CHARSET = 68,
  OPT_DEFAULT_CENTURY = 69,
  OPT_CENTURY_THRESHOLD = 70,
  OPT_LOCK_PATH = 71,
  OPT_TYPEAHEAD_BUFFER_SIZE = 72,
  OPT_WINDOWED_FORM_ERRORS = 73,
  OPT_MULTIUSER_LOCKOUT_STYLE = 74,
  OPT_PRINT_MANAGER_SUPPORT = 75,
  OPT_STORE_BACKSCREEN = 76,
  OPT_WINDOW_COLOR = 77,
  OPT_BUTTON_HIGHLIGHT_COLOR = 78,
  OPT_INACTIVE_CAPTION_TEXT_COLOR = 79,
  OPT_WINDOW_TEXT_COLOR = 80,
  OPT_WINDOW_FRAME_COLOR = 81,
  OPT_SCROLL_BAR_COLOR = 82,
  OPT_MENU_TEXT_COLOR = 83,
  OPT_MENU_COLOR = 84,
  OPT_INACTIVE_CAPTION_COLOR = 85,
  OPT_INACTIVE_BORDER_COLOR = 86,
  OPT_HIGHLIGHT_TEXT_COLOR = 87,
  OPT_HIGHLIGHT_COLOR = 88,
  OPT_GRAY_TEXT_COLOR = 89,
  OPT_ACTIVE_CAPTION_TEXT_COLOR = 90,
  OPT_BUTTON_TEXT_COLOR = 91,
  OPT_BUTTON_SHADOW_COLOR = 92,
  OPT_BUTTON_FACE_COLOR = 93,
  OPT_WINDOW_BACKGROUND_COLOR = 94,
  OPT_APPLICATION_WORKSPACE_COLOR = 95,
  OPT_ACTIVE_CAPTION_COLOR = 96,
  OPT_ACTIVE_BORDER_COLOR = 97,
  OPT_TWIPSPERROW = 98,
  OPT_TWIPSPERCOL = 99,
  OPT_USE_TWIP_DIMENSIONS = 100,
  OPT_USE_RGB_COLORS = 101,
  OPT_MAXIMUM_READONLY_LOCKS = 102,
  OPT_SQL_FOR_UPDATE = 103,
  OPT_SERVER_REQUEST_TRACING = 104,
  OPT_MNEMONIC_PEN_COLOR = 105,
  OPT_LOCK_FILE_RANGE = 106,
  OPT_FIRST_FILE_IN_LOCK_RANGE = 107,
  OPT_3D_OBJECT_COLOR = 108,
  OPT_3D_OBJECT_TEXT_COLOR = 109,
  OPT_REVERSE_CAPTION = 110,
  OPT_CENTER_CAPTION = 111,
  OPT_IGNORE_MOUSE = 112,
  OPT_NUMBER_OF_TWIPS_PER_10_PIXELS_ACROSS = 113,
  OPT_NUMBER_OF_TWIPS_PER_10_PIXELS_DOWN = 114,
  OPT_ROW_HEIGHT_IN_PIXELS = 115,
  OPT_LIST_ITEM_HEIGHT_IN_PIXELS = 116,
  OPT_CARET_WIDTH = 117,
  OPT_WYSIWYG_PAINTER_3D_HEIGHT = 118,
  OPT_BACKSCREEN_SIZE_FIXED = 119,
  OPT_LOCK_TRACE = 120,
  OPT_MAXIMUM_CONCURRENT_USERS = 121,
  OPT_INDEX_PAGE_USAGE = 122,
  OPT_JAVA_OPTIONS = 123,
  // Who may run shell commands in the agent: 0 no session, 1 sessions of
  // group 0, 2 every session with a group.
  OPT_SHELL_COMMANDS = 124,
  OPT_COUNT = 125
};

// Option kinds and origins.
enum OptionKind : int16_t { OPT_KIND_TEXT = 1, OPT_KIND_NUMBER = 2 };
enum OptionOrigin : uint8_t { OPT_ORIGIN_NONE = 0, OPT_ORIGIN_DEFAULT = 1, OPT_ORIGIN_SET = 2 };

// Reads one configuration file into the table (override 1 for config.vak and
// config.db, 0 for the defaults files). The name goes through the file-name
// prefixes ("#config.def" is config.def in the VAK directory). Problems are
// reported on standard error; a file that does not open is skipped silently.
void CNFReadConfigFile(const char *name, int overrideFlag);

// Matches one configuration line against one pattern ("keyword %" or
// "keyword %s"): on a match copies the value (at most 256 characters, no
// trailing blanks) into value (257 bytes) and gives the value's place in the
// line; otherwise null.
const char *CNFMatchPattern(const char *line, const char *pattern, char *value);
// The first character of text that is not a blank (only ' ' counts).
const char *CNFSkipBlanks(const char *text);

// Stores a value text straight into option n, with no range check (the
// defaults are installed first when no file has been read yet).
void CNFSetValue(int n, const char *text);

// After a session statement changed option n: a colour setting makes the
// window system read the colour settings again, a twip setting the forms
// run time its twip settings.
void CNFSetSessionProperty(int n);

// The current value text of option n (the default text until a file sets it).
const char *CNFValue(int n);
// The value of option n read as a decimal number (no digits: 0).
int CNFNumber(int n);
// Sets *flag to 1 when option n's value starts with "yes" in any case, else 0.
void CNFIsYes(int n, int16_t *flag);
// Convenience: CNFIsYes as a bool.
bool CNFYes(int n);
// Page-fill percentage for B-tree pages: option "index page usage" when the
// first file has been read and the option comes from its default or a
// defaults file; 100 otherwise.
int CNFIndexPageUsage();

// The table's fixed description of option n, and its origin.
const char *CNFPattern(int n);
const char *CNFDefault(int n);
int16_t CNFKind(int n);
int16_t CNFMinimum(int n);
int16_t CNFMaximum(int n);
uint8_t CNFOrigin(int n);
// True once the first configuration file has been read (or tried).
bool CNFFirstFileRead();

// Test hook only: back to the state at process start (origin 0 everywhere,
// first file not read).
void CNFResetForTests();
