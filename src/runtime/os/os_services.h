// Thin operating-system services: time, file times, byte transfers, system
// error numbers as error codes, open modes, work-path names, the default
// terminal and the mathematical functions of the language.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

// Makes every file the program creates 0660 and every folder 0770 (the
// modes asked for, never more), whatever the umask it was started with.
// Each program calls it first.
void OSSetCreationMask();

// Current time in seconds since the epoch.
int64_t OSTime();
// The process's user (pair[0]) and system (pair[1]) processor times in clock ticks.
void OSTimes(int64_t pair[2]);
// The file's modification time in seconds, or -1 when it cannot be read.
int64_t OSFileModTime(const char *path);
// Write or read n bytes; result the count done.
size_t OSWriteBytes(FILE *stream, const void *bytes, size_t n);
size_t OSReadBytes(FILE *stream, void *buffer, size_t n);
// Reads up to n bytes at the byte offset of the stream's file, leaving its
// position (and what it buffers) alone; result the count read.
size_t OSReadBytesAt(FILE *stream, int64_t offset, void *buffer, size_t n);
// The error code for the current errno: 1015 no such file, 1500 + errno for
// 1..34, otherwise a line on standard error and 1007.
int16_t OSErrnoToCode();
// Removes the file: 0, or the code of the system error (OSErrnoToCode).
int16_t OSUnlinkFile(const char *path);
// The stdio mode for an open mode (bit 0x80 ignored): 0 "r", 1 "w", 2 "r+",
// 3 "a", anything else "". out holds at least 3 characters and a NUL.
void OSFopenMode(int mode, char *out);
// The work path (option "work path" without one trailing separator), or ""
// when none is set.
const char *OSWorkPath();
// The name placed in the work path ("\" turned into "/"), or the name itself
// when no work path is set. With a buffer of size bytes the result is written
// there (null when it does not fit); without one it is in new memory
// (release with MEMFree; null when memory runs out).
char *OSWorkPathName(const char *name, char *buffer, size_t size);
// Whether the current session may start a shell command (SYSTEM and its
// relatives, pipes named by a Document); true where no program has said
// who may.
bool OSShellCommandAllowed();
// Writes "/dev/tty" into a 20-character field; result 1.
int OSDefaultTerminal(char *field);

// Arc tangent of y/x in the right quadrant.
double OSAtan2(double y, double x);
// The standard function for a built-in function code 154..166 (acos, asin,
// atan, cos, cosh, exp, log, log10, sin, sinh, square root, tan, tanh).
double OSMathFunction(int code, double x);
