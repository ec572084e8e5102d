// The structure record of a new entity set, relationship, document, form,
// menu or in-core entity set (layout in creators.h), with its lists and,
// for entity sets and relationships of kind 7, its data file.
#include <cstring>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/os_services.h"
#include "dictionary/changes/outside_transaction.h"
#include "runtime/memory/stmt_context.h"

// Fills the record of a new object in its descriptor slot: first the fields common to all kinds,
// then the server byte and file number that its kind calls for. Kinds with a data file also take a
// number from the definition state or the allocator and have the file created. An error code ends
// the work at once and leaves the fields stored so far in the slot.
enum : int {
  LAST_CREATED_FILE = 9989,
  INITIAL_INDEX_COUNTER = 19,
  INITIAL_ACCESS = 31,
};

int16_t DIRInitStructure(DescriptorSlot *structure, DictObject *o, double count) {
  DefinitionState &def = DIRDefinition();
  uint8_t *sr = structure->record;
  sr[SR_ORIGIN] = def.explicitId ? DD_ORIGIN_SYSTEM : DD_ORIGIN_USER;
  BYTPut32LE(sr + SR_TIME, uint32_t(OSTime()));
  RAPut(sr + SR_TEXT1, RecordAddress{});
  RAPut(sr + SR_TEXT2, RecordAddress{});
  struct {
    int offset;
    int mode;
  } lists[] = {{SR_MEMORY_LIST1, 3}, {SR_MEMORY_LIST2, 3}, {SR_RECORD_LIST, 2}, {SR_MEMBERS, 2}};
  // Each list is created and closed straight away, which leaves it empty in the record.
  for (const auto &l : lists) {
    int16_t rc = DDListCreate(structure, sr + l.offset, l.mode);
    if (rc == 0) rc = DDListClose(sr + l.offset);
    if (rc) return rc;
  }
  BYTPutDoubleLE(sr + SR_COUNT, count);
  BYTPut16LE(sr + SR_RECORD_LENGTH, 0);
  BYTPut16LE(sr + SR_OFFSET_COUNTER, 0);
  BYTPut16LE(sr + SR_INDEX_COUNTER, INITIAL_INDEX_COUNTER);
  const StmtContext *ctx = TRCurrentContext();
  sr[SR_OWNER_USER] = ctx->user;
  sr[SR_OWNER_GROUP] = ctx->group;
  BYTPut16LE(sr + SR_ACCESS, INITIAL_ACCESS);
  switch (o->kind) {
    case DD_KIND_ENTITY_SET:
    case DD_KIND_RELATIONSHIP_FILE: {
      sr[SR_SERVER] = 1;
      int16_t code = 0;
      // A system file number wins over allocation. The allocator reports failure as -1, with the
      // reason in code.
      int16_t file = def.systemFile > 0 ? def.systemFile : DDAllocFileNumber(&code, def.requestedFile);
      if (file == -1) return code;
      BYTPut16LE(sr + SR_FILE, uint16_t(file));
      // Higher numbers are recorded without creating a file: 9989 still gets one, 9990 does not.
      if (file > LAST_CREATED_FILE) return 0;
      DirEntry *e = DIREntryOf(o);
      char name[AR_NAME_SIZE];
      code = ARDbFileName(name, file, e ? e->header.directoryNumber : 1);
      if (code == 0) {
        // The block ends this object's life right after the creation, before any error is raised.
        DDOutsideTransaction outside;
        code = DDCreateFile(name, def.disposition);
      }
      if (code) {
        // A first byte from 1 to 16 is not readable text and is left out of the message.
        ERRPushText(ERR_SLOT_SUBJECT, name[0] && uint8_t(name[0]) <= 16 ? name + 1 : name);
        ERRRaise(code);
        return EC_FILE_NOT_CREATED;
      }
      return 0;
    }
    case DD_KIND_DOCUMENT:
      // Stored as unsigned 16 bits, -3 becomes 65533, so a reader must take the field as signed.
      BYTPut16LE(sr + SR_FILE, uint16_t(-3));
      sr[SR_SERVER] = 1;
      return 0;
    case DD_KIND_FORM:
    case DD_KIND_MENU:
    case DD_KIND_INCORE_ENTITY:
      BYTPut16LE(sr + SR_FILE, uint16_t(-1));
      sr[SR_SERVER] = 1;
      return 0;
    case DD_KIND_RELATIONSHIP:
      // Without records: no data file, this database.
      BYTPut16LE(sr + SR_FILE, 0);
      sr[SR_SERVER] = 1;
      return 0;
    default:
      return 0;
  }
}
