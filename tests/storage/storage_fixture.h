// Test fixture of the storage engine: a VAK home and a work folder of the
// test's own, the options read from a small configuration, and the buffer
// cache started with the sizes a test asks for and stopped afterwards.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "storage/files/buffer_cache.h"
#include "runtime/values/bytes.h"
#include "storage/files/db_header.h"
#include "storage/files/dir_list.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"
#include "storage/files/free_list.h"
#include "runtime/start/options.h"
#include "runtime/memory/stmt_context.h"
#include "temp_dir.h"
#include "vak_home.h"

class StorageTest : public VakHomeTest {
 protected:
  TempDir db;

  void SetUp() override {
    writeMessages("0000ELBError &99 has no message in this installation.\n");
    configure("");
    startErrors();
    clearOutcome();
  }

  void TearDown() override {
    XFTestFailOpens(0);
    BIOTerm();
    ARClearDirs();
    ARSetProgram(AR_PROGRAM_AGENT);
    CNFResetForTests();
  }

  void start(int files = 30, int buffers = 40, int runtimeBuffers = 40, int fileExtend = 1, bool stats = false) {
    BIOSettings s;
    s.files = files;
    s.buffers = buffers;
    s.runtimeBuffers = runtimeBuffers;
    s.fileExtend = fileExtend;
    s.statistics = stats;
    ASSERT_EQ(BIOInitWith(s), 0);
  }

  // A path in the database folder.
  std::string path(const std::string &name) const { return db.file(name); }

  // Creates a database file and makes it `blocks` blocks long by allocation
  // (blocks 1.. filled with their number in byte 100), flushed and closed.
  std::string makeFile(const std::string &name, int blocks = 1) {
    std::string p = path(name);
    EXPECT_EQ(XFCreate(p.c_str()), 0);
    if (blocks > 1) {
      int16_t err = 0;
      XFILE *f = XFOpen(p.c_str(), XF_READ_WRITE, &err, 1, 0);
      EXPECT_NE(f, nullptr);
      for (int i = 1; i < blocks; ++i) {
        BIOBuffer *b = BIOAlloc(f, &err, 1);
        EXPECT_NE(b, nullptr);
        b->data[100] = uint8_t(b->block);
        BIOMarkDirty(b);
      }
      EXPECT_EQ(XFClose(f), 0);
      EXPECT_EQ(XFCloseSlot(f), 0);
    }
    return p;
  }

  // Bytes of a file on disk.
  static std::string disk(const std::string &p) { return TempDir::read(p); }
  static std::string diskBlock(const std::string &p, int block) {
    std::string all = disk(p);
    if (all.size() < size_t(block + 1) * 1024) return {};
    return all.substr(size_t(block) * 1024, 1024);
  }
  static int32_t diskInt32(const std::string &p, int block, int offset) {
    std::string b = diskBlock(p, block);
    return b.empty() ? INT32_MIN : BYTGet32LE(reinterpret_cast<const uint8_t *>(b.data()) + offset);
  }
  static int16_t diskInt16(const std::string &p, int block, int offset) {
    std::string b = diskBlock(p, block);
    return b.empty() ? INT16_MIN : BYTGet16LE(reinterpret_cast<const uint8_t *>(b.data()) + offset);
  }
  // Writes bytes into a file on disk behind the cache's back.
  static void poke(const std::string &p, long offset, const std::string &bytes) {
    FILE *f = std::fopen(p.c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    std::fseek(f, offset, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  static int slotsInUse() {
    int n = 0;
    for (int i = 0; i < XFSlotCount(); ++i)
      if (XFSlotAt(i)->flags & XF_IN_USE) ++n;
    return n;
  }
  // Number of descriptors this process has open.
  static int openDescriptors() {
    int n = 0;
    for (int fd = 0; fd < 4096; ++fd)
      if (fcntl(fd, F_GETFD) != -1) ++n;
    return n;
  }
};

