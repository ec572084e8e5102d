// The session value: a one-byte setting of the SET statement that the SQL
// gateway sends to a JDBC server whenever it has changed. The SET handler
// feeds it; the gateway's dispatcher reads it.
#pragma once
#include <cstdint>

uint8_t XSSessionValue();
void XSSetSessionValue(uint8_t value);
