// STAND-IN for the form and menu statements whose work belongs to parts of
// the forms run time not built yet: list controls, colours and the clear of
// the output window, and the menu items' states of a framed window. They do
// nothing until their issues replace them one by one.
#include "forms/form_statements.h"

#include "forms/buffers/buffer_tables.h"
#include "forms/cache/form_buffer.h"

int16_t FMRunStandInStatement(int16_t) { return 0; }

// STAND-IN for the reference checks (the display id of a kind-3
// reference, the components of kind-1 references, 3507): only the open
// display is looked for.
int16_t FMCheckFieldRefs(TreePoolHandle) {
  const FormBuffer *b = FMTables().live;
  return b && b->open ? int16_t(0) : int16_t(FM_ERR_NO_FORM);
}
