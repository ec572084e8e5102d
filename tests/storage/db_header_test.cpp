// The header block of a new database file, byte for byte, and the header
// checks of opening a file.
#include <sys/stat.h>

#include "storage_fixture.h"

namespace {

// The 1024 bytes a new file must hold, written out by hand.
std::string expectedHeader(const std::string &key13) {
  // The parts are laid end to end and must come to one block: 16 + 220 * 4 + 20 * 4 + 2 + 13 + 33
  // = 1024.
  std::string h;
  // The explicit length 16 keeps the zero bytes, which would otherwise end the string. Bytes 4-7
  // are the free-list head, -1 for an empty list; byte 9 is the version; the last four are FileTop
  // in little-endian order, 1 because the header is the only block.
  h += std::string("\xFF\xFF\x00\x00\xFF\xFF\xFF\xFF\x02\x04\x00\x04\x01\x00\x00\x00", 16);
  for (int i = 0; i < 220; ++i) h += std::string(4, '\xFF');  // sub-file heads
  for (int i = 0; i < 20; ++i) h += std::string(4, '\xFF');   // fill pages
  h += std::string("\x00\x00", 2);                            // CryptFlag
  h += key13;                                                 // key field
  h += std::string(33, '\0');
  return h;
}

class HeaderTest : public StorageTest {};

TEST_F(HeaderTest, CreateWritesExactlyTheHeaderBlock) {
  // Thirteen bytes with two zeros in the middle and one byte above 0x7F, so a key copied as a C
  // string would be cut short and fail the comparison.
  const std::string key("K3y\x01\x02\xFEzz\0\0abc", 13);
  ASSERT_EQ(key.size(), 13u);
  XFSetSessionKey(reinterpret_cast<const uint8_t *>(key.data()));
  start();
  // With no mask the mode bits on disk are the ones XFCreate asks for; a usual mask of 022 would
  // turn 0660 into 0640. The mask belongs to the whole process, so it is put back right after the
  // call.
  mode_t old = umask(0);
  std::string p = path("vak0100");
  EXPECT_EQ(XFCreate(p.c_str()), 0);
  umask(old);
  std::string bytes = disk(p);
  ASSERT_EQ(bytes.size(), 1024u);
  EXPECT_EQ(bytes, expectedHeader(key));
  struct stat st;
  ASSERT_EQ(stat(p.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0660u);
  EXPECT_EQ(slotsInUse(), 0);  // the new file is not left in a slot
  // The key is held outside this test's own objects, so it is removed before other tests create
  // files.
  XFSetSessionKey(nullptr);
}

TEST_F(HeaderTest, CreateTruncatesAnExistingFile) {
  start();
  // The old content is longer than a header block, so a create that only overwrote the start would
  // leave a tail and fail the comparison of the whole file.
  std::string p = db.write("vak0001", std::string(5000, 'x'));
  EXPECT_EQ(XFCreate(p.c_str()), 0);
  EXPECT_EQ(disk(p), expectedHeader(std::string(13, '\0')));
}

TEST_F(HeaderTest, CreateRefusesReadOnlyNameAndReferencedPath) {
  start();
  std::string p = makeFile("vak0002");
  std::string flagged = std::string("\x01") + p;
  EXPECT_EQ(XFCreate(flagged.c_str()), 1030);
  int16_t err = 0;
  XFILE *f = XFOpen(p.c_str(), XF_READ_WRITE, &err, 1, 0);
  ASSERT_NE(f, nullptr);
  // The open above still holds a reference, and truncating the file under its user is refused.
  EXPECT_EQ(XFCreate(p.c_str()), 1017);
  XFClose(f);
  // Unreferenced: the slot is closed and the file created again.
  EXPECT_EQ(XFCreate(p.c_str()), 0);
  EXPECT_EQ(slotsInUse(), 0);
}

TEST_F(HeaderTest, OpenTakesFileTopFromTheHeader) {
  start();
  std::string p = makeFile("vak0003", 4);
  int16_t err = 0;
  XFILE *f = XFOpen(p.c_str(), XF_READ_WRITE, &err, 1, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(err, 0);
  // FileTop counts the header too: four blocks are numbers 0 to 3, and 4 is the first number past
  // the end.
  EXPECT_EQ(f->FileTop, 4);
  EXPECT_EQ(f->RefCount, 1);
  EXPECT_EQ(f->filenum, -1);
  EXPECT_EQ(f->XMode, XF_READ_WRITE);
  EXPECT_EQ(f->sysname, p);
  EXPECT_EQ(disk(p).size(), 4u * 1024);
}

// Header damage that opening must refuse: code, and no slot or descriptor left.
struct BadHeader {
  const char *what;
  long offset;
  std::string bytes;
  int16_t code;
};

TEST_F(HeaderTest, OpenRefusesBadHeaders) {
  // Each row damages one field of an otherwise good header: the version at byte 9 or FileTop at
  // bytes 12-15.
  const BadHeader cases[] = {
      {"version byte 3", 9, std::string("\x03", 1), 1029},
      {"version byte 0", 9, std::string("\x00", 1), 1029},
      {"FileTop 0", 12, std::string("\x00\x00\x00\x00", 4), 1029},
      {"FileTop negative", 12, std::string("\xFF\xFF\xFF\xFF", 4), 1029},
  };
  start();
  for (const BadHeader &c : cases) {
    SCOPED_TRACE(c.what);
    std::string p = makeFile("bad");
    poke(p, c.offset, c.bytes);
    // Counted after the file is made and damaged, so a difference can only come from the refused
    // open.
    int before = openDescriptors();
    int16_t err = 0;
    EXPECT_EQ(XFOpen(p.c_str(), XF_READ_WRITE, &err, 1, 0), nullptr);
    EXPECT_EQ(err, c.code);
    EXPECT_EQ(slotsInUse(), 0);
    EXPECT_EQ(openDescriptors(), before);
  }
}

TEST_F(HeaderTest, OpenOfShortOrMissingFile) {
  start();
  int before = openDescriptors();
  int16_t err = 0;
  // 100 bytes are less than one block, so no whole header can be read; that gives 1025, not the
  // 1029 of a header with bad contents.
  std::string shortFile = db.write("short", std::string(100, '\xFF'));
  EXPECT_EQ(XFOpen(shortFile.c_str(), XF_READ_WRITE, &err, 1, 0), nullptr);
  EXPECT_EQ(err, 1025);
  EXPECT_EQ(XFOpen(path("missing").c_str(), XF_READ, &err, 1, 0), nullptr);
  EXPECT_EQ(err, 1015);
  EXPECT_EQ(slotsInUse(), 0);
  EXPECT_EQ(openDescriptors(), before);
  // Without the header check a short file opens; FileTop is then 1.
  XFILE *f = XFOpen(shortFile.c_str(), XF_READ, &err, 0, 0);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->FileTop, 1);
}

TEST(HeaderImage, CheckIsPureOverTheBytes) {
  uint8_t block[1024];
  XFBuildHeader(block, nullptr);
  int32_t top = 0;
  EXPECT_EQ(XFCheckHeaderImage(block, &top), 0);
  EXPECT_EQ(top, 1);
  BYTPut32LE(block + DBH_FILE_TOP, 77);
  EXPECT_EQ(XFCheckHeaderImage(block, &top), 0);
  EXPECT_EQ(top, 77);
  block[DBH_VERSION] = 5;
  EXPECT_EQ(XFCheckHeaderImage(block, &top), 1029);
  // 219 is the last sub-file head. It lies at 16 + 4 * 219 = 892 and ends at 896, where the fill
  // pages begin.
  EXPECT_EQ(DBHFirstBlock(block, 219), -1);
  DBHSetFirstBlock(block, 219, 12);
  EXPECT_EQ(BYTGet32LE(block + 16 + 4 * 219), 12);
  DBHSetFillPage(block, 19, 9);
  // The literal offset checks the setter against the layout and not merely against its own getter:
  // 896 + 4 * 19 = 972, the last fill page.
  EXPECT_EQ(BYTGet32LE(block + 896 + 4 * 19), 9);
  EXPECT_EQ(DBHFillPage(block, 19), 9);
}

}  // namespace
