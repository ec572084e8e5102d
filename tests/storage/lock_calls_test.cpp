// What block locks cost and who gets them: the lock calls a B-tree find
// makes when it reads its blocks a second time, and a writer that changes
// the header block, which every reader locks for its whole read
// transaction, beside four readers that never stop on their own.
#include <fcntl.h>
#include <unistd.h>

#include <memory>

#include "storage/multiuser/mu_retry.h"
#include "tx_fixture.h"

namespace {

constexpr const char *kFile = "vak0005";

void makeMark(const std::string &p) { close(open(p.c_str(), O_CREAT | O_WRONLY, 0660)); }
bool marked(const std::string &p) { return access(p.c_str(), F_OK) == 0; }

class LockCallsTest : public TxTest {
 protected:
  void SetUp() override {
    TxTest::SetUp();
    configureDb("timeout -1\n");
    createFiles({kFile});
    // Records and index entries over many blocks (keys 1000 .. 1199).
    Agent a({startAgent, [] { return int(workload({kFile}, 1, 200)); }, stopAgent});
    ASSERT_EQ(a.run(0), 0);
    ASSERT_EQ(a.run(1), 0);
    ASSERT_EQ(a.run(2), 0);
  }

  static int16_t find(BTHandle *h, int32_t value) {
    uint8_t k[4];
    BYTPut32LE(k, uint32_t(value));
    BTKey key;
    key.value = keyType();
    key.value.data = k;
    BTCursor c;
    return BTFind(h, key, VAL_OP_EQUAL, nullptr, &c);
  }

  // One read transaction: the file opened (its header block locked for the
  // whole transaction), the first 100 records read, three keys found.
  static int16_t readOnce(int n) {
    MUBegin(MU_READ_TRANSACTION);
    ESFILE es;
    BTHandle bt;
    int16_t rc = EIOOpen(kFile, 0, 2, &es);
    if (rc == 0) rc = BTOpen(kFile, 20, keyType(), 2, &bt);
    RecordAddress at;
    uint8_t buffer[400];
    for (int i = 0; i < 100 && rc == 0; ++i) {
      int length = int(sizeof buffer);
      rc = EIONext(&es, &at, buffer, &length);
    }
    for (int i = 0; i < 3 && rc == 0; ++i) rc = find(&bt, 1000 + (n * 3 + i * 67) % 200);
    BTClose(&bt);
    EIOClose(&es);
    const int16_t end = MUCommit();
    return rc ? rc : end;
  }
};

TEST_F(LockCallsTest, AFindThatReadsItsBlocksAgainMakesNoSecondLockCall) {
  ASSERT_EQ(startAgent(), 0);
  MUBegin(MU_READ_TRANSACTION);
  BTHandle bt;
  ASSERT_EQ(BTOpen(kFile, 20, keyType(), 2, &bt), 0);
  const int64_t atStart = MU().lockCalls;
  const int locksAtStart = MULockListCount();
  ASSERT_EQ(find(&bt, 1150), 0);
  // One call for each block the find locked, none for a block the
  // transaction had locked already (the header, read by the open).
  const int64_t first = MU().lockCalls - atStart;
  EXPECT_GT(first, 0);
  EXPECT_EQ(first, MULockListCount() - locksAtStart);
  // The same find reads the same blocks again: no lock call.
  ASSERT_EQ(find(&bt, 1150), 0);
  EXPECT_EQ(MU().lockCalls - atStart, first);
  // One block read twice: one call.
  int16_t err = 0;
  const int64_t before = MU().lockCalls;
  XFILE *file = MUOpenFile(kFile, XF_READ_WRITE, &err);
  ASSERT_NE(file, nullptr) << err;
  const int32_t block = file->FileTop > 2 ? 2 : 1;
  PIPosition pos;
  const bool held = MULockListLocate(int16_t(file->filenum), block, &pos);
  ASSERT_NE(MUReadBlock(file, block, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr) << err;
  ASSERT_NE(MUReadBlock(file, block, BIO_READ_ONLY, MU_ACCESS_READ, &err), nullptr) << err;
  EXPECT_EQ(MU().lockCalls - before, held ? 0 : 1);
  XFClose(file);
  BTClose(&bt);
  EXPECT_EQ(MUCommit(), 0);
}

// Before the writer held the free bytes of a range while it waited, the
// readers took turns on the header block and the writer never had all its
// bytes free at once: it made no commit until they stopped.
TEST_F(LockCallsTest, AWriterCommitsBesideFourReaders) {
  constexpr int kReaders = 4;
  constexpr int kCommits = 20;
  constexpr int kReadsEach = 3000;  // far more than the writer needs
  const std::string stop = path("stop"), ready = path("ready.");
  // A reader runs read transactions until the stop file is there (the
  // number it ran) or until it has run kReadsEach (-1: the writer did not
  // finish beside it).
  auto reader = [stop, ready](int r) {
    return [stop, ready, r] {
      for (int n = 0; n < kReadsEach; ++n) {
        if (marked(stop)) return n;
        int16_t rc = 0;
        for (int attempt = 0; attempt < 100 && (rc = readOnce(n)) == 2010; ++attempt) MURetryPause(attempt);
        if (rc) return -1000 - rc;
        if (n == 0) makeMark(ready + std::to_string(r));
      }
      return -1;
    };
  };
  // The writer starts when every reader has run a transaction, changes the
  // header block kCommits times, then makes the stop file; its commits.
  auto writer = [stop, ready] {
    for (int r = 0; r < kReaders;)
      if (marked(ready + std::to_string(r))) ++r; else usleep(1000);
    int commits = 0;
    for (int attempt = 0; commits < kCommits && attempt < 1000; ++attempt) {
      int rc = touchBlockZero(kFile, true);
      if (rc == 0) {
        ++commits;
        attempt = -1;
      } else if (rc == 2010) {
        MURetryPause(attempt);
      } else {
        return -1000 - rc;
      }
    }
    makeMark(stop);
    return commits;
  };
  std::vector<std::unique_ptr<Agent>> readers;  // the writer last
  for (int r = 0; r < kReaders; ++r)
    readers.push_back(std::make_unique<Agent>(std::vector<Agent::Step>{startAgent, reader(r), stopAgent}));
  readers.push_back(std::make_unique<Agent>(std::vector<Agent::Step>{startAgent, writer, stopAgent}));
  Agent &w = *readers.back();
  for (auto &a : readers) ASSERT_EQ(a->run(0), 0);
  for (auto &a : readers) a->start(1);
  EXPECT_EQ(w.result(120000), kCommits);
  for (int r = 0; r < kReaders; ++r)
    EXPECT_GE(readers[size_t(r)]->result(120000), 1) << "reader " << r << " ran out before the writer's commits";
  for (auto &a : readers) EXPECT_EQ(a->run(2), 0);
  // Each agent holds the request pipes of those made before it: the last
  // one goes first, so that each sees its pipe close.
  while (!readers.empty()) readers.pop_back();
}

// A writer waiting for the header block holds the bytes of its range that
// no reader holds. A reader that ends its transaction and begins the next
// one took its own byte again before the writer could, and the writer
// waited on; now the reader waits behind the writer (it holds nothing yet)
// and reads the writer's change.
TEST_F(LockCallsTest, AReaderThatBeginsWhileAWriterWaitsLetsItThrough) {
  static XFILE *file = nullptr;
  auto open = [] {
    MUBegin(MU_READ_TRANSACTION);
    int16_t err = 0;
    file = MUOpenFile(kFile, XF_READ, &err);
    return file ? 0 : int(err);
  };
  auto mark = [] {
    int16_t err = 0;
    BlockHandle *h = MUReadBlock(file, 0, BIO_READ_ONLY, MU_ACCESS_READ, &err);
    return h ? int(h->data[1000]) : -1000 - err;
  };
  auto end = [] {
    XFClose(file);
    return int(MUCommit());
  };
  auto again = [open, mark, end] {
    int rc = end();
    if (rc == 0) rc = open();
    return rc ? -1000 - rc : mark();
  };
  Agent first({startAgent, open, end, stopAgent});
  Agent second({startAgent, open, mark, again, end, stopAgent});
  Agent writer({startAgent, [] { return touchBlockZero(kFile, true); }, stopAgent});
  for (Agent *a : {&first, &second, &writer}) ASSERT_EQ(a->run(0), 0);
  ASSERT_EQ(first.run(1), 0);
  ASSERT_EQ(second.run(1), 0);
  const int before = second.run(2);
  ASSERT_GE(before, 0);
  writer.start(1);
  // The writer waits once it holds the byte of the last user slot.
  const int64_t lastByte = MULockOffset(5, 0) + MU().opt.users - 1;
  for (int i = 0; i < 10000 && holder(lastByte, 1) != writer.pid(); ++i) usleep(1000);
  ASSERT_EQ(holder(lastByte, 1), writer.pid());
  second.start(3);
  ASSERT_EQ(first.run(2), 0);
  const int seen = second.result();
  ASSERT_EQ(second.run(4), 0);
  EXPECT_EQ(writer.result(), 0);
  EXPECT_EQ(seen, (before + 1) % 256) << "the reader took its byte again before the waiting writer";
}

}  // namespace
