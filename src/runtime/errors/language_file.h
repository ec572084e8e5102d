// The language file: the texts users see outside the messages file (counts,
// prompts, validation messages, day and month names, error headers, dialog
// texts) and the mask characters, built in as fixed-width tables that a
// binary file named by VAKLANG (default "language.vak") replaces block by
// block at start-up.
#pragma once
#include <cstddef>
#include <cstdint>

// The stored layout: one image of 1309 bytes; a "5.0.00" file is 1229 bytes.
enum {
  LNG_IMAGE_SIZE = 1309,
  LNG_SIZE_V50 = 1229,
  LNG_OFF_COUNTS = 0,        // 3 texts of 25
  LNG_OFF_PROMPTS = 75,      // 2 texts of 65
  LNG_OFF_VALIDATION = 205,  // 3 texts of 80
  LNG_OFF_DAYS = 445,        // 7 entries of 14: name 12, int16 length
  LNG_OFF_MONTHS = 543,      // 13 entries of 16: name 12, int16 length, int16 days
  LNG_OFF_HEADERS = 751,     // 5 texts of 35
  LNG_OFF_MASK = 926,        // 13 mask characters
  LNG_OFF_VERSION = 939,     // 10 bytes, NUL-padded
  LNG_OFF_LIST = 949,        // 1 text of 80
  LNG_OFF_DIALOG = 1029,     // 2 texts of 65
  LNG_OFF_CHECKS = 1159,     // 2 texts of 35
  LNG_OFF_TOP = 1229,        // 1 text of 80, version "5.1.00" and later
};

enum LngText {
  LNG_SELECTED,             // "%ld selected.\n"
  LNG_LOCATED,              // "%ld located.\n"
  LNG_PROCESSED,            // "\r%5ld processed.\r"
  LNG_PRESS_RETURN_QUIT,    // "\nPress <Return> to continue, \"q\" to quit: "
  LNG_PRESS_RETURN,         // "\nPress <Return> to continue: "
  LNG_VALIDATION_FAILS,     // "*** Error *** Data fails validation requirements."
  LNG_LENGTH_BELOW_MINIMUM, // "*** Error *** Data length less than minimum required."
  LNG_MISSING_REQUIRED,     // "*** Error *** Missing value for required field."
  LNG_ERROR_HEADER,         // "*** Error ***"
  LNG_WARNING_HEADER,       // "*** Warning ***"
  LNG_SYSTEM_ERROR_HEADER,  // "*** VAK System Error ***"
  LNG_UNABLE_TO_OPEN,       // "Unable to open %s.\n"
  LNG_ERROR_CODE_WAS,       // "Error code was %d.\n"
  LNG_NOT_IN_LIST,          // "*** Error *** Value must match an item from the list."
  LNG_CHOOSE_OK,            // "Choose OK to continue, Cancel to quit."
  LNG_PRESS_ENTER,          // "Press Enter or Click OK."
  LNG_DEFAULT_VALIDATION,   // "Default Validation"
  LNG_VALIDITY_CHECK,       // "Validity Check"
  LNG_ALWAYS_ON_TOP,        // "Always on &Top"
  LNG_TEXT_COUNT
};

// The current text (always NUL-terminated). A text with "%" placeholders
// keeps exactly the built-in placeholders: a file text with others is refused.
const char *LNGText(LngText id);
// Day 0 (Sunday) to 6; *length gets the name's length (the name need not end in NUL).
const char *LNGDayName(int day, int *length);
// Month 0 ("?month?") to 12; *length the name's length, *days its number of days.
const char *LNGMonthName(int month, int *length, int *days);
// The 13 mask characters `MaskCharacters`, NUL-terminated.
const char *LNGMaskCharacters();
// The version text of the loaded file ("5.0.00" when none was read).
const char *LNGVersion();
// The whole current image (LNG_IMAGE_SIZE bytes).
const uint8_t *LNGImage();

// Resolves the file name (VAKLANG or "language.vak", through the file-name
// prefixes), copies it to nameOut when given, and reads the file over the
// current tables. A missing file leaves them as they are.
void LNGLoadFile(char *nameOut = nullptr, size_t size = 0);
// Puts the built-in tables back (start state of the process).
void LNGResetBuiltIn();
