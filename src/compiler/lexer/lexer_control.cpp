// Control of the lexer between and around statements: the per-statement
// reset, the block, keyword, capture and substitution switches, the console
// prompts and the reading of program-call arguments.
#include <cstring>
#include <string>

#include "runtime/memory/allocator.h"
#include "compiler/compiler_hooks.h"
#include "compiler/builders/dml_builders.h"
#include "compiler/builders/expr_builders.h"
#include "compiler/builders/output_columns.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/builders/stored_expressions.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/changes/statement_capture.h"
#include "compiler/lexer/lexer.h"
#include "compiler/lexer/lexer_internal.h"
#include "compiler/names/local_names.h"
#include "runtime/start/options.h"
#include "compiler/parser/parser.h"
#include "compiler/program_context.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/os/string_utils.h"

// Prepares the shared lexer state for a statement and reads the arguments of a program call from
// the token stream. The reset first writes out an echo still pending from the last statement,
// provided it holds more than its prefix, and only then starts a new one. It also clears the
// capture and tree-builder state, so nothing carries over from a statement that stopped early. The
// mode switches set in between last until the next reset.
void PRSEndUnreadEcho() {
  LexerState &s = PRSLexer();
  if (s.echo.size() > s.echoPrefixLength) {
    s.echo += '\n';
    PRSEchoFlush();
  }
  s.echo.clear();
  s.echoPrefixLength = 0;
}

void PRSResetStatement(int textBlock) {
  LexerState &s = PRSLexer();
  PRSEndUnreadEcho();
  s.currentWord[0] = 0;
  s.currentWordToken = 0;
  s.tokenCount = 0;
  s.secretValues = false;
  s.connectStatement = false;
  s.echoMasked = false;
  s.readAfresh = true;
  s.level = -1;
  s.pushback = PRS_NO_PUSHBACK;
  s.readDepth = 0;
  s.marker = '#';
  s.inString = false;
  s.lastFrom = nullptr;
  s.localProcedure = nullptr;
  s.arrow = false;
  ProgramContext *ctx = PRSCurrentProgram();
  // The next statement begins just behind the last line read: position 120 with a last length of
  // 30 gives 150. Without a source it is 0.
  s.statementStart = ctx && ctx->source ? CHNPosition(ctx->source) + ctx->source->lastLength : 0;
  s.parenDepth = 0;
  s.closeParen = false;
  s.createCapture = true;
  s.serverCapture = true;
  s.captureDecided = false;
  s.captureHeld.clear();
  s.captureHeldRaw.clear();
  s.substitution = true;
  s.createLead = 0;
  s.setText = false;
  // Inside a text block words stay plain text and a backslash does not join lines, so both
  // switches go off together.
  s.keywords = !textBlock;
  s.continuation = !textBlock;
  s.sqlStyle = false;
  s.deleteWaitsForFrom = false;
  s.localEvaluation = false;
  s.changeOrDelete = false;
  s.gotoLabel = false;
  s.dictionaryLocked = false;
  s.multiUserCreate = CNFYes(OPT_MULTIUSER_CREATE);
  if (ctx && ctx->echoStatements && !ctx->console && !RTRunner().skipping) {
    // The statement's first line has not been read yet, hence the line number plus one. The prefix
    // length is kept so that an echo with no text after it can be told apart and dropped.
    s.echo = PRSEchoPrefix(ctx->name, TRCurrentContext()->lineNumber + 1);
    s.echoPrefixLength = s.echo.size();
  }
  DIRCaptureReset();
  // The per-statement state of the tree builders.
  CMPEndDeferral();
  CMPResetExprState();
  GSFreeConnectDescs();
  GSResetSetSpecs();
  GSClearTargets();
  if (CMPHooks().sqlResetAnalysis) CMPHooks().sqlResetAnalysis();
}

void PRSSetBlockMode(int on) {
  LexerState &s = PRSLexer();
  s.continuation = on != 0;
  s.keywords = on != 0;
}

void PRSSetKeywordMode(int on) { PRSLexer().keywords = on != 0; }
void PRSSetServerCapture(int on) { PRSLexer().serverCapture = on != 0; }
void PRSSetConstantSubstitution(int on) { PRSLexer().substitution = on != 0; }

void PRSInitPrompts() {
  LexerState &s = PRSLexer();
  s.prompts[0] = "> ";
  s.prompts[1] = ">> ";
  // These hooks let the run time and the dictionary call back into the lexer and parser, so they
  // must be set before either needs them.
  RTHooks().currentPrompt = PRSCurrentPrompt;
  DDHooks().directoryError = PRSDirectoryError;
  DDHooks().parseCommand = PRSParseCommand;
  DDHooks().storeExpression = FCStoreExpression;
}

const char *PRSCurrentPrompt() {
  const LexerState &s = PRSLexer();
  return RTRunner().halt ? s.prompts[1] : s.prompts[0];
}

int16_t PRSReadArguments(char *arguments[10], int firstToken, int mode, int16_t *count, bool *excess) {
  (void)mode;  // mode 0 is the only one
  for (int i = 0; i < 10; ++i) arguments[i] = nullptr;
  // Later words now arrive as plain text even if they spell a keyword. Recognition is not switched
  // back on here; the next statement reset does that.
  PRSSetKeywordMode(0);
  int16_t taken = 0;
  bool over = false;
  int slot = 1;
  std::string rest;
  // The text of firstToken is still in the token buffer, so the loop uses it before calling yylex
  // for the next one.
  for (int token = firstToken; token != END_OF_STATEMENT && token != END_OF_TEXT; token = yylex()) {
    const char *text = PRSTokenText();
    if (slot <= 9) {
      // Copied because the lexer reuses its two token buffers.
      arguments[slot++] = UTStrDup(text);
      ++taken;
      continue;
    }
    // Once one token did not fit, later ones are read but dropped even if short, so argument 0
    // never has a gap and the statement is still consumed to its end.
    if (over) continue;
    size_t length = rest.size() + (rest.empty() ? 0 : 1) + std::strlen(text);
    // With 250 characters joined, a token of 5 makes 256 and fits with its NUL; one of 6 makes 257
    // and is left out whole, not cut.
    if (length + 1 > PRS_ARGUMENT0_ROOM) {
      over = true;  // this token and the rest of the statement are left out
      continue;
    }
    if (!rest.empty()) rest += ' ';
    rest += text;
    ++taken;
  }
  // Stays null when nothing follows the ninth argument.
  if (!rest.empty()) arguments[0] = UTStrDup(rest.c_str());
  if (count) *count = taken;
  if (excess) *excess = over;
  return 0;
}
