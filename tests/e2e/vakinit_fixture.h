// Fixture of the end-to-end tests of vakinit: a VAK home of the test's own
// (errors.vak, the init and services folders of the build's home,
// zivaroro.cfg for the agent), an empty database folder, the real vakinit
// run with given arguments and typed input (standard output and standard
// error kept apart), and readers of the files it made through the
// project's storage code.
#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "agent_fixture.h"
#include "storage/btree/btree.h"
#include "storage/files/buffer_cache.h"
#include "runtime/values/collate.h"
#include "runtime/errors/errors.h"
#include "storage/files/file_slots.h"
#include "runtime/start/options.h"
#include "storage/records/record_cipher.h"
#include "storage/records/record_io.h"
#include "storage/records/record_store.h"
#include "storage/files/db_header.h"
#include "storage/storage_engine.h"
#include "dictionary/users/user_password.h"

// What a run of vakinit left: its exit status (-1: killed) and its two output streams.
struct InitRun {
  int status = -1;
  std::string out, err;
};

// The key field that vakinit stores for the key "abcdefgh".
inline std::string ScrambledAbcdefgh() {
  const uint8_t k[13] = {0x9c, 0x73, 0xd0, 0x8b, 0xbe, 0x6b, 0xe6, 0xab, 0x1d, 0x61, 0x37, 0x0b, 0x4f};
  return std::string(reinterpret_cast<const char *>(k), 13);
}

// The 27-byte record of a user without password, written out by hand.
inline std::string UserRecordBytes(const std::string &name) {
  return std::string("\x01", 1) + name + std::string(18 - name.size(), ' ') + std::string("\x01  0\x01  0", 8);
}

class VakinitTest : public AgentTest {
 protected:
  VakinitTest() {
    namespace fs = std::filesystem;
    // The database folder starts empty: vakinit makes everything in it.
    fs::remove_all(db_);
    ::mkdir(db_.c_str(), 0770);
    fs::copy(std::string(VAK_TEST_HOME_DIR) + "/init", home_ + "/init", fs::copy_options::recursive);
    fs::copy(std::string(VAK_TEST_HOME_DIR) + "/services", home_ + "/services", fs::copy_options::recursive);
    // The collating table is the process's own: a table loaded for another
    // test's database would order this one's keys wrongly.
    VALClearCollatingTable();
  }
  ~VakinitTest() override {
    if (storageStarted_) {
      EIOTerm();
      CNFResetForTests();
    }
    VALClearCollatingTable();
  }

  std::string initDir() const { return home_ + "/init"; }

  // Runs vakinit in cwd (default: the test's root folder) with the
  // environment VAK=home (none when vak is null).
  // stdinFd: a descriptor to use as standard input instead of the typed text.
  InitRun run(const std::vector<std::string> &args, const std::string &typed = "", const std::string &cwd = "",
              const char *vak = "", int stdinFd = -1) {
    std::string home = vak && !*vak ? home_ : (vak ? vak : "");
    std::string in = root_.file("typed.txt"), out = root_.file("out.txt"), err = root_.file("err.txt");
    writeFile(in, typed);
    std::vector<std::string> argvText = {std::string(VAK_TEST_BIN_DIR) + "/vakinit"};
    argvText.insert(argvText.end(), args.begin(), args.end());
    std::vector<std::string> envText = {"PATH=/usr/bin:/bin"};
    if (vak) envText.push_back("VAK=" + home);
    std::vector<char *> argv, envp;
    for (auto &a : argvText) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto &e : envText) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string dir = cwd.empty() ? root_.path() : cwd;
    int inFd = stdinFd >= 0 ? ::dup(stdinFd) : ::open(in.c_str(), O_RDONLY | O_CLOEXEC);
    int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0660);
    InitRun r;
    pid_t pid = ::fork();
    if (pid == 0) {
      if (::chdir(dir.c_str()) != 0) ::_exit(126);
      ::dup2(inFd, 0);
      ::dup2(outFd, 1);
      ::dup2(errFd, 2);
      ::close_range(3, ~0U, 0);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(inFd);
    ::close(outFd);
    ::close(errFd);
    int st = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      pid_t w = ::waitpid(pid, &st, WNOHANG);
      if (w == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &st, 0);
        ADD_FAILURE() << "vakinit did not end";
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = TempDir::read(out);
    r.err = TempDir::read(err);
    return r;
  }
  // The usual run: the database folder and the key "abcdefgh" on the command line.
  InitRun runDefault() { return run({db_, "abcdefgh"}); }

  std::string dbFile(const std::string &name) const { return db_ + "/" + name; }
  std::string initFile(const std::string &name) const { return initDir() + "/" + name; }
  static std::string keyField(const std::string &bytes) { return bytes.size() >= 991 ? bytes.substr(978, 13) : ""; }
  // bytes with the key field replaced by key.
  static std::string withKey(std::string bytes, const std::string &key) {
    if (bytes.size() >= 991) bytes.replace(978, 13, key);
    return bytes;
  }

  // The storage code of this process, for reading what vakinit wrote.
  void startStorage() {
    if (storageStarted_) return;
    CNFResetForTests();
    CNFReadConfigFile(root_.write("reader.cfg", "work path " + root_.path() + "\nerror trace no\n").c_str(), 1);
    ASSERT_EQ(EIOInit(), 0);
    storageStarted_ = true;
  }
  // Opens the users file and its index 20 (deciphering with the key field
  // of file 99, comparing keys under the database's own collating table),
  // finds the first entry for the 18-byte key under the operator and reads
  // its record: the read's code (-1 when nothing is found) and the
  // record's bytes.
  int16_t findUsersRecord(std::string key18, int op, std::string *record) {
    startStorage();
    int16_t read = 0;
    std::string table = collatingRecord(&read);
    if (read == 0) {
      EXPECT_EQ(VALLoadCollatingTable(reinterpret_cast<const uint8_t *>(table.data()), table.size()), 0);
    } else {
      VALClearCollatingTable();
    }
    std::string key = keyField(TempDir::read(dbFile("vak0099"))) + std::string(1, '\0');
    RCCipherInit(key.c_str());
    std::string users = dbFile("vak0014");
    XFCloseByName(users.c_str());
    ESFILE f;
    EXPECT_EQ(EIOOpen(users.c_str(), 0, 0, &f), 0);
    ValueDescriptor type{VAL_CHAR, VAL_STATE_VALUE, 0, 18, reinterpret_cast<uint8_t *>(key18.data())};
    BTHandle index;
    EXPECT_EQ(BTOpen(users.c_str(), 20, type, 0, &index), 0);
    BTKey k;
    k.value = type;
    BTCursor cursor;
    int16_t rc = -1;
    record->clear();
    if (BTFind(&index, k, op, nullptr, &cursor) == 0) {
      RecordAddress a = cursor.entry.address;
      uint8_t buffer[64];
      int32_t length = sizeof buffer;
      rc = RCReadRecord(&f, &a, buffer, &length, TR_NULL_HANDLE, 1);
      if (rc == 0) record->assign(reinterpret_cast<char *>(buffer), size_t(length));
    }
    BTClose(&index);
    EIOClose(&f);
    XFCloseByName(users.c_str());
    return rc;
  }
  // The records of the users file as index 20 finds them, deciphered with
  // the key field of file 99: name -> record, "" when not found.
  std::string findUser(const std::string &name) {
    std::string record;
    int16_t rc = findUsersRecord(name + std::string(18 - name.size(), ' '), VAL_OP_EQUAL, &record);
    if (rc != -1) {
      EXPECT_EQ(rc, 0);
    }
    return record;
  }
  // The user of the first entry of index 20 in the index's own order.
  std::string firstUser() {
    std::string record, name;
    if (findUsersRecord(std::string(18, '\0'), VAL_OP_GREATER_EQUAL, &record) == 0 && record.size() >= 19)
      name = record.substr(1, 18);
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
  }
  // The first record of sub-file 2 of vak0099; rc gets the read's code.
  std::string collatingRecord(int16_t *rc) {
    startStorage();
    std::string defs = dbFile("vak0099");
    XFCloseByName(defs.c_str());
    ESFILE f;
    EXPECT_EQ(EIOOpen(defs.c_str(), 2, 0, &f), 0);
    uint8_t buffer[1024];
    int length = sizeof buffer;
    RecordAddress a;
    *rc = EIONext(&f, &a, buffer, &length);
    EIOClose(&f);
    XFCloseByName(defs.c_str());
    return *rc == 0 ? std::string(reinterpret_cast<char *>(buffer), size_t(length)) : "";
  }

  // The 27-byte record of a user without password.
  static std::string userBytes(const std::string &name, int user, int group) {
    char numbers[9];
    std::snprintf(numbers, sizeof numbers, "\x01%3d\x01%3d", user, group);
    return std::string("\x01", 1) + name + std::string(18 - name.size(), ' ') + numbers;
  }

  // Runs fill with the database's storage started as the agent keys it.
  template <class Fill>
  void withStorage(Fill fill) {
    ScopedChdir cd(db_);
    ScopedEnv vak("VAK", home_.c_str());
    CNFResetForTests();
    CNFReadConfigFile(root_.write("users.cfg", "work path " + root_.path() + "\nerror trace no\n").c_str(), 1);
    std::string key = keyField(TempDir::read(dbFile("vak0099")));
    XFSetSessionKey(reinterpret_cast<const uint8_t *>(key.data()));
    RCCipherInit((key + std::string(1, '\0')).c_str());
    ASSERT_EQ(BIOInitWith(BIOSettings{}), 0);
    fill();
    BIOTerm();
    CNFResetForTests();
  }

  // Adds a record and its index entry to the users file.
  void addUserRecord(std::string record) {
    withStorage([&] {
      std::string users = dbFile("vak0014");
      ESFILE f;
      ASSERT_EQ(EIOOpen(users.c_str(), 0, 2, &f), 0);
      ValueDescriptor type{VAL_CHAR, VAL_STATE_VALUE, 0, 18, reinterpret_cast<uint8_t *>(record.data()) + 1};
      BTHandle index;
      ASSERT_EQ(BTOpen(users.c_str(), 20, type, 2, &index), 0);
      RecordAddress a;
      ASSERT_EQ(RCWriteRecord(&f, &a, reinterpret_cast<const uint8_t *>(record.data()), int32_t(record.size()),
                              TR_NULL_HANDLE, 1),
                0);
      BTKey entry;
      entry.value = type;
      entry.address = a;
      ASSERT_EQ(BTAdd(&index, entry, 1), 0);
      ASSERT_EQ(BTClose(&index), 0);
      ASSERT_EQ(EIOClose(&f), 0);
    });
  }

  // The record of a user with the password in the salted hash form.
  std::string hashFormBytes(const std::string &name, int user, int group, const std::string &password) {
    uint8_t record[OBJ_USER_RECORD_ROOM] = {};
    std::string plain = userBytes(name, user, group);
    std::memcpy(record, plain.data(), plain.size());
    uint8_t given[OBJ_PASSWORD_SIZE];
    std::memset(given, ' ', sizeof given);
    std::memcpy(given, password.data(), password.size());
    int32_t length = OBJStorePassword(record, given);
    EXPECT_GT(length, 46);
    return std::string(reinterpret_cast<char *>(record), size_t(length > 0 ? length : 0));
  }

  // The 46-byte record of the older form: the password blank-padded to 18
  // and enciphered with the record cipher of the database's key.
  std::string cipherFormBytes(const std::string &name, int user, int group, const std::string &password) {
    std::string field = password + std::string(18 - password.size(), ' ');
    withStorage([&] { RCCipher(reinterpret_cast<uint8_t *>(field.data()), 18); });
    return userBytes(name, user, group) + std::string("\x01", 1) + field;
  }

  bool storageStarted_ = false;
};
