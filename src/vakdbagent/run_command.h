// Running one command text of the client: the text goes into the memory file
// "$$memfile$$", which the program runner then runs as a program.
#pragma once
#include <cstdint>

#include "runtime/io/text_channel.h"

// The memory file's name.
constexpr const char *kVSVMemoryFile = "$$memfile$$";

// Runs one command; the outcome is in the StmtContext.
void VSVRunCommand(const char *text);
// Writes a parameter-mode command text (a run of NUL-terminated lines whose
// total length, terminators included, is VSVParamTextLength) line by line,
// skipping empty lines.
void VSVWriteCommandLines(TextChannel *channel, const char *text);
// Runs a stored compiled procedure by its handle in a command's place
// (VSVLoadCompiledProcedure); the outcome is in the StmtContext. -9999 for
// a handle that names no user file (nothing run), else 0 or the code of
// closing the user file.
int16_t VSVRunStoredProcedure(const uint8_t *handle, int32_t size);
