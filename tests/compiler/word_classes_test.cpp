// Word classes over a root directory made by the template generator, with
// objects added through DIRAddObject: dictionary objects, qualified names,
// local names and procedures, labels, named constants and the errors of
// failed lookups.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "dictionary/definitions/constant_descriptor.h"
#include "dictionary/dict_objects.h"
#include "dictionary/directory/dir_table.h"
#include "compiler/lexer/keywords.h"
#include "lexer_fixture.h"
#include "dictionary/objects/object_cache.h"

namespace {

class WordClassTest : public DictionaryLexerTest {
 protected:
  DictObject *emp = nullptr;
  DictObject *salary = nullptr;
  DictObject *rate = nullptr;
  DictObject *sales = nullptr;
  DictObject *orders = nullptr;

  void SetUp() override {
    DictionaryLexerTest::SetUp();
    emp = make("Emp", DD_KIND_ENTITY_SET);
    salary = member("Salary", DD_KIND_FIELD, emp);
    rate = make("Rate", DD_KIND_VARIABLE);
    ASSERT_NE(makeDirectory("Sales"), nullptr);
    sales = DDFindDirectory("Sales", 0, nullptr)->own;
    orders = make("Orders", DD_KIND_ENTITY_SET, sales);
    clearOutcome();
    codes().clear();
    DEPNotes() = DEPNoteRecord();
  }

  // An object of the root directory owned by another object.
  DictObject *member(const char *name, int kind, DictObject *owner) {
    DictObject *o = nullptr;
    DescriptorSlot *s = nullptr;
    EXPECT_EQ(DIRAddObject(name, kind, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
    if (!o) return nullptr;
    o->owner = owner->id;
    EXPECT_EQ(DIRWriteObject(o, s), 0);
    return o;
  }

  // The first token of a one-line command, with its value cell; with
  // deferred references when asked (the statement reset ends them).
  int first(const char *line, bool deferral = false) {
    lx.memorySource({line});
    PRSResetStatement(0);
    CMPNames().deferral = deferral;
    return yylex();
  }
};

TEST_F(WordClassTest, ObjectsNamesAndQualifiedNames) {
  EXPECT_EQ(first("emp"), OBJECT_NAME);
  EXPECT_EQ(yylval.object, emp);
  EXPECT_EQ(first("Rate"), NAME);
  EXPECT_STREQ(yylval.text, "Rate");
  EXPECT_EQ(first("Salary"), NAME);
  EXPECT_EQ(first("nosuch"), WORD);

  EXPECT_EQ(first("Emp.Salary"), QUALIFIED_NAME);
  ASSERT_NE(yylval.qualified, nullptr);
  EXPECT_EQ(yylval.qualified->qualifier, emp);
  EXPECT_EQ(yylval.qualified->member, salary);
  EXPECT_STREQ(PRSTokenText(), "Salary");

  EXPECT_EQ(first("sales.orders"), QUALIFIED_OBJECT);
  ASSERT_NE(yylval.qualified, nullptr);
  EXPECT_EQ(yylval.qualified->qualifier, sales);
  EXPECT_EQ(yylval.qualified->member, orders);
  EXPECT_TRUE(codes().empty());
  // Every object delivered is noted as used.
  EXPECT_EQ(DEPNotes().calls, (std::vector<std::string>{"note Emp", "note Rate", "note Salary", "note Salary",
                                                          "note Orders"}));
}

TEST_F(WordClassTest, FailedLookups) {
  struct Case {
    const char *line;
    int token;
    std::vector<int> codes;
  } cases[] = {
      {"Emp.nosuch", WORD, {4007}},     // 3003 of the member lookup, through PRSDirectoryError
      {"nosuch.Salary", WORD, {4018}},  // an unknown qualifier
      {"Emp.5", OBJECT_NAME, {4006}},   // a '.' followed by a digit
  };
  for (const Case &c : cases) {
    codes().clear();
    EXPECT_EQ(first(c.line), c.token) << c.line;
    EXPECT_EQ(codes(), c.codes) << c.line;
  }
}

TEST_F(WordClassTest, DeferredQualifiersAreKeptAsText) {
  EXPECT_EQ(first("e.Salary", true), QUALIFIED_NAME);
  ASSERT_NE(yylval.qualified, nullptr);
  const QualifiedName &q = *yylval.qualified;
  EXPECT_EQ(q.qualifier, nullptr);
  EXPECT_EQ(q.member, salary);
  ASSERT_NE(q.qualifierText, TR_NULL_HANDLE);
  EXPECT_STREQ(static_cast<const char *>(TRHandleToPtr(q.qualifierText)), "e");
  EXPECT_EQ(q.length, 1);
  EXPECT_TRUE(codes().empty());
  PRSResetStatement(0);
  EXPECT_FALSE(CMPNames().deferral) << "a new statement starts without deferral";
  // A member not found under its qualifier is looked up everywhere, the
  // qualifier kept as text.
  EXPECT_EQ(first("Rate.Salary", true), QUALIFIED_NAME);
  ASSERT_NE(yylval.qualified, nullptr);
  EXPECT_EQ(yylval.qualified->qualifier, nullptr);
  EXPECT_STREQ(static_cast<const char *>(TRHandleToPtr(yylval.qualified->qualifierText)), "Rate");
  EXPECT_TRUE(codes().empty());
  // A deferred qualifier of anything but a field.
  EXPECT_EQ(first("e.Rate", true), QUALIFIED_NAME);
  EXPECT_EQ(codes(), std::vector<int>{4018});
}

TEST_F(WordClassTest, LocalNamesLabelsAndLocalProcedures) {
  ASSERT_EQ(SYMInsert(&lx.program.localNames, "counter", 1, 3, nullptr, 0, nullptr, 0, 0, nullptr), 0);
  ASSERT_EQ(SYMInsert(&lx.program.localNames, "Emp", 5, 4, nullptr, 0, nullptr, 0, 0, nullptr), 0);
  ASSERT_EQ(SYMInsert(&lx.program.localNames, "here", 3, 0, nullptr, 0, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(first("counter"), NAME);
  int16_t kind = 0;
  DictObject *local = CMPFindLocalName("COUNTER", &kind);
  ASSERT_NE(local, nullptr);
  EXPECT_EQ(local->id, 32199 + 3);
  EXPECT_EQ(kind, 5);
  // A local name shadows the dictionary's object, unless a '.' follows.
  EXPECT_EQ(first("Emp"), NAME);
  ASSERT_NE(CMPFindLocalName("Emp", &kind), nullptr);
  EXPECT_EQ(kind, 14);
  EXPECT_EQ(first("Emp.Salary"), QUALIFIED_NAME);
  // A label is no local name.
  EXPECT_EQ(CMPFindLocalName("here", &kind), nullptr);
  EXPECT_EQ(first("here: list"), LABEL);
  EXPECT_STREQ(PRSTokenText(), "here");
  EXPECT_EQ(yylex(), 321);

  // A local procedure of the program stands for the program's own object.
  DictObject *doc = make("Report1", DD_KIND_DOCUMENT);
  lx.program.objectId = doc->id;
  ASSERT_EQ(SYMInsert(&lx.program.localProcedures, "sub1", 4, 0, nullptr, 0, nullptr, 0, 0, nullptr), 0);
  EXPECT_EQ(first("sub1 a"), OBJECT_NAME);
  EXPECT_EQ(yylval.object, doc);
  ASSERT_NE(PRSLexer().localProcedure, nullptr);
  EXPECT_STREQ(PRSLexer().localProcedure->name, "sub1");
  EXPECT_EQ(first("Emp"), NAME);
  EXPECT_EQ(PRSLexer().localProcedure, nullptr);
}

TEST_F(WordClassTest, NamedConstantsAreReplacedByTheirValues) {
  constant("MaxRows", "12.5", DD_CONST_NUMERIC_TYPE, 12);
  constant("Greeting", "hello there", DD_CONST_TEXT_TYPE, 0);
  lx.memorySource({"list MaxRows Greeting", "list MaxRows"});
  PRSResetStatement(0);
  EXPECT_EQ(yylex(), 321);
  EXPECT_EQ(yylex(), NUMBER);
  EXPECT_EQ(yylval.number, 12);
  EXPECT_STREQ(PRSTokenText(), "12.5");
  EXPECT_STREQ(PRSLexer().currentWord, "MaxRows");
  EXPECT_EQ(PRSLexer().currentWordToken, 2);
  EXPECT_EQ(yylex(), STRING);
  EXPECT_STREQ(yylval.text, "hello there");
  EXPECT_STREQ(PRSLexer().currentWord, "Greeting");
  EXPECT_EQ(yylex(), END_OF_STATEMENT);
  // Without substitution the constant is an object like any other.
  PRSResetStatement(0);
  EXPECT_EQ(yylex(), 321);
  PRSSetConstantSubstitution(0);
  EXPECT_EQ(yylex(), OBJECT_NAME);
  EXPECT_STREQ(PRSTokenText(), "MaxRows");
  EXPECT_STREQ(PRSLexer().currentWord, "");
}

TEST_F(WordClassTest, SetsRightAfterAnArrowAreNotNoted) {
  DictObject *big = make("Big", DD_KIND_SET);
  lx.memorySource({"x -> Big Big"});
  PRSResetStatement(0);
  EXPECT_EQ(yylex(), WORD);
  EXPECT_EQ(yylex(), ARROW);
  EXPECT_EQ(yylex(), OBJECT_NAME);
  EXPECT_EQ(yylval.object, big);
  EXPECT_TRUE(DEPNotes().calls.empty());
  EXPECT_EQ(yylex(), OBJECT_NAME);
  EXPECT_EQ(DEPNotes().calls, std::vector<std::string>{"note Big"});
}

TEST_F(WordClassTest, KeywordsWinAndDottedWordsStayWholeWithoutKeywords) {
  make("Find", DD_KIND_VARIABLE);
  EXPECT_EQ(first("find"), 333);
  lx.memorySource({"Emp.Salary find x.5"});
  PRSResetStatement(0);
  PRSSetKeywordMode(0);
  const char *words[] = {"Emp.Salary", "find", "x."};
  for (const char *w : words) {
    EXPECT_EQ(yylex(), WORD) << w;
    EXPECT_STREQ(PRSTokenText(), w);
  }
  EXPECT_EQ(yylex(), NUMBER);
  EXPECT_EQ(yylex(), END_OF_STATEMENT);
  EXPECT_TRUE(codes().empty());
}

TEST_F(WordClassTest, SharedDictionaryLockOncePerStatement) {
  // "multiuser create" is yes in this fixture: the first lookup of a
  // statement takes the shared lock and marks it in the directory table.
  EXPECT_EQ(DIRTable().lockState, 0);
  EXPECT_EQ(first("Emp"), OBJECT_NAME);
  EXPECT_EQ(DIRTable().lockState, 2);
  EXPECT_TRUE(PRSLexer().dictionaryLocked);
  DIRReleaseShared();
  EXPECT_EQ(DIRTable().lockState, 0);
}

}  // namespace
