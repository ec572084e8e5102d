// Stage 2 of the root directory vak0001: the dictionary's own definition
// sets with their fields and data files, and their join relationships of
// kind 6 with the stored join conditions, made with the dictionary's
// creators and the generated-command path in a dictionary started as
// vakinit starts it (no configuration file, no multi-user layer, the init
// folder as the database path, a temporary work path).
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <initializer_list>
#include <string>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_objects.h"
#include "storage/files/dir_list.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"
#include "dictionary/definitions/generated_command.h"
#include "dictionary/objects/id_list.h"
#include "mktemplates.h"
#include "runtime/start/options.h"
#include "runtime/memory/stmt_context.h"

namespace {

enum : int {
  ERR_COUNTER = 3032,     // the explicit-id counter is not where the table puts it
  ERR_COMMAND = 4001,     // the generated command raised errors
  ROOT_NEXT_SEQUENCE = 1001,
};

std::string &failedStep() {
  static std::string step;
  return step;
}

int16_t fail(const std::string &step, int16_t rc) {
  failedStep() = step;
  return rc;
}

// The relationship descriptor as a definition starts one, its structure
// record linked, without a data file.
int16_t makeRelationship(const MKTJoinRow &row, DictObject *root, DictObject **out) {
  DefinitionState &def = DIRDefinition();
  def.explicitId = row.sequence;
  DictObject *o = nullptr;
  DescriptorSlot *s = nullptr;
  std::string what = std::string(row.name) + ": ";
  int16_t rc = DIRAddObject(row.name, DD_KIND_RELATIONSHIP, root, DD_LOOKUP_ENTER_NEW, &o, &s, &def.explicitId);
  if (rc) return fail(what + "DIRAddObject", rc);
  o->subkind = DD_KIND_DIRECTORY;
  o->owner = root->id;
  uint8_t *d = s->record;
  d[0] = DD_ORIGIN_SYSTEM;
  BYTPut32LE(d + 4, uint32_t(std::time(nullptr)));
  BYTPut16LE(d + RD_ROLE_COUNT, 0);
  for (int list : {int(RD_ROLES), int(RD_MEMORY_LIST), int(RD_RECORD_LIST)}) {
    rc = DDListCreate(s, d + list, list == RD_MEMORY_LIST ? IDL_NO_STORAGE : 2);
    if (rc == 0 && list != RD_MEMORY_LIST) rc = DDListClose(d + list);
    if (rc) return fail(what + "DDListCreate", rc);
  }
  int16_t code = 0;
  DescriptorSlot *structure = DIRAddStructure(s, &code);
  if (!structure) return fail(what + "DIRAddStructure", code);
  rc = DIRInitStructure(structure, o, 0);
  if (rc == 0) rc = DIRWriteDescriptor(structure);
  if (rc) return fail(what + "DIRInitStructure", rc);
  rc = DIRWriteObject(o, s);
  if (rc) return fail(what + "DIRWriteObject", rc);
  *out = o;
  return 0;
}

int16_t joinCondition(const MKTJoinRow &row, DictObject *root) {
  std::string command = std::string("! create$$ ") + root->name + "." + row.name + " " + row.condition;
  DIRSetGeneratedCommand(command.c_str());
  DIRParseCommand();
  if (ERRStatementErrorCount() != 0) return fail(std::string(row.name) + ": DIRParseCommand", ERR_COMMAND);
  return 0;
}

int16_t makeAll() {
  DictObject *root = DIRRootObject();
  DefinitionState &def = DIRDefinition();
  def = DefinitionState();
  for (const std::vector<MKTSetRow> *list : {&MKTDefinitionSets(), &MKTPainterSets()})
    for (const MKTSetRow &row : *list) {
      const char *step = "";
      int16_t rc = MKTCreateDefinitionSet(row, root, nullptr, &step);
      if (rc) return fail(std::string(row.name) + ": " + step, rc);
      if (def.explicitId != MKTNextSequence(row))
        return fail(std::string(row.name) + ": the sequence check", ERR_COUNTER);
    }
  for (const MKTJoinRow &row : MKTJoinRelationships()) {
    DictObject *o = nullptr;
    int16_t rc = makeRelationship(row, root, &o);
    if (rc == 0) rc = joinCondition(row, root);
    if (rc) return rc;
  }
  def = DefinitionState();
  DirEntry *e = DIREntryOf(root);
  e->header.nextSequence = ROOT_NEXT_SEQUENCE;
  int16_t rc = DIRWriteHeader(root);
  return rc ? fail("DIRWriteHeader", rc) : 0;
}

// Restores the current directory and removes the work folder on every path.
struct Surroundings {
  std::filesystem::path previous = std::filesystem::current_path();
  std::string work;
  ~Surroundings() {
    std::error_code ignored;
    std::filesystem::current_path(previous, ignored);
    if (!work.empty()) std::filesystem::remove_all(work, ignored);
  }
};

}  // namespace

const std::string &MKTFailedStep() { return failedStep(); }

int16_t MKTWriteDictionarySets(const std::string &initDir) {
  failedStep().clear();
  Surroundings around;
  char work[] = "/tmp/mktemplates.XXXXXX";
  if (!mkdtemp(work)) return fail("the work folder", EC_NO_SUCH_FILE);
  around.work = work;
  std::error_code ec;
  std::filesystem::current_path(initDir, ec);
  if (ec) return fail("the init folder", EC_NO_SUCH_FILE);
  // The sets' data files are made new, as a CREATE makes them: those of an
  // earlier run go first.
  for (const MKTSetRow &row : MKTDefinitionSets()) {
    char name[16];
    std::snprintf(name, sizeof name, "vak%04d", int(row.file));
    XFCloseByName(name);
    std::filesystem::remove(name, ec);
  }
  CNFSetValue(OPT_WORK_PATH, work);
  CNFSetValue(OPT_VAKICG_DATASIZE, "1");
  ARReadDirsFrom(nullptr);
  DIRApplyMultiUserCreate(false);
  DIRSetCompilingDisabled(0);
  DIRSetCreateSwitch(1);
  DEPSetOptions(false, false);
  TRCurrentContext()->user = 0;
  TRCurrentContext()->group = 0;
  int16_t rc = DIRStartup(20, 60, 2);
  if (rc) return fail("DIRStartup", rc);
  rc = makeAll();
  int16_t closed = DIRShutdown();
  if (rc == 0 && closed) rc = fail("DIRShutdown", closed);
  return rc;
}

int16_t MKTWriteServicesDirectory(const std::string &servicesDir) {
  failedStep().clear();
  std::error_code ec;
  std::filesystem::create_directories(servicesDir, ec);
  std::string path = servicesDir + "/vak0098";
  XFCloseByName(path.c_str());
  std::filesystem::remove(path, ec);
  int16_t rc = XFCreate(path.c_str());
  if (rc) return fail("services/vak0098", rc);
  DirHeader h;
  const char name[] = "_RIZUvavices";
  std::memcpy(h.name, name, sizeof name - 1);
  h.nameLength = int16_t(sizeof name - 1);
  h.objectCount = 1;
  h.rootMark = -1;
  h.recordLength = DD_HEADER_SIZE;
  h.directoryNumber = 32767;
  h.nextSequence = 2;
  h.nameCounter = 65535;
  h.nextFileNumber = -1;
  DirDescriptor d;
  d.origin = 1;
  d.fileNumber = 98;
  d.directoryNumber = 32767;
  d.readOnly = 1;
  d.ownerUser = 0;
  d.ownerGroup = 0;
  DictObject own;
  own.kind = DD_KIND_DIRECTORY;
  own.subkind = DD_KIND_DIRECTORY_LINK;
  own.id = int32_t((uint32_t(32767) << 16) | 1);
  own.owner = 3;  // the link "_RIZUvavices" of the session directory
  own.nameLength = h.nameLength;
  std::memcpy(own.name, name, sizeof name);
  rc = DIRWriteDirectoryFile(path.c_str(), h, d, own, false);
  int16_t closed = XFCloseByName(path.c_str());
  if (rc == 0) rc = closed;
  return rc ? fail("services/vak0098", rc) : 0;
}
