// Fixture of the end-to-end tests of CREATE from definition records: a
// database made by vakinit whose root holds the dictionary's own definition
// sets (made with the template generator's rows and creators when the
// installation does not ship them), sessions whose join relationships have
// their conditions, and the ADD commands of definition records.
#pragma once
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "data_fixture.h"
#include "dictionary/objects/id_list.h"
#include "mktemplates.h"

class CreateTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    writeDictionary([&](DictObject *root) {
      ASSERT_EQ(DWLoadCollatingTable(), 0);
      // A database whose installation ships the definition sets has them
      // already; otherwise they are made here and their joins get their
      // conditions in the session.
      for (const MKTSetRow &row : MKTDefinitionSets()) {
        int16_t code = 0;
        if (DIRFindByName(row.name, root, &code)) continue;
        DictObject *set = nullptr;
        const char *step = "";
        ASSERT_EQ(MKTCreateDefinitionSet(row, root, &set, &step), 0) << row.name << " " << step;
      }
      for (const MKTJoinRow &join : MKTJoinRelationships()) {
        int16_t code = 0;
        if (DIRFindByName(join.name, root, &code)) continue;
        ASSERT_EQ(DWRelationship(join.name, root), 0);
        joinsMade_ = true;
      }
      // The makers leave explicit ids and system files behind them.
      DIRDefinition() = DefinitionState();
    });
  }

  using Status = DataStatus;
  static Status statusOf(const Outcome &o) { return DataStatusOf(o); }
  bool joinsMade_ = false;
  // A session whose join relationships have their conditions (with further
  // environment variables when given).
  std::unique_ptr<ProtoClient> session(const std::vector<std::string> &env = {}) {
    auto c = env.empty() ? start() : start(environment(home_.c_str(), env));
    expectSessionStarted(*c);
    if (!joinsMade_) return c;
    for (const MKTJoinRow &join : MKTJoinRelationships())
      EXPECT_EQ(run(*c, std::string("! create$$ VAK.") + join.name + " " + join.condition).code, 0) << join.name;
    return c;
  }
  static std::string field(int sn, const char *name, const char *owner, const char *type, int length,
                           const char *extra = "") {
    std::string padded = std::string(owner) + std::string(18 - std::strlen(owner), ' ') + "VAK";
    return "ADD fields LET SN = " + std::to_string(sn) + " fieldname = \"" + name + "\" OwnerDirName = \"" + padded +
           "\" virtual = \"no\" type = \"" + type + "\" length = " + std::to_string(length) + " " + extra;
  }
  // A definition key: the name padded to 18 characters, then the directory.
  static std::string key(const char *name, const char *directory = "VAK") {
    return std::string(name) + std::string(18 - std::strlen(name), ' ') + directory;
  }
  // A form field's record (of data type A unless another is given).
  static std::string formField(const char *form, int sn, const char *name, int row, int col, int length,
                               const char *control, const std::string &extra = "", const char *type = "A") {
    return "ADD formfields LET SN = " + std::to_string(sn) + " FFSDirName = \"" + key(form) + "\" fieldname = \"" +
           name + "\" length = " + std::to_string(length) + " row = " + std::to_string(row) +
           " col = " + std::to_string(col) + " DataType = \"" + type + "\" CtlLetter = \"" + control + "\" " + extra;
  }
  static std::string entity(const char *name) {
    return "ADD ents LET UniqueEntDirName = \"" + std::string(name) + std::string(18 - std::strlen(name), ' ') +
           "VAK\" EstCount = 100";
  }
  static std::vector<int> codes(ProtoClient &c, const std::vector<std::string> &commands) {
    std::vector<int> out;
    for (const std::string &t : commands) out.push_back(run(c, t).code);
    return out;
  }
  // The object of that name in the root after the agents ended, with a copy
  // of its descriptor and of its linked record when it has one.
  struct Found {
    int kind = 0, subkind = 0;
    int32_t id = 0, owner = 0;
    std::vector<uint8_t> descriptor, linked;
  };
  Found find(const char *name, const char *under = nullptr) {
    Found f;
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *owner = under ? DIRFindByName(under, root, &code) : root;
      ASSERT_NE(owner, nullptr) << under;
      DictObject *o = DDLookupName(name, 0, owner == root ? root : owner, DD_LOOKUP_FIND, DD_KIND_ANY, &code);
      if (!o) return;
      f.kind = o->kind;
      f.subkind = o->subkind;
      f.id = o->id;
      f.owner = o->owner;
      DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
      ASSERT_NE(s, nullptr) << name;
      f.descriptor.assign(s->record, s->record + DD_RECORD_MAX);
      DescriptorSlot *l = nullptr;
      if (o->kind == DD_KIND_RELATIONSHIP || o->kind == DD_KIND_RELATIONSHIP_FILE || o->kind == DD_KIND_DOCUMENT)
        l = DIRReadLinkedDescriptor(s, 0, &code);
      if (l) f.linked.assign(l->record, l->record + DD_RECORD_MAX);
    });
    return f;
  }
  static int16_t word(const std::vector<uint8_t> &d, int offset) { return int16_t(BYTGet16LE(d.data() + offset)); }
};
