// The slot table: open modes, flag bytes, sharing by exact name, reference
// counts, least-recently-used closing, running out of descriptors, closing
// by name, deleting and flushing.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <vector>

#include "runtime/io/text_channel.h"

#include "storage_fixture.h"

namespace {

class SlotTest : public StorageTest {
 protected:
  XFILE *open(const std::string &p, int mode = XF_READ_WRITE, int16_t *errOut = nullptr) {
    int16_t err = 0;
    XFILE *f = XFOpen(p.c_str(), mode, &err, 1, 0);
    if (errOut) *errOut = err;
    return f;
  }
  static int accessMode(const XFILE *f) { return fcntl(f->fp, F_GETFL) & O_ACCMODE; }
};

TEST_F(SlotTest, SamePathSharesTheSlot) {
  start();
  std::string p = makeFile("vak0001", 3);
  XFILE *a = open(p);
  XFILE *b = open(p);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->RefCount, 2);
  // The comparison is exact: another spelling of the path is another slot.
  std::string other = db.path() + "/./vak0001";
  XFILE *c = open(other);
  ASSERT_NE(c, nullptr);
  EXPECT_NE(c, a);
  EXPECT_EQ(slotsInUse(), 2);
}

TEST_F(SlotTest, ReadOpenThenReadWriteReopensTheDescriptor) {
  start();
  std::string p = makeFile("vak0001", 2);
  XFILE *f = open(p, XF_READ);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(accessMode(f), O_RDONLY);
  XFILE *g = open(p, XF_READ_WRITE);
  ASSERT_EQ(g, f);
  EXPECT_EQ(f->XMode, XF_READ_WRITE);
  EXPECT_EQ(accessMode(f), O_RDWR);
  EXPECT_EQ(f->RefCount, 2);
  // A later read-only open keeps the read-write descriptor.
  EXPECT_EQ(open(p, XF_READ), f);
  EXPECT_EQ(accessMode(f), O_RDWR);
  // A write-only descriptor cannot serve a reader (nor a read-only one a
  // writer): either way the slot goes read-write.
  std::string q = makeFile("vak0002", 2);
  int16_t err = 0;
  XFILE *w = XFOpen(q.c_str(), XF_WRITE | XF_SYNC, &err, 0, 0);  // a writer cannot read its header
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(accessMode(w), O_WRONLY);
  EXPECT_TRUE(w->syncWrites);
  EXPECT_EQ(open(q, XF_READ), w);
  EXPECT_EQ(accessMode(w), O_RDWR);
  // Durable writes are synced by the slot's writes, not by the descriptor.
  EXPECT_TRUE(w->syncWrites);
  EXPECT_FALSE(fcntl(w->fp, F_GETFL) & O_SYNC);
  EXPECT_TRUE(fcntl(w->fp, F_GETFD) & FD_CLOEXEC);
}

// A write-back of a slot opened for durable writes is synced before it is
// reported done, unless a copy-back defers the sync to its end; other slots
// are never synced.
TEST_F(SlotTest, DurableWritesAreSyncedOnePerWriteBack) {
  start();
  struct Case {
    int mode;
    bool deferred;
    int64_t syncs;
  } cases[] = {{XF_READ_WRITE, false, 0}, {XF_READ_WRITE | XF_SYNC, false, 1}, {XF_READ_WRITE | XF_SYNC, true, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.mode);
    std::string p = makeFile("vak0003", 3);
    XFILE *f = open(p, c.mode);
    ASSERT_NE(f, nullptr);
    f->syncDeferred = c.deferred;
    int16_t err = 0;
    BIOBuffer *b = BIORead(f, 2, BIO_READ_ONLY, &err);
    ASSERT_NE(b, nullptr) << err;
    b->data[300] = 0x5a;
    BIOMarkDirty(b);
    const int64_t before = XFSyncCount();
    EXPECT_EQ(BIOWrite(b), 0);
    EXPECT_EQ(XFSyncCount() - before, c.syncs);
    EXPECT_EQ(uint8_t(disk(p)[2 * 1024 + 300]), 0x5a);
    f->syncDeferred = false;
    XFClose(f);
    ASSERT_EQ(XFCloseByName(p.c_str()), 0);
  }
}

TEST_F(SlotTest, FlagByteOfTheName) {
  start();
  std::string p = makeFile("vak0005", 2);
  std::string readOnly = std::string("\x01") + p;
  int16_t err = 0;
  EXPECT_EQ(open(readOnly, XF_READ_WRITE, &err), nullptr);
  EXPECT_EQ(err, 1030);
  EXPECT_EQ(slotsInUse(), 0);
  XFILE *f = open(readOnly, XF_READ, &err);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->sysname, p);
  // Not shared (2) is no obstacle to writing, and names the same slot.
  EXPECT_EQ(open(std::string("\x02") + p, XF_READ_WRITE), f);

  const char *name = "\x03rest";
  uint8_t flags = 0;
  EXPECT_EQ(XFNameFlag(&name, XF_READ, &flags), 0);
  EXPECT_STREQ(name, "rest");
  EXPECT_EQ(flags, 3);
  name = "\x11rest";  // 17 is no flag byte
  EXPECT_EQ(XFNameFlag(&name, XF_WRITE, &flags), 0);
  EXPECT_EQ(flags, 0);
  EXPECT_STREQ(name, "\x11rest");
}

TEST_F(SlotTest, AllSlotsReferencedGives1001AndAClosedOneIsReused) {
  start(4);
  std::vector<XFILE *> f;
  for (int i = 0; i < 4; ++i) f.push_back(open(makeFile("f" + std::to_string(i))));
  std::string fifth = makeFile("f4");
  int16_t err = 0;
  EXPECT_EQ(open(fifth, XF_READ_WRITE, &err), nullptr);
  EXPECT_EQ(err, 1001);
  EXPECT_EQ(XFClose(f[2]), 0);
  EXPECT_EQ(f[2]->RefCount, 0);
  EXPECT_TRUE(f[2]->flags & XF_IN_USE);  // kept open for reuse
  XFILE *g = open(fifth);
  ASSERT_EQ(g, f[2]);
  EXPECT_EQ(g->sysname, fifth);
  EXPECT_EQ(g->RefCount, 1);
}

TEST_F(SlotTest, LeastRecentlyClosedSlotIsTakenFirst) {
  start(4);
  std::vector<XFILE *> f;
  for (int i = 0; i < 4; ++i) f.push_back(open(makeFile("f" + std::to_string(i))));
  for (int i : {2, 0, 3, 1}) XFClose(f[size_t(i)]);
  EXPECT_EQ(open(makeFile("g0")), f[2]);
  EXPECT_EQ(open(makeFile("g1")), f[0]);
  // Reopening a closed but still open path reuses its slot without a new open.
  EXPECT_EQ(open(path("f3")), f[3]);
  EXPECT_EQ(f[3]->RefCount, 1);
  EXPECT_EQ(open(makeFile("g2")), f[1]);
}

TEST_F(SlotTest, OutOfDescriptorsClosesTheLeastRecentlyUsedSlot) {
  start(10);
  XFILE *a = open(makeFile("a"));
  XFILE *b = open(makeFile("b"));
  XFILE *c = open(makeFile("c"));
  XFClose(b);
  XFClose(a);
  std::string d = makeFile("d");
  XFTestFailOpens(1);
  XFILE *f = open(d);
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(b->flags & XF_IN_USE);  // least recently used, closed
  EXPECT_TRUE(a->flags & XF_IN_USE);
  EXPECT_TRUE(c->flags & XF_IN_USE);
  // With nothing left to close the open fails with the system's code.
  XFClose(a);
  std::string e = makeFile("e");
  XFTestFailOpens(3);
  int16_t err = 0;
  EXPECT_EQ(open(e, XF_READ_WRITE, &err), nullptr);
  EXPECT_EQ(err, 1524);  // EMFILE
  EXPECT_FALSE(a->flags & XF_IN_USE);
  EXPECT_EQ(slotsInUse(), 2);
}

// A text file opened when the process has no descriptor left: the least
// recently used database file nobody holds is closed and the open goes on.
TEST_F(SlotTest, ATextFileOpenedOutOfDescriptorsClosesAnUnheldDatabaseFile) {
  start(10);
  XFILE *a = open(makeFile("a"));
  XFILE *b = open(makeFile("b"));
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  XFClose(a);  // nobody holds it; its descriptor stays open
  struct rlimit old {};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
  int lowest = dup(0);
  ASSERT_GE(lowest, 0);
  ::close(lowest);
  struct rlimit low = old;
  low.rlim_cur = rlim_t(lowest + 4);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> held;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) held.push_back(fd);
  TextChannel channel{};
  int16_t rc = CHNOpen(path("out.txt").c_str(), CHN_WRITE, &channel);
  bool aOpen = a->flags & XF_IN_USE, bOpen = b->flags & XF_IN_USE;
  for (int fd : held) ::close(fd);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
  EXPECT_EQ(rc, 0);
  EXPECT_FALSE(aOpen);  // closed to make room
  EXPECT_TRUE(bOpen);   // held, kept
  if (rc == 0) {
    EXPECT_EQ(CHNClose(&channel), 0);
  }
}

TEST_F(SlotTest, CreateClosesUnreferencedSlotsWhenOutOfDescriptors) {
  start(10);
  XFILE *a = open(makeFile("a"));
  XFClose(a);
  XFTestFailOpens(1);
  EXPECT_EQ(XFCreate(path("new").c_str()), 0);
  EXPECT_FALSE(a->flags & XF_IN_USE);
  EXPECT_EQ(disk(path("new")).size(), 1024u);
}

TEST_F(SlotTest, CloseLRUAndCloseUnused) {
  start(10);
  XFILE *a = open(makeFile("a"));
  XFILE *b = open(makeFile("b"));
  XFILE *c = open(makeFile("c"));
  EXPECT_EQ(XFCloseLRU(), 0);  // all referenced
  XFClose(c);
  XFClose(a);
  EXPECT_EQ(XFCloseLRU(), 1);
  EXPECT_FALSE(c->flags & XF_IN_USE);
  EXPECT_TRUE(a->flags & XF_IN_USE);
  XFCloseUnused();
  EXPECT_FALSE(a->flags & XF_IN_USE);
  EXPECT_TRUE(b->flags & XF_IN_USE);
  EXPECT_EQ(XFClose(nullptr), 0);
  XFClose(b);
  XFClose(b);
  EXPECT_EQ(b->RefCount, 0);  // never below 0
}

TEST_F(SlotTest, CloseByNameClosesUnreferencedAndReports1017) {
  start(10);
  std::string p = makeFile("a");
  XFILE *a = open(p);
  XFILE *b = open(makeFile("b"));
  // A second slot of the same path, open without references.
  b->sysname = p;
  XFClose(b);
  EXPECT_EQ(XFCloseByName(p.c_str()), 1017);
  EXPECT_FALSE(b->flags & XF_IN_USE);
  EXPECT_TRUE(a->flags & XF_IN_USE);
  XFClose(a);
  EXPECT_EQ(XFCloseByName((std::string("\x01") + p).c_str()), 0);
  EXPECT_EQ(slotsInUse(), 0);
}

TEST_F(SlotTest, DeleteRemovesOnlyUnreferencedFiles) {
  start(10);
  std::string p = makeFile("a");
  EXPECT_EQ(XFDelete((std::string("\x01") + p).c_str()), 1030);
  XFILE *a = open(p);
  EXPECT_EQ(XFDelete(p.c_str()), 1017);
  EXPECT_EQ(access(p.c_str(), F_OK), 0);
  XFClose(a);
  EXPECT_EQ(XFDelete(p.c_str()), 0);
  EXPECT_NE(access(p.c_str(), F_OK), 0);
  EXPECT_EQ(slotsInUse(), 0);
  EXPECT_EQ(XFDelete(p.c_str()), 1015);
}

TEST_F(SlotTest, FlushWritesBackAndReopensAGrownFile) {
  start(10);
  std::string p = makeFile("a");
  XFILE *f = open(p);
  int16_t err = 0;
  BIOBuffer *b = BIOAlloc(f, &err, 1);
  ASSERT_NE(b, nullptr);
  b->data[500] = 0x5A;
  BIOMarkDirty(b);
  EXPECT_EQ(f->XTended, 1);
  EXPECT_EQ(XFFlush(f), 0);
  EXPECT_EQ(f->XTended, 0);
  EXPECT_FALSE(f->flags & XF_HAS_DIRTY);
  EXPECT_EQ(accessMode(f), O_RDWR);
  EXPECT_EQ(uint8_t(diskBlock(p, 1)[500]), 0x5A);
  EXPECT_EQ(diskInt32(p, 0, DBH_FILE_TOP), 2);
  // The reopened descriptor works.
  BIOBuffer *again = BIORead(f, 1, BIO_PIN, &err);
  ASSERT_NE(again, nullptr);
  again->data[501] = 0x5B;
  BIOMarkDirty(again);
  EXPECT_EQ(XFFlush(f), 0);
  EXPECT_EQ(uint8_t(diskBlock(p, 1)[501]), 0x5B);
}

TEST_F(SlotTest, CloseWritesBackButKeepsCleanBuffersForTheNextOpen) {
  start(10);
  std::string p = makeFile("a", 3);
  XFILE *f = open(p);
  int16_t err = 0;
  BIOBuffer *b = BIORead(f, 2, BIO_PIN, &err);
  ASSERT_NE(b, nullptr);
  b->data[7] = 0x77;
  BIOMarkDirty(b);
  EXPECT_EQ(XFClose(f), 0);
  EXPECT_EQ(uint8_t(diskBlock(p, 2)[7]), 0x77);
  EXPECT_EQ(BIOFind(f, 2), b);  // still cached
  EXPECT_EQ(open(p), f);
}

TEST_F(SlotTest, BlocksBeyondTwoGigabytes) {
  start(10);
  std::string p = makeFile("big");
  XFILE *f = open(p);
  const int32_t far = 2200000;  // 2200000 x 1024 > 2^31
  f->FileTop = far + 1;
  int16_t err = 0;
  BIOBuffer *b = BIONew(f, far, &err);
  ASSERT_NE(b, nullptr) << err;
  b->data[1000] = 0x42;
  BIOMarkDirty(b);
  EXPECT_EQ(XFClose(f), 0);
  EXPECT_EQ(XFCloseSlot(f), 0);
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(int64_t(st.st_size), int64_t(far + 1) * 1024);
  f = XFOpen(p.c_str(), XF_READ, &err, 0, 0);
  ASSERT_NE(f, nullptr);
  f->FileTop = far + 1;
  b = BIORead(f, far, BIO_READ_ONLY, &err);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->data[1000], 0x42);
  EXPECT_EQ(BYTGet16LE(b->data), -1);
}

}  // namespace
