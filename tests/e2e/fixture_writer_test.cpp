// The dictionary's fixture writer on a database made by the real vakinit:
// an entity set with fields, an index and records ordered under the
// database's collating table, a variable and a Document, all read back
// after the dictionary is opened again, and the Document run by the agent
// at its session start.
#include <gtest/gtest.h>

#include "dictionary_writer.h"
#include "runtime/memory/stmt_context.h"
#include "temp_dir.h"
#include "vakinit_fixture.h"

namespace {

class FixtureWriterTest : public VakinitTest {
 protected:
  void openDictionary() {
    startStorage();
    ASSERT_EQ(DWLoadCollatingTable(), 0);
    TRCurrentContext()->user = 0;
    TRCurrentContext()->group = 0;
    DIRApplyMultiUserCreate(false);
    DIRSetCompilingDisabled(0);
    ASSERT_EQ(DIRStartup(20, 60, 2), 0);
  }
  static DictObject *find(const char *name, DictObject *owner = nullptr) {
    int16_t code = 0;
    return DIRFindByName(name, owner ? owner : DIRRootObject(), &code);
  }
};

TEST_F(FixtureWriterTest, ObjectsAndRecordsForTheAgent) {
  // 'V' sorts after every other letter in this database.
  writeFile(home_ + "/collate.vak", "V \\ff\n");
  ASSERT_EQ(runDefault().status, 0);
  {
    ScopedChdir in(db_);
    openDictionary();
    DictObject *root = DIRRootObject();
    DictObject *emp = nullptr;
    ASSERT_EQ(DWEntitySet("Emp", root,
                          {DWField("Name", "char    ", 10, "unique"), DWField("Age", "int     "),
                           DWField("Note", "varchar ", 20)},
                          100, &emp),
              0);
    for (const char *name : {"Vera", "Walt", "Anna"})
      ASSERT_EQ(DWAddRecord(emp, {{"Name", name}, {"Age", "40"}, {"Note", std::string("about ") + name}}), 0) << name;
    ASSERT_EQ(DWVariable("Limit", "int     ", 0, root), 0);
    ASSERT_EQ(DWDocument("servprof", "servprof.vak", root), 0);
    ASSERT_EQ(DWFinish(), 0);
    ASSERT_EQ(DIRShutdown(), 0);

    // Read back through a dictionary opened afresh.
    ASSERT_EQ(DIRStartup(20, 60, 2), 0);
    emp = find("Emp");
    ASSERT_NE(emp, nullptr);
    ASSERT_NE(find("Name", emp), nullptr);
    ASSERT_NE(find("Note", emp), nullptr);
    DictObject *limit = find("Limit");
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->kind, DD_KIND_VARIABLE);
    DictObject *doc = find("servprof");
    ASSERT_NE(doc, nullptr);
    EXPECT_EQ(doc->kind, DD_KIND_DOCUMENT);
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(doc, 0, &code);
    ASSERT_NE(s, nullptr);
    RecordAddress at = RAGet(s->record + 16);
    uint8_t text[300];
    int length = 0;
    ASSERT_NE(DDReadAuxRecord(s, &at, text, &length, &code), nullptr);
    EXPECT_STREQ(reinterpret_cast<char *>(text), "servprof.vak");

    // The index orders the names under the collating table: Anna, Walt, Vera.
    std::vector<std::string> order;
    BTHandle h;
    ValueDescriptor type{VAL_CHAR, VAL_STATE_VALUE, 0, 10, nullptr};
    ASSERT_EQ(BTOpen("vak0100", 20, type, 0, &h), 0);
    uint8_t low[10] = {};
    BTKey key;
    key.value = type;
    key.value.data = low;
    BTCursor c;
    for (int16_t rc = BTFind(&h, key, 43, nullptr, &c); rc == 0; rc = BTFindNext(&h, 43, nullptr, &c))
      order.emplace_back(reinterpret_cast<const char *>(c.entry.value.data), 4);
    BTClose(&h);
    EXPECT_EQ(order, (std::vector<std::string>{"Anna", "Walt", "Vera"}));
    // Three records; the varying text packed behind the fixed fields.
    ESFILE es;
    ASSERT_EQ(EIOOpen("vak0100", 0, 0, &es), 0);
    uint8_t record[200];
    int n = 0;
    length = sizeof record;
    RecordAddress r;
    while (EIONext(&es, &r, record, &length) == 0) {
      ++n;
      EXPECT_LT(length, 12 + 2 + 20 + 2) << n;
      length = sizeof record;
    }
    EIOClose(&es);
    EXPECT_EQ(n, 3);
    DIRShutdown();
  }
  // The agent finds the Document and runs it at its session start: its
  // transaction is open for the client's first command.
  writeFile(db_ + "/config.vak", "banner no\n");
  writeFile(db_ + "/servprof.vak", "TRANSACTION\n");
  auto c = start();
  std::vector<uint8_t> body;
  ASSERT_TRUE(c->readReply(&body)) << output();
  EXPECT_EQ(body, (std::vector<uint8_t>{0, 0, 0, 1})) << output() << serverLog();
  std::string command = "OUTPUT $InTransaction";
  ASSERT_TRUE(c->sendRequest(26, ProtoWriter().i32(1).i32(int32_t(command.size())).bytes(command).i16(0).data()));
  ASSERT_TRUE(c->readReply(&body));
  // One output block of one line, "1".
  EXPECT_EQ(body, ProtoWriter().i16(9276).i16(1).i16(52).i16(1).i16(1).str("1").data());
  ASSERT_TRUE(c->sendMessage(ProtoWriter().i16(51).data()));
  ASSERT_TRUE(c->readReply(&body));
  EXPECT_EQ(body, status(0, 0));
  endSession(*c);
}

}  // namespace
