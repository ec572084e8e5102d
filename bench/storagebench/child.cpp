// Child processes of the benchmark.
#include "child.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdint>

std::string CHRun(const std::function<std::string()> &body, std::string *died) {
  int p[2];
  if (pipe(p) != 0) {
    *died = "no pipe";
    return {};
  }
  // Output still buffered here would be copied by fork and printed twice, once by each process.
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid < 0) {
    *died = "no fork";
    return {};
  }
  if (pid == 0) {
    close(p[0]);
    std::string out = body();
    size_t done = 0;
    // A pipe may take fewer bytes than asked for, so the rest is sent from done on.
    while (done < out.size()) {
      ssize_t k = write(p[1], out.data() + done, out.size() - done);
      if (k <= 0) break;
      done += size_t(k);
    }
    std::fflush(nullptr);
    _exit(0);
  }
  // Read reports end of file only when every write end is closed, so the parent's copy must go
  // first.
  close(p[1]);
  std::string in;
  char buffer[65536];
  for (;;) {
    ssize_t k = read(p[0], buffer, sizeof buffer);
    if (k <= 0) break;
    in.append(buffer, size_t(k));
  }
  close(p[0]);
  int status = 0;
  // Waiting comes after reading: a child whose result overfills the pipe blocks in write and would
  // not exit.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *died = WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit status " + std::to_string(WEXITSTATUS(status));
    return {};
  }
  return in;
}

void CHPutText(std::string &out, const std::string &text) {
  CHPut(out, uint32_t(text.size()));
  out += text;
}

bool CHGetText(const std::string &in, size_t *at, std::string *text) {
  uint32_t n = 0;
  if (!CHGet(in, at, &n) || *at + n > in.size()) return false;
  text->assign(in, *at, n);
  *at += n;
  return true;
}
