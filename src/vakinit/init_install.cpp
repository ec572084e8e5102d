// The init directory path, the template copies and the program runner
// (see init_install.h).
#include "vakinit/init_install.h"

#include <glob.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "runtime/errors/errors.h"
#include "vakinit/init_prompt.h"
#include "vakinit/init_state.h"

int16_t INIInitDirectory() {
  const char *value = std::getenv("VAK");
  std::string home = value ? value : "";
  size_t first = home.find_first_not_of(' ');
  home = first == std::string::npos ? "" : home.substr(first);
  while (!home.empty() && home.back() == ' ') home.pop_back();
  if (home.empty()) home = "/";
  std::replace(home.begin(), home.end(), '\\', '/');
  if (home.back() != '/') home += '/';
  home += "init/";
  if (home.size() > size_t(INI_INIT_PATH_MAX)) {
    ERRPushText(5, home.c_str());
    return EC_INIT_PATH_TOO_LONG;
  }
  INI().initDir = home;
  return 0;
}

int16_t INIRunCommand(const std::vector<std::string> &argv, const std::string &shown) {
  if (argv.empty()) return 0;
  std::vector<char *> args;
  for (const std::string &a : argv) args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);
  std::fflush(nullptr);
  int status = 0;
  pid_t pid = fork();
  if (pid == 0) {
    execvp(args[0], args.data());
    _exit(127);
  }
  if (pid < 0) {
    status = 127 << 8;
  } else {
    while (waitpid(pid, &status, 0) < 0) {
      if (errno != EINTR) {
        status = 127 << 8;
        break;
      }
    }
  }
  int16_t rc = int16_t(status);
  if (rc == 0 && status != 0) rc = 1;  // never a failure reported as success
  if (rc != 0) {
    std::fprintf(stderr, "System command (%s) failed: RC=%d.\n", shown.c_str(), rc);
    std::fflush(stderr);
  }
  return rc;
}

namespace {

// The shell form of a name as one quoted word (only for the message).
std::string quoted(const std::string &word) {
  std::string q = "'";
  for (char c : word) {
    if (c == '\'')
      q += "'\\''";
    else
      q += c;
  }
  return q + "'";
}

// A copied file gets the mode of every database file, whatever the mode of
// its template.
constexpr mode_t INI_FILE_MODE = 0660;

void setFileMode(const std::string &path) {
  struct stat st;
  if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) chmod(path.c_str(), INI_FILE_MODE);
}

}  // namespace

int16_t INIInstall(int mode, const std::string &name) {
  std::fprintf(stderr, "Installing file %s\n", name.c_str());
  std::fflush(stderr);
  const std::string source = INI().initDir + name;
  std::string shown = "cp " + quoted(source) + (mode == INI_COPY_FOLDER ? "/*" : "") + " " + quoted(name);
  // "--" ends cp's options, so that no name is ever taken for one.
  std::vector<std::string> argv = {"cp", "--"};
  if (mode == INI_COPY_FOLDER) {
    // The folder's contents, as the shell would expand "/*"; an empty
    // folder has nothing to copy.
    glob_t found{};
    std::string pattern;
    for (char c : source) {
      if (c == '*' || c == '?' || c == '[' || c == '\\') pattern += '\\';
      pattern += c;
    }
    pattern += "/*";
    int g = glob(pattern.c_str(), 0, nullptr, &found);
    if (g == 0)
      for (size_t i = 0; i < found.gl_pathc; ++i) argv.push_back(found.gl_pathv[i]);
    globfree(&found);
    if (g == GLOB_NOMATCH) {
      // Nothing to copy, but the folder itself must be there.
      if (access(source.c_str(), X_OK) == 0) return 0;
      argv.push_back(source + "/*");
    } else if (g != 0) {
      argv.push_back(source + "/*");
    }
  } else {
    argv.push_back(source);
  }
  argv.push_back(name);
  const size_t copied = argv.size() - 1;
  int16_t rc = INIRunCommand(argv, shown);
  if (rc == 0) {
    if (mode != INI_COPY_FOLDER) {
      setFileMode(name);
    } else {
      for (size_t i = 2; i < copied; ++i) {
        const size_t slash = argv[i].rfind('/');
        setFileMode(name + "/" + argv[i].substr(slash == std::string::npos ? 0 : slash + 1));
      }
    }
    return 0;
  }
  if (PRomptYesNo("Continue", 'y', 'n', '^', 'n') == 1) return 0;
  return rc;
}
