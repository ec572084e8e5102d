// Generated dictionary commands: the text buffer the definition compiler
// fills and DIRParseCommand, which runs it at once as the next statement
// through the statement parser.
#include "dictionary/definitions/generated_command.h"

#include <string>

#include "dictionary/dictionary_hooks.h"
#include "runtime/errors/errors.h"

namespace {

std::string &pending() {
  static std::string text;
  return text;
}

}  // namespace

void DIRSetGeneratedCommand(const char *text) { pending() = text ? text : ""; }
const char *DIRGeneratedCommand() { return pending().empty() ? nullptr : pending().c_str(); }

int DIRParseCommand() {
  std::string text;
  text.swap(pending());
  if (!DDHooks().parseCommand) return EC_SYNTAX;
  return DDHooks().parseCommand(text.c_str());
}
