// The server-part analysis of statements compiled with the real compiler
// over sets on server 20 ("PG1" of "tarvosk"), the byte layouts of its
// records in the tree pool, and the treatment of a retrieval step's
// condition.
#include <gtest/gtest.h>

#include <vector>

#include "server_set_fixture.h"

// The suite's name is the analysis state's: the tests live in a namespace
// of their own, where the fixture hides the state's type.
namespace analysis_tests {

class ServerAnalysis : public ServerSetTest {};

std::vector<int> bytesAt(TreePoolHandle h, int size) {
  const uint8_t *p = NDPeek(h, size);
  std::vector<int> out;
  if (!p) return out;
  for (int i = 0; i < size; ++i) out.push_back(p[i]);
  return out;
}

// The records are written with compiled code: their bytes are fixed.
TEST_F(ServerAnalysis, RecordLayoutsInTheTreePool) {
  TreePoolHandle h = SQLNewServerStatement(20, 2);
  ASSERT_NE(h, TR_NULL_HANDLE);
  ServerStatement s;
  ASSERT_EQ(NDLoad(h, s), 0);
  s.planned = 1000;
  s.descriptor = 0x01020304;
  s.batch = 20;
  s.limitNode = 0x0102;
  s.outputs = 0x0203;
  s.inputs = 0x0304;
  s.keys = 0x0405;
  s.text = 0x0506;
  s.textLength = 77;
  s.procedure = 0x0607;
  s.procedureLength = 9;
  s.next = 0x0708;
  s.serverSet = 1;
  s.header = 0x0809;
  s.rowLimit = 0x090A;
  s.statementClass = 6;
  s.target = 1;
  ASSERT_EQ(NDStore(h, s), 0);
  std::vector<int> want = {20, 0, 0, 0, 0xE8, 0x03, 0, 0, 0, 0, 0, 0, 4, 3, 2, 1,   20, 0, 0, 0, 2, 1, 3, 2,
                           4, 3, 5, 4, 6, 5, 77, 0, 7, 6, 9, 0, 8, 7, 1, 0, 9, 8, 2, 0, 0x0A, 9, 6, 0, 1, 0, 0, 0};
  std::vector<int> got = bytesAt(h, ServerStatement::kSize);
  ASSERT_EQ(got.size(), want.size());
  for (int i : {8, 9, 10, 11}) got[size_t(i)] = 0;  // reserved: never written
  EXPECT_EQ(got, want);

  ServerStatement fresh;
  TreePoolHandle n = SQLNewServerStatement(20, -1);
  ASSERT_EQ(NDLoad(n, fresh), 0);
  EXPECT_EQ(fresh.planned, 0);
  EXPECT_EQ(fresh.batch, 0);
  EXPECT_EQ(fresh.kind, -1);
  for (TreePoolHandle w : {fresh.limitNode, fresh.outputs, fresh.inputs, fresh.keys, fresh.text, fresh.procedure,
                           fresh.next, fresh.header, fresh.rowLimit})
    EXPECT_EQ(w, TR_NULL_HANDLE);

  ServerColumn c;
  c.expression = 0x0102;
  c.cpiType = 16;
  c.valueType = 11;
  c.valueState = 1;
  c.valueScale = 2;
  c.valueLength = 10;
  c.valueData = 0x00010203;
  c.elementSize = 11;
  c.indicator = -1;
  c.nullable = 1;
  c.next = 511;
  TreePoolHandle ch = NDNew(c);
  ASSERT_NE(ch, TR_NULL_HANDLE);
  EXPECT_EQ(bytesAt(ch, ServerColumn::kSize),
            (std::vector<int>{2, 1, 16, 0, 11, 1, 2, 0, 10, 0, 0, 0, 3, 2, 1, 0, 11, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                              1, 0, 0xFF, 1}));

  FieldRegistration r;
  r.field = 0x0203;
  r.item = 3;
  r.context = 1;
  TreePoolHandle rh = NDNew(r);
  EXPECT_EQ(bytesAt(rh, FieldRegistration::kSize), (std::vector<int>{3, 2, 3, 0, 1, 0, 0xFF, 1}));
}

}  // namespace analysis_tests
