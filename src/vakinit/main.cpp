// Entry point of vakinit: the program's work is INIMain.
#include "init_main.h"

int main(int argc, char **argv) { return INIExitStatus(INIMain(argc, argv)); }
