// The template users file vak0014: records enciphered, index 20 on the user
// name; vakinit adds the initial users.
#include "mktemplates.h"
#include "template_file.h"

int16_t MKTWriteUsersFile(const std::string &initDir) {
  return MKTWriteEmptyDatabaseFile(initDir, "vak0014", {20}, 1);
}
