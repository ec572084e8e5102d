// Running a piece of the benchmark in a child process of its own: the
// child gets a clean copy of the engines' process state, and its result
// comes back through a pipe as plain bytes.
#pragma once
#include <cstring>
#include <functional>
#include <string>

// Runs body in a forked child; the bytes it returns are the result (empty
// when the child died: then *died gets the reason).
std::string CHRun(const std::function<std::string()> &body, std::string *died);

// Plain values to and from bytes.
template <class T>
void CHPut(std::string &out, const T &v) {
  out.append(reinterpret_cast<const char *>(&v), sizeof v);
}
template <class T>
bool CHGet(const std::string &in, size_t *at, T *v) {
  if (*at + sizeof *v > in.size()) return false;
  std::memcpy(v, in.data() + *at, sizeof *v);
  *at += sizeof *v;
  return true;
}
void CHPutText(std::string &out, const std::string &text);
bool CHGetText(const std::string &in, size_t *at, std::string *text);
