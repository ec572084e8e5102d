// The real vakdbagent on a database made by the real vakinit, compiling the
// statements that write records, sent as commands: the builders' errors
// are answered with their codes and row count 0, and their texts name
// their arguments. Emp and the menu M1 are made by the dictionary's
// fixture writer before the agent starts.
#include "document_fixture.h"

namespace {

class AgentDmlTest : public DocumentAgentTest {
 protected:
  void SetUp() override {
    DocumentAgentTest::SetUp();
    writeDictionary([](DictObject *root) {
      FieldSpec name = DWField("name", "char    ", 10, "unique");
      name.nullMode = "yes";
      ASSERT_EQ(DWEntitySet("Emp", root, {name, DWField("dept", "char    ", 3), DWField("age", "int     ")}, 10,
                            nullptr),
                0);
      DictObject *menu = nullptr;
      DescriptorSlot *slot = nullptr;
      ASSERT_EQ(DIRAddObject("M1", DD_KIND_MENU, root, DD_LOOKUP_ENTER_NEW, &menu, &slot, nullptr), 0);
      menu->owner = root->id;
      ASSERT_EQ(DIRWriteObject(menu, slot), 0);
      ASSERT_EQ(DIRWriteHeader(root), 0);
    });
  }
};

TEST_F(AgentDmlTest, BuilderErrorsWithTheirArguments) {
  auto c = start();
  expectSessionStarted(*c);
  struct Case {
    const char *text;
    int code;
    const char *message;
  } cases[] = {
      {"ADD Emp LET dept = \"C\" age = 1", 7012, "The field name may not be null and has neither a value nor a default."},
      {"ADD Emp LET name = \"Eve\" name = \"Fay\"", 7010, "The field name is assigned twice."},
      {"CHANGE ALL Emp WHERE age > 100", 7021, "The statement assigns no field."},
      {"DELETE M1", 4400, "DELETE works on one set, which may not be a form, a menu or an in-core entity set."},
  };
  for (const Case &k : cases) {
    Outcome o = run(*c, k.text);
    EXPECT_EQ(o.code, k.code) << k.text << serverLog();
    ASSERT_EQ(o.last.size(), 8u) << k.text;
    EXPECT_EQ(std::vector<uint8_t>(o.last.begin() + 4, o.last.end()), (std::vector<uint8_t>{0, 0, 0, 0})) << k.text;
    EXPECT_EQ(lastErrorText(*c), k.message) << k.text;
  }
  // A statement that compiles goes on to the executor.
  EXPECT_EQ(run(*c, "CHANGE ALL Emp WHERE age > 100 LET age = 1").last, status(0, 0)) << serverLog();
  endSession(*c);
}

}  // namespace
