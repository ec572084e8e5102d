// The state of one vakinit run that its steps share: the init directory
// path of the installation, the scrambled key of the new database, and the
// collating table read from collate.vak.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

enum : int {
  INI_KEY_SIZE = 13,          // bytes of the key field
  INI_DIRECTORY_MAX = 256,    // characters of a directory name
  INI_INIT_PATH_MAX = 244,    // characters of the init directory path
  INI_COLLATE_PATH_MAX = 127, // characters of the path of collate.vak
};

struct INIState {
  std::string initDir;                    // ends in "init/"
  uint8_t key[INI_KEY_SIZE + 1] = {};     // the scrambled key and a NUL
  std::vector<uint8_t> collatingTable;    // 768 bytes when collate.vak was read
  bool recordLayerStarted = false;        // EIOInit ran and EIOTerm is still due
  int16_t shownCode = 0;                  // a code whose message was shown already
};

INIState &INI();
