// Running one command text of the client: the text goes into the memory file
// "$$memfile$$", which the program runner then runs as a program.
#pragma once
#include "text_channel.h"

// The memory file's name.
constexpr const char *kVSVMemoryFile = "$$memfile$$";

// Runs one command; the outcome is in the StmtContext.
void VSVRunCommand(const char *text);
// Writes a parameter-mode command text (a run of NUL-terminated lines whose
// total length, terminators included, is VSVParamTextLength) line by line,
// skipping empty lines.
void VSVWriteCommandLines(TextChannel *channel, const char *text);
