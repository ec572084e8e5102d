// SET SIZE and SET SELECTIVITY: the optimizer's figures of an object
// stored in its descriptor (see object_options.h).
//
// Field descriptor: 60 f32 range factor | 64 f32 between factor |
//   68 f32 equality factor.
// Entity set (its structure record) and the linked structure record of a
//   relationship with a file or a document: 92 double estimated count.
// Named set descriptor: 48 double estimated count.
#include <ctime>

#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/object_options.h"

namespace {

constexpr int kTime = 4;
constexpr int kSetCount = 48;
constexpr int kReadOnly = 1;
constexpr int kArgObject = 3;
constexpr double kHighestFactor = 1.0;

int16_t fieldFactors(DictObject *field, const double factors[3]) {
  for (int i = 0; i < 3; ++i)
    if (!(factors[i] <= kHighestFactor)) return OBJ_ERR_SELECTIVITY;
  int16_t rc = 0;
  DictObject *owner = DIRFindById(field, field->owner, &rc);
  if (!owner) return rc ? rc : int16_t(EC_NO_SUCH_OBJECT);
  DescriptorSlot *slot = DIRReadDescriptor(field, 2, &rc);
  if (!slot) return rc;
  const int at[3] = {FD_SEL_RANGE, FD_SEL_BETWEEN, FD_SEL_EQUAL};
  for (int i = 0; i < 3; ++i) BYTPutFloatLE(slot->record + at[i], float(factors[i]));
  rc = DIRWriteDescriptor(slot);
  return rc == 0 ? OBJStampChange(owner, DD_CHANGE_DESCRIPTOR) : rc;
}

// A named set of the session directory lives in this process only: it is
// stamped and written, never logged.
bool sessionObject(const DictObject *o) {
  const DictObject *session = DIRSessionObject();
  return session && DIREntryOf(o) == DIREntryOf(session);
}

int16_t estimatedCount(DictObject *o, double count) {
  int16_t rc = 0;
  DescriptorSlot *slot = nullptr;
  int offset = SR_COUNT;
  switch (o->kind) {
    case DD_KIND_ENTITY_SET:
      slot = DIRReadDescriptor(o, 2, &rc);
      break;
    case DD_KIND_SET:
      slot = DIRReadDescriptor(o, 2, &rc);
      offset = kSetCount;
      break;
    case DD_KIND_RELATIONSHIP_FILE:
    case DD_KIND_DOCUMENT: {
      DescriptorSlot *base = DIRReadDescriptor(o, 0, &rc);
      slot = base ? DIRReadLinkedDescriptor(base, 2, &rc) : nullptr;
      break;
    }
    default:
      return EC_NO_OPTION_OR_SERVER;
  }
  if (!slot) return rc;
  BYTPutDoubleLE(slot->record + offset, count);
  bool local = o->kind == DD_KIND_SET && sessionObject(o);
  if (local) BYTPut32LE(slot->record + kTime, uint32_t(std::time(nullptr)));
  rc = DIRWriteDescriptor(slot);
  if (rc != 0 || local) return rc;
  return OBJStampChange(o, DD_CHANGE_DESCRIPTOR);
}

}  // namespace

void OBJSetStatistics(DictObject *object, double first, double second, double third) {
  if (!object) return;
  int16_t rc = DIRCompilingDisabled() ? int16_t(OBJ_ERR_COMPILING_DISABLED) : int16_t(0);
  if (rc == 0) {
    OBJExclusiveLock lock(object);
    rc = lock.rc;
    if (rc == 0 && DIROpenMode(object) == kReadOnly) rc = OBJ_ERR_READ_ONLY;
    DictObject *o = rc == 0 ? OBJTargetOf(object, &rc) : nullptr;
    if (rc == 0 && !o) rc = EC_NO_SUCH_OBJECT;
    if (rc == 0) {
      const double factors[3] = {first, second, third};
      rc = o->kind == DD_KIND_FIELD ? fieldFactors(o, factors) : estimatedCount(o, first);
    }
  }
  if (rc == 0) return;
  ERRPushText(kArgObject, object->name);
  ERRRaise(rc);
}
