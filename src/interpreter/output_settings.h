// The output settings block that the SET statement changes and the text
// statements read (paging, spacing, headings, formats, null text, message
// switches and the rest), the stack of its saved copies, its reset, and the
// session's output and trace channels with the switching of the output to
// a file.
#pragma once
#include <cstdint>

#include "runtime/io/text_channel.h"

enum : int16_t {
  XS_ERR_SAVE_NO_MEMORY = 6005,
  XS_ERR_NOTHING_SAVED = 6006,
  XS_FORMAT_FIXED = 31,
  XS_FORMAT_DELIMITED = 32,
};

enum : int { XS_NULL_TEXT_ROOM = 18, XS_LINE_FEED_ROOM = 5, XS_OUTPUT_NAME_ROOM = 256 };

struct OutputSettings {
  OutputSettings *saved = nullptr;  // the most recently saved copy
  int16_t pageLength = 24;          // option 75
  int16_t pageWidth = 80;           // option 76
  int16_t nullTextLength = 0;       // option 78
  int16_t processedInterval = 1;    // option 83
  int16_t documentLineLength = 256; // option 93
  int16_t lockWait = -1;            // option 94
  char delimiter = ' ';             // option 66
  bool headings = true;             // option 67
  bool pagePause = false;           // option 74
  char nullText[XS_NULL_TEXT_ROOM] = {};
  bool informational = true;        // option 69
  bool errors = true;               // option 70
  bool warnings = true;             // option 71
  bool showProcessed = false;       // option 82
  bool retryAllowed = false;        // option 81
  bool changeHooks = true;          // option 86
  bool transactionFlow = false;     // option 84
  bool outputTrim = false;          // option 95
  bool requiredCheck = true;        // option 87
  bool escapes = true;              // option 92
  int16_t outputFormat = XS_FORMAT_FIXED;  // option 96
  int16_t inputFormat = XS_FORMAT_FIXED;   // option 97
  bool derivedFields = true;        // option 98
  bool declaredWidths = true;       // option 99
  int16_t columnSpacing = 1;        // option 68
  char enclosing = ' ';             // option 89
  bool messagesWindow = false;      // option 114
  int16_t documentFormat = 0;       // option 91
  char lineFeedText[XS_LINE_FEED_ROOM + 1] = {};  // option 90
  int16_t lineFeedLength = 0;
  bool xmlOutput = false;           // options 125, 128 on; 96 off
  int16_t xmlStyle = 0;
  bool xmlHeader = false;           // option 126
  char outputName[XS_OUTPUT_NAME_ROOM + 1] = {};
};

OutputSettings &XSSettings();
// The default XML row tags kept beside the block.
const char *XSRowStartTag();
const char *XSRowEndTag();

// Every field to its default (the output name and the saved link excepted).
void XSSettingsDefaults();
// Saves a copy (6005 raised when no memory: the settings stay as they are).
void XSSettingsPush();
// Restores the most recent copy (6006 raised when there is none).
void XSSettingsPop();
// The defaults with the console as output.
void XSSettingsReset();
// Puts the values of a block in force, keeping the current saved-copy link
// and output name: the switches that change are handed to their owners (the
// message service, the required-field check, the storage engine's change
// hooks) and the lock wait to the multi-user layer.
void XSSettingsApply(const OutputSettings &values);
// Switches channel to the file name in mode (CHN_WRITE, CHN_APPEND); with
// remember the name becomes the output name (nameOut, may be null, gets it
// too). A failure is raised and the console taken instead; 0 or the code.
int16_t XSOpenOutput(const char *name, int mode, TextChannel *channel, bool remember, char *nameOut);

// The session's output channel (statements write their lines here), the
// trace channel (echo, call and transaction traces) and the console name
// given at execution start.
TextChannel &RTOutputChannel();
TextChannel &XSTraceChannel();
char *XSConsoleName();  // 257 bytes
// Writes a trace line (its line end included) to the trace channel.
void XSTraceLine(const char *text);
// Test seam: the allocator of saved copies (null: the system heap); a
// refused copy comes back as null here, not through MEMAlloc.
void XSSetSettingsAllocator(void *(*allocate)(size_t));
