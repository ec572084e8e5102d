// Text channels: every stream of text lines the system reads or writes
// (files, pipes to and from commands, the standard streams, the terminal and
// the in-memory line file "$$memfile$$"), opened by name; the name alone
// decides the kind. Terminal lines are read through a line editor with a
// history of 15 lines.
#pragma once
#include <cstdint>
#include <cstdio>

enum ChannelKind : int16_t {
  CHN_FILE = 0,
  CHN_TERMINAL = -1,
  CHN_PIPE = -2,
  CHN_STDIN = -3,
  CHN_STDOUT = -4,
  CHN_STDERR = -5,
  CHN_MEMFILE = -8,
};

enum ChannelMode { CHN_READ = 0, CHN_WRITE = 1, CHN_UPDATE = 2, CHN_APPEND = 3 };

struct TextChannel {
  std::FILE *stream = nullptr;  // none for the memory file and after closing
  bool broken = false;          // a broken channel: every use raises 1011
  int32_t position = 0;         // file: byte offset of the line last read; -1 the unnamed terminal
  int16_t kind = CHN_FILE;
  int16_t lineMode = 0;         // the channel line-mode option at open time (0 to 2)
  int32_t lastLength = 0;       // file: bytes of the line last read (line end included); 0 after open and seek
  bool ownsStream = false;      // the stream was opened for this channel and is closed with it
  int32_t child = 0;            // pipe: the command's process, waited for at the close
};

// Opens the channel; 0 or an error code of the system error (not raised).
// A name beginning with "|" runs the rest as a shell command (shell_process.h)
// whose standard input is the pipe (written channels) or /dev/null (read
// ones); 8011 when the session may not run shell commands, and nothing runs.
int16_t CHNOpen(const char *name, int mode, TextChannel *channel);
// Closes it; 0, or 1011 (raised) when the channel is broken or the close fails.
int16_t CHNClose(TextChannel *channel);
// Flushes a stream; 0, or 1011 (raised).
int16_t CHNFlush(TextChannel *channel);
// Empties the memory file for "$$memfile$$", otherwise removes the file.
int16_t CHNDelete(const char *name);
// Writes the text as it is (no line end is added), or adds it as lines to the
// memory file; 0, or 1011 (raised).
int16_t CHNWriteLine(TextChannel *channel, const char *text);
// CHNWriteLine, then CHNFlush; the first failure's code.
int16_t CHNWriteLineFlush(TextChannel *channel, const char *text);
// Writes the text followed by a line end: the one place where a line end is
// added for callers that hand over bare lines.
int16_t CHNWriteLineEnd(TextChannel *channel, const char *text);
// Reads one line into buffer (room bytes: at most room - 1 characters and a
// NUL) without its line end; the buffer, or null at end of input (the buffer
// then holds an empty text). A memory-file line that the writer cut comes
// back joined as far as the room holds it.
char *CHNReadLine(TextChannel *channel, char *buffer, int room);
int32_t CHNPosition(const TextChannel *channel);
// Positions a file channel; 0 or 1002. The memory file only resets the position.
int16_t CHNSeek(TextChannel *channel, int32_t offset);
// Writes the text unchanged to the console (console window, else standard output, flushed).
void CHNPrintConsole(const char *text);
// The text's length without the blanks and tabs that stand before each line feed or carriage return.
int CHNTrimmedLength(const char *text);
// Empties the memory file and notes whether standard error is a terminal.
void CHNInit();
// Sets the line that ends input; "off" clears it.
void CHNSetInputTerminator(const char *text, int length);
// Reads a line from the keyboard with editing and history into buffer (room
// bytes); the line ends in a line feed. Result the buffer, or null when no
// key reader is set.
char *CHNLineEdit(char *buffer, int room);

// The terminal layer the line editor reads keys from: the key reader, the
// screen width and the raw/normal switch. Programs set their terminal's.
struct ChnTerminal {
  int (*readKey)() = nullptr;
  int columns = 80;
  void (*setMode)(int mode) = nullptr;  // 2 raw, 1 normal
};
void CHNSetTerminal(const ChnTerminal &terminal);

// The memory file's lines, oldest first (for tests and diagnostics).
int CHNMemoryFileLines();
// The terminal history slot i (0 to 14), with its line end.
const char *CHNHistoryLine(int slot);
// Test hook only: empties the memory file and the history, clears the terminator.
void CHNResetForTests();
