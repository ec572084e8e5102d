// Upward calls of the run-time layer: services of higher subsystems (forms,
// window system, storage, the agent frame) that run-time code calls. Each
// hook has a do-nothing default; the higher library or the program's
// start-up fills it in. Every upward call of this layer is listed here.
#pragma once
#include <cstdint>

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
  // Program message output (the agent: its server log): a composed message and its severity.
  void (*messageOutput)(const char *text, int severity) = nullptr;
};

RuntimeHooks &RTHooks();
