// Declaring named sets (see local_sets.h).
#include "compiler/builders/local_sets.h"

#include <cstring>
#include <vector>

#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_switches.h"
#include "dictionary/dict_objects.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "dictionary/objects/id_list.h"
#include "runtime/os/os_services.h"
#include "runtime/os/string_utils.h"

namespace {

// Creates, replaces or checks named sets together with their stored member lists. A declaration
// first looks for a set already bearing the name, compares members where that is required, deletes
// the old session set and then enters a new one. The member ids are taken from the table entries
// of the declaring context, and their order counts both when they are stored and when they are
// compared. A counter kept across calls decides when the session directory is reindexed.
constexpr int kArgName = 2;
// The counter is raised before it is compared, so the 51st new set triggers the reindexing and the
// count restarts at 0.
constexpr int kRebuildAfter = 50;
constexpr int kListMode = 2;

// The session directory's additions since its id tree was rebuilt.
int additions = 0;

// The name is pushed before the raise so that it belongs to this error; the code comes back so a
// caller can raise and return in one step.
int16_t raiseNamed(int16_t code, const char *name) {
  ERRPushText(kArgName, name);
  ERRRaise(code);
  return code;
}

// The ids of the objects of the context's table entries, in their order:
// one per set of a member record (a stored set named stands for its
// members, a relationship without data for none; after KEEP only the kept
// sets are left).
std::vector<int32_t> memberIds(const SetSpecContext *members) {
  std::vector<int32_t> ids;
  if (!members) return ids;
  // lastItem is an inclusive index, so -1 gives an empty list.
  for (int i = 0; i <= members->lastItem; ++i) {
    SetTableEntry e;
    if (GSGetEntry(members, i, e) && e.named) ids.push_back(e.named->id);
  }
  return ids;
}

bool isDefaultSet(const char *name) { return UTCompareNoCaseZ(name, GS_DEFAULT_SET) == 1; }

}  // namespace

int16_t CMPCheckSetMembers(DictObject *set, const SetSpecContext *members) {
  std::vector<int32_t> ids = memberIds(members);
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(set, 0, &code);
  bool same = slot != nullptr;
  std::vector<int32_t> stored;
  if (same) {
    uint8_t list[IDL_HEADER_SIZE];
    // The walk gets a copy of the list header, so the list calls do not work on the header inside
    // the slot's record.
    std::memcpy(list, slot->record + GS_SET_MEMBERS, sizeof list);
    same = DDListCount(list) == int(ids.size());
    // Counts are compared first and an empty list is not opened. If opening fails, nothing is
    // collected and the size test after the walk reports a difference.
    if (same && !ids.empty() && DDListOpen(slot, list) == 0) {
      for (uint8_t *p = DDListNext(list, &code); p; p = DDListNext(list, &code)) stored.push_back(DDListValue(p));
      DDListClose(list);
    }
    same = same && stored.size() == ids.size();
  }
  // Order matters: stored 5, 7 against 7, 5 fails at the first position. A matching id is not
  // enough either, since the member must still be found with a readable descriptor, and a
  // relationship file or form needs its linked descriptor as well.
  for (size_t i = 0; same && i < ids.size(); ++i) {
    if (stored[i] != ids[i]) same = false;
    DictObject *member = same ? DIRFindById(nullptr, ids[i], &code) : nullptr;
    DescriptorSlot *d = member ? DIRReadDescriptor(member, 0, &code) : nullptr;
    if (!d) same = false;
    else if ((member->kind == DD_KIND_RELATIONSHIP_FILE || member->kind == DD_KIND_FORM) &&
             !DIRReadLinkedDescriptor(d, 0, &code))
      same = false;
  }
  return same ? 0 : raiseNamed(CMP_ERR_SET_MEMBERS_DIFFER, set->name);
}

DictObject *CMPDeclareLocalSet(const char *name, int length, int kind, DictObject *directory, DescriptorSlot **out,
                               const SetSpecContext *members) {
  std::string text(name, size_t(length));
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  int16_t rc = DIRAddObject(text.c_str(), kind, directory, DD_LOOKUP_ENTER_NEW, &o, &s, nullptr);
  if (rc) {
    raiseNamed(rc, text.c_str());
    return nullptr;
  }
  o->subkind = DD_KIND_DIRECTORY;
  o->owner = directory->id;
  uint8_t *d = s->record;
  d[GS_SET_ORIGIN] = 2;
  BYTPut32LE(d + GS_SET_TIME, uint32_t(OSTime()));
  BYTPutDoubleLE(d + GS_SET_COUNT, 0.0);
  const SetSpecState &state = GSSetSpecs();
  d[GS_SET_FLAGS] = state.setFlags;
  d[GS_SET_SERVER] = 0;
  // The list is created, filled and closed inside the slot's record before the object is written,
  // so the written record holds the finished list. The first nonzero code skips all later steps.
  rc = DDListCreate(s, d + GS_SET_MEMBERS, kListMode);
  for (int32_t id : memberIds(members)) {
    if (rc) break;
    rc = DDListAppend(d + GS_SET_MEMBERS, id);
  }
  if (rc == 0) rc = DDListClose(d + GS_SET_MEMBERS);
  if (rc == 0) rc = DIRWriteObject(o, s);
  if (rc) {
    ERRRaise(rc);
    return nullptr;
  }
  DEPNoteObject(o);
  if (out) *out = s;
  return o;
}

DictObject *CMPLocalSet(DictObject *existing, const char *name, const SetSpecContext *members) {
  int length = int(std::strlen(name));
  if (length > DD_NAME_MAX) {
    raiseNamed(CMP_ERR_SET_NAME_TOO_LONG, name);
    return nullptr;
  }
  DictObject *session = DIRSessionObject();
  int16_t code = 0;
  // An object handed in takes precedence over the lookup by name; one whose state is not
  // DD_PRESENT counts as absent.
  DictObject *old = existing ? existing : DIRFindByName(name, session, &code);
  if (old && old->state != DD_PRESENT) old = nullptr;
  if (old && old->kind != DD_KIND_SET) {
    raiseNamed(CMP_ERR_NOT_A_SET_NAME, name);
    return old;
  }
  if (old && old->owner != session->id) {
    // A set of another directory stays as it is; its members must match.
    CMPCheckSetMembers(old, members);
    return old;
  }
  if (old) {
    // The comparison comes before the deletion, so a mismatch leaves the old set in place. The
    // default set is exempt and may be redeclared with other members.
    if (CMPSwitches().checkSetMembers && !isDefaultSet(name) && CMPCheckSetMembers(old, members) != 0) return old;
    // A session set is not updated in place; it is deleted and entered again with the new members.
    int16_t rc = DIRDeleteObject(old);
    if (rc) {
      ERRRaise(rc);
      return nullptr;
    }
  }
  DictObject *made = CMPDeclareLocalSet(name, length, DD_KIND_SET, session, nullptr, members);
  if (made && ++additions > kRebuildAfter) {
    additions = 0;
    DIRReindex(session);
  }
  return made;
}
