// Builders of LOGIN, PASSWORD, ENCRYPT and DECRYPT (see user_builders.h).
#include "compiler/builders/user_builders.h"

#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "compiler/compiler_hooks.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/user_nodes.h"
#include "compiler/program_context.h"
#include "dictionary/objects/object_options.h"
#include "dictionary/users/object_permission.h"
#include "runtime/io/text_channel.h"
#include "runtime/values/values.h"

namespace {

// Serves the statements about users, rights, options and compiled programs. LOGIN, PASSWORD and
// the cipher statements become nodes for the executor, while the others act on the dictionary
// during the call and return 0 or a nonzero result. DEPENDENCY needs a fixed order of calls:
// begin, one call per object, then the listing, with the objects kept in a static list in between.
constexpr int kUsersFile = 14, kUsersDirectory = 1;
constexpr int kReadOnly = 1;

int16_t refuse(int16_t code, const DictObject *object) {
  ERRPushText(2, object ? object->name : "");
  ERRRaise(code);
  return code;
}

}  // namespace

TreePoolHandle GSLoginNode(int, TreePoolHandle user, TreePoolHandle password) {
  LoginNode node;
  node.user = user;
  node.password = password;
  return NDNew(node);
}

TreePoolHandle GSPasswordNode(int, TreePoolHandle first, TreePoolHandle second) {
  PasswordNode node;
  node.first = first;
  node.second = second;
  return NDNew(node);
}

TreePoolHandle GSCipherNode(int code, DictObject *object) {
  int16_t rc = 0;
  DictObject *target = object;
  // A role stands for its owner, so the checks and the descriptor below use the owner, while
  // refusals still name the object that was written.
  if (target && target->kind == DD_KIND_ROLE) target = DIRFindById(target, target->owner, &rc);
  if (!target || (target->kind != DD_KIND_ENTITY_SET && target->kind != DD_KIND_RELATIONSHIP_FILE)) {
    // A failed owner lookup raises its own error first, and the kind error follows it.
    if (rc != 0) ERRRaise(rc);
    refuse(GS_ERR_CIPHER_KIND, object);
    return TR_NULL_HANDLE;
  }
  if (DIROpenMode(target) == kReadOnly) {
    refuse(GS_ERR_CIPHER_READ_ONLY, object);
    return TR_NULL_HANDLE;
  }
  DescriptorSlot *slot = DIRReadDescriptor(target, 0, &rc);
  // A relationship's file data is in a second descriptor linked to its own; rc is shared, so the
  // check below covers a failure of either read.
  if (slot && target->kind == DD_KIND_RELATIONSHIP_FILE) slot = DIRReadLinkedDescriptor(slot, 0, &rc);
  if (!slot) {
    ERRRaise(rc);
    return TR_NULL_HANDLE;
  }
  const uint8_t *s = slot->record;
  CipherNode node;
  node.code = int16_t(code);
  node.file = BYTGet16LE(s + SR_FILE);
  node.owner = s[SR_OWNER_USER];
  node.longest = BYTGet16LE(s + SR_OFFSET_COUNTER);
  DirEntry *e = DIREntryOf(target);
  node.directory = e ? e->header.directoryNumber : 0;
  // Nothing is raised here, so a caller can tell this null handle from a failure only by the
  // absence of an error.
  if (node.file == kUsersFile && node.directory == kUsersDirectory) return TR_NULL_HANDLE;
  return NDNew(node);
}

int16_t GSPermission(DictObject *object, int accessClass, int rights) {
  if (DIRCompilingDisabled()) return refuse(GS_ERR_PERMISSION_FIXED, object);
  if (object && DIROpenMode(object) == kReadOnly) return refuse(GS_ERR_PERMISSION_READ_ONLY, object);
  // The rights are set only after both refusals above; a code that comes back from DDSetPermission
  // is raised here with the object's name.
  int16_t rc = DDSetPermission(object, accessClass, rights);
  return rc == 0 ? int16_t(0) : refuse(rc, object);
}

namespace {

// The option's value as the dictionary takes it.
OptionValue optionValue(TreePoolHandle value, bool negative) {
  OptionValue v;
  v.negative = negative;
  ConstNode c;
  const uint8_t *p = NDPeek(value, ConstNode::kSize);
  // A value that is no plain constant, a host variable included, comes back with only the negative
  // flag filled in.
  if (!p || !ConstNode::decode(p, NDRoom(value), c) || c.kind != EK_CONST || c.isHostVariable()) return v;
  const uint8_t *data = NDConstData(c);
  if (!data) return v;
  v.constant = true;
  // The two collation bits are masked out, so every variant of the character type is taken as
  // text.
  if ((c.type & ~(VAL_NOCASE_BIT | VAL_NOCOLLATE_BIT)) == VAL_CHAR) {
    v.text = true;
    v.chars.assign(reinterpret_cast<const char *>(data), size_t(c.length));
  } else {
    // Any other type is converted to an 8-byte double. The minus is not applied to the number; it
    // travels separately in v.negative.
    alignas(8) uint8_t bytes[8] = {};
    ValueDescriptor from{c.type, VAL_STATE_VALUE, c.decimals, c.length, const_cast<uint8_t *>(data)};
    ValueDescriptor to{VAL_DOUBLE, VAL_STATE_VALUE, 0, 8, bytes};
    VALConvert(&from, &to);
    v.number = BYTGetDoubleLE(bytes);
  }
  return v;
}

}  // namespace

int16_t GSObjectOption(DictObject *object, int option, TreePoolHandle value, bool negative) {
  // The outcome of OBJSetOption is read from the statement's error count: 2 before and 3 after
  // gives 1, an unchanged count gives 0.
  int before = ERRStatementErrorCount();
  OBJSetOption(object, option, optionValue(value, negative));
  return ERRStatementErrorCount() > before ? int16_t(1) : int16_t(0);
}

namespace {
void writeListingLine(const char *line, void *);
}  // namespace

int16_t GSCompile(DictObject *program) {
  if (!program || program->kind != DD_KIND_DOCUMENT) return refuse(EC_NOT_A_DOCUMENT, program);
  if (CMPFlags().compileMode || CMPFlags().parseOnly || OBJCompileState().active)
    return refuse(GS_ERR_COMPILE_COMPILING, program);
  if (DIRCompilingDisabled()) return refuse(GS_ERR_UNCOMPILE_FIXED, program);
  int before = ERRStatementErrorCount();
  // The writer has to be in place before OBJCompileProgram starts the compilation.
  DEPSetListingWriter(writeListingLine, nullptr);
  OBJCompileProgram(program);
  // Success takes both an unchanged error count and an active compile state; otherwise no pending
  // statement is set.
  if (ERRStatementErrorCount() > before || !OBJCompileState().active) return 1;
  RTRunner().pending = OBJCompileState().codeName;
  return 0;
}

int16_t GSUncompile(DictObject *program) {
  if (!program || program->kind != DD_KIND_DOCUMENT) return refuse(EC_NOT_A_DOCUMENT, program);
  if (DIRCompilingDisabled()) return refuse(GS_ERR_UNCOMPILE_FIXED, program);
  // Placed after the refusals, so a wrong object is still reported in compile mode although
  // nothing is dropped.
  if (CMPFlags().compileMode) return 0;
  int before = ERRStatementErrorCount();
  OBJDropCompiled(program);
  return ERRStatementErrorCount() > before ? int16_t(1) : int16_t(0);
}

namespace {

std::vector<DictObject *> &dependencyObjects() {
  // Holds plain pointers that it does not own, in the order given and with duplicates kept.
  static std::vector<DictObject *> objects;
  return objects;
}

void writeListingLine(const char *line, void *) {
  // With no hook or no channel the line is dropped without an error.
  TextChannel *out = CMPHooks().outputChannel ? CMPHooks().outputChannel() : nullptr;
  if (out) CHNWriteLineFlush(out, line);
}

}  // namespace

void GSDependencyBegin() { dependencyObjects().clear(); }

void GSDependencyObject(DictObject *object) {
  if (object) dependencyObjects().push_back(object);
}

int16_t GSDependency(int kind) {
  std::vector<DictObject *> objects;
  // The swap empties the shared list before the early return below, so the next statement cannot
  // inherit these objects even when this one does nothing.
  objects.swap(dependencyObjects());
  if (CMPFlags().compileMode || CMPFlags().parseOnly) return 0;
  int rc = DEPList(objects.data(), int(objects.size()), kind, writeListingLine, nullptr);
  return rc == 0 ? int16_t(0) : int16_t(1);
}
