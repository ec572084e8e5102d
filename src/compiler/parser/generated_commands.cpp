// Generated dictionary commands run at once: the dictionary hands a text
// ("! create$$ ...") to the parser as the next statement.
#include "errors.h"
#include "lexer/lexer.h"
#include "parser.h"
#include "program_context.h"

int PRSParseCommand(const char *text) {
  PRSResetStatement(0);
  ERRResetArgs();
  RTRunner().pending = text ? text : "";
  return yyparse(yylex());
}
