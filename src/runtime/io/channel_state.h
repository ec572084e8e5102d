// Process-wide state of the text channels, shared by their source files:
// the memory file, the input terminator, the terminal history and the
// terminal layer of the line editor. Not for use outside the channels.
#pragma once
#include <deque>
#include <string>

#include "runtime/io/text_channel.h"

enum { CHN_HISTORY_SLOTS = 15, CHN_MEMFILE_LINE = 254 };

// A line of the memory file: at most 254 characters, or 255 when the writer
// cut a longer line there and the text ends in the continuation mark "\".
struct MemoryLine {
  std::string text;
  bool cut = false;  // the written line goes on in the next one
};

struct ChnState {
  bool initialised = false;
  bool stderrIsTerminal = false;
  std::deque<MemoryLine> memoryFile;  // "$$memfile$$", first line first
  bool terminatorSet = false;
  std::string terminator;
  std::string history[CHN_HISTORY_SLOTS];
  int historyIndex = 0;  // the next slot to fill
  ChnTerminal terminal;
  bool terminalSet = false;
};

ChnState &CHNState();
// Raises 1011 with the current system error number as argument 5.
int16_t CHNRaiseBroken();
// The terminal layer in use (the null terminal until a program sets its own).
const ChnTerminal &CHNTerminal();
