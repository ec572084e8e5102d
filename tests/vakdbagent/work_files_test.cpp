// The names of agents' work files and the process id each carries, and the
// removal of those whose process has ended (the files of a living process,
// this one among them, and other files stay).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "runtime/start/options.h"
#include "temp_dir.h"
#include "vakdbagent/work_files.h"

namespace {

TEST(WorkFiles, TheProcessIdOfAName) {
  struct Case {
    const char *name;
    long owner;
  } cases[] = {
      {"vakcomp.123", 123},  {"vaksetd.77", 77},    {"vaksett.12p", 12},   {"vakst0xx.5p", 5},
      {"vakst312.40p", 40},  {"vakst401.5p", -1},   {"vakstats.5p", -1},   {"vaksetd.12p", -1},
      {"vaksett.12", -1},    {"vakcomp.", -1},      {"vakcomp.12a", -1},   {"vak0001", -1},
      {"vaklock.vak", -1},   {"vakcomp.1234567890", -1},
  };
  for (const Case &c : cases) EXPECT_EQ(VSVWorkFileOwner(c.name), c.owner) << c.name;
}

TEST(WorkFiles, TheFilesOfEndedProcessesGo) {
  TempDir work;
  ScopedEnv vak("VAK", work.path().c_str());  // the server log's lines land here
  // A process id that has surely ended: a child that exited and was reaped.
  pid_t ended = ::fork();
  if (ended == 0) ::_exit(0);
  ASSERT_GT(ended, 0);
  ASSERT_EQ(::waitpid(ended, nullptr, 0), ended);
  const std::string gone = std::to_string(ended), self = std::to_string(::getpid());
  for (const std::string &name : {"vakcomp." + gone, "vaksetd." + gone, "vaksett." + gone + "p",
                                  "vakst1xx." + gone + "p", "vakcomp." + self, "vaksett." + self + "p",
                                  std::string("vak0001"), "notes." + gone})
    work.write(name, "x");
  CNFResetForTests();
  CNFSetValue(OPT_WORK_PATH, (work.path() + "/").c_str());
  EXPECT_EQ(VSVRemoveDeadWorkFiles(), 4);
  CNFResetForTests();
  for (const std::string &name : {"vakcomp." + self, "vaksett." + self + "p", std::string("vak0001"), "notes." + gone})
    EXPECT_TRUE(std::filesystem::exists(work.file(name))) << name;
  EXPECT_FALSE(std::filesystem::exists(work.file("vakcomp." + gone)));
  EXPECT_NE(TempDir::read(work.file("vaksvlog.vak")).find("Work file " + work.file("vakcomp." + gone) +
                                                           " of an ended process removed."),
            std::string::npos);
}

}  // namespace
