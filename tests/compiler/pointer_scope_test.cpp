// The scopes of the pointer table at the compiler's session calls: the
// statement reset ends the statement entries, the session's end all; an
// index stored in a node reads back its object until then.
#include <gtest/gtest.h>

#include "compiler/dispatcher/dispatcher.h"
#include "node_fixture.h"
#include "runtime/memory/pointer_table.h"

namespace {

using PointerScopeTest = NodeTest;

TEST_F(PointerScopeTest, StatementResetAndSessionEndEndTheirScopes) {
  int buffer = 0, file = 0;
  SetSlotNode slot;
  slot.slot = 21;
  slot.address = PTRegister(&buffer, PT_SCOPE_STATEMENT, PT_KIND_RECORD_BUFFER, "PEOPLE");
  TreePoolHandle h = NDNew(slot, 2);
  ASSERT_NE(h, TR_NULL_HANDLE);
  PtrIndex session = PTRegister(&file, PT_SCOPE_SESSION, PT_KIND_FILE, "vak0021");

  SetSlotNode back;
  ASSERT_EQ(NDLoad(h, back), 0);
  EXPECT_EQ(PTGetKind(back.address, PT_KIND_RECORD_BUFFER), &buffer);

  CMPResetStatementPool();
  EXPECT_EQ(PTGet(back.address), nullptr);
  EXPECT_EQ(PTGet(session), &file);

  CMPEndSession();
  EXPECT_EQ(PTGet(session), nullptr);
  EXPECT_EQ(PTLiveCount(), 0);
}

}  // namespace
