// The start-up check of database file 99's header against hand-built
// headers, with the exact messages on standard error; and the banner.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "vakdbagent/banner.h"
#include "runtime/values/bytes.h"
#include "startup/dictionary_header.h"
#include "stderr_capture.h"
#include "temp_dir.h"

namespace {

// A 1024-byte header block of a database file, byte by byte.
std::string header(int owner = -1, int kind = 2, int version = 4, int blockSize = 1024) {
  std::string h(1024, '\0');
  uint8_t *b = reinterpret_cast<uint8_t *>(h.data());
  // The default owner of -1 is stored as the bytes FF FF; the failure case passes 0 instead.
  BYTPut16LE(b + 0, uint16_t(owner));
  b[8] = uint8_t(kind);
  b[9] = uint8_t(version);
  BYTPut16LE(b + 10, uint16_t(blockSize));
  // The key fills offsets 978 to 990, so a reader needs 991 bytes for it, yet the shortest header
  // accepted below is 992.
  std::memcpy(b + 978, "KEY-OF-13-BYT", 13);
  b[991] = 'X';  // past the key: never part of it
  return h;
}

TEST(DictionaryHeader, ValidHeaderGivesTheKey) {
  TempDir dir;
  // Both kinds are valid with version 4; kinds 0 and 3 turn up among the failures.
  for (int kind : {1, 2}) {
    std::string path = dir.write("vak0099", header(-1, kind));
    uint8_t key[14];
    // The filler makes a missing terminator visible: the comparison below reads key as a C string,
    // so byte 13 must have been set to zero.
    std::memset(key, 0xAA, sizeof key);
    EXPECT_EQ(VSVCheckDictionaryHeader(path.c_str(), key), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char *>(key)), "KEY-OF-13-BYT");
    // A system name's flag byte is not part of the path.
    EXPECT_EQ(VSVCheckDictionaryHeader(("\x01" + path).c_str(), key), 0);
  }
  // 992 bytes are enough.
  std::string path = dir.write("short992", header().substr(0, 992));
  uint8_t key[14];
  EXPECT_EQ(VSVCheckDictionaryHeader(path.c_str(), key), 0);
}

TEST(DictionaryHeader, FailuresAndTheirMessages) {
  TempDir dir;
  // Starts with the quote that closes the path and, unlike the other messages, ends without a
  // newline.
  const std::string corrupt = "\") appears to be corrupt.\n              Use the ZUVIZE utility to repair it.";
  // An @ in a message stands for the path, known only inside the loop. A wrong owner, kind or
  // block size is reported as corrupt, while a wrong version has its own message. The version is
  // one signed byte, so 200 prints as 200 - 256 = -56.
  struct Case {
    const char *what;
    std::string bytes;  // empty: no file
    std::string message;
  } cases[] = {
      {"missing", "", "*** ERROR *** Unable to open file @, RC=1015.\nCheck that your current directory or database path is correct.\n"},
      {"991 bytes", header().substr(0, 991), "*** ERROR *** Unable to read file @.\n"},
      {"owner word", header(0), "*** ERROR *** This Database File (\"@" + corrupt},
      {"kind 3 with version 4", header(-1, 3), "*** ERROR *** This Database File (\"@" + corrupt},
      {"kind 0", header(-1, 0), "*** ERROR *** This Database File (\"@" + corrupt},
      {"block size", header(-1, 2, 4, 512), "*** ERROR *** This Database File (\"@" + corrupt},
      {"version 3", header(-1, 2, 3),
       "*** ERROR *** This Database was created with DBIO version 3 of VAK.\n              Use the appropriate "
       "conversion program before using\n              this version of VAK.\n"},
      {"version 200 read as signed", header(-1, 2, 200),
       "*** ERROR *** This Database was created with DBIO version -56 of VAK.\n              Use the appropriate "
       "conversion program before using\n              this version of VAK.\n"},
  };
  int n = 0;
  for (const Case &c : cases) {
    // Each case has its own file name, so the missing file cannot be one that an earlier case
    // wrote.
    std::string name = "f" + std::to_string(n++);
    std::string path = c.bytes.empty() ? dir.file(name) : dir.write(name, c.bytes);
    std::string expected = c.message;
    size_t at = expected.find('@');
    // The version messages contain no path and stay as they are.
    if (at != std::string::npos) expected.replace(at, 1, path);
    uint8_t key[14];
    StderrCapture capture(dir.file("stderr" + name));
    int rc = VSVCheckDictionaryHeader(path.c_str(), key);
    EXPECT_EQ(rc, -1) << c.what;
    EXPECT_EQ(capture.text(), expected) << c.what;
  }
}

TEST(Banner, LinesCentredIn80Columns) {
  std::string text = VSVBannerText(kVSVModeName);
  std::vector<std::string> lines;
  size_t start = 0;
  // Only lines ended by a newline are collected; text after the last newline would not show up in
  // the count.
  for (size_t nl; (nl = text.find('\n', start)) != std::string::npos; start = nl + 1)
    lines.push_back(text.substr(start, nl - start));
  ASSERT_EQ(lines.size(), 8u);
  // The indent is half the free width, rounded down: 38 characters leave 42 and give 21, 49 leave
  // 31 and give 15, 17 leave 63 and give 31.
  EXPECT_EQ(lines[1], std::string(21, ' ') + "Vak-Database Agent Version 7.12 - UNIX");
  EXPECT_EQ(lines[2], std::string(15, ' ') + "(Build Number: 2914 on 2020-03-03 10:33 by build)");
  EXPECT_EQ(lines[3], std::string(31, ' ') + "(Multi-User Mode)");
  // No position found means the line is empty or all blanks; either passes.
  EXPECT_EQ(lines[0].find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(lines[4].find_first_not_of(' '), std::string::npos);
  EXPECT_EQ(lines[5].find_first_not_of(' '), 22u);
  EXPECT_EQ(lines[6].find_first_not_of(' '), 17u);
  EXPECT_EQ(lines[7].find_first_not_of(' '), 18u);
}

}  // namespace
