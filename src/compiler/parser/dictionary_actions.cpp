// The grammar actions of the dictionary commands (see dictionary_actions.h):
// the gates every definition change passes ("multiuser create", compile
// mode, a read-only directory, a logged-in user), then the dictionary's
// CREATE, ERASE, RENAME, ACCESS and RELEASE.
#include "compiler/parser/dictionary_actions.h"

#include <string>

#include "compiler/builders/dml_builders.h"
#include "dictionary/changes/change_log.h"
#include "compiler/compiler_hooks.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/definitions/definitions.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_layout.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "dictionary/definitions/generated_command.h"
#include "compiler/nodes/compiler_flags.h"
#include "dictionary/objects/object_cache.h"
#include "compiler/parser/parser.h"
#include "compiler/parser/statement_actions.h"
#include "runtime/memory/stmt_context.h"

namespace {

constexpr int kOptionFileNumber = 3;
constexpr int kOptionSequence = 4;
constexpr int kNoUserGroup = 255;

struct CommandOptions {
  int16_t fileNumber = 0;
  uint16_t sequence = 0;
  int16_t disposition = 1;
  bool peruser = false;
  DictObject *fieldOwner = nullptr;
  std::string name;
};

CommandOptions &options() {
  static CommandOptions o;
  return o;
}

int raise(int16_t code) {
  ERRRaise(code);
  return PRS_FAILED;
}

int raiseNamed(int16_t code, const DictObject *object) {
  ERRPushText(ERR_SLOT_NAME, object ? object->name : "");
  ERRRaise(code);
  return PRS_FAILED;
}

// The directory a command names, or the object's own when none is named.
DictObject *directoryOf(DictObject *named, DictObject *object) {
  if (named) return named;
  if (object) {
    if (DirEntry *e = DIREntryOf(object)) return e->own;
  }
  return DIRRootObject();
}

bool isDirectory(const DictObject *o) { return o && o->kind == DD_KIND_DIRECTORY; }

int result() { return PRSHalted() ? PRS_FAILED : PRS_PARSED; }

}  // namespace

// Statements are compiled to run later, not run: COMPILE, and a client's
// compile request, whose statements are saved. A dictionary command, which
// runs as it is parsed, cannot be compiled.
bool PRSCompilingOnly() {
  const CompilerHooks &h = CMPHooks();
  return CMPFlags().compileMode || (h.isBatchedReply && h.isBatchedReply());
}

// 0 when definitions may be changed now; else the code to raise.
int16_t PRSDefinitionGate(int16_t compileCode, int16_t disabledCode) {
  if (PRSCompilingOnly() && compileCode) return compileCode;
  if (DIRCompilingDisabled()) return disabledCode;
  return 0;
}

void PRSBeginDictionaryCommand() { options() = CommandOptions(); }

int PRSFieldOwner(DictObject *owner) {
  if (!owner) return PRS_FAILED;
  if (owner->kind != DD_KIND_ENTITY_SET && owner->kind != DD_KIND_RELATIONSHIP_FILE &&
      owner->kind != DD_KIND_DOCUMENT)
    return raiseNamed(PRS_ERR_FIELD_OWNER, owner);
  options().fieldOwner = owner;
  return PRS_CONTINUE;
}

void PRSCreateOption(int which, int32_t value) {
  if (which == kOptionFileNumber) options().fileNumber = int16_t(value);
  if (which == kOptionSequence) options().sequence = uint16_t(value);
}

const char *PRSKeepName(const char *name) {
  options().name = name ? name : "";
  return options().name.c_str();
}

void PRSFileChoice(int disposition) { options().disposition = int16_t(disposition); }
void PRSCreatePeruser() { options().peruser = true; }

DictObject *PRSNamedObject(const char *name) {
  int16_t code = 0;
  DictObject *found = options().fieldOwner ? DIRFindByName(name, options().fieldOwner, &code)
                                           : DDLookupName(name, 0, nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code);
  if (!found) {
    ERRPushText(ERR_SLOT_OBJECT, name);
    ERRRaise(EC_NO_SUCH_OBJECT);
  }
  return found;
}

int PRSCreateObject(int kind, const char *name, DictObject *named) {
  if (CMPFlags().parseOnly) return PRS_PARSED;
  if (int16_t gate = PRSDefinitionGate(PRS_ERR_COMPILE_CREATE, PRS_ERR_NO_DEFINITIONS)) return raise(gate);
  // Definition queries need a user; the statement gate would refuse them.
  if (TRCurrentContext()->group == kNoUserGroup) return raise(EC_NOT_LOGGED_ON);
  DictObject *directory = directoryOf(named, nullptr);
  if (!isDirectory(directory)) return raiseNamed(PRS_ERR_NOT_OPEN_DIRECTORY, directory);
  if (DIROpenMode(directory) != 2) return raiseNamed(PRS_ERR_READ_ONLY, directory);
  // A name of one character too many is cut to 18 with a warning that
  // names it; DIRCheckNewName refuses a longer one.
  std::string kept = name ? name : "";
  if (kept.size() == DD_NAME_MAX + 1) {
    ERRPushText(ERR_SLOT_NAME, kept.c_str());
    ERRRaise(EC_NAME_CUT);
    kept.resize(DD_NAME_MAX);
    name = kept.c_str();
  }
  const CommandOptions &o = options();
  DefinitionState &def = DIRDefinition();
  def.explicitId = o.sequence;
  def.requestedFile = o.fileNumber;
  def.disposition = o.disposition;
  def.peruser = o.peruser ? 1 : 0;
  def.fieldOwner = o.fieldOwner ? o.fieldOwner->id : 0;
  def.creating = name;
  def.qualify = true;
  // The whole creation, with the commands it generates, runs under the
  // exclusive dictionary lock with the cache brought up to date.
  bool locked = DIRMultiUserCreate() != 0;
  int16_t code = locked ? DIRLockExclusive(nullptr) : int16_t(0);
  if (code == 0) code = DIRBuildCreateCommand(kind, name, 0, directory, 1);
  if (code == 0) DIRParseCommand();
  else ERRRaise(code);
  if (locked) DIRReleaseExclusive();
  // $FN and $SN hold for this command only.
  def.explicitId = 0;
  def.requestedFile = 0;
  def.creating.clear();
  def.qualify = false;
  DIRSetGeneratedCommand(nullptr);
  return result();
}

int PRSEraseObject(int kind, DictObject *x, DictObject *named) {
  if (CMPFlags().parseOnly) return PRS_PARSED;
  if (int16_t gate = PRSDefinitionGate(PRS_ERR_COMPILE_ERASE, PRS_ERR_NO_DEFINITIONS)) return raise(gate);
  if (!x) return PRS_FAILED;
  DictObject *directory = directoryOf(named, x);
  if (!directory) return raiseNamed(PRS_ERR_NOT_OPEN_DIRECTORY, named);
  if (DIROpenMode(directory) != 2) return raiseNamed(PRS_ERR_READ_ONLY, directory);
  if (x->kind == DD_KIND_DIRECTORY_LINK) {
    // Only a linked directory is erased through its link; any other is
    // opened and erased as its own object.
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(x, 0, &code);
    if (!s) return raise(code);
    if (DIRGetDirDescriptor(s->record).readOnly == 0) return raiseNamed(PRS_ERR_ERASE_THROUGH_LINK, x);
  }
  DefinitionState &def = DIRDefinition();
  def.disposition = options().disposition;
  def.fieldOwner = options().fieldOwner ? options().fieldOwner->id : 0;
  int16_t code = DIREraseCommand(kind, x, directory);
  def.disposition = 1;
  if (code) return raise(code);
  return result();
}

int PRSRenameObject(int kind, DictObject *x, const char *newName, DictObject *named) {
  if (CMPFlags().parseOnly) return PRS_PARSED;
  if (int16_t gate = PRSDefinitionGate(PRS_ERR_COMPILE_RENAME, PRS_ERR_NO_RENAME)) return raise(gate);
  if (!x) return PRS_FAILED;
  DictObject *directory = directoryOf(named, x);
  if (!directory) return raiseNamed(PRS_ERR_NOT_OPEN_DIRECTORY, named);
  if (DIROpenMode(directory) != 2) return raiseNamed(PRS_ERR_RENAME_READ_ONLY, directory);
  int16_t code = DIRRenameObject(kind, x, newName, 0, directory);
  if (code) return raise(code);
  return result();
}

int PRSAccessDirectory(DictObject *link, int mode) {
  if (CMPFlags().parseOnly) return PRS_PARSED;
  if (PRSCompilingOnly()) return raise(PRS_ERR_COMPILE_ACCESS);
  if (!link || link->kind != DD_KIND_DIRECTORY_LINK) return raiseNamed(PRS_ERR_NOT_DIRECTORY, link);
  if (DIREntryOf(link) == DIRSessionEntry()) return raiseNamed(PRS_ERR_SESSION_DIRECTORY, link);
  int16_t fileNumber = 0;
  int16_t code = DIRFileNumber(link, &fileNumber);
  if (code == 0) code = DIROpen(link, fileNumber, mode);
  if (code) return raise(code);
  return result();
}

int PRSReleaseDirectory(DictObject *directory) {
  if (CMPFlags().parseOnly) return PRS_PARSED;
  if (PRSCompilingOnly()) return raise(PRS_ERR_COMPILE_RELEASE);
  if (!isDirectory(directory)) return raiseNamed(PRS_ERR_NOT_OPEN_DIRECTORY, directory);
  int16_t code = DIRClose(directory);
  if (code) return raise(code);
  return result();
}

int PRSChangeIndex(DictObject *field, bool on, const char *kindWord) {
  if (CMPFlags().parseOnly) return PRS_PARSED;
  if (int16_t gate = PRSDefinitionGate(0, PRS_ERR_NO_DEFINITIONS)) return raise(gate);
  if (!field) return PRS_FAILED;
  DefinitionState &def = DIRDefinition();
  def.compileMode = CMPFlags().compileMode;
  int16_t code = FCChangeAllCommand(field, on, kindWord, 0, false);
  def.compileMode = false;
  if (code) return raise(code);
  if (on && DIRGeneratedCommand()) {
    // The rewrite of every record fills the new index.
    DmlBuildState &dml = GSDml();
    dml.rewrite = true;
    dml.indexBuild = true;
    DIRParseCommand();
    dml.rewrite = false;
    dml.indexBuild = false;
    DIRReleaseExclusive();
  }
  return result();
}
