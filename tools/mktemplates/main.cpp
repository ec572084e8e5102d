// mktemplates <init folder> <services folder>: writes every template
// database file of the installation home into the init folder, and the
// services directory file into the services folder. Exit status 0 when all
// were written, 1 otherwise (with the failing template, its step and its
// code on standard error).
#include <cstdio>
#include <string>

#include "compiler/lexer/lexer.h"
#include "mktemplates.h"
#include "runtime/memory/tree_pool.h"

namespace {

struct TemplateWriter {
  const char *file;
  int16_t (*write)(const std::string &folder);
  bool services;  // written into the services folder
};

// One line per template file, in the order they are written.
const TemplateWriter writers[] = {
    {"vak0001", MKTWriteRootDirectory, false},
    {"vak0014", MKTWriteUsersFile, false},
    {"vak0087", MKTWriteChangeLog, false},
    {"vak0099", MKTWriteDefinitions, false},
    {"vak0001 (definition sets)", MKTWriteDictionarySets, false},
    {"services/vak0098", MKTWriteServicesDirectory, true},
};

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mktemplates <init folder> <services folder>\n");
    return 1;
  }
  std::string initDir = argv[1], servicesDir = argv[2];
  int16_t code = MKTStartStorage();
  if (code != 0) {
    std::fprintf(stderr, "mktemplates: storage start failed, code %d\n", code);
    return 1;
  }
  // The generated commands of the definition sets run through the parser
  // in the tree pool.
  code = TRInitPool();
  if (code != 0) {
    std::fprintf(stderr, "mktemplates: tree pool start failed, code %d\n", code);
    MKTStopStorage();
    return 1;
  }
  PRSInitPrompts();
  int status = 0;
  for (const TemplateWriter &w : writers) {
    code = w.write(w.services ? servicesDir : initDir);
    if (code != 0) {
      const std::string &step = MKTFailedStep();
      std::fprintf(stderr, "mktemplates: %s not written%s%s, code %d\n", w.file, step.empty() ? "" : " at ",
                   step.c_str(), code);
      status = 1;
      break;
    }
  }
  MKTStopStorage();
  return status;
}
