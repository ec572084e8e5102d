// Reading the stored collating table (see collating_store.h).
#include "storage/files/collating_store.h"

#include <cstring>

#include "runtime/values/collate.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "storage/records/record_store.h"
#include "runtime/start/runtime_hooks.h"

// Fetches the stored collating table by opening the definitions file, reading one record and
// closing the file again, and offers this reader to the run time through a hook.
enum : int { COLLATING_RECORD_SIZE = int(COLLATING_TABLE_SIZE), COLLATING_SUBFILE = 2 };

int16_t EIOReadCollatingTable(uint8_t *table768) {
  char name[AR_NAME_SIZE];
  int16_t rc = ARDbFileName(name, 99, 1);
  if (rc != 0) return rc;
  ESFILE definitions;
  rc = EIOOpen(name, COLLATING_SUBFILE, 0, &definitions);
  if (rc != 0) return rc;
  // Read into a local record first, so table768 is unchanged on every error.
  uint8_t record[COLLATING_RECORD_SIZE];
  int length = COLLATING_RECORD_SIZE;
  RecordAddress address;
  rc = EIONext(&definitions, &address, record, &length);
  // Closed before the read result is checked, so a failed read does not leave the file open; the
  // read's code takes precedence.
  int16_t closed = EIOClose(&definitions);
  if (rc != 0) return rc;
  if (closed != 0) return closed;
  if (length < COLLATING_RECORD_SIZE) return EC_COLLATING_TABLE_SIZE;
  std::memcpy(table768, record, COLLATING_RECORD_SIZE);
  return 0;
}

void EIOInstallCollatingTableReader() { RTHooks().readCollatingTable = EIOReadCollatingTable; }
