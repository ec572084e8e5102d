// The stored collating table: the first record of sub-file 2 of the
// definitions file (database file 99) of the root directory, 768 bytes,
// neither packed nor enciphered. Its reader serves the run time's table
// loading through the run-time hook.
#pragma once
#include <cstdint>

// Reads the record into table768: 0; 2003 when the sub-file holds no
// record; 5508 for a record shorter than 768 bytes; or the record layer's
// code (not raised; the file name is error argument 5).
int16_t EIOReadCollatingTable(uint8_t *table768);
// Fills the run-time hook readCollatingTable with EIOReadCollatingTable.
void EIOInstallCollatingTableReader();
