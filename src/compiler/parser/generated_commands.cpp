// Generated dictionary commands run at once: the dictionary hands a text
// ("! create$$ ...") to the parser as the next statement. They bypass the
// checks of the statements that generate them, so a client or a program
// may type one only in a session of group 0.
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/parser/parser.h"
#include "compiler/program_context.h"
#include "dictionary/users/user_login.h"

namespace {

int systemDepth = 0;  // PRSParseCommand calls running

}  // namespace

int PRSParseCommand(const char *text) {
  PRSResetStatement(0);
  ERRResetArgs();
  RTRunner().pending = text ? text : "";
  ++systemDepth;
  // The text is the system's own: no '#' substitution, and the reader runs
  // no '@' directives for it.
  LexerState &lexer = PRSLexer();
  bool generated = lexer.generated;
  lexer.generated = true;
  int result = yyparse(yylex());
  lexer.generated = generated;
  --systemDepth;
  return result;
}

bool PRSGeneratedCommandAllowed() {
  if (systemDepth > 0 || OBJSessionUser().group == 0) return true;
  ERRRaise(EC_NOT_OWNER);
  return false;
}
