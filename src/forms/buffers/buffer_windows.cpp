// The buffer tables' questions to the language window manager: the output
// window and whether a window is framed.
#include "forms/buffers/buffer_tables.h"

int FMOutputWindow() { return 0; }
bool FMWindowFramed(int) { return false; }
