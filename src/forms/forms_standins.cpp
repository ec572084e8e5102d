// STAND-IN for the form and menu statements whose work belongs to parts of
// the forms run time not built yet: list controls, colours and the clear of
// the output window, and the menu items' states of a framed window. They do
// nothing until their issues replace them one by one.
#include "forms/form_statements.h"

int16_t FMRunStandInStatement(int16_t) { return 0; }
