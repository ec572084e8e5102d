// The parse driver around the generated parser: the tokens it is handed,
// its result, the syntax-error and stack-exhaustion reports, and yyparse.
#include "dictionary/definitions/definitions.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/parser/parser_state.h"
#include "compiler/parser/statement_actions.h"
#include "statements.hpp"

namespace {

// Feeds the generated parser one statement at a time. yyparse records the token its caller has
// already read, resets most of the shared ParserState and runs prsparse. PRSNextToken replays that
// first token, then reads on through yylex, copying each value into the parser's cell by token
// kind. PRSSetResult leaves the outcome in the same state, and yyparse returns it only when
// prsparse gives 0.
void setTokenValue(int token, const TokenValue &value, PRSSTYPE *cell) {
  switch (token) {
    case WORD:
    case STRING:
    case NAME:
    case LABEL:
      cell->text = value.text ? value.text : "";
      break;
    case OBJECT_NAME:
      cell->object = value.object;
      break;
    case QUALIFIED_NAME:
    case QUALIFIED_OBJECT:
      cell->qualified = value.qualified;
      break;
    default:
      cell->number = value.number;
  }
}

}  // namespace

ParserState &PRSParser() {
  static ParserState state;
  return state;
}

int PRSNextToken(PRSSTYPE *cell) {
  ParserState &p = PRSParser();
  int token;
  TokenValue value;
  // After an error no more text is read: the halt token, which fits no rule, makes the parse stop.
  if (ERRStatementErrorCount() > 0) {
    token = PRS_HALT_TOKEN;
  } else if (p.firstPending) {
    p.firstPending = false;
    token = p.firstToken;
    value = p.firstValue;
  } else {
    token = yylex();
    value = yylval;
  }
  if (token < 0) token = 0;  // the end of the text ends the input
  ++p.tokensRead;
  p.lastToken = token;
  p.lastValue = value;
  setTokenValue(token, value, cell);
  return token;
}

void PRSReportSyntaxError() {
  ParserState &p = PRSParser();
  PRSSyntaxError(p.tokensRead, p.setContext);
}

void PRSStackOverflow() { PRSInternalError("yacc stack overflow"); }

void PRSSetResult(int result) { PRSParser().result = result; }

void PRSSetDefinitionObject(DictObject *object) { PRSParser().definition = object; }

void PRSEraseHalfMadeDefinition() {
  ParserState &p = PRSParser();
  DictObject *made = p.definition;
  // Forgotten before the erase, so a second call finds nothing to erase.
  p.definition = nullptr;
  if (made != nullptr && PRSLexer().multiUserCreate) DIREraseObject(made, 0);
}

int yyparse(int firstToken) {
  ParserState &p = PRSParser();
  p.firstToken = firstToken;
  p.firstValue = yylval;
  p.firstPending = true;
  // Taken before PRSNextToken moves the lexer past the first token.
  p.keyword = PRSTokenText();
  p.tokensRead = 0;
  p.lastToken = 0;
  p.result = PRS_PARSED;
  p.returnTo[0] = 0;
  int rc = prsparse();
  // A statement stopped by an error leaves no half-made definition; the
  // object is the statement's only.
  if (ERRStatementErrorCount() > 0) PRSEraseHalfMadeDefinition();
  // Cleared at the end, not the start, because the object may be set before yyparse runs.
  p.definition = nullptr;
  CMPFlags().definitionCompile = false;
  return rc == 0 ? p.result : PRS_FAILED;
}
