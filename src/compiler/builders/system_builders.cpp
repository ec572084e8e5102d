// The builders of SYSTEM and its relatives, EDIT and PRINT (see
// system_builders.h).
#include "compiler/builders/system_builders.h"

#include <string>

#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "compiler/builders/expr_builders.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/builders/set_descriptors.h"

namespace {

// Checks the operands of SYSTEM, EDIT and PRINT and packs them into executor nodes. Each builder
// validates first and allocates with NDNew last, so a refused statement leaves no node behind.
// Refusals that concern a dictionary object go through one helper, which names the object and
// yields the null handle to return.
constexpr int32_t kScreenNumber = 28;
constexpr int kCompiledMark = 28;  // int16 of a Document's descriptor, 0 not compiled
constexpr int kArgName = 2;

TreePoolHandle refuse(int16_t code, const DictObject *object) {
  ERRPushText(kArgName, object ? object->name : "");
  ERRRaise(code);
  return TR_NULL_HANDLE;
}

int16_t directoryOf(DictObject *object) {
  DirEntry *entry = DIREntryOf(object);
  // An object without a directory entry counts as belonging to directory 1.
  return entry ? entry->header.directoryNumber : 1;
}

}  // namespace

TreePoolHandle GSSystemNode(TreePoolHandle text, int kind, int32_t number, bool background) {
  // A negative number means none was written and passes; 28 passes too and becomes a flag bit
  // below, while 5, for example, is refused.
  if (number >= 0 && number != kScreenNumber) {
    ERRPushText(kArgName, std::to_string(number).c_str());
    ERRRaise(EC_SYNTAX);
    return TR_NULL_HANDLE;
  }
  SystemNode n;
  n.text = text != TR_NULL_HANDLE ? text : CMPTextNode(" ", 1);
  if (n.text == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  n.kind = int16_t(kind);
  if (number == kScreenNumber) n.kind = int16_t(n.kind | XS_SYSTEM_KEEP_SCREEN);
  if (background) n.kind = int16_t(n.kind | XS_SYSTEM_BACKGROUND);
  return NDNew(n);
}

TreePoolHandle GSEditNode(DictObject *program, bool background) {
  if (!program || program->kind != DD_KIND_DOCUMENT) return refuse(EC_NOT_A_DOCUMENT, program);
  int16_t rc = 0;
  DescriptorSlot *slot = DIRReadDescriptor(program, 0, &rc);
  if (!slot) {
    ERRRaise(rc);
    return TR_NULL_HANDLE;
  }
  // The mark sits in the descriptor record, so the descriptor has to be read before a compiled
  // program can be told from an editable one.
  if (BYTGet16LE(slot->record + kCompiledMark) != 0) return refuse(GS_ERR_EDIT_COMPILED, program);
  EditNode n;
  n.directory = directoryOf(program);
  n.background = background ? 1 : 0;
  n.path = GSDocumentPath(program);
  return NDNew(n);
}

TreePoolHandle GSPrintNode(DictObject *object) {
  if (!object) return TR_NULL_HANDLE;
  switch (object->kind) {
    case DD_KIND_FORM: case DD_KIND_DISPLAY: case DD_KIND_WINDOW: case DD_KIND_DOCUMENT: break;
    default: return refuse(GS_ERR_PRINT_KIND, object);
  }
  PrintNode n;
  // Cut to one character less than the path field, which leaves room for a terminating zero.
  if (object->kind == DD_KIND_DOCUMENT) n.path = GSDocumentPath(object).substr(0, PrintNode::kPathField - 1);
  n.id = object->id;
  n.kind = uint8_t(object->kind);
  return NDNew(n);
}
