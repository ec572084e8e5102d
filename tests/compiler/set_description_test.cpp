// Set descriptions through FIND: the plan's nodes and header arrays, the
// limits of the set contexts, name resolution over their sets, field
// references, deferred references and the result sets declared.
#include "set_fixture.h"
#include "runtime/errors/errors.h"

namespace {

TEST_F(SetTest, FindWithAnIndexedConditionCompilesToAKeyRange) {
  ASSERT_EQ(run({"find emp where name = \"Ann\""}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  ASSERT_EQ(dumps().size(), 1u);
  std::string nameRef = "field type=1 length=10 decimals=0 offset=1 slot=0 key-mode=1 index=20 access=31 "
                        "server-column=7 object=" +
                        std::to_string(field(emp, "name")->id) + " address=none\n";
  EXPECT_EQ(dumps()[0],
            "FIND target=\"$DefaultSet\"\n"
            "  count: constant type=6 length=8 decimals=0 value=2147483646\n"
            "  set evaluation: SET-EVALUATION join=1 state=0\n"
            "    header: set items=1 document=0 access=@ owner-users=@ owner-groups=@ files=@ directories=@ "
            "record-lengths=@ record-rooms=@ field-lists=@ servers=@ server-statements=none\n"
            "    steps: SCAN slot=0 object=0 server=none set-evaluation=@\n"
            "      key range: key-range\n"
            "        index: index-update file=100 index=20 key-mode=1 position=0 directory=1 derived=0 second=@\n"
            "          field: " +
                nameRef +
                "        key: equal\n"
                "          left: " +
                nameRef + "          right: constant type=1 length=3 decimals=0 value=\"Ann\"\n");
  // The field reference against the field's descriptor and its owner's
  // structure record, byte by byte.
  FindNode find;
  SetEvalNode eval;
  SetSpecHeader header;
  ASSERT_TRUE(lastFind(find, eval, header));
  EXPECT_EQ(chain(eval), (std::vector<int>{26}));
  RetrievalStep step;
  ASSERT_EQ(NDLoad(eval.firstStep, step), 0);
  EXPECT_EQ(step.predicate, TR_NULL_HANDLE);
  TreePoolHandle condition = NDWord(step.keyRange, KeyRangeRecord::kKeyNode);
  const uint8_t *f = NDPeek(NDWord(condition, 2), FieldRefNode::kSize);
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> d = descriptor(field(emp, "name"));
  std::vector<uint8_t> sr = descriptor(emp);
  EXPECT_EQ(BYTGet16LE(f + 0), 2);
  EXPECT_EQ(f[2], 1);                                         // char
  EXPECT_EQ(BYTGet16LE(f + 4), 10);                           // length
  EXPECT_EQ(BYTGet16LE(f + 8), BYTGet16LE(d.data() + 28));    // offset
  EXPECT_EQ(BYTGet16LE(f + 16), 0);                           // slot
  EXPECT_EQ(f[18], 1);                                        // unique index
  EXPECT_EQ(BYTGet16LE(f + 20), BYTGet16LE(d.data() + 38));   // index number
  EXPECT_EQ(BYTGet16LE(f + 22), TR_NULL_HANDLE);              // no stored expression
  EXPECT_EQ(BYTGet16LE(f + 24), BYTGet16LE(sr.data() + 108)); // the owner's access word
  EXPECT_EQ(int16_t(BYTGet16LE(f + 26)), int8_t(d[74]));
  EXPECT_EQ(f[28], d[72]);
  EXPECT_EQ(f[29], d[73]);
  EXPECT_EQ(int32_t(BYTGet32LE(f + 32)), field(emp, "name")->id);
  // The set evaluation's own words.
  const uint8_t *e = NDPeek(find.setEval, SetEvalNode::kSize);
  EXPECT_EQ(BYTGet16LE(e), 21);
  EXPECT_EQ(BYTGet32LE(e + 8), 0u);
  EXPECT_EQ(BYTGet32LE(e + 16), 0u);
  EXPECT_EQ(BYTGet16LE(e + 36), TR_NULL_HANDLE);
  // The result set is declared in the session directory and is current.
  DictObject *result = sessionSet("$DefaultSet");
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(members(result), (std::vector<int32_t>{emp->id}));
}

TEST_F(SetTest, CountAndTarget) {
  ASSERT_EQ(run({"find 2 emp -> S2"}), PRS_PARSED);
  FindNode find;
  SetEvalNode eval;
  SetSpecHeader header;
  ASSERT_TRUE(lastFind(find, eval, header));
  EXPECT_EQ(find.name, "S2");
  ConstNode count;
  ASSERT_EQ(NDLoad(find.count, count), 0);
  EXPECT_EQ(BYTGetDoubleLE(NDConstData(count)), 2.0);
  EXPECT_EQ(chain(eval), (std::vector<int>{26}));  // no condition, no filter
  ASSERT_NE(sessionSet("S2"), nullptr);
  // The result set is the current set of the next FIND without sets.
  ASSERT_EQ(run({"find where age > 1"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  ASSERT_TRUE(lastFind(find, eval, header));
  EXPECT_EQ(chain(eval), (std::vector<int>{28}));  // the condition in the step
  RetrievalStep step;
  ASSERT_EQ(NDLoad(eval.firstStep, step), 0);
  EXPECT_EQ(step.name, "S2");
  EXPECT_EQ(step.slotCount, 1);
}

TEST_F(SetTest, TwoSetsFillTheHeaderArraysFromTheirStructureRecords) {
  struct Case {
    const char *line;
    int joinMode;
  } cases[] = {{"select name from dept(complete), emp where code = deptcode", 2},
               {"select name from dept(unrelated), emp where code = deptcode", 3},
               {"select name from dept, emp where code = deptcode", 1}};
  for (const Case &c : cases) {
    ASSERT_EQ(run({c.line}), PRS_PARSED) << c.line;
    EXPECT_TRUE(reports().empty()) << c.line;
    ListNode list;
    SetEvalNode eval;
    SetSpecHeader header;
    ASSERT_EQ(NDLoad(statements().back(), list), 0) << c.line;
    ASSERT_EQ(NDLoad(list.setEval, eval), 0) << c.line;
    ASSERT_EQ(NDLoad(eval.header, header), 0) << c.line;
    EXPECT_EQ(eval.joinMode, c.joinMode) << c.line;
    EXPECT_EQ(header.itemsMinus1, 1) << c.line;
    EXPECT_EQ(header.documentFlag, 0);
    // Dept first, Emp's step with the join: no filter.
    EXPECT_EQ(chain(eval), (std::vector<int>{26, 26})) << c.line;
    const uint8_t *h = NDPeek(eval.header, SetSpecHeader::kSize);
    for (int at : {4, 8, 12, 36, 40, 48, 52, 56, 60}) EXPECT_EQ(BYTGet32LE(h + at), 0u) << at;
    EXPECT_EQ(BYTGet16LE(h + 64), TR_NULL_HANDLE);
    DictObject *sets[] = {dept, emp};
    for (int i = 0; i < 2; ++i) {
      std::vector<uint8_t> sr = descriptor(sets[i]);
      EXPECT_EQ(word(header.fileNumbers, i), int16_t(BYTGet16LE(sr.data() + 100))) << i;
      EXPECT_EQ(word(header.directories, i), int16_t(uint32_t(sets[i]->id) >> 16)) << i;
      EXPECT_EQ(word(header.recordLengths, i), int16_t(BYTGet16LE(sr.data() + 88))) << i;
      EXPECT_EQ(word(header.recordRooms, i), int16_t(BYTGet16LE(sr.data() + 90))) << i;
      EXPECT_EQ(word(header.access, i), int16_t(BYTGet16LE(sr.data() + 108))) << i;
      EXPECT_EQ(byteAt(header.ownerUsers, i), sr[105]) << i;
      EXPECT_EQ(byteAt(header.ownerGroups, i), sr[106]) << i;
      EXPECT_EQ(byteAt(header.servers, i), 1) << i;
      // A copy of the stored-record list when it has entries, else 511.
      TreePoolHandle copy = TreePoolHandle(word(header.fieldLists, i));
      uint8_t list[IDL_HEADER_SIZE];
      std::memcpy(list, sr.data() + 8, sizeof list);
      if (DDListCount(list) == 0) {
        EXPECT_EQ(copy, TR_NULL_HANDLE) << i;
      } else {
        EXPECT_EQ(NDWord(copy, 0), DDListCount(list)) << i;
      }
    }
  }
}

TEST_F(SetTest, StoredSetsExpandIntoTheirMembers) {
  DictObject *three = storedSet("S3", {emp, dept, loc});
  ASSERT_EQ(run({"find s3"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  SetSpecContext *c = GSContext(0);
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->lastItem, 2);  // three table entries
  FindNode find;
  SetEvalNode eval;
  SetSpecHeader header;
  ASSERT_TRUE(lastFind(find, eval, header));
  EXPECT_EQ(header.itemsMinus1, 2);
  EXPECT_EQ(chain(eval), (std::vector<int>{28}));
  RetrievalStep step;
  ASSERT_EQ(NDLoad(eval.firstStep, step), 0);
  EXPECT_EQ(step.slotCount, 3);
  // The layout signature weighs each slot's file number plus its record
  // length by its position, as the set-table writer does: a set of three
  // slots is read back by the scan that stored it.
  uint32_t signature = 0;
  DictObject *sets[] = {emp, dept, loc};
  for (int i = 0; i < 3; ++i) {
    std::vector<uint8_t> sr = descriptor(sets[i]);
    signature += uint32_t(i + 1) * (BYTGet16LE(sr.data() + 100) + BYTGet16LE(sr.data() + 88));
  }
  EXPECT_EQ(step.signature, signature);
  // Fields of the members resolve to their slots; the condition is the
  // stored set's own and goes into its step.
  ASSERT_EQ(run({"find s3 where title = deptcode"}), PRS_PARSED);
  ASSERT_TRUE(lastFind(find, eval, header));
  EXPECT_EQ(chain(eval), (std::vector<int>{28}));
  TreePoolHandle cond = NDWord(eval.firstStep, RetrievalStep::kPredicate);
  EXPECT_EQ(NDWord(NDWord(cond, 2), FieldRefNode::kSlot), 1);
  EXPECT_EQ(NDWord(NDWord(cond, 4), FieldRefNode::kSlot), 0);
  // A field of a member named again beside the stored set is ambiguous.
  reports().clear();
  EXPECT_EQ(run({"find s3 loc where city = \"x\""}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{CMP_ERR_AMBIGUOUS_FIELD}));
  (void)three;
}

TEST_F(SetTest, LimitsAndRefusals) {
  std::vector<DictObject *> many(21, emp);
  storedSet("Big", many);
  make("Dsp1", DD_KIND_DISPLAY);
  make("Wnd1", DD_KIND_WINDOW);
  struct Case {
    const char *line;
    int code;
  } cases[] = {
      {"find big", GS_ERR_TOO_MANY_SETS},
      {"find emp x where age > 1", PRS_ERR_ALIAS_PLACE},
      {"find dept(complete) emp(unrelated)", PRS_ERR_ROLE_MODES},
      {"find dsp1", PRS_ERR_NOT_A_SET},
      {"find wnd1", PRS_ERR_NOT_A_SET},
      {"find where age > 1", PRS_ERR_NO_CURRENT_SET},
  };
  for (const Case &c : cases) {
    reports().clear();
    dumps().clear();
    EXPECT_EQ(run({c.line}), PRS_FAILED) << c.line;
    ASSERT_FALSE(reports().empty()) << c.line;
    EXPECT_EQ(reports()[0].code, c.code) << c.line;
    EXPECT_TRUE(dumps().empty()) << c.line;
  }
}

TEST_F(SetTest, TwentyContextsAtMost) {
  GSResetSetSpecs();
  for (int i = 0; i < GS_MAX_CONTEXTS; ++i) ASSERT_NE(GSSetSpecPush(), nullptr) << i;
  EXPECT_EQ(GSSetSpecPush(), nullptr);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{EC_SET_NESTING}));
  EXPECT_EQ(GSSetSpecPop(), GSContext(18));
}

TEST_F(SetTest, Aliases) {
  DictObject *three = storedSet("S3", {emp, dept, loc});
  GSResetSetSpecs();
  SetSpecContext *c = GSSetSpecPush();
  TreePoolHandle e = GSAddSet(emp, TR_NULL_HANDLE, c, GS_ADD_NAMED);
  TreePoolHandle s = GSAddSet(three, TR_NULL_HANDLE, c, GS_ADD_NAMED);
  ASSERT_NE(e, TR_NULL_HANDLE);
  ASSERT_NE(s, TR_NULL_HANDLE);
  EXPECT_EQ(GSAddAlias(c, "e", 1, e), 0);
  EXPECT_EQ(GSAddAlias(c, "E", 1, e), GS_ERR_ALIAS_TWICE);
  EXPECT_EQ(GSAddAlias(c, "s", 1, s), GS_ERR_ALIAS_ON_SET);
  EXPECT_EQ(GSFindAlias(c, "E", 1, -1), 0);
  EXPECT_EQ(GSFindAlias(c, nullptr, 0, emp->id), 0);
  EXPECT_EQ(GSFindAlias(c, nullptr, 0, dept->id), -1);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{GS_ERR_ALIAS_TWICE, GS_ERR_ALIAS_ON_SET}));
}

// A condition that names a set retrieved by a later step.
TEST_F(SetTest, StepReferences) {
  GSResetSetSpecs();
  SetSpecContext *c = GSSetSpecPush();
  GSAddSet(emp, TR_NULL_HANDLE, c, GS_ADD_NAMED);
  GSAddSet(dept, TR_NULL_HANDLE, c, GS_ADD_NAMED);
  TreePoolHandle cond =
      CMPBinaryNode(44, CMPFieldRefNode(field(emp, "age"), 0, 0), CMPFieldRefNode(field(dept, "code"), 0, 1));
  int8_t stepOfSlot[GS_MAX_ITEMS] = {0, 1};
  EXPECT_EQ(GSCheckStepRefs(cond, 1, 2, stepOfSlot, 0), 0);
  EXPECT_EQ(GSCheckStepRefs(cond, 0, 2, stepOfSlot, 0), 1);
  ERRRaise(GS_ERR_LATER_SET);
  ASSERT_EQ(reports().size(), 1u);
  EXPECT_EQ(reports()[0].arg2, "Dept.code");
}

TEST_F(SetTest, NamesResolveToFieldsThenVariablesThenText) {
  DictObject *sales = salesDirectory();
  variable("age", 3, 2, 0, -1, sales);  // a variable with a field's name
  variable("limit", 3, 2, 0, -1, sales);
  struct Case {
    const char *line;
    const char *tree;  // the condition, fields as kind names
    std::vector<int> codes;
  } cases[] = {
      {"find emp where age = v1", "equal(field(-), v1)", {}},
      {"find emp where name = zz", "equal(field(-), 'zz')", {}},
      {"find emp where Sales.limit = 1", "equal(limit, 1)", {}},
      {"find emp emp where name = \"A\"", "", {CMP_ERR_AMBIGUOUS_FIELD}},
      {"find emp where dept.code = \"A\"", "", {CMP_ERR_QUALIFIER}},
      {"find emp where emp.salary = 1", "", {4007}},
      {"select name from emp, dept where emp.age = dept.title", "equal(field(-), field(-))", {}},
  };
  for (const Case &c : cases) {
    reports().clear();
    dumps().clear();
    run({c.line});
    EXPECT_EQ(reportedCodes(), c.codes) << c.line;
    if (!c.codes.empty()) {
      EXPECT_TRUE(dumps().empty()) << c.line;
      continue;
    }
    // The condition stands in the filter after the steps, in the last
    // step's predicate or as the first step's key test.
    ASSERT_FALSE(statements().empty()) << c.line;
    TreePoolHandle statement = statements().back();
    TreePoolHandle setEval = NDWord(statement, 0) == 5 ? NDWord(statement, FindNode::kSetEval)
                                                       : NDWord(statement, ListNode::kSetEval);
    TreePoolHandle first = NDWord(setEval, SetEvalNode::kFirstStep), condition = TR_NULL_HANDLE;
    for (TreePoolHandle step = first; step != TR_NULL_HANDLE; step = NDWord(step, RetrievalStep::kNext)) {
      if (NDWord(step, 0) == XS_FILTER) condition = NDWord(step, FilterNode::kCondition);
      else if (NDWord(step, RetrievalStep::kPredicate) != TR_NULL_HANDLE) condition = NDWord(step, RetrievalStep::kPredicate);
    }
    if (condition == TR_NULL_HANDLE && NDWord(first, RetrievalStep::kKeyRange) != TR_NULL_HANDLE)
      condition = NDWord(NDWord(first, RetrievalStep::kKeyRange), KeyRangeRecord::kKeyNode);
    EXPECT_EQ(tree(condition), c.tree) << c.line;
  }
  // The bare-word warning names the word taken as text.
  CMPSwitches().bareWordWarning = true;
  reports().clear();
  run({"find emp where name = zz"});
  EXPECT_EQ(reportedCodes(), (std::vector<int>{4409}));
}

TEST_F(SetTest, FieldReferencesFromTheirDescriptors) {
  DictObject *name = field(emp, "name");
  // The server column bytes of the descriptor and the owner's access word.
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(name, 0, &code);
  s->record[72] = 9;
  s->record[73] = 8;
  s->record[74] = uint8_t(-5);
  DescriptorSlot *o = DIRReadDescriptor(emp, 0, &code);
  BYTPut16LE(o->record + 108, 0x0123);
  FieldRefNode f;
  ASSERT_EQ(NDLoad(CMPFieldRefNode(name, 2, 3), f), 0);
  EXPECT_EQ(f.slot, 43);
  EXPECT_EQ(f.serverColumn, -5);
  EXPECT_EQ(f.serverAttr1, 9);
  EXPECT_EQ(f.serverAttr2, 8);
  EXPECT_EQ(f.accessWord, 0x0123);
  // While a definition compiles: the id's low 16 bits, no access word.
  CMPFlags().definitionCompile = true;
  ASSERT_EQ(NDLoad(CMPFieldRefNode(name, 0, 0), f), 0);
  CMPFlags().definitionCompile = false;
  EXPECT_EQ(f.serverColumn, int16_t(name->id & 0xFFFF));
  EXPECT_EQ(f.accessWord, 0);
  // Key modes: an index that is not unique, no index with and without nulls.
  struct Key {
    uint8_t indexKind, nullMode, keyMode;
    int16_t index;
  } keys[] = {{2, 1, 2, 21}, {1, 1, 2, -1}, {1, 2, 1, -1}, {4, 2, 1, 21}};
  DictObject *age = field(emp, "age");
  for (const Key &k : keys) {
    s = DIRReadDescriptor(age, 0, &code);
    s->record[37] = k.indexKind;
    s->record[36] = k.nullMode;
    BYTPut16LE(s->record + 38, 21);
    ASSERT_EQ(NDLoad(CMPFieldRefNode(age, 0, 0), f), 0);
    EXPECT_EQ(f.keyMode, k.keyMode) << int(k.indexKind) << " " << int(k.nullMode);
    EXPECT_EQ(f.indexNumber, k.index) << int(k.indexKind);
  }
  // A document's field: kind 3 and server column 63.
  DictObject *line = nullptr;
  DescriptorSlot *ls = nullptr;
  ASSERT_EQ(DIRAddObject("line", DD_KIND_FIELD, root(), DD_LOOKUP_ENTER_NEW, &line, &ls, nullptr), 0);
  line->owner = doc1->id;
  ls->record[1] = 1;
  BYTPut16LE(ls->record + 30, 80);
  ASSERT_EQ(DIRWriteObject(line, ls), 0);
  ASSERT_EQ(NDLoad(CMPFieldRefNode(line, 0, 1), f), 0);
  EXPECT_EQ(f.kind, 3);
  EXPECT_EQ(f.serverColumn, 63);
  EXPECT_EQ(f.length, 80);
  // A variable standing in a set context: kind 9 over a set-slot node.
  VarRefNode v;
  ASSERT_EQ(NDLoad(CMPFieldRefNode(v1, 1, 4), v), 0);
  EXPECT_EQ(v.kind, 9);
  SetSlotNode slot;
  ASSERT_EQ(NDLoad(v.target, slot), 0);
  EXPECT_EQ(slot.kind, 10);
  EXPECT_EQ(slot.slot, 24);
  EXPECT_TRUE(reports().empty());
}

TEST_F(SetTest, DeferredReferencesAreResolvedInPlace) {
  CMPStartDeferral();
  TreePoolHandle a = CMPResolveField("name");
  TreePoolHandle b = CMPResolveField("t1");
  TreePoolHandle c = CMPResolveField("zz");
  TreePoolHandle d = CMPResolveQualified(QualifiedNameRef{emp, field(emp, "age"), nullptr});
  for (TreePoolHandle h : {a, b, c}) EXPECT_EQ(NDWord(h, 0), EK_DEFERRED_NAME);
  EXPECT_EQ(NDWord(d, 0), EK_DEFERRED_QUALIFIED);
  // The FROM list is complete.
  GSResetSetSpecs();
  SetSpecContext *ctx = GSSetSpecPush();
  GSAddSet(dept, TR_NULL_HANDLE, ctx, GS_ADD_NAMED);
  GSAddSet(emp, TR_NULL_HANDLE, ctx, GS_ADD_NAMED);
  EXPECT_EQ(CMPResolveDeferred(), 0);
  FieldRefNode f;
  ASSERT_EQ(NDLoad(a, f), 0);
  EXPECT_EQ(f.kind, EK_FIELD);
  EXPECT_EQ(f.slot, 1);
  EXPECT_EQ(f.objectId, field(emp, "name")->id);
  EXPECT_EQ(tree(b), "t1");
  EXPECT_EQ(tree(c), "'zz'");
  ASSERT_EQ(NDLoad(d, f), 0);
  EXPECT_EQ(f.objectId, field(emp, "age")->id);
  EXPECT_FALSE(CMPNames().deferral);
  // The first failure stops the resolution: older placeholders stay.
  CMPStartDeferral();
  TreePoolHandle older = CMPResolveField("age");
  TreePoolHandle newer = CMPResolveField("name");
  GSAddSet(emp, TR_NULL_HANDLE, ctx, GS_ADD_NAMED);
  EXPECT_EQ(CMPResolveDeferred(), CMP_ERR_AMBIGUOUS_FIELD);
  EXPECT_EQ(NDWord(newer, 0), EK_DEFERRED_NAME);
  EXPECT_EQ(NDWord(older, 0), EK_DEFERRED_NAME);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{CMP_ERR_AMBIGUOUS_FIELD}));
}

TEST_F(SetTest, ResultSetsOfTheSession) {
  ASSERT_EQ(run({"find emp -> S2"}), PRS_PARSED);
  DictObject *first = sessionSet("S2");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(members(first), (std::vector<int32_t>{emp->id}));
  // Made anew with other members while option 104 is off (the sets of a
  // member record: those of a stored set of Dept and Emp).
  storedSet("DE", {dept, emp});
  ASSERT_EQ(run({"find de -> S2"}), PRS_PARSED);
  EXPECT_EQ(members(sessionSet("S2")), (std::vector<int32_t>{dept->id, emp->id}));
  // Option 104 on: other members are refused, "$DefaultSet" never checked.
  CMPSwitches().checkSetMembers = true;
  reports().clear();
  EXPECT_EQ(run({"find emp -> S2"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{CMP_ERR_SET_MEMBERS_DIFFER}));
  EXPECT_EQ(reports()[0].arg2, "S2");
  reports().clear();
  EXPECT_EQ(run({"find emp"}), PRS_PARSED);
  EXPECT_EQ(run({"find dept"}), PRS_PARSED);
  EXPECT_EQ(run({"find de -> S2"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(members(sessionSet("$DefaultSet")), (std::vector<int32_t>{dept->id}));
  // A name too long, a name of another kind in the session directory.
  GSResetSetSpecs();
  SetSpecContext *c = GSSetSpecPush();
  GSAddSet(emp, TR_NULL_HANDLE, c, GS_ADD_NAMED);
  EXPECT_EQ(CMPLocalSet(nullptr, "abcdefghijklmnopqrs", c), nullptr);
  DictObject *other = make("Taken", DD_KIND_VARIABLE, DIRSessionObject());
  EXPECT_EQ(CMPLocalSet(nullptr, "Taken", c), other);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{CMP_ERR_SET_NAME_TOO_LONG, CMP_ERR_NOT_A_SET_NAME}));
}

}  // namespace
