// Reading the structure records of the objects of a set description (see
// set_descriptors.h).
#include "compiler/builders/set_descriptors.h"

#include <cstring>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/dict_objects.h"
#include "dictionary/objects/id_list.h"
#include "dictionary/objects/object_cache.h"
#include "storage/records/record_address.h"

namespace {

constexpr int kPathRoom = 512;

// The descriptor of the object and, for kinds with a linked structure
// record, that record; *descriptor gets a copy of the first bytes of the
// object's own descriptor.
DescriptorSlot *structureOf(DictObject *object, uint8_t *descriptor, int room, int16_t *code) {
  DescriptorSlot *slot = DIRReadDescriptor(object, 0, code);
  if (!slot) return nullptr;
  // The copy is taken before the linked read because the caller gets back only the slot of the
  // linked record, through which the object's own bytes are out of reach.
  if (descriptor) std::memcpy(descriptor, slot->record, size_t(room));
  // A negative offset means that the kind has no linked structure record; its own descriptor then
  // serves as one.
  if (DIRLinkedOffset(object->kind) < 0) return slot;
  return DIRReadLinkedDescriptor(slot, 0, code);
}

}  // namespace

int16_t GSReadSlotLayout(DictObject *object, SlotLayout *out) {
  int16_t code = 0;
  uint8_t descriptor[44] = {};
  DescriptorSlot *s = structureOf(object, descriptor, int(sizeof descriptor), &code);
  // 3013 stands in when the failed read left no code, so that a result of 0 keeps meaning success.
  if (!s) return code ? code : int16_t(3013);
  const uint8_t *sr = s->record;
  out->fileNumber = int16_t(BYTGet16LE(sr + SR_FILE));
  out->recordLength = int16_t(BYTGet16LE(sr + SR_RECORD_LENGTH));
  out->offsetCounter = int16_t(BYTGet16LE(sr + SR_OFFSET_COUNTER));
  out->indexCounter = int16_t(BYTGet16LE(sr + SR_INDEX_COUNTER));
  out->count = BYTGetDoubleLE(sr + SR_COUNT);
  out->ownerUser = sr[SR_OWNER_USER];
  out->ownerGroup = sr[SR_OWNER_GROUP];
  out->access = int16_t(BYTGet16LE(sr + SR_ACCESS));
  out->server = sr[SR_SERVER];
  out->storedRecords.clear();
  uint8_t list[IDL_HEADER_SIZE];
  // The list is opened and walked through this local copy of its header, not through the header
  // bytes inside the descriptor's record.
  std::memcpy(list, sr + SR_RECORD_LIST, sizeof list);
  if (DDListCount(list) > 0 && DDListOpen(s, list) == 0) {
    int16_t rc = 0;
    for (uint8_t *p = DDListNext(list, &rc); p; p = DDListNext(list, &rc)) out->storedRecords.push_back(DDListValue(p));
    DDListClose(list);
  }
  // Both values come from the document's own descriptor, not from the structure record in s. For
  // other kinds the two fields of *out are left untouched.
  if (object->kind == DD_KIND_DOCUMENT) {
    out->membersCompiled = descriptor[GS_DOC_COMPILED] == GS_DOC_MEMBERS_COMPILED;
    out->path = GSDocumentPath(object);
  }
  return 0;
}

std::string GSDocumentPath(DictObject *object) {
  int16_t code = 0;
  DescriptorSlot *d = DIRReadDescriptor(object, 0, &code);
  RecordAddress at = d ? RAGet(d->record + GS_DOC_PATH) : RecordAddress{};
  uint8_t text[kPathRoom + 1] = {};
  int length = 0;
  // A block number of -1 marks a document without a path. That case and a failed read both give
  // the empty string.
  if (!d || at.TblockNum == -1 || !DDReadAuxRecord(d, &at, text, &length, &code)) return std::string();
  if (length > kPathRoom) length = kPathRoom;
  // The text ends at its first NUL or at the length read, whichever comes first, so trailing zero
  // bytes do not get into the string.
  return std::string(reinterpret_cast<char *>(text), strnlen(reinterpret_cast<char *>(text), size_t(length)));
}

int GSObjectServer(DictObject *object) {
  int16_t code = 0;
  DescriptorSlot *s = structureOf(object, nullptr, 0, &code);
  if (!s) return 1;
  int server = s->record[SR_SERVER];
  // A stored 0 means no server of its own and is reported as 1, the number of this database.
  // GSReadSlotLayout, by contrast, hands on the stored byte unchanged.
  return server == 0 ? 1 : server;
}
