// STAND-IN for the form and menu statements whose work belongs to parts of
// the forms run time not built yet: field attributes and their changes,
// navigation and the cursor, the key table and attached event code, list
// controls, colours and the clear of the output window, and the menu items'
// states. They do nothing until their issues replace them one by one.
#include "forms/form_statements.h"
#include "forms/statements/field_refs.h"

int16_t FMRunStandInStatement(int16_t) { return 0; }
// The attribute answer of a query (its reference checked): none yet.
int FMQueryAttribute(TreePoolHandle, int, char *) { return 0; }
