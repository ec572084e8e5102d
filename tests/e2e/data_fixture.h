// Fixture of the end-to-end tests of the data statements: a database made
// by the real vakinit with "multiuser create" yes, where the dictionary's
// fixture writer has made Emp (name char 10 NONULLS with a unique index,
// dept char 3, age int) with the records (Ann, A, 30), (Bob, B, 41),
// (Cid, A, 25) added in this order, and Depts (code char 3) with A, B and
// C (a set cannot be named Dept: the names of a directory's sets and
// fields are one name space, and Emp has the field dept); commands with
// opcode 26 through the real vakdbagent.
#pragma once
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "storage/btree/btree.h"
#include "storage/btree/btree_check.h"
#include "document_fixture.h"
#include "storage/files/file_names.h"

// The code, class and row count of a status reply.
struct DataStatus {
  int code = -1, cls = -1, rows = -1;
  bool operator==(const DataStatus &o) const { return code == o.code && cls == o.cls && rows == o.rows; }
};
inline void PrintTo(const DataStatus &s, std::ostream *os) {
  *os << "{code " << s.code << ", class " << s.cls << ", rows " << s.rows << "}";
}

// The status reply of a command's outcome.
template <class Outcome>
DataStatus DataStatusOf(const Outcome &o) {
  DataStatus s;
  if (o.last.size() < 8) return s;
  ProtoReader r(o.last);
  s.code = r.i16();
  s.cls = r.i16();
  s.rows = r.i32();
  return s;
}

class DataAgentTest : public DocumentAgentTest {
 protected:
  // Set before SetUp: Depts gets a field title alpha 10 (A Sales, B Tech,
  // C Empty), and the relationship of kind 6 DeptEmp (roles and condition
  // left to a "! create$$" command) is entered.
  bool deptTitles = false;
  // Set before SetUp: the records of Emp, added in this order.
  std::vector<std::vector<std::string>> empRows = {{"Ann", "A", "30"}, {"Bob", "B", "41"}, {"Cid", "A", "25"}};
  // Set before SetUp: enters more sets into the dictionary (its root given).
  std::function<void(DictObject *)> moreSets;

  void SetUp() override {
    DocumentAgentTest::SetUp();
    writeFile(db_ + "/config.db", "multiuser create yes\n");
    writeDictionary([&](DictObject *root) {
      ASSERT_EQ(DWLoadCollatingTable(), 0);
      FieldSpec name = DWField("name", "char    ", 10, "unique");
      name.nullMode = "yes";  // NONULLS
      DictObject *emp = nullptr, *dept = nullptr;
      ASSERT_EQ(DWEntitySet("Emp", root, {name, DWField("dept", "char    ", 3), DWField("age", "int     ")}, 10, &emp),
                0);
      std::vector<FieldSpec> deptFields = {DWField("code", "char    ", 3)};
      if (deptTitles) deptFields.push_back(DWField("title", "alpha   ", 10));
      ASSERT_EQ(DWEntitySet("Depts", root, deptFields, 10, &dept), 0);
      for (const auto &r : empRows)
        ASSERT_EQ(DWAddRecord(emp, {{"name", r[0]}, {"dept", r[1]}, {"age", r[2]}}), 0);
      const char *titles[] = {"Sales", "Tech", "Empty"};
      int t = 0;
      for (const char *code : {"A", "B", "C"}) {
        std::map<std::string, std::string> values = {{"code", code}};
        if (deptTitles) values["title"] = titles[t];
        ++t;
        ASSERT_EQ(DWAddRecord(dept, values), 0);
      }
      if (deptTitles) {
        ASSERT_EQ(DWRelationship("DeptEmp", root), 0);
      }
      if (moreSets) moreSets(root);
      rootName_ = root->name;
      int16_t code = 0;
      DescriptorSlot *structure = DIRReadDescriptor(emp, 0, &code);
      ASSERT_NE(structure, nullptr);
      empFile_ = int16_t(BYTGet16LE(structure->record + SR_FILE));
      empDirectory_ = DIREntryOf(emp)->header.directoryNumber;
      DictObject *nameField = DIRFindByName("name", emp, &code);
      ASSERT_NE(nameField, nullptr);
      DescriptorSlot *f = DIRReadDescriptor(nameField, 0, &code);
      ASSERT_NE(f, nullptr);
      nameIndex_ = int16_t(BYTGet16LE(f->record + FD_INDEX_NUMBER));
    });
  }

  using Status = DataStatus;

  // The entries of the unique index of Emp's name, read after the agents
  // have ended: each key (trailing blanks cut) once per entry, in order;
  // the tree checker's problem, if any, as the last element.
  std::vector<std::string> nameKeys() { return indexKeys(nameIndex_, 10); }
  // The same for index n of Emp's data file over char keys of that length.
  std::vector<std::string> indexKeys(int index, int length) {
    std::vector<std::string> keys;
    ScopedChdir cd(db_);
    ScopedEnv vak("VAK", home_.c_str());
    CNFResetForTests();
    CNFReadConfigFile(root_.write("reader.cfg", "work path " + root_.path() + "\nerror trace no\n").c_str(), 1);
    std::string key = keyField(TempDir::read(dbFile("vak0099")));
    XFSetSessionKey(reinterpret_cast<const uint8_t *>(key.data()));
    RCCipherInit((key + std::string(1, '\0')).c_str());
    EXPECT_EQ(BIOInitWith(BIOSettings{}), 0);
    ARReadDirs();
    EXPECT_EQ(DWLoadCollatingTable(), 0);
    char name[AR_NAME_SIZE];
    EXPECT_EQ(ARDbFileName(name, empFile_, empDirectory_), 0);
    BTHandle h;
    ValueDescriptor type{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(length), nullptr};
    EXPECT_EQ(BTOpen(name, index, type, 0, &h), 0);
    BTCheckResult check;
    EXPECT_EQ(BTCheckTree(&h, &check, true), 0);
    for (const std::vector<uint8_t> &e : check.ordered) {
      std::string k(e.begin(), e.begin() + length);
      while (!k.empty() && k.back() == ' ') k.pop_back();
      keys.push_back(k);
      // The entry finds its key.
      BTKey find;
      find.value = ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, int16_t(length), const_cast<uint8_t *>(e.data())};
      BTCursor at;
      EXPECT_EQ(BTFind(&h, find, VAL_OP_EQUAL, nullptr, &at), 0) << k;
    }
    if (!check.problem.empty()) keys.push_back(check.problem);
    BTClose(&h);
    BIOTerm();
    ARClearDirs();
    CNFResetForTests();
    return keys;
  }

  // Hands read the descriptor records of Emp (its structure record) and of
  // its field name, read through the fixture writer while no agent runs.
  void readEmpDescriptors(const std::function<void(const uint8_t *emp, const uint8_t *name)> &read) {
    writeDictionary([&](DictObject *root) {
      int16_t code = 0;
      DictObject *emp = DIRFindByName("Emp", root, &code);
      ASSERT_NE(emp, nullptr);
      DescriptorSlot *s = DIRReadDescriptor(emp, 0, &code);
      ASSERT_NE(s, nullptr);
      DictObject *name = DIRFindByName("name", emp, &code);
      ASSERT_NE(name, nullptr);
      DescriptorSlot *f = DIRReadDescriptor(name, 0, &code);
      ASSERT_NE(f, nullptr);
      read(s->record, f->record);
    });
  }

  int16_t empFile_ = 0, empDirectory_ = 0, nameIndex_ = 0;
  std::string rootName_;
  static Status statusOf(const Outcome &o) { return DataStatusOf(o); }
  // The one output line of a command ("" when it gave none or several).
  static std::string value(ProtoClient &c, const std::string &expression) {
    Outcome o = run(c, "OUTPUT " + expression);
    EXPECT_EQ(o.lines.size(), 1u) << expression;
    return o.lines.size() == 1 ? o.lines[0] : "";
  }
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
  }
  // The number a one-line OUTPUT shows.
  static std::string number(ProtoClient &c, const std::string &expression) { return trimmed(value(c, expression)); }
};

