// The template change log vak0087: no records, index 20 (sequence number)
// and index 21 (object name).
#include "mktemplates.h"
#include "template_file.h"

int16_t MKTWriteChangeLog(const std::string &initDir) {
  return MKTWriteEmptyDatabaseFile(initDir, "vak0087", {20, 21}, 0);
}
