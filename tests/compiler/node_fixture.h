// Test fixture of the node contract: a fresh tree pool with its persistent
// page on the error service of RaiseCapture, byte helpers, and the small
// FIND tree used by the dumper and saved-pool tests:
//
//   FIND "" over a set evaluation (code 21, join 1) of one entity set whose
//   retrieval chain is a scan step (26) and a filter (27) with the condition
//   NAME = "SMITH" (a 40-byte field reference and a text constant); the
//   record count is the numeric constant 2147483646.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "compiler/nodes/set_nodes.h"
#include "runtime/memory/pointer_table.h"
#include "raise_capture.h"
#include "runtime/memory/tree_pool.h"

class NodeTest : public RaiseCapture {
 protected:
  void SetUp() override {
    RaiseCapture::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    ASSERT_EQ(TRAllocPage(TR_PAGES - 1, TR_PAGE_SIZE, nullptr, 2), 0);
    clearOutcome();
  }
  void TearDown() override {
    PTEndScope(PT_SCOPE_SESSION);
    RaiseCapture::TearDown();
  }

  // The bytes of the node at handle, size of them.
  static std::vector<uint8_t> bytesAt(TreePoolHandle h, int size) {
    const uint8_t *p = NDPeek(h, size);
    EXPECT_NE(p, nullptr);
    return p != nullptr ? std::vector<uint8_t>(p, p + size) : std::vector<uint8_t>();
  }
  // The node encoded into a zeroed buffer of its size.
  template <class Node>
  static std::vector<uint8_t> encoded(const Node &n) {
    std::vector<uint8_t> b(size_t(n.size()), 0);
    n.encode(b.data());
    return b;
  }
};

// The handles of the FIND tree, in the order it is built.
struct FindTree {
  TreePoolHandle count, header, setEval, field, name, compare, scan, filter, find;
};

inline FindTree BuildFindTree() {
  FindTree t;
  double all = 2147483646.0;
  uint8_t allBytes[8];
  BYTPutDoubleLE(allBytes, all);
  t.count = NDNewConstant(EK_CONST, 6, allBytes, 8, 0);

  SetSpecHeader header;
  header.itemsMinus1 = 0;
  t.header = NDNew(header);

  SetEvalNode eval;
  eval.header = t.header;
  eval.joinMode = ND_JOIN_NORMAL;
  t.setEval = NDNew(eval);

  FieldRefNode f;
  f.type = 1;
  f.length = 20;
  f.recordOffset = 4;
  f.slot = 0;
  f.keyMode = FieldRefNode::kKeyOther;
  f.indexNumber = -1;
  f.accessWord = 4095;
  f.serverColumn = 7;
  f.objectId = 0x00020011;
  t.field = NDNew(f);
  t.name = NDNewConstant(EK_CONST, 1, "SMITH", 5, 0);

  BinaryNode eq;
  eq.kind = EK_EQUAL;
  eq.left = t.field;
  eq.right = t.name;
  t.compare = NDNew(eq);

  RetrievalStep scan;
  scan.code = XS_SCAN_STEP;
  scan.setEval = t.setEval;
  t.scan = NDNew(scan);

  FilterNode filter;
  filter.condition = t.compare;
  filter.setEval = t.setEval;
  t.filter = NDNew(filter);

  // The step chain hangs from the set evaluation.
  RetrievalStep s;
  NDLoad(t.scan, s);
  s.next = t.filter;
  NDStore(t.scan, s);
  eval.firstStep = t.scan;
  NDStore(t.setEval, eval);

  FindNode find;
  find.setEval = t.setEval;
  find.count = t.count;
  t.find = NDNew(find);
  return t;
}

// The dump of the FIND tree; address is the field reference's address text.
inline std::string FindTreeGolden(const std::string &address) {
  return "FIND @0.280 target=\"\"\n"
         "  count: constant @0.32 type=6 length=8 decimals=0 value=2147483646\n"
         "  set evaluation: SET-EVALUATION @0.120 join=1 state=0\n"
         "    header: set @0.48 items=1 document=0 access=none owner-users=none owner-groups=none "
         "files=none directories=none record-lengths=none record-rooms=none field-lists=none servers=none "
         "server-statements=none\n"
         "    steps: SCAN @0.232 slot=0 object=0 server=none set-evaluation=@0.120\n"
         "    FILTER @0.264 set-evaluation=@0.120\n"
         "      condition: equal @0.224\n"
         "        left: field @0.160 type=1 length=20 decimals=0 offset=4 slot=0 key-mode=2 index=-1 access=4095 "
         "server-column=7 object=131089 address=" +
         address +
         "\n"
         "        right: constant @0.208 type=1 length=5 decimals=0 value=\"SMITH\"\n";
}
