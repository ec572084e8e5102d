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
  // A session whose join relationships have their conditions.
  std::unique_ptr<ProtoClient> session() {
    auto c = start();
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
  static std::string entity(const char *name) {
    return "ADD ents LET UniqueEntDirName = \"" + std::string(name) + std::string(18 - std::strlen(name), ' ') +
           "VAK\" EstCount = 100";
  }
  static std::vector<int> codes(ProtoClient &c, const std::vector<std::string> &commands) {
    std::vector<int> out;
    for (const std::string &t : commands) out.push_back(run(c, t).code);
    return out;
  }
};
