// Upward calls of the run-time layer: services of higher subsystems (forms,
// window system, storage, the agent frame) that run-time code calls. Each
// hook has a do-nothing default; the higher library or the program's
// start-up fills it in. Every upward call of this layer is listed here.
#pragma once
#include <cstddef>
#include <cstdint>

struct ValueDescriptor;

struct RuntimeHooks {
  // Forms run time: drop every cached form and window definition.
  void (*fmCacheReleaseAll)() = nullptr;
  // Forms run time: close the forms capture file.
  void (*fmCloseCaptureFile)() = nullptr;
  // Storage: stop the data manager and the multi-user layer.
  void (*eioTerm)() = nullptr;
  // Storage: hand a lock path (file number, path) to the multi-user layer.
  void (*eioSetLockPath)(int number, const char *path) = nullptr;
  // Storage: the path (ending in '/') of directory d of the directory list, or null.
  const char *(*dirPath)(int d) = nullptr;
  // Window system: send a message to a window (0 = the window system itself).
  long (*sendMessage)(void *window, int message, long p1, long p2) = nullptr;
  // Window system: whether the mouse pointer is shown, and hiding it.
  bool (*mousePointerShown)() = nullptr;
  void (*hideMousePointer)() = nullptr;
  // Window system: its screen buffer of columns times rows 32-bit cells and
  // the number of cells (null and 0 when there is none, as in the agent).
  uint32_t *(*screenCells)(int *count) = nullptr;
  // Window system: read the colour settings again (after a session
  // statement changed one).
  void (*initColors)() = nullptr;
  // Forms run time: read the twip settings again.
  void (*loadTwipSettings)() = nullptr;
  // Storage: read the first record of sub-file 2 of database file 99 of the
  // root directory (the collating table) into 768 bytes; 0, 2003 when there
  // is none, or another error code (not yet raised). Unset: no table.
  int16_t (*readCollatingTable)(uint8_t *table768) = nullptr;
  // Interpreter: mark the current row of the running outer join as matched.
  void (*outerJoinMarkMatched)() = nullptr;
  // Program message output (the agent: its server log): a composed message and its severity.
  void (*messageOutput)(const char *text, int severity) = nullptr;
  // Text channels. Agent replies: whether terminal output is captured into
  // the client reply, and putting one line there (full length -1: the text's own).
  bool (*terminalCaptured)() = nullptr;
  void (*putOutputLine)(const char *text, int fullLength) = nullptr;
  // Window layer: whether a console window is shown, whether console output
  // is suppressed, and writing into and reading a line from the console window.
  bool (*consoleWindowShown)() = nullptr;
  bool (*consoleOutputSuppressed)() = nullptr;
  void (*consoleWrite)(const char *text) = nullptr;
  char *(*consoleReadLine)(char *buffer, int room) = nullptr;
  // Storage: close the least recently used database file that nobody holds;
  // true when one was closed (retried opens on too many open files).
  bool (*closeLruFile)() = nullptr;
  // Interpreter: the SET statement's output trim option and channel line mode (0 to 2).
  bool (*outputTrim)() = nullptr;
  int (*channelLineMode)() = nullptr;
  // Compiler: the lexer's current prompt, after which the line editor echoes.
  const char *(*currentPrompt)() = nullptr;
  // Compiled-procedure run time: start it for a terminal (0 or an error code),
  // and raise 9340 when a transfer between compiled procedures is pending.
  int16_t (*rtInitCompiled)(const char *terminalName, int length) = nullptr;
  int16_t (*rtCheckPendingTransfer)() = nullptr;
  // Code generator: create the compile work file and set the stack depth (0 or an error code).
  int16_t (*cgOpenWorkFile)(int depth) = nullptr;
  // Buffer cache: read block of file (an open XFILE) unpinned; gives the cache
  // buffer and its 1024 data bytes; 0 or an error code. Release gives it back.
  int16_t (*workBlockRead)(void *file, int32_t block, void **buffer, const uint8_t **data) = nullptr;
  void (*workBlockRelease)(void *buffer) = nullptr;
  // Dictionary: the expanded file name of the Document of that name (name
  // of length bytes) into path; false when there is no such Document or it
  // names no file. Unset: none.
  bool (*documentFile)(const char *name, int length, char *path, size_t room) = nullptr;
  // Agent frame: whether the current session may start a shell command
  // (the "shell commands" option and the session's group). Unset: allowed.
  bool (*shellCommandAllowed)() = nullptr;
};

RuntimeHooks &RTHooks();
