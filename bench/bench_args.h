// The arguments the benchmark programs share (--records N, --seed S,
// --folder DIR) and the temporary folder each makes for its files.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

struct BenchArgs {
  int records = 100000;
  unsigned seed = 0;
  std::string parent;  // where the folder is made: TMPDIR, else /tmp
};

// Reads the switches into *args (its defaults kept for those not given);
// false on anything else.
inline bool BenchReadArgs(int argc, char **argv, BenchArgs *args) {
  const char *tmp = std::getenv("TMPDIR");
  args->parent = tmp && *tmp ? tmp : "/tmp";
  for (int a = 1; a < argc; ++a) {
    std::string o = argv[a];
    if (o == "--records" && a + 1 < argc) args->records = std::atoi(argv[++a]);
    else if (o == "--seed" && a + 1 < argc) args->seed = unsigned(std::strtoul(argv[++a], nullptr, 10));
    else if (o == "--folder" && a + 1 < argc) args->parent = argv[++a];
    else return false;
  }
  return true;
}

// A new folder "<name>.XXXXXX" in parent, as an absolute path; empty (the
// reason on standard error) when it cannot be made.
inline std::string BenchMakeFolder(const std::string &parent, const char *name) {
  std::string pattern = parent + "/" + name + ".XXXXXX";
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) {
    std::perror((std::string(name) + ": cannot make a folder").c_str());
    return "";
  }
  return std::filesystem::absolute(buf.data()).string();
}

// Runs the real vakinit of the build folder bin on folder/db with a key,
// its output into folder/vakinit.out; true when it ended with status 0.
inline bool BenchRunVakinit(const std::string &bin, const std::string &folder, const char *key) {
  pid_t pid = ::fork();
  if (pid == 0) {
    std::string program = bin + "/vakinit", db = folder + "/db";
    std::freopen("/dev/null", "r", stdin);
    std::freopen((folder + "/vakinit.out").c_str(), "w", stdout);
    ::dup2(1, 2);
    ::execl(program.c_str(), program.c_str(), db.c_str(), key, static_cast<char *>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}
