// Reading a parameter block and binding its entries in the set table (see
// parameters.h for the block's layout). The whole block is read and checked
// before anything is bound: a block that fails binds nothing, runs nothing
// and leaves the agent's own settings in force.
#include <cstring>
#include <utility>
#include <vector>

#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "runtime/io/message_socket.h"
#include "dictionary/objects/object_cache.h"
#include "vakdbagent/output_blocks.h"
#include "vakdbagent/param_records.h"
#include "vakdbagent/param_settings.h"
#include "vakdbagent/parameters.h"
#include "vakdbagent/replies.h"
#include "vakdbagent/request_dispatcher.h"

namespace {

constexpr int16_t kOpcodeParameters = 54, kOpcodeCompile = 55, kOpcodeStored = 56;
constexpr int16_t kMarkerContinues = -1;
constexpr uint8_t kFormInDirectory = 3;
constexpr uint8_t kNameTreeKind = 5;
// The least bytes an entry takes: marker, value type, number, kind, name length.
constexpr int kLeastEntry = 12;

struct Parsed {
  ParamEntry entry;
  ParamValue value;
};

struct Block {
  int16_t callKind = 0;
  bool withSettings = false;
  OutputSettings settings;
  std::vector<Parsed> entries;
};

bool captures(int16_t callKind) { return callKind == 1 || callKind == 7 || callKind == 17; }

// The next message of the block: received into the state's buffer, its
// opcode stepped over.
int16_t receiveNext(MessageBuffer **m) {
  MessageBuffer &next = VSVParams().message;
  if (MsgRecv(kVSVClientSocket, next) < 0) return EC_RECEIVE_FAILED;
  int16_t opcode = 0;
  if (!MsgGetInt16(next, &opcode)) return PAR_ERR_BAD_FIELD;
  *m = &next;
  return 0;
}

// A counted name of at most max bytes into out (NUL-terminated).
bool readName(MessageBuffer &m, int max, char *out, int16_t *n) {
  if (!MsgGetString(m, n, out, max)) return false;
  out[*n] = 0;
  return true;
}

// The object of a kind-2 or kind-3 entry: the resolution fields behind its
// name, the directory by name and the object in it (or in the intermediate
// object of the directory). The entry's value becomes the object's id.
int16_t resolve(MessageBuffer &m, ParamEntry *e) {
  uint8_t kind = 0, form = 0;
  char object[PAR_RESOLVE_NAME_MAX + 1] = {}, directory[PAR_RESOLVE_NAME_MAX + 1] = {};
  char middle[PAR_RESOLVE_NAME_MAX + 1] = {};
  int16_t n = 0, middleLength = 0;
  if (!MsgGetChar(m, 1, &kind) || !MsgGetChar(m, 1, &form) || !readName(m, PAR_RESOLVE_NAME_MAX, object, &n) ||
      !readName(m, PAR_RESOLVE_NAME_MAX, directory, &n) || !MsgGetInt16(m, &middleLength) || middleLength < 0 ||
      middleLength > PAR_RESOLVE_NAME_MAX || (middleLength > 0 && !MsgGetChar(m, middleLength, middle)))
    return PAR_ERR_BAD_FIELD;
  int16_t code = 0;
  DictObject *dir = DDLookupName(directory, 0, nullptr, DD_LOOKUP_FIND, DD_KIND_DIRECTORY, &code);
  if (!dir) {
    ERRPushText(ERR_SLOT_OBJECT, directory);
    return EC_NO_SUCH_OBJECT;
  }
  DictObject *owner = form == kFormInDirectory ? dir : DIRFindByName(middle, dir, &code);
  DictObject *found = owner ? DIRFindByName(object, owner, &code) : nullptr;
  if (!found || found->kind != kind) {
    ERRPushText(ERR_SLOT_OBJECT, object);
    return EC_NO_SUCH_OBJECT;
  }
  e->value = found->id;
  return 0;
}

// The value type of an entry names the record of its kind (2 and 4 are
// both value lists).
bool valueMatchesKind(int16_t type, int16_t kind) {
  if (type == 0 || type == kind) return true;
  bool lists = (type == PAR_KIND_LIST || type == PAR_KIND_NUMBERED_LIST);
  return lists && (kind == PAR_KIND_LIST || kind == PAR_KIND_NUMBERED_LIST);
}

int16_t readEntry(MessageBuffer **m, int16_t opcode, const ParamEntry *saved, Parsed *out) {
  int16_t marker = 0;
  if (!MsgGetInt16(**m, &marker)) return PAR_ERR_BAD_FIELD;
  while (marker == kMarkerContinues) {
    VSVSendStatus(0, 1);
    if (int16_t rc = receiveNext(m)) return rc;
    if (!MsgGetInt16(**m, &marker)) return PAR_ERR_BAD_FIELD;
  }
  ParamEntry &e = out->entry;
  int16_t type = 0;
  if (!MsgGetInt16(**m, &type) || !MsgGetInt32(**m, &e.number) || !MsgGetInt16(**m, &e.kind) ||
      !readName(**m, PAR_NAME_MAX, e.name, &e.nameLength))
    return PAR_ERR_BAD_FIELD;
  if (type < 0 || type > PAR_KIND_NUMBERED_LIST || e.kind < PAR_KIND_SET || e.kind > PAR_KIND_NUMBERED_LIST ||
      !valueMatchesKind(type, e.kind))
    return PAR_ERR_BAD_FIELD;
  e.sentValue = type != 0;
  if (saved) {
    // A stored procedure gets the parameters it was compiled with.
    if (e.kind != saved->kind || (e.kind != PAR_KIND_SET && e.number != saved->number)) return PAR_ERR_MISMATCH;
    e.value = saved->value;
  }
  if (e.kind == PAR_KIND_NUMBERED_LIST) e.value = e.number;
  if ((e.kind == PAR_KIND_LIST || e.kind == PAR_KIND_VARIABLE) && opcode != kOpcodeStored) {
    if (int16_t rc = resolve(**m, &e)) return rc;
  }
  // A compile request binds nothing, but a value sent with it is read all
  // the same, so that the entries behind it are read where they are.
  return e.sentValue ? VSVReadValueRecord(**m, type, &out->value) : 0;
}

int16_t readBlock(MessageBuffer *m, int16_t opcode, Block *b) {
  int32_t settingsFlag = 0;
  int16_t count = 0;
  if (!MsgGetInt16(*m, &b->callKind) || !MsgGetInt32(*m, &settingsFlag)) return PAR_ERR_BAD_FIELD;
  if (settingsFlag != 0) {
    if (int16_t rc = VSVReadCallerSettings(*m, &b->settings)) return rc;
    b->withSettings = true;
  }
  if (!MsgGetInt16(*m, &count) || count < 0) return PAR_ERR_BAD_FIELD;
  ParamState &p = VSVParams();
  std::vector<ParamEntry> saved;
  if (opcode == kOpcodeStored) {
    p.entries.assign(size_t(count), ParamEntry{});
    if (int16_t rc = VSVParamsFromTreePool()) return rc;
    saved = p.entries;
  }
  // Entries may come in later messages: room grows with what has arrived.
  int32_t arrived = (m->length - m->position) / kLeastEntry + 1;
  b->entries.reserve(size_t(count < arrived ? count : arrived));
  for (int i = 0; i < count; ++i) {
    Parsed parsed;
    if (int16_t rc = readEntry(&m, opcode, saved.empty() ? nullptr : &saved[size_t(i)], &parsed)) return rc;
    b->entries.push_back(std::move(parsed));
  }
  return 0;
}

int16_t bindSet(const ParamEntry &e, ParamValue &v) {
  int16_t rc = 0;
  SetEntry *existing = XSSetFind(XS_ENTRY_SET, reinterpret_cast<const uint8_t *>(e.name), e.nameLength, &rc);
  if (existing) {
    const SetEntry &r = v.record;
    existing->itemCount = r.itemCount;
    existing->firstBlock = r.firstBlock;
    existing->firstOffset = r.firstOffset;
    existing->lastMember = r.lastMember;
    existing->currentMember = r.currentMember;
    existing->signatureA = r.signatureA;
    existing->storagePlace = r.storagePlace;
    existing->signatureB = r.signatureB;
    existing->savedIndex = r.savedIndex;
    existing->serverMarker = r.serverMarker;
    existing->memberSize = r.memberSize;
    existing->received = 1;
    return 0;
  }
  SetEntry t = v.record;
  t.keyLength = uint8_t(e.nameLength);
  std::memcpy(t.key, e.name, size_t(e.nameLength));
  t.received = 1;
  return XSSetEnter(t, &rc) ? int16_t(0) : int16_t(EC_NO_OUTPUT_MEMORY);
}

int16_t bindEntry(const ParamEntry &e, ParamValue &v, int16_t callKind) {
  uint8_t key[XS_KEY_ROOM] = {};
  int length = 0;
  int kind = VSVParamKey(e, callKind, key, &length);
  int16_t rc = 0;
  if (!e.sentValue) {
    if (SetEntry *found = XSSetFind(kind, key, length, &rc)) XSSetRemove(found);
    return 0;
  }
  if (e.kind == PAR_KIND_SET) return bindSet(e, v);
  if (e.kind == PAR_KIND_VARIABLE) {
    if (SetEntry *found = XSSetFind(kind, key, length, &rc)) {
      found->numberedValue = v.record.numberedValue;
      return 0;
    }
    SetEntry t = v.record;
    t.keyLength = uint8_t(length);
    std::memcpy(t.key, key, size_t(length));
    t.numberedId = e.value;
    return XSSetEnter(t, &rc) ? int16_t(0) : int16_t(EC_NO_OUTPUT_MEMORY);
  }
  // A numbered list replaces whatever storage had its number.
  if (e.kind == PAR_KIND_NUMBERED_LIST)
    if (SetEntry *found = XSSetFind(kind, key, length, &rc)) XSSetRemove(found);
  SetEntry t = v.record;
  t.kind = XS_ENTRY_VARIABLE;
  t.keyLength = uint8_t(length);
  std::memcpy(t.key, key, size_t(length));
  t.elements = v.storage + 3;
  if (!XSSetEnter(t, &rc)) return EC_NO_OUTPUT_MEMORY;
  v.storage = nullptr;  // the set table owns it now
  return 0;
}

// Puts a block that was read whole in force.
int16_t commit(int16_t opcode, Block &b) {
  ParamState &p = VSVParams();
  if (b.withSettings) VSVApplyCallerSettings(b.settings);
  if (captures(b.callKind)) VSVCaptureTerminal(true);
  p.callKind = b.callKind;
  p.entries.clear();
  for (const Parsed &parsed : b.entries) p.entries.push_back(parsed.entry);
  for (Parsed &parsed : b.entries) {
    const ParamEntry &e = parsed.entry;
    if (e.kind == PAR_KIND_NUMBERED_LIST && opcode != kOpcodeStored) {
      // Any number the caller sends: the difference is taken in 64 bits.
      int64_t number = e.number;
      uint32_t slot = uint32_t(number > 32199 ? number - 32200 + 1 : number - 32100 + 1);
      SYMInsert(&p.kind4Names, e.name, kNameTreeKind, slot, nullptr, 0, nullptr, 0, 0, nullptr);
    }
    if (opcode == kOpcodeCompile) continue;
    if (int16_t rc = bindEntry(e, parsed.value, b.callKind)) return rc;
  }
  return 0;
}

}  // namespace

int16_t VSVReceiveParameters(int16_t opcode, MessageBuffer &message) {
  ParamState &p = VSVParams();
  SYMFreeTree(&p.kind4Names);
  Block block;
  int16_t rc = readBlock(&message, opcode, &block);
  if (rc == 0) rc = commit(opcode, block);
  if (rc == 0) {
    VSVSendStatus(0, 1);
    MsgFree(p.message);
    return 0;
  }
  // The caller's settings and capture never outlive a block that failed.
  VSVRestoreOwnSettings();
  VSVCaptureTerminal(false);
  if (rc > 0) ERRRaise(rc);
  VSVSendStatus(rc, 1);
  MsgFree(p.message);
  return rc;
}

int16_t VSVReadParameters(int16_t opcode, MessageBuffer &message) {
  if (opcode == kOpcodeParameters) return VSVReceiveParameters(opcode, message);
  ParamState &p = VSVParams();
  MessageBuffer *block = nullptr;
  if (int16_t rc = receiveNext(&block)) {
    ERRRaise(rc);
    VSVSendStatus(rc, 1);
    MsgFree(p.message);
    return rc;
  }
  int16_t rc = VSVReceiveParameters(opcode, *block);
  if (rc != 0) return rc;
  // The caller sends one more message before the program runs.
  rc = MsgRecv(kVSVClientSocket, p.message) < 0 ? int16_t(EC_RECEIVE_FAILED) : int16_t(0);
  MsgFree(p.message);
  return rc;
}
