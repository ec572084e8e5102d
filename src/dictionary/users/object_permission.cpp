// The access bits of PERMISSION (see object_permission.h).
#include "dictionary/users/object_permission.h"

#include <ctime>

#include "runtime/values/bytes.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"
#include "dictionary/users/user_login.h"

namespace {

// Changes the access bits of one class of sessions in an object's descriptor. DDSetPermission
// checks its arguments and takes the lock where needed, then apply does the work: layoutOf tells
// where the kind keeps its owner and access bits, the owner is tested, and the bits and change
// time are written. The flush and the change log come last and only after successful writes.
constexpr int kTime = 4;  // every descriptor's change time
constexpr int kChangeOptions = 3;
// Per class: the shift and the mask that clears the class's bits.
constexpr int kShift2[3] = {0, 2, 4}, kMask2[3] = {60, 51, 15};
// Each mask keeps the bits of the other two classes: with class 1, rights 3 turn 0x001 into 0x031,
// and rights 0 then give 0x031 & 3855 = 0x001 again.
constexpr int kShift4[3] = {0, 4, 8}, kMask4[3] = {4080, 3855, 255};
constexpr int kLeftByte = 64, kLeftWord = 4096;
constexpr int kWriteOnlyRights = 4 | 8;  // CHANGE and DELETE

// Owner and access are byte offsets into the descriptor record; the owner is one byte, the access
// bits one byte or a little-endian word.
struct Layout {
  bool word = false;   // four bits per class
  bool linked = false; // through the linked structure record
  int owner = 0, access = 0;
};

bool layoutOf(int kind, Layout *l) {
  switch (kind) {
    case DD_KIND_DIRECTORY_LINK:
    case DD_KIND_DIRECTORY:
      *l = Layout{false, false, DD_DIRDESC_OWNER_USER, DD_DIRDESC_ACCESS};
      return true;
    case DD_KIND_FIELD:
      *l = Layout{false, false, FD_OWNER_USER, FD_ACCESS};
      return true;
    case DD_KIND_ENTITY_SET:
      *l = Layout{true, false, SR_OWNER_USER, SR_ACCESS};
      return true;
    case DD_KIND_RELATIONSHIP_FILE:
      *l = Layout{true, true, SR_OWNER_USER, SR_ACCESS};
      return true;
    default:
      return false;
  }
}

int16_t apply(DictObject *object, int cls, int rights) {
  Layout l;
  if (!layoutOf(object->kind, &l)) return DD_ERR_PERMISSION_KIND;
  if (!l.word && (rights & kWriteOnlyRights)) return DD_ERR_PERMISSION_RIGHT;
  int16_t rc = 0;
  DescriptorSlot *base = DIRReadDescriptor(object, 0, &rc);
  DescriptorSlot *held = base && l.linked ? DIRReadLinkedDescriptor(base, 0, &rc) : base;
  if (!held) return rc;
  const SessionUser &s = OBJSessionUser();
  // Group 0 passes whoever the owner is. For a linked kind the owner is taken from the structure
  // record, not from the object's own descriptor.
  if (s.group != 0 && held->record[l.owner] != s.user) return DD_ERR_PERMISSION_OWNER;
  // The slot to be changed is fetched only after the owner test, so a refused session gets no
  // further than reading.
  DescriptorSlot *slot = l.linked ? DIRReadLinkedDescriptor(base, 2, &rc) : DIRReadDescriptor(object, 2, &rc);
  if (!slot) return rc;
  uint8_t *r = slot->record;
  if (l.word) {
    int v = BYTGetU16LE(r + l.access);
    v = rights == 0 ? v & kMask4[cls] : v | (rights << kShift4[cls]);
    if (v == kLeftWord) v = 0;
    BYTPut16LE(r + l.access, uint16_t(v));
  } else {
    int v = r[l.access];
    v = rights == 0 ? v & kMask2[cls] : v | (rights << kShift2[cls]);
    if (v == kLeftByte) v = 0;
    r[l.access] = uint8_t(v);
  }
  int32_t now = int32_t(std::time(nullptr));
  BYTPut32LE(r + kTime, uint32_t(now));
  rc = DIRWriteDescriptor(slot);
  if (rc == 0 && l.linked) {
    // The object's own descriptor carries the change time too.
    DescriptorSlot *own = DIRReadDescriptor(object, 2, &rc);
    // When this read fails, its code stays in rc, and the flush and the log entry below are
    // skipped.
    if (own) {
      BYTPut32LE(own->record + kTime, uint32_t(now));
      rc = DIRWriteDescriptor(own);
    }
  }
  DirEntry *e = DIREntryOf(object);
  if (rc == 0 && e && e->descriptorFile.pfcb) rc = XFFlush(e->descriptorFile.pfcb);
  if (rc == 0 && DIRChangeLogOn()) DIRLogChange(object, nullptr, kChangeOptions);
  return rc;
}

}  // namespace

int16_t DDSetPermission(DictObject *object, int accessClass, int rights) {
  if (!object) return EC_NO_SUCH_OBJECT;
  // The class indexes the three-element shift and mask tables, so it must be 0 to 2 before apply
  // runs.
  if (accessClass < 0 || accessClass > 2) return DD_ERR_PERMISSION_KIND;
  DirTable &t = DIRTable();
  bool locked = false;
  if (t.multiUserCreate) {
    int16_t rc = DIRLockExclusive(object);
    if (rc) {
      DIRReleaseExclusive();
      return rc;
    }
    locked = true;
    t.lockState = 1;
  }
  int16_t rc = apply(object, accessClass, rights);
  // Released whether apply succeeded or not; its code is returned unchanged.
  if (locked) DIRReleaseExclusive();
  return rc;
}
