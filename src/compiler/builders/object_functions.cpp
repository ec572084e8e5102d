// The functions the compiler computes at once into constants: the object
// functions ($compilestatus, $objstatus, $sysseqno, $sysdirid, $filenum,
// $filepath, $dirpath) and "$exist$" over three constants.
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/values/bytes.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "compiler/builders/expr_builders.h"
#include "storage/files/file_names.h"
#include "compiler/names/object_descriptors.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/paths.h"
#include "storage/records/record_address.h"
#include "runtime/os/string_utils.h"
#include "runtime/values/values.h"

namespace {

// Evaluates functions while compiling and returns their results as constant nodes, so nothing of
// the call itself is left in the tree. Object functions read the object's id, file or program
// status, and the existence test takes its three arguments from constant nodes and answers with a
// text. Failures are raised here and come back as a null handle. Other three-argument functions
// pass through to an ordinary ternary node.
constexpr int kDocumentPath = 16;  // RecordAddress of a Document's path text
constexpr int kPathMax = 256;

TreePoolHandle fail(int16_t code) {
  ERRRaise(code);
  return TR_NULL_HANDLE;
}

// The cast keeps the low 16 bits, so a negative value is stored in two's complement: -1 becomes
// the bytes FF FF.
TreePoolHandle int16Constant(int value) {
  uint8_t bytes[2];
  BYTPut16LE(bytes, uint16_t(value));
  return NDNewConstant(EK_CONST, VAL_INT, bytes, 2, 0);
}

TreePoolHandle int32Constant(int32_t value) {
  uint8_t bytes[4];
  BYTPut32LE(bytes, uint32_t(value));
  return NDNewConstant(EK_CONST, VAL_LONGINT, bytes, 4, 0);
}

// The system file name of the object's data: a document's path through the
// path prefixes, else the database file's name; a leading flag byte skipped.
int16_t filePath(DictObject *object, std::string &out) {
  int16_t code = 0;
  char buffer[AR_NAME_SIZE + kPathMax] = {};
  if (object->kind == 9) {
    DescriptorSlot *slot = DIRReadDescriptor(object, 0, &code);
    // A failed read that left no code must not return 0, which the caller would take for success.
    if (!slot) return code ? code : int16_t(EC_NO_DICTIONARY_MEMORY);
    RecordAddress address = RAGet(slot->record + kDocumentPath);
    uint8_t text[kPathMax + 1] = {};
    int length = 0;
    if (!DDReadAuxRecord(slot, &address, text, &length, &code)) return code ? code : int16_t(EC_NO_DICTIONARY_MEMORY);
    // The array has one byte more than kPathMax, so the clamped index stays inside it: a length of
    // 300 puts the zero at 256.
    text[length > kPathMax ? kPathMax : length] = 0;
    ARExpandPath(reinterpret_cast<const char *>(text), object->id >> 16, buffer, sizeof buffer);
  } else {
    int16_t number = 0;
    if ((code = DIRFileNumber(object, &number)) != 0) return code;
    if ((code = ARDbFileName(buffer, number, object->id >> 16, sizeof buffer)) != 0) return code;
  }
  const char *p = buffer;
  // A first byte from 1 to 16 is a flag and not part of the name; a zero byte means an empty name
  // and is not skipped.
  if (*p && uint8_t(*p) <= 16) ++p;
  out = p;
  return 0;
}

// The text and type of a constant node; false when the node is no constant.
bool constantText(TreePoolHandle h, std::string &text, uint8_t *type) {
  ConstNode c;
  const uint8_t *p = h == TR_NULL_HANDLE ? nullptr : NDPeek(h, ConstNode::kSize);
  if (!p || !ConstNode::decode(p, NDRoom(h), c) || (c.kind != EK_CONST && c.kind != EK_NULL) || c.isHostVariable())
    return false;
  const uint8_t *data = NDConstData(c);
  // A constant without data gives an empty text. Trailing blanks are dropped next, so a directory
  // argument of blanks alone counts as empty and selects the search without a directory.
  text.assign(data ? reinterpret_cast<const char *>(data) : "", data ? size_t(c.length) : 0);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  *type = c.type;
  return true;
}

// "$exist$" (directory name, object name, kind): the text it compiles into.
TreePoolHandle exist(TreePoolHandle a, TreePoolHandle b, TreePoolHandle c) {
  std::string d, n, k;
  uint8_t ta = 0, tb = 0, tc = 0;
  if (!constantText(a, d, &ta) || !constantText(b, n, &tb) || !constantText(c, k, &tc))
    return fail(CMP_ERR_EXIST_ARGUMENT);
  // The kind has to be a numeric constant; a text such as "8" is refused before any conversion.
  if (tc != VAL_DOUBLE) return fail(CMP_ERR_EXIST_KIND);
  double kindValue = 0;
  // An object kind is a 16-bit number: a number outside that range names none.
  if (CMPConstNumber(c, &kindValue) != 0 || !(kindValue >= INT16_MIN && kindValue < INT16_MAX + 1.0))
    return fail(CMP_ERR_EXIST_KIND);
  // The range test has passed, so the cast is defined; a fraction is cut off, 7.9 becoming 7.
  int kind = int(int16_t(kindValue));
  std::string result;
  int16_t code = 0;
  // With a directory the answer is "0", "1" or a kind number; without one it is the name of the
  // directory that owns the object, or an empty text.
  if (!d.empty()) {
    // This answer stands when the name is not found or its kind is not the one asked for.
    result = "0";
    DictObject *directory = DDLookupName(d.c_str(), int(d.size()), nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code);
    if (!directory) {
      ERRPushText(2, d.c_str());
      return fail(CMP_ERR_EXIST_DIRECTORY);
    }
    DictObject *found = DIRFindByName(n.c_str(), directory, &code);
    if (found) {
      int f = found->kind;
      // Virtual fields share the kind of plain fields and differ only by a descriptor byte, so the
      // descriptor must be read. Kind 0 then reports 15, and asking for DD_KIND_VFIELD gives "1"
      // only when that byte is set. Asking for DD_KIND_FIELD skips this branch and gives "1" for
      // either sort.
      if (f == DD_KIND_FIELD && (kind == 0 || kind == DD_KIND_VFIELD)) {
        DescriptorSlot *slot = DIRReadDescriptor(found, 0, &code);
        if (slot && slot->record[DD_FIELD_VIRTUAL])
          result = kind == 0 ? "15" : "1";
        else if (kind == 0)
          result = std::to_string(f);
      } else if (kind <= 0) {
        // Without a specific kind the object's own kind number is the answer. A negative kind also
        // lands here, so a virtual field is then reported with the plain field number.
        result = std::to_string(f);
      } else if (f == kind) {
        result = "1";
      }
    }
  } else {
    DictObject *found = DDLookupName(n.c_str(), int(n.size()), nullptr, DD_LOOKUP_FIND, kind, &code);
    if (found) {
      // An owner that is neither a directory nor a directory link leaves the answer empty.
      DictObject *owner = DIRFindById(nullptr, found->owner, &code);
      if (owner && (owner->kind == DD_KIND_DIRECTORY_LINK || owner->kind == DD_KIND_DIRECTORY))
        result = owner->name;
    }
  }
  return CMPTextNode(result.c_str(), int(result.size()));
}

}  // namespace

TreePoolHandle CMPFunction3Node(int kind, TreePoolHandle a, TreePoolHandle b, TreePoolHandle c, TreePoolHandle d) {
  (void)d;
  // The existence test is computed now, so its arguments must be constants; the other kinds accept
  // expressions.
  if (kind == EK_EXIST) return exist(a, b, c);
  if (kind == EK_OBJSETPROPERTY && CMPCheckObjectVariable(a) != 0) return TR_NULL_HANDLE;
  return CMPTernaryNode(kind, a, b, c);
}

TreePoolHandle CMPObjectFunction(int kind, DictObject *object) {
  // Handled before the null test because the list of open directories needs no object.
  if (kind == EK_DIRPATH) {
    int length = 0;
    char *list = DIROpenList(&length);
    if (!list) return fail(EC_NO_DICTIONARY_MEMORY);
    TreePoolHandle h = NDNewConstant(EK_CONST, VAL_ALPHA, list, int16_t(length), 0);
    // The list is owned here and is released whether or not the constant could be made.
    delete[] list;
    return h;
  }
  if (object == nullptr) return TR_NULL_HANDLE;
  switch (kind) {
    case EK_COMPILESTATUS:
    case EK_OBJSTATUS: {
      if (kind == EK_COMPILESTATUS && object->kind != DD_KIND_DOCUMENT) return fail(CMP_ERR_OBJECT_FUNCTION);
      // A negative status ends in a null handle with nothing raised at this point.
      int status = DEPCheckProgram(object, kind == EK_OBJSTATUS ? 1 : 0);
      return status < 0 ? TR_NULL_HANDLE : int16Constant(status);
    }
    case EK_SYSSEQNO:
      // The lower 16 bits can reach 65535, beyond a signed 16-bit value, hence the 32-bit
      // constant. An id of 0x0003002A gives sequence 42 here and directory 3 from the shift below.
      return int32Constant(object->id & 0xffff);
    case EK_SYSDIRID:
      return int16Constant(object->id >> 16);
    case EK_FILENUM: {
      int16_t number = 0;
      int16_t code = DIRFileNumber(object, &number);
      // Code 3013 becomes the general error for an object this function cannot serve; other codes
      // are raised unchanged.
      if (code == 3013) return fail(CMP_ERR_OBJECT_FUNCTION);
      if (code) return fail(code);
      return int16Constant(number);
    }
    case EK_FILEPATH: {
      std::string path;
      int16_t code = filePath(object, path);
      if (code == 3013) return fail(CMP_ERR_OBJECT_FUNCTION);
      if (code) return fail(code);
      return CMPTextNode(path.c_str(), int(path.size()));
    }
    default:
      ERRPushInt16(2, int16_t(kind));
      return fail(CMP_ERR_UNKNOWN_FUNCTION);
  }
}
