// Memory streams for the dialogue tests: an input stream holding the text a
// user types and an output stream whose bytes the test reads back.
#pragma once
#include <cstdio>
#include <cstdlib>
#include <string>

class Streams {
 public:
  explicit Streams(const std::string &typed) : typed_(typed) {
    in_ = typed_.empty() ? std::fopen("/dev/null", "r") : fmemopen(typed_.data(), typed_.size(), "r");
    out_ = open_memstream(&outBuffer_, &outSize_);
  }
  ~Streams() {
    if (in_) std::fclose(in_);
    if (out_) std::fclose(out_);
    std::free(outBuffer_);
  }
  Streams(const Streams &) = delete;
  Streams &operator=(const Streams &) = delete;

  std::FILE *in() const { return in_; }
  std::FILE *out() const { return out_; }
  std::string written() {
    std::fflush(out_);
    return std::string(outBuffer_, outSize_);
  }

 private:
  std::string typed_;
  std::FILE *in_ = nullptr;
  std::FILE *out_ = nullptr;
  char *outBuffer_ = nullptr;
  size_t outSize_ = 0;
};
