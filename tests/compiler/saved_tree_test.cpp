// A pool holding the FIND tree goes through the saved-pool path (save,
// stored form, load, push): its pages come back byte for byte and hold
// exactly the bytes written out here by hand, handles only, no pointer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "node_fixture.h"
#include "compiler/nodes/node_dump.h"
#include "runtime/memory/stmt_context.h"

namespace {

using SavedTreeTest = NodeTest;

// Page 0 from byte 24 to 296: the nodes in the order they were built.
std::vector<uint8_t> handWrittenFindTree() {
  std::vector<uint8_t> b;
  // Appends one node's bytes and zero-fills up to `room`, the distance to the next node. The rooms
  // add up to 272, so each block starts at the page offset given in its @0.n note.
  auto put = [&b](std::initializer_list<uint8_t> bytes, size_t room) {
    size_t start = b.size();
    b.insert(b.end(), bytes);
    b.resize(start + room, 0);
  };
  // A little-endian double, 0x41DFFFFFFF800000.
  put({0x00, 0x00, 0x80, 0xFF, 0xFF, 0xFF, 0xDF, 0x41}, 8);  // @0.24 2147483646.0
  // Within page 0 a handle is the byte offset divided by 8: the 0x03 here points at 24, the double
  // above.
  put({0x01, 0x00, 0x06, 0x00, 0x08, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00}, 16);  // @0.32 constant
  // 0xFF, 0x01 is 0x01FF (511), the null handle; the header's unused arrays hold it.
  put({0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,               // @0.48 header
       0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01,
       0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x01, 0, 0},
      72);
  put({0x15, 0x00, 0x1D, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0x06, 0x00, 0, 0, 0, 0, 0, 0,  // @0.120 set evaluation
       0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0x01, 0xFF, 0x01},
      40);
  // Index number 0xFFFF is -1, meaning no index. The object id at byte 32 of the node is
  // 0x00020011, whose high half, 2, is the directory.
  put({0x02, 0x00, 0x01, 0x00, 0x14, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0, 0, 0, 0,  // @0.160 field
       0x00, 0x00, 0x02, 0x00, 0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0x0F, 0x07, 0x00, 0x00, 0x00, 0x00, 0x00,
       0x11, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00},
      40);
  put({'S', 'M', 'I', 'T', 'H'}, 8);                                                   // @0.200
  // Length 5 excludes the zero fill after SMITH; 0x19 is 25, and 25 * 8 = 200.
  put({0x01, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x19, 0x00, 0x00, 0x00}, 16);  // @0.208 constant
  // Left operand 0x14 is the field at 160, right operand 0x1A the constant at 208.
  put({0x2C, 0x00, 0x14, 0x00, 0x1A, 0x00, 0xFF, 0x01}, 8);                          // @0.224 equal
  // 0x21 links to the next step, the filter at 264; 0x0F leads back to the set evaluation at 120.
  put({0x1A, 0x00, 0x21, 0x00, 0, 0, 0, 0, 0, 0, 0x00, 0x00, 0xFF, 0x01, 0x0F, 0x00,  // @0.232 scan
       0xFF, 0x01, 0xFF, 0x01, 0, 0, 0, 0, 0, 0, 0, 0},
      32);
  put({0x1B, 0x00, 0xFF, 0x01, 0, 0, 0, 0, 0x1C, 0x00, 0x0F, 0x00}, 16);  // @0.264 filter
  put({0x05, 0x00, 0x0F, 0x00, 0x04, 0x00, 0xFF, 0x01, 0x00, 0x00}, 16);  // @0.280 FIND
  return b;
}

TEST_F(SavedTreeTest, FindTreeComesBackByteIdenticalThroughASavedPool) {
  FindTree t = BuildFindTree();
  ASSERT_EQ(t.find, TRMakeHandle(0, 280));
  TRCurrentContext()->statement = t.find;
  TreePoolSnapshot *saved = TRSaveTreePool();
  ASSERT_NE(saved, nullptr);

  // The stored form: the record and the statement-region page.
  std::vector<uint8_t> record;
  TRSnapshotEncode(*saved, record);
  // The front still on page 0 means the tree fits in that page, so copying this one page is
  // enough.
  ASSERT_EQ(TRHandlePage(saved->front1), 0);
  ASSERT_EQ(saved->front1High, 0);
  // Copied out because the snapshot is freed next.
  std::vector<uint8_t> page(saved->pageTable[0], saved->pageTable[0] + saved->pageSizes[0]);
  TRFreeSnapshot(saved);

  const std::vector<uint8_t> expected = handWrittenFindTree();
  ASSERT_EQ(expected.size(), 296u - 24u);
  EXPECT_EQ(std::vector<uint8_t>(page.begin() + 24, page.begin() + 296), expected);
  EXPECT_EQ(std::vector<uint8_t>(page.begin() + 296, page.end()), std::vector<uint8_t>(page.size() - 296, 0));

  TreePoolSnapshot *loaded = TRSnapshotDecode(record.data(), record.size());
  ASSERT_NE(loaded, nullptr);
  // The second region starts empty at the last page, which is allocated after the push.
  loaded->front2 = TRMakeHandle(TR_PAGES - 1, 0);
  loaded->front2Low = TR_PAGES - 1;
  uint8_t *p0 = TRSnapshotAllocPage(loaded, 0);
  ASSERT_NE(p0, nullptr);
  std::memcpy(p0, page.data(), page.size());
  ASSERT_EQ(TRPushPool(loaded), 0);
  ASSERT_EQ(TRAllocPage(TR_PAGES - 1, TR_PAGE_SIZE, nullptr, 2), 0);

  EXPECT_EQ(std::vector<uint8_t>(TRCurrentPool()->pageTable[0], TRCurrentPool()->pageTable[0] + TR_PAGE_SIZE), page);
  EXPECT_EQ(TRCurrentContext()->statement, t.find);
  // The dump follows the handles from the root, so it also shows that they resolve in the pushed
  // pool.
  EXPECT_EQ(NDDumpStatement(TRCurrentContext()->statement), FindTreeGolden("none"));
  TRPopPool();
  TRFreeSnapshot(loaded);
}

}  // namespace
