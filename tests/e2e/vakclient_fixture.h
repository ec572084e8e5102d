// Running the real vakclient in an end-to-end test: its arguments, its
// standard input, and its exit status and two output streams kept apart.
#pragma once
#include <sys/wait.h>

#include <string>
#include <vector>

#include "child_process.h"
#include "temp_dir.h"

struct VakClientRun {
  int status = -1;
  std::string out, err;
};

// Runs vakclient with args (and input on its standard input, or the
// descriptor stdinFd) in cwd with the environment env, through a shell that
// keeps its two output streams apart in files of root.
inline VakClientRun RunVakClient(const TempDir &root, const std::vector<std::string> &env, const std::string &cwd,
                                 const std::vector<std::string> &args, const std::string &input = "",
                                 int stdinFd = -1) {
  std::string in = root.write("client.in", input), out = root.path() + "/client.out",
              err = root.path() + "/client.err";
  std::string line = "exec \"$0\"";
  for (size_t i = 0; i < args.size(); ++i) line += " \"$" + std::to_string(i + 1) + "\"";
  line += (stdinFd >= 0 ? " " : " <'" + in + "'") + " >'" + out + "' 2>'" + err + "'";
  ChildSpec spec;
  spec.program = "/bin/sh";
  spec.args = {"-c", line, std::string(VAK_TEST_BIN_DIR) + "/vakclient"};
  spec.args.insert(spec.args.end(), args.begin(), args.end());
  spec.env = env;
  spec.cwd = cwd;
  spec.stdinFd = stdinFd;
  ChildProcess p(spec);
  int st = p.wait(60000);
  VakClientRun r;
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  r.out = TempDir::read(out);
  r.err = TempDir::read(err);
  return r;
}
