// File copies between this machine and an agent's machine over the client
// protocol, run for a statement whose text is a copy command:
//   "!copytoserver <local> <remote> [/b] [directory]"
//   "!copyfromserver <remote> <local> [/b] [directory]"
// (the command word in any case, blanks around the "!"). Requests:
//   20  int16 n, source name\0; int16 m, target name\0; int16 directory;
//       1 byte mode ('A' text, 'B' binary); chunks; int16 -1
//   22  chunks; int16 -1
//   21  int16 n, remote name\0; int16 m, local name\0; int16 directory;
//       1 byte mode
//   23  nothing
// Every reply begins with int16 code, int16 class; the replies of 21 and 23
// go on with items: n >= 0 a chunk of n bytes (a line in text mode), -1 ask
// for more, -2 end of the file, -3 int16 n and the path of the next file,
// -4 no more files. A chunk in a request is int16 n and n bytes; -2 ends the
// file.
#pragma once
#include <cstdint>

struct CLIStatement;

// Bytes of a copy's data buffer and the size a request is filled up to.
constexpr int kCLICopyBufferSize = 4000;
// The longest text line a copy to the server sends.
constexpr int kCLICopyMaxLine = 3988;

// Arguments of a copy command after its command word.
struct CLICopyArgs {
  char first[4096] = {0};   // source: local (to the server) or remote (from it)
  char second[4096] = {0};  // target
  bool binary = false;
  int16_t directory = 0;
};

// Runs the copy command of the statement's text; the status is left on the
// statement's connection and the statement's row count is 0. Another text
// raises error 8020 and sends nothing.
int16_t CLICopyCommand(CLIStatement *statement);
// Splits the text after the command word.
void CLICopyArguments(const char *text, CLICopyArgs *args);
int16_t CLICopyToServer(CLIStatement *statement, const CLICopyArgs &args);
int16_t CLICopyFromServer(CLIStatement *statement, const CLICopyArgs &args);
