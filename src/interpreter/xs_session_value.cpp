// The session value of the SET statement (see xs_session_value.h).
#include "interpreter/xs_session_value.h"

static uint8_t sessionValue = 0;

uint8_t XSSessionValue() { return sessionValue; }
void XSSetSessionValue(uint8_t value) { sessionValue = value; }
