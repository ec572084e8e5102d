// Saving a compiled statement's tree pool into the compile area's user file
// (see procedure_store.h for the records).
#include <algorithm>
#include <vector>

#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"
#include "vakdbagent/procedure_store.h"
#include "vakdbagent/request_dispatcher.h"
#include "vakdbagent/request_state.h"
#include "runtime/io/server_log.h"
#include "vakdbagent/store_internal.h"
#include "runtime/memory/tree_pool.h"

namespace {

// One record and its index entry under the number; failures are logged
// with the step's name.
int16_t addRecord(PSUserFile &f, int32_t number, const uint8_t *data, int length) {
  RecordAddress at;
  int32_t rc = EIOAdd(&f.records, &at, data, length);
  if (rc) {
    NETLog(NET_LOG_ERROR, NET_ARG_INT32, "VSVWriteTreePool. EIOAdd failed. RC=%d\n", &rc);
    return int16_t(rc);
  }
  BTKey key;
  key.value = PSNumberKey(&number);
  key.address = at;
  rc = BTAdd(&f.index, key, 0);
  if (rc) {
    NETLog(NET_LOG_ERROR, NET_ARG_INT32, "VSVWriteTreePool. BTAdd failed. RC=%d\n", &rc);
    return int16_t(rc);
  }
  return 0;
}

}  // namespace

int16_t VSVWriteTreePool() {
  PSUserFile &f = PSArea();
  if (!f.open) return kVSVBadRequest;
  TreePoolSnapshot *snapshot = TRSaveTreePool();
  if (!snapshot) {
    NETLog(NET_LOG_ERROR, 0, "VSVWriteTreePool. TRSaveTreePool failed.\n", nullptr);
    return kVSVBadRequest;
  }
  const int32_t number = VSVRequestState().procedureCounter;
  std::vector<uint8_t> record;
  TRSnapshotEncode(*snapshot, record);
  int16_t rc = addRecord(f, number, record.data(), int(record.size()));
  const int last = std::max(TRHandlePage(snapshot->front1), int(snapshot->front1High));
  for (int p = 0; p <= last && rc == 0; ++p)
    if (snapshot->pageSizes[p] > 0 && snapshot->pageTable[p])
      rc = addRecord(f, number, snapshot->pageTable[p], snapshot->pageSizes[p]);
  TRFreeSnapshot(snapshot);
  // Each compile request leaves the file whole on disk.
  if (rc == 0) rc = XFFlush(f.records.pfcb);
  if (rc) ERRRaise(rc);
  return rc;
}
