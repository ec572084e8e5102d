// The host types of the client protocol: the type word of each host
// variable that a client describes, as the agent reads it and the client
// library sends it.
#pragma once
#include <cstdint>

enum HostType : int16_t {
  HOST_CHAR = 1,      // fixed text of the declared length
  HOST_ALPHA = 2,     // fixed text of the declared length, case ignored
  HOST_VARCHAR = 3,   // counted text: a length word and the characters
  HOST_VARALPHA = 4,  // counted text, case ignored
  HOST_INT16 = 5,
  HOST_INT32 = 6,
  HOST_VASTINT = 7,   // 8 bytes
  HOST_DATE = 8,      // 8 bytes
  HOST_DOUBLE = 9
};
