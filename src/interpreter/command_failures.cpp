// The failures of the command being run (see command_failures.h).
#include "interpreter/command_failures.h"

#include <cstring>

namespace {

// Gathers statement failures into one process-wide record, made on first use and changed in place
// until cleared. The count and last code grow with every note, while text is added only when it
// fits whole.
struct CommandFailures {
  int count = 0;
  int16_t lastCode = 0;
  std::string text;
};

CommandFailures &failures() {
  static CommandFailures f;
  return f;
}

}  // namespace

void RTClearCommandFailures() {
  CommandFailures &f = failures();
  f.count = 0;
  f.lastCode = 0;
  f.text.clear();
}

void RTNoteStatementFailure(int16_t code, const char *message) {
  CommandFailures &f = failures();
  ++f.count;
  f.lastCode = code;
  size_t length = message ? std::strlen(message) : 0;
  size_t needed = length + (f.text.empty() ? 0 : 1);
  if (length == 0 || f.text.size() + needed > RT_FAILURE_TEXT_ROOM) return;
  if (!f.text.empty()) f.text += '\n';
  f.text.append(message, length);
}

int RTCommandFailureCount() { return failures().count; }
int16_t RTLastFailureCode() { return failures().lastCode; }
// The reference is to the live text: a later note or clear changes what its holder sees.
const std::string &RTCommandFailureText() { return failures().text; }
