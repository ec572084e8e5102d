// mktemplates <init folder>: writes every template database file of the
// installation home into the folder. Exit status 0 when all were written,
// 1 otherwise (with the failing template and its code on standard error).
#include <cstdio>
#include <string>

#include "mktemplates.h"

namespace {

struct TemplateWriter {
  const char *file;
  int16_t (*write)(const std::string &initDir);
};

// One line per template file, in the order they are written.
const TemplateWriter writers[] = {
    {"vak0001", MKTWriteRootDirectory},
    {"vak0014", MKTWriteUsersFile},
    {"vak0087", MKTWriteChangeLog},
    {"vak0099", MKTWriteDefinitions},
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mktemplates <init folder>\n");
    return 1;
  }
  std::string initDir = argv[1];
  int16_t code = MKTStartStorage();
  if (code != 0) {
    std::fprintf(stderr, "mktemplates: storage start failed, code %d\n", code);
    return 1;
  }
  int status = 0;
  for (const TemplateWriter &w : writers) {
    code = w.write(initDir);
    if (code != 0) {
      std::fprintf(stderr, "mktemplates: %s not written, code %d\n", w.file, code);
      status = 1;
      break;
    }
  }
  MKTStopStorage();
  return status;
}
