// The data of the painter's in-memory sets: the painter fields and forms in
// their slot tables (each with a high-water mark and a chain of freed
// slots), and the painter state that the command and settings records show.
// The sets live for the session; command I builds the tables, command F
// frees everything again. Every block comes from MEMTryAlloc, so that a
// shortage is the painter's 3601 and never ends the session.
//
// Invariants the operations rely on:
//  1. A slot below the high-water mark is either filled (a pointer) or on
//     its table's freed chain, never both; slots at or above it are empty.
//  2. A text of a field is null with length 0, or a block of exactly its
//     length (at most MOB_TEXT_MAX bytes, trailing blanks dropped).
//  3. The tables exist exactly while the painter is initialised.
#pragma once
#include <cstdint>

enum : int16_t {
  EC_MOB_MEMORY_SHORT = 3601,     // no memory for a painter field, form, text or table
  EC_MOB_FIELD_TABLE_FULL = 3603,  // every slot of the field table is in use
  EC_MOB_FORM_TABLE_FULL = 3606,   // every slot of the form table is in use
  EC_MOB_NOT_INITIALISED = 3608,   // a painter set before command I
};

// The sets' numbers (the negative sub-file numbers of the record layer).
enum : int16_t {
  MOB_SET_FIELDS = -1,
  MOB_SET_FORMS = -2,
  MOB_SET_COMMAND = -3,
  MOB_SET_SETTINGS = -4,
  MOB_SET_ACTIONS = -5,
};

enum : int {
  MOB_TEXT_MAX = 256,          // the most a painter text holds
  MOB_NAME_SIZE = 18,          // each of a field's three names
  MOB_TEXT_COUNT = 5,          // picture, validation pattern, data value, fourth and fifth text
  MOB_WORK_TEXT_COUNT = 2,     // the display builders' work texts
  MOB_LETTER_COUNT = 8,        // the letters of image bytes 1419 to 1433
  MOB_END_NUMBER_COUNT = 6,    // the numbers of image bytes 1435 to 1455
  MOB_CANVAS_FORM = 999,       // the form number of the canvas
  MOB_DEFAULT_FORM = 998,      // the form number of the default fields
  MOB_FIELD_SIZE_LIMIT = 32763,
  MOB_DEFAULT_MAX_FIELDS = 200,  // "maximum form fields" when its value is below 1
  MOB_DEFAULT_MAX_FORMS = 5,     // "maximum forms" likewise
  MOB_NAME_LENGTH = 10,        // the command record's name
  MOB_COMMAND_TEXT = 20,       // the command record's text
  MOB_USER_TEXT = 8,           // the settings record's user text
  MOB_DATE_PICTURE_MAX = 10,
  MOB_WINDOW_KIND = 18,
};

// The texts of a field, by number.
enum : int { MOB_PICTURE = 0, MOB_PATTERN = 1, MOB_VALUE = 2, MOB_TEXT4 = 3, MOB_TEXT5 = 4 };

// The letters of image bytes 1419 to 1433, by number.
enum : int {
  MOB_L_CLASS = 0,     // 1419 'P' prompt or 'V' variable
  MOB_L_1421 = 1,      // 1421
  MOB_L_1423 = 2,
  MOB_L_1425 = 3,
  MOB_L_1427 = 4,
  MOB_L_STATUS = 5,    // 1429 the status letter ('N' also marks a tagged field)
  MOB_L_1431 = 6,
  MOB_L_PRESENCE = 7,  // 1433 '0' a field that is gone, '2' one left out of name checks
};

// The numbers of image bytes 1435 to 1455, by number.
enum : int {
  MOB_N_1435 = 0,
  MOB_N_FORM = 1,        // the form number
  MOB_N_FORM_ROW = 2,    // the form's row less one
  MOB_N_FORM_COLUMN = 3, // the form's column less one
  MOB_N_CANVAS_ROW = 4,
  MOB_N_CANVAS_COLUMN = 5,
};

// Bits of a field's flag bytes.
enum : uint8_t {
  MOB_CLASS_PROMPT = 1, MOB_CLASS_107 = 2, MOB_CLASS_92P = 4, MOB_CLASS_111 = 8, MOB_CLASS_113 = 0x10,
  MOB_CLASS_115 = 0x20,
  MOB_OPTION_128 = 1, MOB_OPTION_PICTURE = 4, MOB_OPTION_CALCULATOR = 8,
  MOB_SHAPE_MESSAGE = 1, MOB_SHAPE_LINE = 2, MOB_SHAPE_BOX = 6,
  MOB_LETTERS_92G = 1, MOB_LETTERS_109 = 2, MOB_LETTERS_132 = 4, MOB_LETTERS_O = 0x10,
  MOB_KIND_ALPHA = 1, MOB_KIND_NUMERIC = 2, MOB_KIND_DATE = 3, MOB_KIND_MASK = 0x0f,
  MOB_CASE_MIXED = 0x10, MOB_CASE_LOWER = 0x20, MOB_CASE_UPPER = 0x30, MOB_CASE_MASK = 0xf0,
  MOB_JUST_MASK = 0x0f, MOB_JUST_107A = 0x10, MOB_JUST_111I = 0x20,
};

// A text of at most MOB_TEXT_MAX bytes (invariant 2).
struct MOBText {
  char *bytes = nullptr;
  int16_t length = 0;
};

// Texts allocated for a field before it changes; those still held when it
// goes are freed.
struct MOBTexts {
  MOBText texts[MOB_TEXT_COUNT];
  MOBTexts() = default;
  MOBTexts(const MOBTexts &) = delete;
  MOBTexts &operator=(const MOBTexts &) = delete;
  ~MOBTexts();
};

struct PainterField {
  int16_t number = 0;  // within its form; for the default fields the kind 1 to 11
  int16_t number62 = 0;
  int16_t row = 0, column = 0, width = 0, height = 0;  // within the form, 1-based
  int16_t number123 = 0;
  int16_t displayLength = 0;
  int16_t shownLength = 0;
  uint8_t classBits = 0, optionBits = 0, shapeBits = 0, letterBits = 0;
  uint8_t kind = 0;           // kind | case
  uint8_t justification = 0;  // 1 to 5 | MOB_JUST_107A | MOB_JUST_111I
  uint8_t attributes = 0;     // DisplayAttributes
  uint8_t colour2 = 0, colour1 = 0;
  char fill = ' ';
  MOBText texts[MOB_TEXT_COUNT];
  MOBText work[MOB_WORK_TEXT_COUNT];
  char names[3][MOB_NAME_SIZE];
  char letters[MOB_LETTER_COUNT];
  int16_t numbers[MOB_END_NUMBER_COUNT] = {};
  char baseType = 'A';
};

struct PainterForm {
  int16_t number = 0, row = 0, column = 0, repeatDown = 0, repeatAcross = 0, number21 = 0, number25 = 0;
  char presence = ' ', state = ' ', letter = ' ';
};

// Defaults that the default fields of kinds 10 and 11 give new fields.
struct PainterDefaults {
  uint8_t switches = 0;  // 1 the defaults apply; with it 4 first colour, 8 second, 2 fill, 0x10 attributes
  uint8_t attributes = 0, colour1 = 0, colour2 = 0;
  char fill = ' ';
};

struct PainterState {
  // The command record.
  char command = '0';
  char name[MOB_NAME_LENGTH];
  char status = 'N';
  int16_t fieldNumber = -1, formNumber = -1, cursorRow = 1, cursorColumn = 1;
  char text[MOB_COMMAND_TEXT];
  // The settings record.
  int16_t canvasRow = 0, canvasColumn = 0, canvasWidth = 0, canvasHeight = 0;
  uint8_t canvasAttributes = 0, colour1 = 0, colour2 = 0;
  char fill = ' ';
  bool option = false;  // "Yes" / "No "
  uint8_t statusAttributes = 0, statusColour1 = 0, statusColour2 = 0;
  char userText[MOB_USER_TEXT];
  // The painter's own.
  char datePicture[MOB_DATE_PICTURE_MAX];
  int16_t datePictureLength = 0;
  char windowKind[MOB_WINDOW_KIND];
  PainterDefaults variableDefaults, promptDefaults;
  int16_t sizeLimit = MOB_FIELD_SIZE_LIMIT;
  bool initialised = false;
  bool further = false;  // set by command e, cleared by f and I
};

struct MOBFreeNode {
  int16_t slot;
  MOBFreeNode *next;
};

template <class T>
struct MOBTable {
  T **slots = nullptr;
  int capacity = 0;   // slots of the table
  int highWater = 0;  // slots below it have been used
  MOBFreeNode *freed = nullptr;
};

struct MOBSets {
  PainterState state;
  MOBTable<PainterField> fields;
  MOBTable<PainterForm> forms;
  int fieldCapacity = MOB_DEFAULT_MAX_FIELDS * 2 + 11;
  int formCapacity = MOB_DEFAULT_MAX_FORMS * 2 + 1;
  int screenRows = 24, screenColumns = 80;
};

// The session's sets.
MOBSets &MOBData();

// Session start: the capacities from the texts of "maximum form fields" and
// "maximum forms" (a value below 1 counts as 200 and 5), the field size
// limit, the command record as at start, uninitialised; allocates nothing.
void MOBConfigure(const char *maxFormFields, const char *maxForms);
// The screen that command I sizes the canvas to (24 x 80 until set).
void MOBSetScreenSize(int rows, int columns);
// Command I's set-up when the painter is not initialised yet: the canvas,
// date picture, window kind and settings, both tables allocated and empty.
// 0 or 3601 (nothing kept).
int16_t MOBInit();
// Frees every field with its texts, every form, both chains and both
// tables; the painter is uninitialised again.
void MOBFreeAll();

// A slot as an add takes it: the freed chain's head, else the slot at the
// high-water mark; -1 when the table is full. Nothing is changed until
// MOBTakeSlot.
template <class T>
int MOBFreeSlot(const MOBTable<T> &table) {
  if (table.freed) return table.freed->slot;
  return table.highWater < table.capacity ? table.highWater : -1;
}
// Puts p into the slot that MOBFreeSlot gave: the chain node is freed or
// the high-water mark raised.
void MOBTakeField(int slot, PainterField *p);
void MOBTakeForm(int slot, PainterForm *p);
// Empties a filled slot and pushes it on its chain: 0, or 3601 when the
// chain node cannot be allocated (the slot stays filled).
int16_t MOBReleaseField(int slot);
int16_t MOBReleaseForm(int slot);

// The field or form of a slot; null for an empty slot or one out of range.
PainterField *MOBField(int slot);
PainterForm *MOBForm(int slot);

// A new field block (all blank) or null on shortage; frees a field with
// its texts.
PainterField *MOBNewField();
void MOBDeleteField(PainterField *f);
// Replaces a text (length bytes, already cut and trimmed): 0 or 3601 (the
// text as it was).
int16_t MOBSetText(MOBText *text, const char *bytes, int length);
void MOBFreeText(MOBText *text);

// The live form (presence other than '0') of a number, and a deleted one.
PainterForm *MOBFindForm(int number);
PainterForm *MOBFindDeletedForm(int number);
// Whether a field is live (presence other than '0').
bool MOBFieldLive(const PainterField &f);
// The extent of a form's live fields: the largest last row and last column
// within the form (0 and 0 without fields); skip is a slot left out (-1 none).
void MOBFormExtent(int number, int skip, int *lastRow, int *lastColumn);
// Whether a form placed at row, column with its repetitions and that
// extent fits the canvas.
bool MOBFormFits(int row, int column, int down, int across, int lastRow, int lastColumn);
