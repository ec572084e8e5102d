// The template definitions file vak0099: sub-files 0 to 3 empty (compiled
// forms and menus; form, display and menu definitions; the collating table;
// window definitions) and indexes 20 to 25.
#include "mktemplates.h"
#include "template_file.h"

int16_t MKTWriteDefinitions(const std::string &initDir) {
  return MKTWriteEmptyDatabaseFile(initDir, "vak0099", {20, 21, 22, 23, 24, 25}, 0);
}
