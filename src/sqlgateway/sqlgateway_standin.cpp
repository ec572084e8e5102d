// STAND-IN for the SQL gateway (see sqlgateway_standin.h).
#include "sqlgateway_standin.h"

void SQLInitSessionSwitches() {}
void SQLInitDefaults() {}
int16_t SQLInit() { return 0; }
void SQLTerminate() {}
