// The set table and the set work file: replacing a set in place, where a
// set begins in the file, members per block, empty sets, names without
// regard to case, purging and DISPOSE, a refused allocation, the named-set
// scan reading members back (with its layout and item-count checks and a
// deleted record under a member), and the file's place outside locking.
#include "runtime/memory/allocator.h"
#include "storage/files/block_access.h"
#include "storage/files/buffer_cache.h"
#include "storage/multiuser/mu_locklist.h"
#include "compiler/builders/name_lists.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/nodes/retrieval_nodes.h"
#include "set_fixture.h"
#include "runtime/errors/errors.h"

namespace {

// Checks the set table and its work file at two levels. The early tests build a set by hand:
// `write` fills a local entry, appends each member to the work file and then enters the entry in
// the table, and `readBack` walks the file through a cursor. The later ones go through plans:
// `keepEmp` stores the members of an Emp scan as "S", and `overNamedSet` builds a plan that must
// find "S" again by name and signature. Table, work file, pending names and the context's error
// code are shared state, so tests that loop over cases reset what would carry over.
class SetTableTest : public SetTest {
 protected:
  // A member of one item whose address is n (address length bytes, the
  // first ones those of the int32 n).
  static std::vector<uint8_t> member(int n, int addressLength = 8) {
    // Header and address are zero-filled first, so address bytes past the fourth stay zero
    // whatever the length.
    std::vector<uint8_t> m(size_t(XS_ITEM_HEADER + addressLength), 0);
    m[0] = 1;
    m[1] = XS_ITEM_PRESENT;
    uint8_t address[4];
    BYTPut32LE(address, uint32_t(n));
    // With an address of 3 bytes only the low three bytes of n are stored. Such members serve as
    // filler only, since `readBack` takes four bytes per address.
    std::memcpy(m.data() + XS_ITEM_HEADER, address, size_t(addressLength < 4 ? addressLength : 4));
    return m;
  }
  // Writes a named set of one item with count members 1..count.
  static SetEntry *write(const std::string &name, int count, int addressLength = 8, int16_t file = kEmp) {
    SetEntry t;
    const int16_t files[1] = {file}, lengths[1] = {kEmpLength}, addresses[1] = {int16_t(addressLength)};
    const uint8_t servers[1] = {1};
    EXPECT_EQ(XSSetBeginWrite(&t, name.data(), int(name.size()), 1, files, lengths, addresses, servers), 0);
    for (int i = 1; i <= count; ++i) {
      EXPECT_EQ(XSSetAppendMember(&t, member(i, addressLength).data()), 0);
      // The append leaves the index of the last member to the caller. It stands at -1 before the
      // first member, so 3 members end at 2; without this step the entry would describe an empty
      // set.
      t.lastMember += 1;
    }
    int16_t rc = 0;
    // The set can be found by name only from here on. The pointer returned is the table's own
    // entry, not the local `t`.
    SetEntry *e = XSSetEnter(t, &rc);
    EXPECT_EQ(rc, 0);
    return e;
  }
  // The addresses of a set's members read back.
  static std::vector<int> readBack(SetEntry *e) {
    std::vector<int> out;
    SetReadCursor c;
    EXPECT_EQ(XSSetOpenRead(e, e->itemCount, &c), 0);
    // Room for a whole block, the bound for one member. The loop below stops at any nonzero code,
    // so a read error shows up as a list that is too short.
    uint8_t m[XS_SET_BLOCK];
    while (XSSetNextMember(e, &c, m) == 0) out.push_back(int(BYTGet32LE(m + XS_ITEM_HEADER)));
    return out;
  }
  // The directory goes in the upper 16 bits and the sequence number in the lower: directory 1,
  // sequence 975 gives 65536 + 975 = 66511.
  static int32_t variableId(int directory, int sequence) { return int32_t(uint32_t(directory) << 16 | uint32_t(sequence)); }
};

TEST_F(SetTableTest, ASecondSetOfOneNameReplacesTheFirstInPlace) {
  SetEntry *first = write("S", 3);
  SetEntry *second = write("S", 2);
  // The same address proves that the entry was reused. Reading back two members, not three, then
  // shows that its contents were replaced as well.
  EXPECT_EQ(first, second);
  EXPECT_EQ(XSSetTableCount(XS_ENTRY_SET), 1);
  int16_t rc = 0;
  EXPECT_EQ(readBack(XSSetFindName("S", &rc)), (std::vector<int>{1, 2}));
}

TEST_F(SetTableTest, WhereASetBeginsInTheFile) {
  struct Case {
    int fillerAddress;  // filler member size minus 4
    int fillerCount;
    int32_t block;
    int16_t offset;
  };
  // 145 members of 7 bytes end at 1015: 1020 + 12 passes the block, so the
  // set starts at the next block; 125 of 8 end at 1000: it starts at 1008.
  const Case cases[] = {{3, 145, 2, 0}, {4, 125, 1, 1008}};
  for (const Case &k : cases) {
    // A new file for each case puts the filler at the very start; otherwise the second filler
    // would follow the first case's data and the offsets would not hold.
    XSSetFileRelease();
    ASSERT_EQ(XSSetFileCreate(), 0);
    write("filler", k.fillerCount, k.fillerAddress);
    SetEntry *e = write("S", 1);
    // A set starts at a multiple of its own member size, here 12, if a member still fits there.
    // After 1000 bytes that is 84 * 12 = 1008, and 1008 + 12 = 1020 is within the 1024 of a block.
    EXPECT_EQ(e->firstBlock, k.block) << k.fillerCount;
    EXPECT_EQ(e->firstOffset, k.offset) << k.fillerCount;
    EXPECT_EQ(e->memberSize, 12);
  }
}

TEST_F(SetTableTest, MembersOf24BytesFill42PerBlockAndLeaveTheLast16Bytes) {
  SetEntry *e = write("S", 43, 20);
  XFILE *file = XSSetFile();
  ASSERT_NE(file, nullptr);
  int16_t rc = 0;
  BlockHandle *h = MUReadBlock(file, 1, BIO_PIN, MU_ACCESS_READ, &rc);
  ASSERT_NE(h, nullptr);
  // The 42nd member lies at 41 * 24 = 984 and ends at 1008. The 16 bytes left cannot hold another
  // 24, and a member is not split, so number 43 opens block 2.
  EXPECT_EQ(BYTGet32LE(h->data + 41 * 24 + XS_ITEM_HEADER), 42u);
  for (int i = 1008; i < XS_SET_BLOCK; ++i) EXPECT_EQ(h->data[i], 0) << i;
  // Each pinned read is paired with a release before the handle is used for the next block.
  MUReleaseBlock(h);
  h = MUReadBlock(file, 2, BIO_PIN, MU_ACCESS_READ, &rc);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(BYTGet32LE(h->data + XS_ITEM_HEADER), 43u);
  MUReleaseBlock(h);
  std::vector<int> expected;
  for (int i = 1; i <= 43; ++i) expected.push_back(i);
  EXPECT_EQ(readBack(e), expected);
}

TEST_F(SetTableTest, AnEmptySetEndsAtOnce) {
  SetEntry *e = write("Empty", 0);
  EXPECT_EQ(e->lastMember, -1);
  SetReadCursor c;
  // Opening an empty set succeeds; the end is reported only by the first request for a member.
  ASSERT_EQ(XSSetOpenRead(e, 1, &c), 0);
  uint8_t m[XS_SET_BLOCK];
  EXPECT_EQ(XSSetNextMember(e, &c, m), XS_ERR_END_OF_SET);
}

TEST_F(SetTableTest, ASetRegisteredFromAServer) {
  struct Case {
    int32_t rows;
    int32_t last;
  };
  // The last index is rows - 1, except that 0 rows gives 0 and not -1. Only -1 rows gives the -1
  // that an empty set in the work file has.
  const Case cases[] = {{0, 0}, {5, 4}, {-1, -1}};
  for (const Case &k : cases) {
    ASSERT_EQ(XSRegisterServerSet("Remote", k.rows), 0);
    int16_t rc = 0;
    SetEntry *e = XSSetFindName("Remote", &rc);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->lastMember, k.last) << k.rows;
    EXPECT_EQ(e->storagePlace, XS_STORE_SERVER);
    EXPECT_EQ(e->serverMarker, XS_SERVER_MARKER);
    // No block belongs to such a set, as its members are not in the work file.
    EXPECT_EQ(e->firstBlock, -1);
  }
  EXPECT_EQ(XSSetTableCount(XS_ENTRY_SET), 1);
  EXPECT_EQ(XSRegisterServerSet(nullptr, 3), 0);
}

// The sets a stored-procedure call's USING list names: each found as a
// named set (without regard to case) or null, and counted.
TEST_F(SetTableTest, AStatementsSetNamesAreResolved) {
  SetEntry *sales = write("Sales", 1);
  // The list head is global, so it is cleared before the names are noted and again at the end.
  GSSetSpecs().pendingNames = TR_NULL_HANDLE;
  ASSERT_EQ(GSNoteSetName("Missing", 7), 0);
  ASSERT_EQ(GSNoteSetName("SALES", 5), 0);
  int16_t count = -1;
  ASSERT_EQ(XSResolveStatementSets(GSPendingNames(), &count, 0), 0);
  // A name without a set still counts.
  EXPECT_EQ(count, 2);
  std::vector<SetEntry *> found;
  for (TreePoolHandle h = GSPendingNames(); h != TR_NULL_HANDLE; h = TreePoolHandle(NDWord(h, GS_PENDING_NAME_NEXT))) {
    SetEntry *e = nullptr;
    // Resolving leaves the entry's pointer in the first bytes of each list node. It is copied out
    // bytewise, so the node need not be aligned for a pointer.
    std::memcpy(&e, NDPeek(h, sizeof e), sizeof e);
    found.push_back(e);
  }
  // The name noted last comes first in the list, hence "SALES" before "Missing".
  EXPECT_EQ(found, (std::vector<SetEntry *>{sales, nullptr}));
  ASSERT_EQ(XSResolveStatementSets(TR_NULL_HANDLE, &count, 1), 0);
  EXPECT_EQ(count, 0);
  GSSetSpecs().pendingNames = TR_NULL_HANDLE;
}

TEST_F(SetTableTest, NamesAreFoundWithoutRegardToCase) {
  write("Sales", 1);
  int16_t rc = 0;
  EXPECT_NE(XSSetFindName("sALES", &rc), nullptr);
  // A prefix of a stored name is no match; the length has to agree too.
  EXPECT_EQ(XSSetFindName("Sale", &rc), nullptr);
  EXPECT_EQ(rc, EC_NO_VALUE_STORAGE);
  // Names equal but for case must hash alike, or the lookup would search the wrong chain.
  EXPECT_EQ(XSSetHash(XS_ENTRY_SET, reinterpret_cast<const uint8_t *>("ab"), 2),
            XSSetHash(XS_ENTRY_SET, reinterpret_cast<const uint8_t *>("AB"), 2));
}

TEST_F(SetTableTest, PurgeKeepsBuiltInVariables) {
  struct Case {
    int mode;
    int directory;
    std::vector<bool> kept;  // for the ids below
  };
  // The ids lie on both sides of the limit: in directory 1, sequence 975 survives a purge and 976
  // does not.
  const int32_t ids[] = {variableId(0, 122), variableId(1, 975), variableId(1, 976), variableId(2, 5)};
  // Mode 2 drops variables of every directory but spares the built-in ones, mode 4 does so for the
  // given directory only, and mode 1 drops the sets and leaves variables alone.
  const Case cases[] = {
      {2, 0, {true, true, false, false}},
      {4, 2, {true, true, true, false}},
      {4, 1, {true, true, false, true}},
      {1, 0, {true, true, true, true}},
  };
  for (const Case &k : cases) {
    int16_t rc = 0;
    // Ids that survived the previous case are simply stored again, so each case starts with all
    // four present.
    for (int32_t id : ids) ASSERT_NE(XSVarStorageNew(id, VAL_LONGINT, 4, 0, 1, &rc), nullptr);
    write("S", 1);
    XSSetPurge(k.mode, k.directory);
    for (size_t i = 0; i < std::size(ids); ++i)
      EXPECT_EQ(XSVarFind(ids[i], &rc) != nullptr, k.kept[i]) << k.mode << " " << i;
    EXPECT_EQ(XSSetFindName("S", &rc) != nullptr, k.mode == 2 || k.mode == 4) << k.mode;
  }
}

TEST_F(SetTableTest, DisposeOfTheSetsRenewsTheWorkFile) {
  write("filler", 200);
  // Members of 12 bytes go 85 to a block, so 200 of them reach past block 1 and the return to
  // block 1, offset 0 below means something.
  ASSERT_GT(XSSetWriteBlock(), 1);
  DisposeNode d;
  d.mode = ND_DISPOSE_SET;
  TreePoolHandle out = TR_NULL_HANDLE;
  XSExec(NDNew(d), &out);
  int16_t rc = 0;
  EXPECT_EQ(XSSetFindName("filler", &rc), nullptr);
  EXPECT_EQ(XSSetWriteBlock(), 1);
  EXPECT_EQ(XSSetWriteOffset(), 0);
  EXPECT_FALSE(XSKeepWorkFiles());
  EXPECT_EQ(readBack(write("S", 2)), (std::vector<int>{1, 2}));
}

TEST_F(SetTableTest, DisposeOfListedVariablesAndOfADirectory) {
  int16_t rc = 0;
  for (int32_t id : {variableId(2, 5), variableId(2, 6), variableId(3, 5)})
    ASSERT_NE(XSVarStorageNew(id, VAL_INT, 2, 0, 1, &rc), nullptr);
  // The list holds 4-byte object ids: one variable, and directory 3 (its
  // sequence number 1).
  const int32_t listed[2] = {variableId(2, 5), variableId(3, 1)};
  TreePoolHandle a = TRAllocCopy(&listed[0], 4), b = TRAllocCopy(&listed[1], 4);
  // The block list is made of 16-bit words: its kind, the number of elements, a null handle, then
  // one handle per element.
  const int16_t list[5] = {EK_BLOCK_LIST, 2, int16_t(TR_NULL_HANDLE), int16_t(a), int16_t(b)};
  DisposeNode d;
  d.mode = ND_DISPOSE_LISTED;
  d.list = TRAllocCopy(list, sizeof list);
  TreePoolHandle out = TR_NULL_HANDLE;
  XSExec(NDNew(d), &out);
  EXPECT_EQ(XSVarFind(variableId(2, 5), &rc), nullptr);
  EXPECT_NE(XSVarFind(variableId(2, 6), &rc), nullptr);
  EXPECT_EQ(XSVarFind(variableId(3, 5), &rc), nullptr);
}

TEST_F(SetTableTest, ARefusedAllocationGives6003AndTheStatementGoesOn) {
  SetEntry t;
  t.keyLength = 1;
  t.key[0] = 'S';
  int16_t rc = 0;
  // Refuses just the next allocation, so it is armed again for the variable. The last call runs
  // unarmed and shows that the refusals left the table usable.
  MEMTestFailNext(1);
  EXPECT_EQ(XSSetEnter(t, &rc), nullptr);
  EXPECT_EQ(rc, EC_NO_MEMORY);
  MEMTestFailNext(1);
  EXPECT_EQ(XSVarStorageNew(variableId(2, 9), VAL_INT, 2, 0, 1, &rc), nullptr);
  EXPECT_EQ(rc, EC_NO_MEMORY);
  EXPECT_NE(XSSetEnter(t, &rc), nullptr);
}

TEST_F(SetTableTest, VariableStorageLayout) {
  struct Case {
    uint8_t type;
    int16_t length;
    int slot;
  };
  // The smallest multiple of 4 above the length (plus 2 for counted text).
  const Case cases[] = {{VAL_INT, 2, 4}, {VAL_LONGINT, 4, 8}, {VAL_CHAR, 10, 12}, {VAL_VARCHAR, 256, 260}};
  for (const Case &k : cases) {
    int16_t rc = 0;
    SetEntry *e = XSVarStorageNew(variableId(2, 40 + k.length), k.type, k.length, 0, 3, &rc);
    ASSERT_NE(e, nullptr);
    // The slot is strictly larger than the value because a state byte precedes it: 4 bytes need 8,
    // and counted text of 256 needs 258, rounded up to 260.
    EXPECT_EQ(XSVarSlotSize(k.type, k.length), k.slot);
    for (int i = 0; i < 3; ++i) {
      uint8_t *state = XSVarElement(e, i);
      EXPECT_EQ(state, e->elements + i * k.slot);
      EXPECT_EQ(*state, VAL_STATE_NULL);
      // The state byte sits just before a 4-byte boundary, so the value after it is aligned.
      EXPECT_EQ(reinterpret_cast<uintptr_t>(state + 1) % 4, 0u);
    }
    // Growing keeps the entry but may move its elements, so they are fetched by index again. New
    // ones start as null, and an index past the end gives a null pointer.
    ASSERT_EQ(XSVarStorageGrow(e, 5), 0);
    EXPECT_EQ(*XSVarElement(e, 4), VAL_STATE_NULL);
    EXPECT_EQ(XSVarElement(e, 5), nullptr);
  }
}

// A one-item plan over the named set "S" of Emp members.
TreePoolHandle overNamedSet(uint32_t signature, int count = 1, uint8_t secondServer = 1) {
  std::vector<SetTest::Item> items{{SetTest::kEmp, SetTest::kEmpLength, SetTest::empList()}};
  if (count == 2) items.push_back({SetTest::kDept, SetTest::kDeptLength, TR_NULL_HANDLE, secondServer});
  TreePoolHandle eval = SetTest::setEval(items);
  SetTest::setScan(eval, 0, count, "S", signature);
  return eval;
}

// Writes the Emp records found by a scan into the named set "S", as the
// writers of named sets do.
void keepEmp(TreePoolHandle scanCondition = TR_NULL_HANDLE) {
  TreePoolHandle eval = SetTest::setEval({{SetTest::kEmp, SetTest::kEmpLength, SetTest::empList()}});
  SetTest::scan(eval, 0, scanCondition);
  TreePoolHandle root = XSSetPrepare(eval, nullptr);
  // A fatal assertion leaves only this helper, not the calling test, which then goes on and fails
  // at its own checks.
  ASSERT_EQ(XSSetOpen(root), 0);
  SetEntry t;
  ASSERT_EQ(XSBeginNamedSet(root, "S", &t), 0);
  uint8_t m[XS_SET_BLOCK];
  while (XSSetRunOnce(root)) {
    // Takes the member the plan stands on, so it has to come after each successful step and before
    // the next.
    XSMemberBytes(root, m);
    ASSERT_EQ(XSSetAppendMember(&t, m), 0);
    t.lastMember += 1;
  }
  XSSetRelease(root);
  int16_t rc = 0;
  ASSERT_NE(XSSetEnter(t, &rc), nullptr);
}

constexpr uint32_t kEmpSignature = SetTest::kEmp + SetTest::kEmpLength;

TEST_F(SetTableTest, ANamedSetIsReadBackAcrossABlockBoundary) {
  write("filler", 125, 4);  // ends at 1000: "S" starts at 1008, its second member in block 2
  keepEmp();
  int16_t rc = 0;
  SetEntry *e = XSSetFindName("S", &rc);
  ASSERT_NE(e, nullptr);
  // The first member fills 1008 to 1020; a second would end at 1032, past the block, so the reader
  // has to move to block 2 in mid-set.
  EXPECT_EQ(e->firstOffset, 1008);
  EXPECT_EQ(e->signatureA, int32_t(kEmpSignature));
  EXPECT_EQ(runAll(overNamedSet(kEmpSignature)), v({"Ann", "Bob", "Cid"}));
}

TEST_F(SetTableTest, ANamedSetOfAnotherShapeOrItemCountIsRefused) {
  keepEmp();
  struct Case {
    uint32_t signature;
    int count;
    uint8_t secondServer;
    int16_t code;
  };
  const Case cases[] = {
      {kEmpSignature + 1, 1, 1, XS_ERR_SET_LAYOUT},
      // Signature B counts the servers of the node's items: another item
      // count passes it only with a second item of server 0.
      {kEmpSignature, 2, 1, XS_ERR_SET_LAYOUT},
      {kEmpSignature, 2, 0, EC_SET_NESTING},
  };
  for (const Case &k : cases) {
    // The code of the previous case would otherwise still be there and could hide a refusal that
    // was not reported.
    ctx()->errorCode = 0;
    EXPECT_TRUE(runAll(overNamedSet(k.signature, k.count, k.secondServer)).empty());
    EXPECT_EQ(ctx()->errorCode, k.code) << k.count << " " << int(k.secondServer);
  }
}

TEST_F(SetTableTest, ARecordDeletedUnderAMemberReadsAsNullWithAWarning) {
  keepEmp();
  ESFILE f;
  ASSERT_EQ(EIOOpen(fileName(kEmp).c_str(), 0, 2, &f), 0);
  // Removes Bob's record after the set was written. The set still holds his address, so the scan
  // keeps three members and shows the middle one as null.
  ASSERT_EQ(EIODelete(&f, emp[1]), 0);
  ASSERT_EQ(EIOClose(&f), 0);
  ctx()->errorCode = 0;
  EXPECT_EQ(runAll(overNamedSet(kEmpSignature)), v({"Ann", "-", "Cid"}));
  EXPECT_EQ(ctx()->errorCode, XS_ERR_DELETED_RECORD);
}

TEST_F(SetTableTest, ANamedSetScanInsideALoopAndAPendingDeadlock) {
  keepEmp();
  auto deptThenS = [] {
    TreePoolHandle eval = setEval({{kDept, kDeptLength}, {kEmp, kEmpLength, empList()}});
    scan(eval, 0);
    // For each Dept record the inner scan must start over at the set's first member; if it did
    // not, "B" would find nothing after "A" had read to the end.
    setScan(eval, 1, 1, "S", kEmpSignature,
            binary(EK_EQUAL, field(1, kDeptCode, VAL_CHAR, 3), field(0, kCode, VAL_CHAR, 3)));
    return eval;
  };
  EXPECT_EQ(runAll(deptThenS()), v({"A,Ann", "A,Cid", "B,Bob"}));
  // The code is pending before the plan starts, yet the rows of "A" still come out; the run ends
  // before those of "B".
  XSTransactions().deadlockCode = EC_DEADLOCK;
  EXPECT_EQ(runAll(deptThenS()), v({"A,Ann", "A,Cid"}));
  XSTransactions().deadlockCode = 0;
}

TEST_F(SetTableTest, TheWorkFileTakesNoPartInLocking) {
  int before = MULockListCount();
  MUBegin(MU_UPDATE_TRANSACTION);
  // 300 members of 12 bytes take 3600 bytes, at least four blocks, so several block writes happen
  // inside the transaction without adding a lock.
  write("S", 300);
  EXPECT_EQ(MULockListCount(), before);
  EXPECT_EQ(XSSetFile()->filenum, -1);
  EXPECT_EQ(MUCommit(), 0);
  int16_t rc = 0;
  EXPECT_EQ(readBack(XSSetFindName("S", &rc)).size(), 300u);
}

}  // namespace
