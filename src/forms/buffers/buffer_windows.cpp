// The buffer tables' questions to the language window manager: the output
// window, whether a window is framed, and its properties.
#include "forms/buffers/buffer_tables.h"

int FMOutputWindow() { return 0; }
bool FMWindowFramed(int) { return false; }
bool FMWindowOverlappedFramed(int) { return false; }
int16_t FMSetWindowProperty(int, int, bool) { return 0; }
