// The operating-system guard of vakrun's routines: removing a file.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "runtime/os/os_services.h"
#include "temp_dir.h"

namespace {

TEST(Guards, UnlinkFileGivesTheSystemErrorOfAMissingFileAndZeroForAFile) {
  TempDir dir;
  std::string path = dir.write("present.txt", "x");
  EXPECT_EQ(OSUnlinkFile(path.c_str()), 0);
  EXPECT_TRUE(TempDir::read(path).empty());
  // The file is gone now: its removal fails with ENOENT's code.
  errno = ENOENT;
  int16_t enoent = OSErrnoToCode();
  EXPECT_EQ(OSUnlinkFile(path.c_str()), enoent);
  EXPECT_NE(enoent, 0);
}

}  // namespace
