// A temporary folder for one test: made fresh under TMPDIR (or /tmp) and
// removed with everything in it when the object goes; beside it the lines of
// a text, scoped environment variables and scoped directory changes.
#pragma once
#include <string>
#include <vector>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;

  const std::string &path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string &name) const;
  // Writes a file inside the folder (binary, exact bytes); returns its path.
  std::string write(const std::string &name, const std::string &bytes) const;
  // Reads a whole file; empty when it cannot be read.
  static std::string read(const std::string &path);
  // Waits up to timeoutMs until the file holds the text (a log that another
  // process writes); false when it does not come.
  static bool waitForText(const std::string &path, const std::string &text, int timeoutMs = 10000);

 private:
  std::string path_;
};

// The lines of a text (a file's contents), without their line ends; a last
// line without one counts too.
std::vector<std::string> TextLines(const std::string &text);

// Sets an environment variable for the life of the object and restores it.
class ScopedEnv {
 public:
  ScopedEnv(const char *name, const char *value);  // value null: unset
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

 private:
  std::string name_, old_;
  bool hadOld_;
};

// Changes the current directory for the life of the object and changes back.
class ScopedChdir {
 public:
  explicit ScopedChdir(const std::string &dir);
  ~ScopedChdir();
  ScopedChdir(const ScopedChdir &) = delete;
  ScopedChdir &operator=(const ScopedChdir &) = delete;

 private:
  std::string old_;
};
