// Test fixture of set descriptions: the expression fixture without its
// sample objects, over the dictionary's fixture writer: Emp (name char 10
// with a unique index, deptcode char 3, age int), Dept (code char 3, title
// alpha 10), Loc (city char 8), variables v1 (longint) and t1 (char 10), a
// Document Doc1 and a menu M1 (none of them for a fixture that clears
// sampleSets). The executor's hook keeps the dump of every statement it is
// given.
#pragma once
#include <regex>
#include <string>
#include <vector>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/field_refs.h"
#include "compiler/builders/local_sets.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/builders/set_descriptors.h"
#include "dictionary/definitions/creators.h"
#include "dictionary_writer.h"
#include "expression_fixture.h"
#include "dictionary/objects/id_list.h"
#include "compiler/names/local_names.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "compiler/parser/set_actions.h"

class SetTest : public ExpressionTest {
 protected:
  DictObject *dept = nullptr, *loc = nullptr, *doc1 = nullptr, *m1 = nullptr, *v1 = nullptr, *t1 = nullptr;

  // A fixture of its own sets clears this before SetUp: the executor's
  // hook alone is installed.
  bool sampleSets = true;
  // Emp gets a fourth field, pay numeric 8 with 2 decimals, when set
  // before SetUp.
  bool payField = false;
  // Emp's age has the stored heading "Years" and the edit mask "ZZ9".
  bool describedAge = false;

  SetTest() { sampleObjects = false; }

  static std::vector<std::string> &dumps() {
    static std::vector<std::string> list;
    return list;
  }
  static std::vector<TreePoolHandle> &statements() {
    static std::vector<TreePoolHandle> list;
    return list;
  }

  void SetUp() override {
    ExpressionTest::SetUp();
    PRSForgetCurrentSet();
    installDumps();
    if (!sampleSets) return;
    DictObject *r = root();
    std::vector<FieldSpec> empFields = {nonNull(DWField("name", "char    ", 10, "unique")),
                                        DWField("deptcode", "char    ", 3), DWField("age", "int     ")};
    if (payField) empFields.push_back(DWField("pay", "numeric ", 8, "no    ", 2));
    if (describedAge) {
      empFields[2].headText = "Years";
      empFields[2].optionText = "ZZ9";
    }
    ASSERT_EQ(DWEntitySet("Emp", r, empFields, 100, &emp), 0);
    ASSERT_EQ(DWEntitySet("Dept", r, {DWField("code", "char    ", 3), DWField("title", "alpha   ", 10)}, 10, &dept),
              0);
    ASSERT_EQ(DWEntitySet("Loc", r, {DWField("city", "char    ", 8)}, 5, &loc), 0);
    v1 = variable("v1", 4, 4);
    t1 = variable("t1", 1, 10);
    ASSERT_EQ(DWDocument("Doc1", "doc1.txt", r, &doc1), 0);
    m1 = make("M1", DD_KIND_MENU);
  }
  static void installDumps() {
    dumps().clear();
    statements().clear();
    CMPHooks().executeStatement = [](TreePoolHandle h) {
      std::string text = std::regex_replace(NDDumpStatement(h), std::regex(" @[0-9]+\\.[0-9]+"), "");
      dumps().push_back(std::regex_replace(text, std::regex("@[0-9]+\\.[0-9]+"), "@"));
      statements().push_back(h);
      return int16_t(0);
    };
  }
  void TearDown() override {
    CMPSwitches() = CompilerSwitches();
    ExpressionTest::TearDown();
  }

  static FieldSpec nonNull(FieldSpec f) {
    f.nullMode = "no ";
    return f;
  }
  static DictObject *field(DictObject *owner, const char *name) {
    int16_t code = 0;
    return DIRFindByName(name, owner, &code);
  }
  // A copy of the object's descriptor (its structure record for entity
  // sets).
  static std::vector<uint8_t> descriptor(DictObject *o) {
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
    if (!s) return {};
    return std::vector<uint8_t>(s->record, s->record + DD_STRUCTURE_SIZE);
  }
  // A stored set of the root directory with the members' ids.
  DictObject *storedSet(const char *name, const std::vector<DictObject *> &members) {
    DictObject *o = nullptr;
    DescriptorSlot *s = nullptr;
    EXPECT_EQ(DIRAddObject(name, DD_KIND_SET, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
    if (!o) return nullptr;
    o->owner = root()->id;
    EXPECT_EQ(DDListCreate(s, s->record + GS_SET_MEMBERS, 2), 0);
    for (DictObject *m : members) EXPECT_EQ(DDListAppend(s->record + GS_SET_MEMBERS, m->id), 0);
    EXPECT_EQ(DDListClose(s->record + GS_SET_MEMBERS), 0);
    EXPECT_EQ(DIRWriteObject(o, s), 0);
    return o;
  }
  // The member ids of a stored set.
  static std::vector<int32_t> members(DictObject *set) {
    std::vector<int32_t> ids;
    int16_t code = 0;
    DescriptorSlot *s = DIRReadDescriptor(set, 0, &code);
    if (!s) return ids;
    uint8_t list[IDL_HEADER_SIZE];
    std::memcpy(list, s->record + GS_SET_MEMBERS, sizeof list);
    if (DDListCount(list) == 0 || DDListOpen(s, list) != 0) return ids;
    for (uint8_t *p = DDListNext(list, &code); p; p = DDListNext(list, &code)) ids.push_back(DDListValue(p));
    DDListClose(list);
    return ids;
  }
  static DictObject *sessionSet(const char *name) {
    int16_t code = 0;
    return DIRFindByName(name, DIRSessionObject(), &code);
  }
  // The node of the last statement the executor was given, and its set
  // evaluation's header.
  static bool lastFind(FindNode &find, SetEvalNode &eval, SetSpecHeader &header) {
    if (statements().empty()) return false;
    return NDLoad(statements().back(), find) == 0 && NDLoad(find.setEval, eval) == 0 &&
           NDLoad(eval.header, header) == 0;
  }
  // The retrieval chain of a set evaluation: the codes of its steps.
  static std::vector<int> chain(const SetEvalNode &eval) {
    std::vector<int> codes;
    for (TreePoolHandle h = eval.firstStep; h != TR_NULL_HANDLE && codes.size() < 40; h = NDWord(h, 2))
      codes.push_back(NDWord(h, 0));
    return codes;
  }
  static int16_t word(TreePoolHandle array, int i) { return NDWord(array, 2 * i); }
  static uint8_t byteAt(TreePoolHandle array, int i) {
    const uint8_t *p = NDPeek(array, i + 1);
    return p ? p[i] : 0xEE;
  }
};
