// Test fixture of the dictionary: a VAK home with the build's messages, a
// work folder and a database folder of the test's own (the current
// directory while the test runs) holding the root directory vak0001 made by
// the template generator, the buffer cache started, a session user of group
// 0, and the dictionary started with "multiuser create" yes (read-write).
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage/files/buffer_cache.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "storage/files/dir_list.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "runtime/errors/errors.h"
#include "mktemplates.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/start/options.h"
#include "runtime/memory/stmt_context.h"
#include "temp_dir.h"
#include "vak_home.h"

// Bytes from a list of integers 0 to 255.
inline std::vector<uint8_t> DictBytes(std::initializer_list<int> bytes) {
  std::vector<uint8_t> out;
  for (int b : bytes) out.push_back(uint8_t(b));
  return out;
}

class DictionaryTest : public VakHomeTest {
 protected:
  TempDir db;
  ScopedChdir chdir{db.path()};

  void SetUp() override {
    copyBuildMessages();
    configure("multiuser create yes\n");
    startErrors();
    ASSERT_EQ(BIOInitWith(BIOSettings{}), 0);
    ARReadDirs();
    ASSERT_EQ(MKTWriteRootDirectory(db.path()), 0);
    setUser(0, 0);
    if (startAtSetUp) {
      ASSERT_EQ(start(), 0);
    }
    clearOutcome();
  }

  void TearDown() override {
    DIRShutdown();
    DDHooks() = DictionaryHooks();
    BIOTerm();
    ARClearDirs();
    CNFResetForTests();
    setUser(255, 255);
  }

  // config.vak of the work path, then config.db in the database folder
  // with the lines given.
  void configure(const std::string &extra) {
    VakHomeTest::configure("");
    db.write("config.db", extra);
    CNFReadConfigFile("config.db", 1);
  }

  int16_t start(int directories = 20, int descriptors = 20) {
    DIRApplyMultiUserCreate(false);
    DIRSetCompilingDisabled(CNFYes(OPT_MULTIUSER_CREATE) ? 0 : 1);
    int16_t rc = DIRStartup(directories, descriptors, 2);
    return rc;
  }

  static void setUser(int user, int group) {
    TRCurrentContext()->user = uint8_t(user);
    TRCurrentContext()->group = uint8_t(group);
  }
  static DictObject *root() { return DIRRootObject(); }
  static DirEntry *rootEntry() { return DIRRootEntry(); }

  // Creates an object of a kind in the root directory and writes it.
  static DictObject *make(const char *name, int kind, DictObject *dir = nullptr, int mode = DD_LOOKUP_ENTER_NEW) {
    DictObject *o = nullptr;
    DescriptorSlot *s = nullptr;
    int16_t rc = DIRAddObject(name, kind, dir ? dir : root(), mode, &o, &s, nullptr);
    EXPECT_EQ(rc, 0) << name;
    if (rc) return nullptr;
    o->owner = (dir ? dir : root())->id;
    EXPECT_EQ(DIRWriteObject(o, s), 0);
    return o;
  }

  // Creates a sub-directory of the root and opens it for update.
  DictObject *makeDirectory(const char *name, int number = 0) {
    DictObject *link = nullptr;
    DescriptorSlot *slot = nullptr;
    std::string n = name;
    int16_t rc = DIRCreate(n.c_str(), int(n.size()) + 1, root(), number, 0, &link, &slot, 0, 1);
    EXPECT_EQ(rc, 0) << name;
    if (rc) return nullptr;
    int16_t fileNumber = 0;
    EXPECT_EQ(DIRFileNumber(link, &fileNumber), 0);
    EXPECT_EQ(DIROpen(link, fileNumber, 2), 0) << name;
    return link;
  }

  bool startAtSetUp = true;
};

// Writes a directory file: header (name, number, root mark; record length
// 40 unless headerLength cuts it), its own object's descriptor and index
// entry (id number << 16 | 1, owner ownerId).
int16_t WriteDirectoryFile(const std::string &path, const char *name, int number, int rootMark,
                           int32_t ownerId = 0, int headerLength = 40);
