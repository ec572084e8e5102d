// The statements that read sets, compiled over the set fixture: LIST and
// its columns, FIND's set algebra, KEEP, SELECT with its clauses and
// subqueries, the cursor statements, LOCATE, ORDER, COMPUTE and DISPOSE;
// golden dumps where the tree's shape is the point, bytes where a word is.
#include "compiler/builders/field_lists.h"
#include "compiler/builders/grouping_builders.h"
#include "compiler/builders/name_lists.h"
#include "compiler/builders/output_columns.h"
#include "compiler/builders/set_algebra.h"
#include "compiler/nodes/column_nodes.h"
#include "compiler/nodes/session_nodes.h"
#include "compiler/nodes/stmt_head.h"
#include "runtime/memory/name_tree.h"
#include "compiler/parser/expression_actions.h"
#include "compiler/parser/retrieval_actions.h"
#include "set_fixture.h"
#include "runtime/errors/errors.h"

namespace {

// Compiles statement lines with run() and checks the trees it leaves behind, in three ways: the
// dump text, node structs loaded with NDLoad, and raw words read at fixed offsets. A test runs a
// line, then reads reports(), dumps() and statements(), usually starting from the last statement
// and following handles to its set evaluation and columns. The column descriptors, compile
// switches and set contexts are shared compiler state outside the tree, so they describe the
// latest run and must be read before the next one. Where an exact report list matters between
// cases, the tests clear reports() themselves.
class RetrievalTest : public SetTest {
 protected:
  // The texts of the connect-descriptor list.
  static std::vector<std::string> descriptors() {
    std::vector<std::string> out;
    // Walks the records from the head, so the texts come out in column order. The list belongs to
    // the compiler and not to a statement, so call this before the next run().
    for (ColumnDescRecord *r = GSColumns().head; r; r = r->next) out.push_back(r->text);
    return out;
  }
  // The columns of a chain.
  static std::vector<OutputColumn> columnsOf(TreePoolHandle first) {
    std::vector<OutputColumn> out;
    // The limit of 50 ends the walk if a damaged chain loops back on itself. A handle that does
    // not load as a column also ends it quietly, so callers check the size or the collected
    // headings.
    for (TreePoolHandle h = first; h != TR_NULL_HANDLE && out.size() < 50;) {
      OutputColumn c;
      if (NDLoad(h, c) != 0) break;
      out.push_back(c);
      h = c.next;
    }
    return out;
  }
  // Takes headingLength bytes and does not look for a terminator, since a descriptor may follow
  // the text in the same block. A heading that cannot be read gives an empty string.
  static std::string headingOf(const OutputColumn &c) {
    const uint8_t *p = NDPeek(c.heading, 1);
    return p ? std::string(reinterpret_cast<const char *>(p), size_t(c.headingLength)) : "";
  }
  // The descriptor kept behind a column's heading.
  static std::string headingDescriptor(const OutputColumn &c) {
    // The block holds the heading, a zero byte, the tag 'w' and then the descriptor as a
    // zero-terminated string. For the heading "pay", n is 3, the tag is at 4 and the descriptor
    // starts at 5. A block without the tag gives "?", which tells it apart from an unreadable
    // heading, which gives "".
    const char *p = reinterpret_cast<const char *>(NDPeek(c.heading, 1));
    if (!p) return "";
    size_t n = std::strlen(p);
    return p[n + 1] == 'w' ? std::string(p + n + 2) : "?";
  }
  // LIST and SELECT both end in this node. The checks are EXPECT and not ASSERT because
  // GoogleTest's ASSERT macros return without a value, which a function returning a ListNode
  // cannot do; after a failure the caller gets the node as it was default-initialized or partly
  // loaded.
  static ListNode lastList() {
    ListNode n;
    EXPECT_FALSE(statements().empty());
    if (!statements().empty()) {
      EXPECT_EQ(NDLoad(statements().back(), n), 0);
    }
    return n;
  }
  // The first word of a node is its code, for statements, retrieval steps and expressions alike,
  // so one helper serves them all.
  static int code(TreePoolHandle h) { return NDWord(h, 0); }
  // Runs each line by itself and wants a failed parse, the given code as the first report, and no
  // dump. Both lists are cleared before each case, so afterwards reports() holds what the last
  // case left, and callers rely on that to look at its arguments. A failed ASSERT leaves this
  // helper but not the calling test.
  void expectRefused(const std::vector<std::pair<std::string, int>> &cases) {
    for (const auto &c : cases) {
      reports().clear();
      dumps().clear();
      EXPECT_EQ(run({c.first}), PRS_FAILED) << c.first;
      ASSERT_FALSE(reports().empty()) << c.first;
      EXPECT_EQ(reports()[0].code, c.second) << c.first;
      EXPECT_TRUE(dumps().empty()) << c.first;
    }
  }
  // A field reference's object id as the dumper shows it.
  std::string id(DictObject *owner, const char *name) { return std::to_string(field(owner, name)->id); }
};

// The same fixture with the extra field pay in Emp, kept apart because a further field would
// change the default columns that the other tests expect.
class PayTest : public RetrievalTest {
 protected:
  // GoogleTest constructs the fixture before it calls SetUp, so the flag is already set when any
  // SetUp work begins.
  PayTest() { payField = true; }
};

// The dumped header of a statement with one set. It serves the LIST dump and the UNION dump alike,
// because two operands over the same member still make one item.
const char *const kEmpHeader =
    "header: set items=1 document=0 access=@ owner-users=@ owner-groups=@ files=@ directories=@ "
    "record-lengths=@ record-rooms=@ field-lists=@ servers=@ server-statements=none\n";

// Pins the complete dump of a LIST, then looks at the words that the dump does not show. ALL is
// stored as a real count, the constant 2147483646, and not as a missing one.
TEST_F(RetrievalTest, ListWithFormatColumnsAndItsCount) {
  ASSERT_EQ(run({"list all emp format name age"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  ASSERT_EQ(dumps().size(), 1u);
  // The object ids are spliced in from the dictionary entries, so the golden text does not depend
  // on the numbers the fixture's objects receive.
  EXPECT_EQ(dumps()[0],
            "LIST target=\"\"\n"
            "  count: constant type=6 length=8 decimals=0 value=2147483646\n"
            "  columns: column width=10 heading=\"name\"\n"
            "    expression: field type=1 length=10 decimals=0 offset=1 slot=0 key-mode=1 index=20 access=31 "
            "server-column=7 object=" + id(emp, "name") + " address=none\n"
            "  column width=8 heading=\"age\"\n"
            "    expression: field type=4 length=2 decimals=0 offset=16 slot=0 key-mode=2 index=-1 access=31 "
            "server-column=7 object=" + id(emp, "age") + " address=none\n"
            "  set evaluation: SET-EVALUATION join=1 state=0\n"
            "    " + std::string(kEmpHeader) +
            "    steps: SCAN slot=0 object=0 server=none set-evaluation=@\n");
  ListNode list = lastList();
  // lastList() does not compare the node's code, so the statement's kind is checked here.
  EXPECT_EQ(NDWord(statements().back(), 0), XS_LIST);
  EXPECT_EQ(list.let, TR_NULL_HANDLE);
  EXPECT_EQ(list.grouping, TR_NULL_HANDLE);
  // Without a count LIST lists one member.
  ASSERT_EQ(run({"list emp format name"}), PRS_PARSED);
  ConstNode count;
  ASSERT_EQ(NDLoad(lastList().count, count), 0);
  // Counts are kept as little-endian doubles in the constant's data, hence the comparison with
  // 1.0.
  EXPECT_EQ(BYTGetDoubleLE(NDConstData(count)), 1.0);
  // A name after the condition without FORMAT is refused at the name.
  reports().clear();
  EXPECT_EQ(run({"list all emp where age > 20 age"}), PRS_FAILED);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{4017}));
}

// Without FORMAT, LIST makes a column for each field of the set in field order. A stored heading
// replaces the field's name, so title appears as "Job title" while grade keeps its own name. A
// stored set expands to the fields of its members, one member after the other.
TEST_F(RetrievalTest, DefaultColumnsInFieldOrderWithHeadingsAndWidths) {
  // A set whose first field has a stored heading.
  FieldSpec title = DWField("title", "char    ", 12);
  title.headText = "Job title";
  DictObject *staff = nullptr;
  ASSERT_EQ(DWEntitySet("Staff", root(), {title, DWField("grade", "int     ")}, 10, &staff), 0);
  // ES has two members, so its columns are those of the first two cases joined: three from Emp and
  // two from Staff.
  storedSet("ES", {emp, staff});
  struct Case {
    const char *line;
    std::vector<std::string> headings;
    std::vector<int> widths;
  } cases[] = {{"list emp", {"name", "deptcode", "age"}, {10, 3, 8}},
               {"list staff", {"Job title", "grade"}, {12, 8}},
               {"list es", {"name", "deptcode", "age", "Job title", "grade"}, {10, 3, 8, 12, 8}}};
  for (const Case &c : cases) {
    reports().clear();
    ASSERT_EQ(run({c.line}), PRS_PARSED) << c.line;
    EXPECT_TRUE(reports().empty()) << c.line;
    std::vector<std::string> headings;
    std::vector<int> widths, slots;
    for (const OutputColumn &col : columnsOf(lastList().columns)) {
      headings.push_back(headingOf(col));
      widths.push_back(col.width);
      slots.push_back(NDWord(col.expression, FieldRefNode::kSlot));
      EXPECT_EQ(col.marker, ND_COLUMN_MARKER);
    }
    EXPECT_EQ(headings, c.headings) << c.line;
    EXPECT_EQ(widths, c.widths) << c.line;
    // Only the ES case yields five columns. Their slots show the member each field is read from: 0
    // for the three of Emp, 1 for the two of Staff.
    if (headings.size() == 5) {
      EXPECT_EQ(slots, (std::vector<int>{0, 0, 0, 1, 1}));
    }
  }
}

// A document without fields still gets one column, which stands for a line of its text. It has
// neither heading nor column marker, and its expression is a constant instead of a field
// reference.
TEST_F(RetrievalTest, DocumentWithoutFieldsListsItsLines) {
  ASSERT_EQ(run({"list all doc1"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  std::vector<OutputColumn> cols = columnsOf(lastList().columns);
  ASSERT_EQ(cols.size(), 1u);
  EXPECT_EQ(cols[0].width, ND_WIDTH_DOCUMENT_LINE);
  EXPECT_EQ(cols[0].marker, 0u);
  EXPECT_EQ(cols[0].heading, TR_NULL_HANDLE);
  EXPECT_EQ(cols[0].headingLength, 0);
  ConstNode line;
  ASSERT_EQ(NDLoad(cols[0].expression, line), 0);
  EXPECT_EQ(line.type, 1);
  // The constant is 256 long while the descriptor gives 32000, so neither length can be taken from
  // the other.
  EXPECT_EQ(line.length, 256);
  EXPECT_EQ(descriptors(), (std::vector<std::string>{"UNSTRUCDOC:Line:ALPHA:32000:0:NULLS:Unknown"}));
}

// A descriptor reads set, field, type, length, decimals and flag, separated by colons. The
// expression (age + 1) belongs to no set, so it gets NoSetName, a name made from its position
// (third column, Column003) and READONLY in place of NULLS.
TEST_F(PayTest, ConnectDescriptorsOfFieldsAndTheirWidths) {
  ASSERT_EQ(run({"list emp format pay name (age + 1)"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(descriptors(), (std::vector<std::string>{"Emp:pay:NUMERIC:8:2:NULLS", "Emp:name:CHAR:10:0:NULLS",
                                                     "NoSetName:Column003:CHAR:0:0:READONLY"}));
  std::vector<OutputColumn> cols = columnsOf(lastList().columns);
  ASSERT_EQ(cols.size(), 3u);
  // The same text is kept twice, in the compiler's list and behind the column's own heading, and
  // the two must agree.
  EXPECT_EQ(headingDescriptor(cols[0]), "Emp:pay:NUMERIC:8:2:NULLS");
  EXPECT_EQ(cols[2].width, ND_WIDTH_NOT_FIELD);
  // The list is emptied at every statement start.
  ASSERT_EQ(run({"list emp format age"}), PRS_PARSED);
  EXPECT_EQ(descriptors(), (std::vector<std::string>{"Emp:age:INT:2:0:NULLS"}));
  // The display width of a connected client, by dictionary type.
  struct Width {
    // Each row gives a dictionary type, a field length and the expected width. Types 3 to 6 are
    // given widths that differ from the length or are checked at one length only, such as 12 for
    // type 4 with length 4; types 1, 2, 8 and 9 show the length itself; types 0, -1, 10 and 11
    // show nothing.
    int type, length, width;
  } widths[] = {{0, 5, 0},  {-1, 5, 0}, {10, 5, 0}, {11, 5, 0}, {3, 2, 8},   {6, 8, 8},
                {4, 4, 12}, {5, 8, 17}, {1, 7, 7},  {2, 9, 9},  {8, 30, 30}, {9, 40, 40}};
  for (const Width &w : widths) {
    // Only type and length are filled in and the rest stays zero, so the width has to follow from
    // these two. The type -1 is stored in its byte as 255.
    uint8_t d[FD_SIZE] = {};
    d[FD_TYPE] = uint8_t(w.type);
    BYTPut16LE(d + FD_LENGTH, uint16_t(w.length));
    EXPECT_EQ(GSColumnWidth(d), w.width) << w.type;
  }
}

// Covers two things that override a field's own length: a display width of zero, and a mask, which
// counts only while the fieldMasks switch is on.
TEST_F(RetrievalTest, FieldsWithoutDisplayWidthAndThroughTheirMasks) {
  FieldSpec hidden = DWField("code", "char    ", 4);
  hidden.displayLength = -1;  // display width 0
  FieldSpec masked = DWField("amount", "numeric ", 9, "no    ", 2);
  masked.optionText = "ZZZ,ZZ9.99-";
  masked.optionText += "+";  // twelve characters
  DictObject *acct = nullptr;
  ASSERT_EQ(DWEntitySet("Acct", root(), {hidden, masked}, 10, &acct), 0);
  ASSERT_EQ(run({"list acct format code amount"}), PRS_PARSED);
  std::vector<OutputColumn> cols = columnsOf(lastList().columns);
  ASSERT_EQ(cols.size(), 2u);
  // A field with no display width keeps its column, with a special width value, but adds no
  // descriptor. That is why two columns leave one descriptor below.
  EXPECT_EQ(cols[0].width, ND_WIDTH_NO_DISPLAY);
  EXPECT_EQ(code(cols[1].expression), EK_FIELD);  // masks are off
  // Only the field with a width has a descriptor.
  EXPECT_EQ(descriptors().size(), 1u);
  // The switch is read while compiling, so the same line has to be run again for the mask to reach
  // the tree.
  CMPSwitches().fieldMasks = true;
  ASSERT_EQ(run({"list acct format code amount"}), PRS_PARSED);
  cols = columnsOf(lastList().columns);
  ASSERT_EQ(cols.size(), 2u);
  EXPECT_EQ(cols[0].width, ND_WIDTH_NO_DISPLAY);
  // The width is now that of the mask, twelve characters, and not the field's length of 9.
  EXPECT_EQ(cols[1].width, 12);
  // The field reference is not changed but wrapped: the column's expression becomes a $mask call
  // with the field as its first argument.
  EXPECT_EQ(tree(cols[1].expression), "$mask(field(-), 'ZZZ,ZZ9.99-+')");
  EXPECT_TRUE(reports().empty());
}

// The order of calls for walking a field list: open it, ask for the next field until null comes
// back, then close it.
TEST_F(RetrievalTest, FieldListsInFieldOrder) {
  GSFieldList list;
  int16_t code = 0;
  ASSERT_TRUE(GSOpenFieldList(emp, &list, &code));
  std::vector<std::string> names;
  // A null result only says that the walk has stopped. The code set beside it, GS_END_OF_FIELDS,
  // is what identifies a normal end.
  for (DictObject *f = GSNextField(emp, &list, &code); f; f = GSNextField(emp, &list, &code)) names.push_back(f->name);
  EXPECT_EQ(code, GS_END_OF_FIELDS);
  GSCloseFieldList(emp, &list);
  EXPECT_EQ(names, (std::vector<std::string>{"name", "deptcode", "age"}));
  // A document without fields: an empty list.
  ASSERT_TRUE(GSOpenFieldList(doc1, &list, &code));
  EXPECT_EQ(GSNextField(doc1, &list, &code), nullptr);
  EXPECT_EQ(code, GS_END_OF_FIELDS);
}

// Follows one UNION from its dump down to the fixed words of its nodes, then checks the session
// set it makes and the combinations that are refused. SA and SB both hold Emp, while SC holds Dept
// and so does not match them.
TEST_F(RetrievalTest, SetAlgebra) {
  storedSet("SA", {emp});
  DictObject *sb = storedSet("SB", {emp});
  storedSet("SC", {dept});
  ASSERT_EQ(run({"find sa union sb -> U"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  ASSERT_EQ(dumps().size(), 1u);
  EXPECT_EQ(dumps()[0],
            "FIND target=\"U\"\n"
            "  count: constant type=6 length=8 decimals=0 value=2147483646\n"
            "  set evaluation: SET-ALGEBRA operator=3 sets=1\n"
            "    " + std::string(kEmpHeader) +
            "    operands: SET-SCAN slot=0 slots=1 signature=2147483647 set=\"SA\" server=none set-evaluation=@\n"
            "    SET-SCAN slot=0 slots=1 signature=2147483647 set=\"SB\" server=none set-evaluation=@\n");
  FindNode find;
  ASSERT_EQ(NDLoad(statements().back(), find), 0);
  EXPECT_EQ(find.compute, TR_NULL_HANDLE);
  // Read as raw bytes because the layout itself is under test: the node's code at 0, the first
  // operand at 2, the header at 12, the operator at 24 and the number of sets at 28.
  const uint8_t *algebra = NDPeek(find.setEval, SetAlgebraNode::kSize);
  ASSERT_NE(algebra, nullptr);
  EXPECT_EQ(BYTGet16LE(algebra), 36);
  EXPECT_EQ(algebra[24], 3);
  EXPECT_EQ(BYTGet16LE(algebra + 28), 1);
  TreePoolHandle header = BYTGet16LE(algebra + 12);
  const uint8_t *h = NDPeek(header, SetSpecHeader::kSize);
  ASSERT_NE(h, nullptr);
  // The header stores one less than the number of items, so the dump's items=1 is a 0 here.
  EXPECT_EQ(BYTGet16LE(h), 0);  // items minus 1
  // These nine words hold the handle of the header itself and not a null handle. Code that tests
  // them for null would take them as filled; the word at 64, in contrast, is null.
  for (int at : {16, 18, 20, 22, 24, 26, 28, 30, 32}) EXPECT_EQ(BYTGet16LE(h + at), header) << at;
  EXPECT_EQ(BYTGet16LE(h + 64), TR_NULL_HANDLE);
  // The operands: the fixed words of a code-28 step.
  TreePoolHandle first = BYTGet16LE(algebra + 2);
  const uint8_t *o = NDPeek(first, RetrievalStep::kSetScanFixed);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(BYTGet16LE(o), 28);
  EXPECT_EQ(o[8], 0);
  EXPECT_EQ(BYTGet16LE(o + 10), 0);
  EXPECT_EQ(BYTGet16LE(o + 12), TR_NULL_HANDLE);
  EXPECT_EQ(BYTGet16LE(o + 14), 0);
  EXPECT_EQ(BYTGet16LE(o + 16), TR_NULL_HANDLE);
  EXPECT_EQ(BYTGet16LE(o + 18), 1);
  EXPECT_EQ(BYTGet32LE(o + 36), 2147483647u);
  EXPECT_EQ(BYTGet32LE(o + 40), 0u);
  // The word at offset 2 links to the next operand. It has code 28 as well, being the scan of SB.
  EXPECT_EQ(code(BYTGet16LE(o + 2)), 28);
  // The result set is current; its members are the operands' members.
  EXPECT_STREQ(CMPExprState().currentSetName, "U");
  // U lists Emp itself and not SA or SB, and lists it once although both operands contribute it.
  EXPECT_EQ(members(sessionSet("U")), (std::vector<int32_t>{emp->id}));
  (void)sb;
  // An INTERSECT followed by MINUS is refused too: a chain of set operators may use one kind only.
  ASSERT_EQ(run({"find sa intersect sb minus sa"}), PRS_FAILED);
  // The last case breaks both rules, since it mixes operators and SC has another member than SA.
  // The mixed operators are reported first, which the line after the list checks on its own.
  expectRefused({{"find sa union sb minus sa", GS_ERR_MIXED_SET_OPERATORS},
                 {"find sa union sc", GS_ERR_OPERAND_SETS},
                 {"find sa minus sb union sc", GS_ERR_MIXED_SET_OPERATORS}});
  EXPECT_EQ(reports()[0].code, GS_ERR_MIXED_SET_OPERATORS);
}

// KEEP reduces the statement's sets to the named ones. It puts a node with code 22 over the set
// evaluation and closes up the context's table, so the kept sets are renumbered from 0.
TEST_F(RetrievalTest, KeepCompactsTheTable) {
  // SQL style: the three sets are linked without a relationship.
  ASSERT_EQ(run({"select name from emp, dept, loc keep loc, dept"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  const uint8_t *k = NDPeek(lastList().setEval, KeepNode::kSize);
  ASSERT_NE(k, nullptr);
  EXPECT_EQ(BYTGet16LE(k), 22);
  TreePoolHandle eval = BYTGet16LE(k + 2);
  EXPECT_EQ(code(eval), 21);
  // The KEEP node carries the same header handle as the evaluation below it; both describe one set
  // list.
  EXPECT_EQ(BYTGet16LE(k + 12), NDWord(eval, SetEvalNode::kHeader));
  EXPECT_EQ(BYTGet16LE(k + 24), 1);  // kept minus 1
  // The positions are those of the FROM list, where emp is 0, dept 1 and loc 2. They are in table
  // order and not in the order written: "keep loc, dept" gives 1, 2.
  TreePoolHandle positions = BYTGet16LE(k + 28);
  EXPECT_EQ(NDWord(positions, 0), 1);
  EXPECT_EQ(NDWord(positions, 2), 2);
  EXPECT_EQ(BYTGet16LE(k + 30), 1);
  EXPECT_EQ(BYTGet16LE(k + 32), TR_NULL_HANDLE);
  SetSpecContext *c = GSContext(0);
  ASSERT_NE(c, nullptr);
  // Three sets went in, so the last index falls from 2 to 1. After closing up, dept is entry 0 and
  // loc entry 1, while the node's positions still give the old places.
  EXPECT_EQ(c->lastItem, 1);
  SetTableEntry e0, e1;
  ASSERT_TRUE(GSGetEntry(c, 0, e0));
  ASSERT_TRUE(GSGetEntry(c, 1, e1));
  EXPECT_EQ(e0.resolved, dept);
  EXPECT_EQ(e1.resolved, loc);
  // The result set of a FIND holds the kept sets.
  ASSERT_EQ(run({"find dept keep dept"}), PRS_PARSED);
  // A FIND without a target leaves its result in the session set $DefaultSet.
  ASSERT_NE(sessionSet("$DefaultSet"), nullptr);
  EXPECT_EQ(members(sessionSet("$DefaultSet")), (std::vector<int32_t>{dept->id}));
  // Over a stored set: the kept member, not the stored set.
  storedSet("DL", {dept, loc});
  ASSERT_EQ(run({"find dl keep loc"}), PRS_PARSED);
  EXPECT_EQ(members(sessionSet("$DefaultSet")), (std::vector<int32_t>{loc->id}));
  // The cases are a set that is not in the list, a set named twice, and KEEP together with
  // grouping. HAVING alone counts as grouping, so the last case is refused without any GROUP BY.
  expectRefused({{"find emp keep dept", GS_ERR_KEEP_NOT_LISTED},
                 {"find emp keep emp emp", GS_ERR_KEEP_TWICE},
                 {"select deptcode, count(*) from emp group by deptcode keep emp", GS_ERR_KEEP_WITH_GROUPING},
                 {"select name from emp having count(*) > 1 keep emp", GS_ERR_KEEP_WITH_GROUPING}});
  // Run again by itself so that the report left behind is this one, and its argument can be
  // checked for the name of the missing set.
  expectRefused({{"find emp keep dept", GS_ERR_KEEP_NOT_LISTED}});
  EXPECT_EQ(reports()[0].arg2, "Dept");
  // A refused KEEP list leaves nothing counted for the next statement.
  reports().clear();
  ASSERT_EQ(run({"select name from emp, dept keep dept"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  // One kept set is stored as 0, and its position is 1, the place of dept after emp. Names left
  // over from the refused lists would raise the count.
  EXPECT_EQ(NDWord(lastList().setEval, KeepNode::kKeptMinus1), 0);
  EXPECT_EQ(NDWord(NDWord(lastList().setEval, KeepNode::kPositions), 0), 1);
}

// SELECT names its columns before FROM names the sets, so a column starts as a placeholder and is
// resolved once the sets are known. A SELECT without a count gets the same constant that LIST ALL
// gets.
TEST_F(RetrievalTest, SelectResolvesItsColumnsAfterFrom) {
  ASSERT_EQ(run({"select name from emp where age > 20"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  ListNode list = lastList();
  ConstNode count;
  ASSERT_EQ(NDLoad(list.count, count), 0);
  EXPECT_EQ(BYTGetDoubleLE(NDConstData(count)), 2147483646.0);
  std::vector<OutputColumn> cols = columnsOf(list.columns);
  ASSERT_EQ(cols.size(), 1u);
  // The placeholder became the field's 40-byte reference in place.
  FieldRefNode f;
  ASSERT_EQ(NDLoad(cols[0].expression, f), 0);
  EXPECT_EQ(f.kind, EK_FIELD);
  EXPECT_EQ(f.objectId, field(emp, "name")->id);
  EXPECT_EQ(f.length, 10);
  EXPECT_EQ(cols[0].width, 10);
  EXPECT_EQ(cols[0].marker, ND_COLUMN_MARKER);
  EXPECT_EQ(headingOf(cols[0]), "name");
  EXPECT_EQ(headingDescriptor(cols[0]), "Emp:name:CHAR:10:0:NULLS");
  // The column's deferred descriptor was replaced, not added to.
  EXPECT_EQ(descriptors(), (std::vector<std::string>{"Emp:name:CHAR:10:0:NULLS"}));
  // '*' selects every column.
  ASSERT_EQ(run({"select * from emp, dept"}), PRS_PARSED);
  std::vector<std::string> headings;
  // The star expands in FROM order: the three fields of Emp, then the two of Dept.
  for (const OutputColumn &c : columnsOf(lastList().columns)) headings.push_back(headingOf(c));
  EXPECT_EQ(headings, (std::vector<std::string>{"name", "deptcode", "age", "code", "title"}));
  // A qualified name and a variable among the columns.
  ASSERT_EQ(run({"select dept.title, v1 from emp, dept"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  cols = columnsOf(lastList().columns);
  ASSERT_EQ(cols.size(), 2u);
  // The slot is the set's place in FROM, so dept after emp gives 1, even though its column is
  // written first.
  EXPECT_EQ(NDWord(cols[0].expression, FieldRefNode::kSlot), 1);
  EXPECT_EQ(headingOf(cols[0]), "title");
  EXPECT_EQ(code(cols[1].expression), EK_VARIABLE);
}

// ORDER BY puts a node with code 25 over the set evaluation and hangs a chain of sort keys on it.
// A number that fits the column list stands for that column; other numbers remain plain constants.
TEST_F(RetrievalTest, OrderByColumnNumbersAndDirections) {
  ASSERT_EQ(run({"select name, age, deptcode from emp order by 2, 5 descending, name ascending"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  ListNode list = lastList();
  std::vector<OutputColumn> cols = columnsOf(list.columns);
  ASSERT_EQ(cols.size(), 3u);
  const uint8_t *order = NDPeek(list.setEval, ListStmtNode::kSize);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(BYTGet16LE(order), 25);
  TreePoolHandle eval = BYTGet16LE(order + 2);
  EXPECT_EQ(code(eval), 21);
  // The ordering node repeats the header handle of the evaluation it wraps.
  EXPECT_EQ(BYTGet16LE(order + 12), NDWord(eval, SetEvalNode::kHeader));
  std::vector<std::pair<std::string, int>> keys;
  // Each key starts with the handle of the next one, then its expression at 2 and its direction in
  // byte 11, where 1 is ascending and 2 descending. The bytes between, 4 to 10, must be zero.
  for (TreePoolHandle k = BYTGet16LE(order + 24); k != TR_NULL_HANDLE; k = NDWord(k, 0)) {
    const uint8_t *p = NDPeek(k, SortKey::kSize);
    ASSERT_NE(p, nullptr);
    for (int at = 4; at < 11; ++at) EXPECT_EQ(p[at], 0) << at;
    keys.push_back({tree(BYTGet16LE(p + 2)), p[11]});
  }
  // With three columns, 2 selects age and becomes its field reference, while 5 is out of range and
  // stays the constant 5. The first key names no direction and gets 1, as ascending does.
  EXPECT_EQ(keys, (std::vector<std::pair<std::string, int>>{{"field(-)", 1}, {"5", 2}, {"field(-)", 1}}));
  // ORDER BY 2 is the second column's expression itself.
  EXPECT_EQ(NDWord(BYTGet16LE(order + 24), SortKey::kExpression), cols[1].expression);
  // ORDER BY on a FIND's set description, also one in parentheses.
  for (const char *line : {"find emp order by age descending", "find (emp where age > 1) order by age"}) {
    ASSERT_EQ(run({line}), PRS_PARSED) << line;
    FindNode find;
    ASSERT_EQ(NDLoad(statements().back(), find), 0);
    EXPECT_EQ(code(find.setEval), 25) << line;
    // kSecond is the link from a wrapping node to the one it wraps, here from the ordering to the
    // evaluation.
    EXPECT_EQ(code(NDWord(find.setEval, SetStmtHead::kSecond)), 21) << line;
  }
  // A FROM list in parentheses.
  ASSERT_EQ(run({"select name from (emp where age > 1) order by 1"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  EXPECT_EQ(code(lastList().setEval), 25);
}

// Checks how the nodes stack up: ordering outermost, then grouping or DISTINCT, then the set
// evaluation. Each layer is reached from the one above through kSecond.
TEST_F(RetrievalTest, GroupingDistinctAndHaving) {
  ASSERT_EQ(run({"select deptcode, count(*) from emp group by deptcode having count(*) > 1 order by 1"}),
            PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  ListNode list = lastList();
  EXPECT_EQ(list.grouping, TR_NULL_HANDLE);  // the first form clears it
  // The ordering node over the grouping node over the set evaluation.
  ASSERT_EQ(code(list.setEval), 25);
  GroupNode g;
  ASSERT_EQ(NDLoad(NDWord(list.setEval, SetStmtHead::kSecond), g), 0);
  // The grouping node and the ordering node hold the same key chain, not two copies, so a change
  // to a key is seen through both.
  EXPECT_EQ(NDWord(list.setEval, ListStmtNode::kList), g.orderBy);
  EXPECT_EQ(code(g.setEval), 21);
  EXPECT_EQ(g.header, NDWord(g.setEval, SetEvalNode::kHeader));
  // The grouping node also points at the statement's own column chain, which is how the columns
  // could be wrapped in place.
  EXPECT_EQ(g.columns, list.columns);
  EXPECT_EQ(tree(NDWord(g.groupBy, SortKey::kExpression)), "field(-)");
  EXPECT_EQ(NDWord(g.having, 0), EK_GREATER);
  EXPECT_EQ(g.distinct, TR_NULL_HANDLE);
  // Every column and ORDER BY key stands behind an untyped computed column.
  std::vector<TreePoolHandle> under;
  for (const OutputColumn &c : columnsOf(list.columns)) {
    FieldRefNode f;
    ASSERT_EQ(NDLoad(c.expression, f), 0);
    EXPECT_EQ(f.kind, EK_COMPUTED);
    EXPECT_EQ(f.type, 0);
    EXPECT_EQ(f.slot, 0);
    // Keeps what stands behind each computed column, to be compared with the plain expressions and
    // with the ORDER BY key below.
    under.push_back(f.expression);
  }
  ASSERT_EQ(under.size(), 2u);
  EXPECT_EQ(code(under[0]), EK_FIELD);
  EXPECT_EQ(code(under[1]), EK_COUNT);
  TreePoolHandle key = NDWord(g.orderBy, SortKey::kExpression);
  EXPECT_EQ(code(key), EK_COMPUTED);
  // ORDER BY 1 means the first column, so its key leads through a computed column to the very same
  // field node as that column does.
  EXPECT_EQ(NDWord(key, FieldRefNode::kExpression), under[0]);
  // HAVING without GROUP BY: grouping, and the ORDER BY is dropped.
  ASSERT_EQ(run({"select name from emp having count(*) > 1 order by name"}), PRS_PARSED);
  // The statement's set evaluation loads directly as a grouping node, so no ordering node stands
  // over it.
  ASSERT_EQ(NDLoad(lastList().setEval, g), 0);
  EXPECT_EQ(g.orderBy, TR_NULL_HANDLE);
  EXPECT_EQ(g.groupBy, TR_NULL_HANDLE);
  // DISTINCT of a selection: its own node over the columns.
  ASSERT_EQ(run({"select distinct name, age from emp order by age"}), PRS_PARSED);
  list = lastList();
  TreePoolHandle distinct = NDWord(list.setEval, SetStmtHead::kSecond);
  // The stack is 25 over 24 over 21: ordering, distinct, evaluation.
  EXPECT_EQ(code(list.setEval), 25);
  ASSERT_EQ(code(distinct), 24);
  EXPECT_EQ(NDWord(distinct, ListStmtNode::kList), list.columns);
  EXPECT_EQ(code(NDWord(distinct, SetStmtHead::kSecond)), 21);
  // The DISTINCT of an aggregate goes with the grouping node.
  ASSERT_EQ(run({"select count(distinct age) from emp"}), PRS_PARSED);
  ASSERT_EQ(NDLoad(lastList().setEval, g), 0);
  // Here no separate node with code 24 is made; the grouping node keeps the DISTINCT expression in
  // its own field.
  EXPECT_EQ(NDWord(g.distinct, 0), EK_DISTINCT);
  // A selection may have one DISTINCT in total, whether it stands before the columns or inside an
  // aggregate. Two aggregates with one each are refused as well.
  expectRefused({{"select distinct count(distinct age) from emp", PRS_ERR_SECOND_DISTINCT},
                 {"select sum(distinct age), count(distinct name) from emp", PRS_ERR_SECOND_DISTINCT}});
}

// The second form of the grouping node (sets on a server) and the count of
// local and server sets behind it.
TEST_F(RetrievalTest, GroupingOverServerSets) {
  // The fixture's sets are local, so the test marks them as server sets by writing into the
  // header's server bytes after compiling. The four columns are a grouped field, a function, an
  // aggregate and a bare field, which the second form treats differently.
  ASSERT_EQ(run({"select deptcode, $tonumber(age, 2), sum(age), age from emp group by deptcode"}), PRS_PARSED);
  ListNode list = lastList();
  TreePoolHandle eval = NDWord(list.setEval, SetStmtHead::kSecond);
  ASSERT_EQ(code(eval), 21);
  // One local set gives 1. A null handle gives 1 as well, so a statement without an evaluation
  // counts as local.
  EXPECT_EQ(GSLocalItems(eval), 1);
  EXPECT_EQ(GSLocalItems(TR_NULL_HANDLE), 1);
  // Every set on a server: the second form.
  TreePoolHandle servers = NDWord(NDWord(eval, SetEvalNode::kHeader), SetSpecHeader::kServers);
  // The server list has a byte for each set, and this writes into the compiled tree itself. With
  // its only set marked, the count of local sets falls to 0.
  NDPeek(servers, 1)[0] = 4;
  EXPECT_EQ(GSLocalItems(eval), 0);
  // A fresh selection of the same statement's shape.
  ASSERT_EQ(run({"select deptcode, $tonumber(age, 2), sum(age), age from emp group by deptcode"}), PRS_PARSED);
  list = lastList();
  eval = NDWord(list.setEval, SetStmtHead::kSecond);
  GroupNode first;
  ASSERT_EQ(NDLoad(list.setEval, first), 0);
  std::vector<OutputColumn> before = columnsOf(list.columns);
  // Undo the first form's computed columns to build the second form anew.
  for (size_t i = 0; i < before.size(); ++i) {
    // A column's own handle is not in the loaded struct: the first is the list's head, each later
    // one is the next link of the column before it.
    TreePoolHandle h = i == 0 ? list.columns : before[i - 1].next;
    OutputColumn c = before[i];
    // Puts back the expression that the first form had wrapped, so GSGroupNode starts from plain
    // columns again.
    c.expression = NDWord(c.expression, FieldRefNode::kExpression);
    ASSERT_EQ(NDStore(h, c), 0);
  }
  TreePoolHandle grouping = TR_NULL_HANDLE;
  // The earlier compile had aggregates, so the flag is cleared first; finding it true afterwards
  // then shows that GSGroupNode set it.
  CMPExprState().aggregated = false;
  ASSERT_NE(GSGroupNode(eval, first.groupBy, TR_NULL_HANDLE, TR_NULL_HANDLE, list.columns, TR_NULL_HANDLE, 0,
                        &grouping),
            TR_NULL_HANDLE);
  // In the second form the GROUP BY chain is also handed out through the last argument, the handle
  // that is null in a statement of the first form.
  EXPECT_EQ(grouping, first.groupBy);
  EXPECT_TRUE(CMPExprState().aggregated);
  std::vector<OutputColumn> after = columnsOf(list.columns);
  ASSERT_EQ(after.size(), 4u);
  // Columns 0 and 3 are bare fields and stay as they are; only the function and the aggregate
  // between them are wrapped.
  EXPECT_EQ(code(after[0].expression), EK_FIELD);  // field references stay
  EXPECT_EQ(code(after[3].expression), EK_FIELD);
  FieldRefNode toNumber, sum;
  ASSERT_EQ(NDLoad(after[1].expression, toNumber), 0);
  ASSERT_EQ(NDLoad(after[2].expression, sum), 0);
  EXPECT_EQ(toNumber.kind, EK_COMPUTED);
  // The decimals come from the second argument of $tonumber(age, 2).
  EXPECT_EQ(toNumber.decimals, 2);
  EXPECT_EQ(code(toNumber.expression), EK_TONUMBER);
  EXPECT_EQ(sum.kind, EK_COMPUTED);
  EXPECT_EQ(sum.decimals, 0);  // the field's decimals
  // Unlike the first form, whose computed columns have type 0, this form gives them a type.
  EXPECT_NE(sum.type, 0);
  // Local and server sets mixed while compiling for server sets.
  reports().clear();
  storedSet("ED", {emp, dept});
  ASSERT_EQ(run({"find ed"}), PRS_PARSED);
  FindNode find;
  ASSERT_EQ(NDLoad(statements().back(), find), 0);
  // Marks the second of the two sets and leaves the first local. GSLocalItems then still counts 1
  // but also reports the mixture, which is the one report expected here.
  NDPeek(NDWord(NDWord(find.setEval, SetEvalNode::kHeader), SetSpecHeader::kServers), 2)[1] = 4;
  EXPECT_EQ(GSLocalItems(find.setEval), 1);
  EXPECT_EQ(reportedCodes(), (std::vector<int>{GS_ERR_MIXED_SERVER_SETS}));
}

// A subquery becomes a predicate node with a comparison, a quantifier, the left operand, the
// selected column and a set evaluation of its own. IN has no code of its own: it is stored as
// equal to any.
TEST_F(RetrievalTest, Subqueries) {
  ASSERT_EQ(run({"select name from emp where deptcode in (select code from dept)"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  TreePoolHandle filter = NDWord(lastList().setEval, SetEvalNode::kFirstStep);
  ASSERT_EQ(code(filter), XS_SCAN_STEP);  // its own predicate holds the subquery
  SubqueryNode sq;
  ASSERT_EQ(NDLoad(NDWord(filter, RetrievalStep::kPredicate), sq), 0);
  EXPECT_EQ(sq.kind, EK_SUBQUERY);
  EXPECT_EQ(sq.comparison, EK_EQUAL);
  EXPECT_EQ(sq.quantifier, EK_QUANT_ANY);
  EXPECT_EQ(NDWord(sq.left, FieldRefNode::kSlot), 0);
  // Compiled in a context of its own: its sets in slots from 20.
  EXPECT_EQ(NDWord(sq.column, FieldRefNode::kSlot), 20);
  // The id is narrowed to 16 bits because NDWord reads a single word of the reference.
  EXPECT_EQ(NDWord(sq.column, FieldRefNode::kObjectId), int16_t(field(dept, "code")->id));
  EXPECT_EQ(code(sq.setEval), 21);
  EXPECT_EQ(NDWord(NDWord(sq.setEval, SetEvalNode::kFirstStep), RetrievalStep::kFirstSlot), 20);
  EXPECT_EQ(GSSetSpecs().depth, 0);  // the subquery's context is closed
  // NOT IN becomes not equal to all, SOME is the same as ANY, and a plain comparison has no
  // quantifier. EXISTS is the one case without a left operand.
  struct Case {
    const char *line;
    int comparison, quantifier;
    bool left;
  } cases[] = {{"select name from emp where exists (select * from dept)", EK_EXISTS, EK_QUANT_ANY, false},
               {"select name from emp where deptcode not in (select code from dept)", EK_NOT_EQUAL, EK_QUANT_ALL, true},
               {"select name from emp where deptcode > all (select code from dept)", EK_GREATER, EK_QUANT_ALL, true},
               {"select name from emp where deptcode < some (select code from dept)", EK_LESS, EK_QUANT_ANY, true},
               {"select name from emp where age = (select count(*) from dept)", EK_EQUAL, EK_QUANT_NONE, true}};
  for (const Case &c : cases) {
    reports().clear();
    ASSERT_EQ(run({c.line}), PRS_PARSED) << c.line;
    EXPECT_TRUE(reports().empty()) << c.line;
    // A subquery without left operand names no set of the statement: it
    // is tested in the filter after the last step.
    filter = NDWord(lastList().setEval, SetEvalNode::kFirstStep);
    // With a left operand the subquery is tested in the predicate of the scan of emp. For EXISTS
    // the path goes one step further, to the condition of the filter that follows the scan.
    TreePoolHandle tested = c.left ? NDWord(filter, RetrievalStep::kPredicate)
                                   : NDWord(NDWord(filter, RetrievalStep::kNext), FilterNode::kCondition);
    ASSERT_EQ(NDLoad(tested, sq), 0) << c.line;
    EXPECT_EQ(sq.comparison, c.comparison) << c.line;
    EXPECT_EQ(sq.quantifier, c.quantifier) << c.line;
    EXPECT_EQ(sq.left != TR_NULL_HANDLE, c.left) << c.line;
  }
  // A subquery's own set hides the same set of the statement around it:
  // its column is its own, the left operand the outer one.
  reports().clear();
  ASSERT_EQ(run({"select name from emp where age > all (select age from emp)"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  ASSERT_EQ(NDLoad(NDWord(NDWord(lastList().setEval, SetEvalNode::kFirstStep), RetrievalStep::kPredicate), sq), 0);
  EXPECT_EQ(NDWord(sq.left, FieldRefNode::kSlot), 0);
  EXPECT_EQ(NDWord(sq.column, FieldRefNode::kSlot), 20);
  // A compared subquery must give exactly one column. The star fails because dept has two fields,
  // though EXISTS accepts it above. In a FIND a subquery is refused even with a single column.
  expectRefused({{"select name from emp where deptcode in (select code, title from dept)", CMP_ERR_SUBQUERY_COLUMNS},
                 {"select name from emp where deptcode in (select * from dept)", CMP_ERR_SUBQUERY_COLUMNS},
                 {"find emp where deptcode in (select code from dept)", CMP_ERR_SUBQUERY_PLACE}});
}

TEST_F(RetrievalTest, CursorStatements) {
  // Storing a set does not make it current, so the bare statements below are still refused
  // although S1 exists.
  storedSet("S1", {emp});
  // No current set yet.
  expectRefused({{"top", PRS_ERR_NO_CURRENT_SET},
                 {"next", PRS_ERR_NO_CURRENT_SET},
                 {"list", PRS_ERR_NO_CURRENT_SET},
                 {"top emp", EC_NOT_A_SET_OBJECT},
                 {"locate dept where code = \"x\"", EC_NOT_A_SET_OBJECT},
                 {"order emp by age", EC_NOT_A_SET_OBJECT}});
  // The last refused line was "order emp by age", so the report names Emp, a dictionary set where
  // a set object is needed.
  EXPECT_EQ(reports()[0].arg2, "Emp");
  // NEXT and PREVIOUS always carry a count, 1 when none is written. TOP and BOTTOM carry none,
  // which the table marks with 0 and the node with a null handle.
  struct Case {
    const char *line;
    int code;
    double count;  // 0: none
  } cases[] = {{"next 3 s1", 50, 3}, {"previous s1", 51, 1}, {"top s1", 52, 0}, {"bottom s1", 53, 0}};
  for (const Case &c : cases) {
    reports().clear();
    ASSERT_EQ(run({c.line}), PRS_PARSED) << c.line;
    EXPECT_TRUE(reports().empty()) << c.line;
    CursorNode n;
    ASSERT_EQ(NDLoad(statements().back(), n), 0) << c.line;
    EXPECT_EQ(n.code, c.code);
    EXPECT_EQ(n.next, TR_NULL_HANDLE);
    EXPECT_EQ(n.name, "S1");
    if (c.count == 0) {
      EXPECT_EQ(n.count, TR_NULL_HANDLE) << c.line;
    } else {
      ConstNode k;
      ASSERT_EQ(NDLoad(n.count, k), 0);
      EXPECT_EQ(BYTGetDoubleLE(NDConstData(k)), c.count) << c.line;
    }
  }
  // The current set serves when none is named.
  ASSERT_EQ(run({"find emp -> S2"}), PRS_PARSED);
  ASSERT_EQ(run({"top"}), PRS_PARSED);
  CursorNode n;
  ASSERT_EQ(NDLoad(statements().back(), n), 0);
  EXPECT_EQ(n.name, "S2");
}

// These three statements reuse the nodes of FIND and SELECT: a set evaluation for LOCATE, an
// ordering node for ORDER, and FIND's own node under another code for COMPUTE.
TEST_F(RetrievalTest, LocateOrderAndCompute) {
  storedSet("S1", {emp});
  ASSERT_EQ(run({"locate 2 s1 where age > 30"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  LocateNode loc;
  ASSERT_EQ(NDLoad(statements().back(), loc), 0);
  EXPECT_EQ(loc.name, "S1");
  SetEvalNode eval;
  ASSERT_EQ(NDLoad(loc.setEval, eval), 0);
  // The chain has one step, the scan of the stored set, so the condition needs no filter step
  // after it.
  EXPECT_EQ(chain(eval), (std::vector<int>{28}));  // the condition in the step
  ASSERT_EQ(run({"order s1 by age descending name"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  SortNode sort;
  ASSERT_EQ(NDLoad(statements().back(), sort), 0);
  EXPECT_EQ(sort.name, "S1");
  ListStmtNode order;
  ASSERT_EQ(NDLoad(sort.order, order), 0);
  EXPECT_EQ(order.code, XS_ORDER);
  // The sort node holds an ordering node, which in turn holds the evaluation, as in a SELECT with
  // ORDER BY.
  EXPECT_EQ(code(order.setEval), 21);
  SortKey k;
  ASSERT_EQ(NDLoad(order.list, k), 0);
  // A direction belongs to the key before it: age is descending (2), while name has none written
  // and falls back to ascending (1).
  EXPECT_EQ(k.direction, 2);
  ASSERT_EQ(NDLoad(k.next, k), 0);
  EXPECT_EQ(k.direction, 1);
  EXPECT_EQ(k.next, TR_NULL_HANDLE);
  // The first "compute" is the statement, the second opens the list of aggregates.
  ASSERT_EQ(run({"compute emp where age > 1 compute sum(age), max(age) -> S3"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  FindNode compute;
  ASSERT_EQ(NDLoad(statements().back(), compute), 0);
  EXPECT_EQ(compute.code, XS_COMPUTE);
  EXPECT_EQ(compute.name, "S3");
  std::vector<int> kinds;
  for (TreePoolHandle h = compute.compute; h != TR_NULL_HANDLE; h = NDWord(h, ComputeItem::kNext))
    kinds.push_back(code(NDWord(h, ComputeItem::kExpression)));
  // The items keep the order written: 100 is the code of sum, 103 that of max.
  EXPECT_EQ(kinds, (std::vector<int>{100, 103}));
  // FIND carries its COMPUTE list too.
  ASSERT_EQ(run({"find emp compute count(age)"}), PRS_PARSED);
  FindNode find;
  ASSERT_EQ(NDLoad(statements().back(), find), 0);
  EXPECT_EQ(code(NDWord(find.compute, ComputeItem::kExpression)), EK_COUNT);
}

// The mode tells the forms apart: 1 for a list of names, 2 for ALL and 3 for SET. Only mode 1 has
// a list, which holds the objects' ids in the order written.
TEST_F(RetrievalTest, Dispose) {
  ASSERT_EQ(run({"dispose v1 t1"}), PRS_PARSED);
  EXPECT_TRUE(reports().empty());
  ASSERT_EQ(dumps().size(), 1u);
  EXPECT_EQ(dumps()[0], "DISPOSE mode=1\n  list: block-list ids=" + std::to_string(v1->id) + "," +
                            std::to_string(t1->id) + "\n");
  const uint8_t *p = NDPeek(statements().back(), DisposeNode::kSize);
  EXPECT_EQ(BYTGet16LE(p + 2), TR_NULL_HANDLE);
  ASSERT_EQ(run({"dispose m1"}), PRS_PARSED);
  EXPECT_EQ(dumps().back(), "DISPOSE mode=1\n  list: block-list ids=" + std::to_string(m1->id) + "\n");
  ASSERT_EQ(run({"dispose all"}), PRS_PARSED);
  EXPECT_EQ(dumps().back(), "DISPOSE mode=2\n");
  ASSERT_EQ(run({"dispose set"}), PRS_PARSED);
  EXPECT_EQ(dumps().back(), "DISPOSE mode=3\n");
  // Enters lv straight into the program's local names, so that DISPOSE finds a local variable,
  // which has no dictionary object.
  ASSERT_EQ(SYMInsert(&lx.program.localNames, "lv", 1, 3, nullptr, 0, nullptr, 0, 0, nullptr), 0);
  // One wrong name refuses the whole statement: v1 alone is accepted above, yet "v1 emp" leaves no
  // dump. A local variable is refused with a code of its own.
  expectRefused({{"dispose v1 emp", GS_ERR_DISPOSE_OBJECT},
                 {"dispose age", GS_ERR_DISPOSE_OBJECT},
                 {"dispose lv", GS_ERR_DISPOSE_VARIABLE}});
}

// Calls GSDeclareNames directly. The result 0 means that the kind fits, not that the name was
// noted: v1 is accepted but does not appear in the pending list.
TEST_F(RetrievalTest, NameLists) {
  DictObject *s1 = storedSet("S1", {emp});
  // Pending names are shared state, so the list is emptied before anything is declared.
  GSResetSetSpecs();
  EXPECT_EQ(GSDeclareNames(s1, EK_VARIABLE), 0);
  EXPECT_EQ(GSDeclareNames(s1, EK_VARIABLE), 0);  // noted once
  EXPECT_EQ(GSDeclareNames(v1, EK_VARIABLE), 0);
  EXPECT_EQ(GSDeclareNames(emp, EK_VARIABLE), GS_ERR_NAME_KIND);
  TreePoolHandle h = GSPendingNames();
  // The extra three bytes are the text "S1" and its terminating zero, which follow the fixed part
  // of the record.
  const uint8_t *p = NDPeek(h, GS_PENDING_NAME_SIZE + 3);
  ASSERT_NE(p, nullptr);
  // No second record follows, which shows both that the repeated S1 was not added again and that
  // v1 was not added at all.
  EXPECT_EQ(BYTGet16LE(p + GS_PENDING_NAME_NEXT), TR_NULL_HANDLE);
  EXPECT_EQ(BYTGet16LE(p + GS_PENDING_NAME_TAG), 1);
  EXPECT_EQ(BYTGet16LE(p + GS_PENDING_NAME_LENGTH), 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(p + GS_PENDING_NAME_TEXT)), "S1");
  EXPECT_EQ(reportedCodes(), (std::vector<int>{GS_ERR_NAME_KIND}));
}

}  // namespace
