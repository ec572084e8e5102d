// Fixture of the set-evaluation tests: the statement-execution fixture with
// the set handlers installed, the set work file of the process, and two
// record files made through the record layer: Emp (name char 10, dept
// char 3, age int) in database file 6 with (Ann, A, 30), (Bob, B, 41),
// (Cid, A, 25), and Dept (code char 3) in file 7 with A, B and C. Plans are
// built by hand in the node layouts the compiler writes: a set-evaluation
// node over its header and a chain of steps.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/eval.h"
#include "exec_fixture.h"
#include "storage/files/file_names.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_nodes.h"
#include "runtime/memory/pointer_table.h"
#include "storage/records/record_io.h"
#include "interpreter/sets/document_scan.h"
#include "interpreter/sets/index_lookup.h"
#include "interpreter/sets/plan_ops.h"
#include "interpreter/sets/set_eval.h"
#include "interpreter/sets/set_file.h"
#include "interpreter/sets/set_internal.h"
#include "interpreter/sets/set_table.h"
#include "interpreter/sets/sort_node.h"

// The interpreter's own fixture, in a namespace of its own: the in-process
// data tests of this binary also link the compiler's set fixture, a class
// of the same name.
namespace xs_fixture {

class SetTest : public ExecTest {
 public:
  static constexpr int kEmp = 6, kDept = 7;
  // Emp: 0 state | 1 name (10) | 11 state | 12 dept (3) | 15 state | 16 age.
  static constexpr int kEmpLength = 18, kName = 1, kDeptCode = 12, kAge = 16;
  // Dept: 0 state | 1 code (3).
  static constexpr int kDeptLength = 4, kCode = 1;

  std::vector<RecordAddress> emp, dept;

 protected:
  void SetUp() override {
    ExecTest::SetUp();
    XSInstallSetHooks();
    ASSERT_EQ(XSSetFileCreate(), 0);
    for (int file : {kEmp, kDept}) {
      char name[AR_NAME_SIZE];
      ASSERT_EQ(ARDbFileName(name, file, 1), 0);
      ASSERT_EQ(XFCreate(name), 0);
    }
    for (auto [n, d, a] : {std::tuple{"Ann", "A", 30}, {"Bob", "B", 41}, {"Cid", "A", 25}})
      emp.push_back(addEmp(n, d, a, empList()));
    for (const char *c : {"A", "B", "C"}) dept.push_back(addDept(c));
    ctx()->keepFlag = 0;
    ctx()->user = 0;
    ctx()->group = 0;
  }

  void TearDown() override {
    XSSetTableClear();
    // What a run took goes with its statement: the statement ends and the
    // sorts, look-ups, operators, long record buffers and documents whose
    // entries it released are freed, as the next preparation would.
    PTEndScope(PT_SCOPE_STATEMENT);
    XSFreeEndedSorts();
    XSFreeEndedLookups();
    XSFreeEndedOperators();
    XSFreeEndedRecordBuffers();
    XSFreeEndedDocuments();
    ExecTest::TearDown();
  }

 public:

  // A packing list of (offset, length) pairs in the statement region.
  static TreePoolHandle packList(const std::vector<std::pair<int, int>> &fields) {
    std::vector<int16_t> words{int16_t(fields.size())};
    for (auto [o, l] : fields) {
      words.push_back(int16_t(o));
      words.push_back(int16_t(l));
    }
    return TRAllocCopy(words.data(), int32_t(words.size() * 2));
  }
  static TreePoolHandle empList() { return packList({{kName, 10}, {kDeptCode, 3}, {kAge, 2}}); }

  static std::string fileName(int file) {
    char name[AR_NAME_SIZE];
    ARDbFileName(name, file, 1);
    return name;
  }

  static RecordAddress store(int file, const uint8_t *image, int length, TreePoolHandle list) {
    ESFILE f;
    RecordAddress at;
    EXPECT_EQ(EIOOpen(fileName(file).c_str(), 0, 2, &f), 0);
    EXPECT_EQ(RCWriteRecord(&f, &at, image, length, list, 1), 0);
    EXPECT_EQ(EIOClose(&f), 0);
    return at;
  }
  static void text(uint8_t *at, const std::string &value, int width) {
    at[-1] = VAL_STATE_VALUE;
    std::memset(at, ' ', size_t(width));
    std::memcpy(at, value.data(), value.size());
  }
  static RecordAddress addEmp(const std::string &name, const std::string &code, int age, TreePoolHandle list) {
    uint8_t r[kEmpLength] = {};
    text(r + kName, name, 10);
    text(r + kDeptCode, code, 3);
    r[kAge - 1] = VAL_STATE_VALUE;
    BYTPut16LE(r + kAge, uint16_t(age));
    return store(kEmp, r, kEmpLength, list);
  }
  static RecordAddress addDept(const std::string &code) {
    uint8_t r[kDeptLength] = {};
    text(r + kCode, code, 3);
    return store(kDept, r, kDeptLength, packList({{kCode, 3}}));
  }

  // Nodes of expressions.
  static TreePoolHandle field(int item, int offset, uint8_t type, int length) {
    FieldRefNode f;
    f.type = type;
    f.length = int16_t(length);
    f.recordOffset = int16_t(offset);
    f.slot = int16_t(item);
    return NDNew(f);
  }
  static TreePoolHandle textConst(const std::string &value) {
    return NDNewConstant(EK_CONST, VAL_CHAR, value.data(), int16_t(value.size()), 0);
  }
  static TreePoolHandle intConst(int16_t value) { return NDNewConstant(EK_CONST, VAL_INT, &value, 2, 0); }
  static TreePoolHandle binary(int16_t kind, TreePoolHandle left, TreePoolHandle right) {
    BinaryNode b;
    b.kind = kind;
    b.left = left;
    b.right = right;
    return NDNew(b);
  }
  static TreePoolHandle empName(int item) { return field(item, kName, VAL_CHAR, 10); }

  // An item of a hand-built header.
  struct Item {
    int16_t file;
    int16_t length;
    TreePoolHandle list = TR_NULL_HANDLE;
    uint8_t server = 1;
  };
  static TreePoolHandle words(const std::vector<int16_t> &w) { return TRAllocCopy(w.data(), int32_t(w.size() * 2)); }

  // A set-evaluation node over the items with an empty chain.
  static TreePoolHandle setEval(const std::vector<Item> &items, uint8_t joinMode = ND_JOIN_NORMAL) {
    SetSpecHeader h;
    h.itemsMinus1 = int16_t(items.size() - 1);
    std::vector<int16_t> files, dirs, lengths, lists;
    std::vector<uint8_t> servers;
    for (const Item &i : items) {
      files.push_back(i.file);
      dirs.push_back(1);
      lengths.push_back(i.length);
      lists.push_back(int16_t(i.list));
      servers.push_back(i.server);
    }
    h.fileNumbers = words(files);
    h.directories = words(dirs);
    h.recordLengths = words(lengths);
    h.recordRooms = words(lengths);
    h.fieldLists = words(lists);
    h.servers = TRAllocCopy(servers.data(), int32_t(servers.size()));
    SetEvalNode e;
    e.header = NDNew(h);
    e.joinMode = joinMode;
    return NDNew(e);
  }
  // Appends a step to the chain of the set evaluation.
  static TreePoolHandle step(TreePoolHandle eval, TreePoolHandle node) {
    uint8_t *p = NDPeek(eval, SetEvalNode::kSize);
    TreePoolHandle h = TreePoolHandle(BYTGet16LE(p + SetEvalNode::kFirstStep));
    if (h == TR_NULL_HANDLE) {
      BYTPut16LE(p + SetEvalNode::kFirstStep, node);
      return node;
    }
    while (NDWord(h, 2) != int16_t(TR_NULL_HANDLE)) h = TreePoolHandle(NDWord(h, 2));
    BYTPut16LE(NDPeek(h, 4) + 2, node);
    return node;
  }
  static TreePoolHandle scan(TreePoolHandle eval, int item, TreePoolHandle condition = TR_NULL_HANDLE,
                             TreePoolHandle keyRange = TR_NULL_HANDLE) {
    RetrievalStep s;
    s.code = XS_SCAN_STEP;
    s.firstSlot = int16_t(item);
    s.predicate = condition;
    s.setEval = eval;
    s.keyRange = keyRange;
    return step(eval, NDNew(s));
  }
  static TreePoolHandle setScan(TreePoolHandle eval, int first, int count, const std::string &name,
                                uint32_t signature, TreePoolHandle condition = TR_NULL_HANDLE) {
    RetrievalStep s;
    s.code = XS_SET_SCAN_STEP;
    s.firstSlot = int16_t(first);
    s.slotCount = int16_t(count);
    s.name = name;
    s.signature = signature;
    s.predicate = condition;
    s.setEval = eval;
    return step(eval, NDNew(s));
  }

  // Every member of a prepared and opened run: the text of each item
  // (name or code trimmed, "-" for a null item).
  static std::vector<std::string> members(TreePoolHandle root, int limit = 100) {
    std::vector<std::string> out;
    SetRunParts run;
    XSSetParts(root, &run);
    while (limit-- > 0 && XSSetRunOnce(root)) {
      std::string m;
      for (int i = 0; i < run.items; ++i) {
        const uint8_t *item = XSMemberItem(root, i);
        const uint8_t *r = XSRecordBuffer(root, i);
        std::string t = item[1] == XS_ITEM_PRESENT ? std::string(reinterpret_cast<const char *>(r + 1), 3) : "-";
        while (!t.empty() && t.back() == ' ') t.pop_back();
        m += (i ? "," : "") + t;
      }
      out.push_back(m);
    }
    return out;
  }
  // Prepares, requests every item, opens, reads every member, releases.
  static std::vector<std::string> runAll(TreePoolHandle eval) {
    SetRunParts run;
    TreePoolHandle root = XSSetPrepare(eval, &run);
    EXPECT_NE(root, TR_NULL_HANDLE);
    XSRequestAll(root);
    EXPECT_EQ(XSSetOpen(root), 0);
    std::vector<std::string> m = members(root);
    XSSetRelease(root);
    return m;
  }
  static std::vector<std::string> v(std::initializer_list<const char *> list) { return {list.begin(), list.end()}; }
};

}  // namespace xs_fixture
using xs_fixture::SetTest;
