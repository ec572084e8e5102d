// Writing change records into the change log: one per changed object, and
// after a created entity set, relationship of kind 7, document, form or
// in-core entity set one per member, each with its keys in indexes 20 and
// 21; the system record then holds the next sequence number.
#include <cstring>

#include "storage/btree/btree.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/changes/outside_transaction.h"
#include "storage/records/record_store.h"
#include "dictionary/changes/statement_capture.h"
#include "runtime/memory/stmt_context.h"

namespace {

// Raises a code and gives it back.
int16_t raised(int16_t code) {
  ERRRaise(code);
  return code;
}

// Offset of the member id list within the descriptor record that logMembers reads.
enum : int { MEMBER_LIST = 28 };

// The key descriptions have no data pointer: BTOpen needs only type and length, and addRecord
// points the data into the record.
ValueDescriptor sequenceKey() { return ValueDescriptor{VAL_LONGINT, VAL_STATE_VALUE, 0, 4, nullptr}; }
ValueDescriptor nameKey() { return ValueDescriptor{VAL_ALPHA, VAL_STATE_VALUE, 0, DD_NAME_MAX, nullptr}; }

// There is no destructor, so after a successful openForWriting the user must call close. A failed
// opening closes what it had opened itself.
struct ChangeLogFile {
  ESFILE records;
  BTHandle bySequence;
  BTHandle byName;
  bool open = false;

  int16_t openForWriting() {
    char name[AR_NAME_SIZE];
    int16_t rc = ARDbFileName(name, CHANGE_LOG_FILE, 1);
    if (rc) return rc;
    rc = EIOOpen(name, 0, 2, &records);
    if (rc) return rc;
    rc = BTOpen(name, CHANGE_LOG_BY_SEQUENCE, sequenceKey(), 2, &bySequence);
    if (rc == 0) rc = BTOpen(name, CHANGE_LOG_BY_NAME, nameKey(), 2, &byName);
    if (rc) {
      BTClose(&bySequence);
      EIOClose(&records);
      return rc;
    }
    open = true;
    return 0;
  }
  // All three parts are closed even if one fails, and the first error is returned. A second call
  // does nothing.
  int16_t close() {
    if (!open) return 0;
    open = false;
    int16_t rc = BTClose(&byName);
    int16_t rc2 = BTClose(&bySequence);
    int16_t rc3 = EIOClose(&records);
    return rc ? rc : rc2 ? rc2 : rc3;
  }
};

// Adds the record with its two keys. A failure takes back what was added
// (the sequence key too when the index answered 2501 after adding it) and
// is raised.
int16_t addRecord(ChangeLogFile &log, const uint8_t *record, int length) {
  RecordAddress at;
  // The record goes in first because its address is part of both keys.
  int16_t rc = EIOAdd(&log.records, &at, record, length);
  if (rc) return raised(rc);
  BTKey key;
  key.address = at;
  key.value = sequenceKey();
  // The key points straight into the caller's record buffer, which must stay unchanged until the
  // key is added or taken back.
  key.value.data = const_cast<uint8_t *>(record + CR_SEQUENCE);
  rc = BTAdd(&log.bySequence, key, 1);
  if (rc) {
    if (rc == EC_DUPLICATE_KEY || rc == EC_SAME_INDEX_ENTRY) BTDelete(&log.bySequence, key);
    EIODelete(&log.records, at);
    return raised(rc);
  }
  BTKey name;
  name.address = at;
  name.value = nameKey();
  name.value.data = const_cast<uint8_t *>(record + CR_NAME);
  rc = BTAdd(&log.byName, name, 0);
  if (rc) {
    BTDelete(&log.bySequence, key);
    EIODelete(&log.records, at);
    return raised(rc);
  }
  return 0;
}

// The fields of one object's record; the next sequence number is taken.
int16_t fill(ChangeRecordFields &f, DictObject *o, int changeKind, bool withText) {
  DirTable &t = DIRTable();
  DirEntry *root = DIRRootEntry();
  DirEntry *e = DIREntryOf(o);
  if (!root || !e) return EC_DIRECTORY_NOT_OPEN;
  f.kind = int16_t(changeKind);
  f.name = o->name;
  f.objectKind = o->kind;
  f.directoryNumber = e->header.directoryNumber;
  // Only the lower 16 bits are logged, 5 for id 131077; the reading side joins them with the
  // directory number again.
  f.objectSequence = o->id & 0xFFFF;
  int16_t code = 0;
  DictObject *owner = DIRFindById(nullptr, o->owner, &code);
  if (!owner) {
    ERRPushInt32(ERR_SLOT_NAME, o->owner);
    return code ? code : 3023;
  }
  f.ownerName = owner->name;
  f.ownerKind = owner->kind;
  f.ownerSequence = owner->id & 0xFFFF;
  f.indexAddress = o->indexAddress;
  f.descriptorAddress = o->descriptorAddress;
  f.hasFileNumber = false;
  // A present object can be asked for its file number. An erased one no longer can, so the number
  // set aside in pendingFileNumber is used.
  if (o->state == DD_PRESENT) {
    int16_t number = 0;
    if (DIRFileNumber(o, &number) == 0) {
      f.hasFileNumber = true;
      f.fileNumber = number;
    }
  } else if (changeKind == DD_CHANGE_ERASED || changeKind == DD_CHANGE_MEMBER_ERASED) {
    f.hasFileNumber = true;
    f.fileNumber = t.pendingFileNumber;
  }
  f.text = "";
  f.textLength = 0;
  if (withText) f.textLength = DIRCapturedText(&f.text);
  // Taken last, after the checks that can fail, so a refused object uses no number. With 57 in the
  // header the record gets 57, and header and cached number both become 58; moving the cached
  // number along keeps this process from replaying its own change.
  f.sequence = root->header.changeLogSequence++;
  t.cachedSequence = root->header.changeLogSequence;
  return 0;
}

bool logsMembers(const DictObject *o) {
  switch (o->kind) {
    case DD_KIND_ENTITY_SET:
    case DD_KIND_RELATIONSHIP_FILE:
    case DD_KIND_DOCUMENT:
    case DD_KIND_FORM:
    case DD_KIND_INCORE_ENTITY:
      return true;
    default:
      return false;
  }
}

// Runs after the owner's record has been added, because a reader can enter a member only under an
// owner it already knows. A failure ends the loop, and member records added before it stay in the
// log.
int16_t logMembers(ChangeLogFile &log, DictObject *o, DictObject *d, ChangeRecordFields &base, uint8_t *record) {
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(o, 2, &code);
  // Entity sets and in-core entity sets hold the list in their own descriptor; for the other kinds
  // it is in the linked one.
  if (s && o->kind != DD_KIND_ENTITY_SET && o->kind != DD_KIND_INCORE_ENTITY) s = DIRReadLinkedDescriptor(s, 2, &code);
  if (!s) return raised(code);
  uint8_t *list = s->record + MEMBER_LIST;
  code = DDListOpen(s, list);
  if (code) {
    s->flags = uint8_t(s->flags & ~DD_SLOT_FOR_UPDATE);
    return raised(code);
  }
  int16_t rc = 0;
  for (;;) {
    uint8_t *place = DDListNext(list, &code);
    if (!place) {
      // A null place is also the normal end of the list; only another code is an error.
      if (code != EC_ID_LIST_END) rc = raised(code);
      break;
    }
    DictObject *member = DIRFindById(d, DDListValue(place), &code);
    if (!member) {
      rc = raised(code);
      break;
    }
    // Starting from base gives every member the directory, date, time and user of the owner's
    // record.
    ChangeRecordFields f = base;
    rc = fill(f, member, DD_CHANGE_CREATED, false);
    if (rc) {
      raised(rc);
      break;
    }
    // The buffer is the one the owner's record was built in, free again since that record has been
    // added. addRecord raises its own errors, so the code is not raised a second time.
    rc = addRecord(log, record, CRBuild(record, f));
    if (rc) break;
  }
  DDListClose(list);
  // The slot was read for update, and the mark must be taken off on each way out once the
  // descriptor has been read.
  s->flags = uint8_t(s->flags & ~DD_SLOT_FOR_UPDATE);
  return rc;
}

}  // namespace

// The caller must hold the exclusive dictionary lock: the sequence number is counted up in the
// root header, and two processes doing so at once would use the same number. Apart from a null
// object, failures are raised here or below as well as returned.
int16_t DIRLogChange(DictObject *o, DictObject *d, int changeKind) {
  if (!o) return EC_NO_SUCH_OBJECT;
  int16_t code = 0;
  DirEntry *e = DIREntryOf(o);
  if (!e) return raised(3008);
  if (!d) {
    // Sequence 1 is the directory's own object, so directory 2 gives id 131073.
    d = DIRFindById(nullptr, int32_t((uint32_t(e->header.directoryNumber) << 16) | 1), &code);
    if (!d) return raised(code);
  }
  DDOutsideTransaction outside;
  uint8_t record[CR_BUFFER_SIZE];
  ChangeRecordFields base;
  base.directoryName = d->name;
  base.date = CRToday();
  CRTimeNow(base.time);
  const StmtContext *ctx = TRCurrentContext();
  base.user = ctx->user;
  base.group = ctx->group;
  ChangeRecordFields f = base;
  // Only the changed object's record carries the captured statement text; member records go
  // without it.
  int16_t rc = fill(f, o, changeKind, true);
  if (rc) return raised(rc);
  ChangeLogFile log;
  rc = log.openForWriting();
  if (rc) return raised(rc);
  rc = addRecord(log, record, CRBuild(record, f));
  if (rc == 0 && changeKind == DD_CHANGE_CREATED && logsMembers(o)) rc = logMembers(log, o, d, base, record);
  // Written even if adding a record failed, because fill has already taken numbers from the header
  // in memory. One write after the members covers all numbers taken.
  int16_t written = DIRWriteHeader(DIRRootObject());
  if (written) raised(written);
  int16_t closed = log.close();
  if (closed) raised(closed);
  return rc ? rc : written ? written : closed;
}
