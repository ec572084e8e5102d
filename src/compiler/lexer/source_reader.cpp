// The source reader PRSReadChar: source lines of the running program (or its
// pending statement), console prompts, line and statement echo, the debug
// directives of '@' lines, '#' substitutions of program arguments and named
// parameters, and the capture of the statement text.
#include <cctype>
#include <cstdio>
#include <cstring>

#include "runtime/os/break_flag.h"
#include "storage/files/buffer_cache.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/directory/dm_directives.h"
#include "dictionary/changes/statement_capture.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/lexer/lexer_internal.h"
#include "compiler/nodes/compiler_flags.h"
#include "dictionary/objects/object_cache.h"
#include "runtime/os/os_services.h"
#include "compiler/program_context.h"
#include "runtime/memory/stmt_context.h"
#include "dictionary/users/user_login.h"

TokenValue yylval;

LexerState &PRSLexer() {
  static LexerState state;
  return state;
}

void PRSWriteOutput(const std::string &text) {
  TextChannel *channel = PRSTraceOutput();
  if (channel && !text.empty()) CHNWriteLine(channel, text.c_str());
}

TextChannel *PRSTraceOutput() {
  const CompilerHooks &h = CMPHooks();
  TextChannel *trace = h.traceChannel ? h.traceChannel() : nullptr;
  if (trace) return trace;
  return h.outputChannel ? h.outputChannel() : nullptr;
}

void PRSEchoFlush() {
  LexerState &s = PRSLexer();
  PRSWriteOutput(s.echo);
  s.echo.clear();
  s.echoPrefixLength = 0;
}

std::string PRSEchoPrefix(const char *programName, int lineNumber) {
  char prefix[PRG_NAME_MAX + 16];
  std::snprintf(prefix, sizeof prefix, "%.18s[%d] ", programName ? programName : "", lineNumber);
  return prefix;
}

namespace {

enum : int {
  ERR_SUBSTITUTION_DEPTH = 4004,
  ERR_ARGUMENT_WHILE_COMPILING = 4037,
  ERR_OLD_ARGUMENT_FORM = 4050,
  ERR_NAME_WHILE_COMPILING = 4051,
  ERR_ARG_PATH = 5,
};

// The directives that change the system record or the override are
// obeyed only in sessions of group 0; elsewhere they raise 9985.
bool mayChangeSystem() {
  if (OBJSessionUser().group == 0) return true;
  ERRRaise(EC_NOT_OWNER);
  return false;
}

// The '@' directives of the data manager; the line then reads as empty.
void runDirective(LexerState &s) {
  const char *text = s.line + 1;
  bool changes = std::strncmp(text, "setdm", 5) == 0 || std::strncmp(text, "setdlog", 7) == 0 ||
                 std::strncmp(text, "syser", 5) == 0;
  if (changes && !mayChangeSystem()) {
    // Refused: the line reads as empty.
  } else if (std::strncmp(text, "setdm", 5) == 0) {
    short number = 0;
    char word[64] = {};
    std::sscanf(text + 5, "%hd %63s", &number, word);
    DMSetSys(number, word[0]);
  } else if (std::strncmp(text, "setdlog", 7) == 0) {
    long number = 0;
    std::sscanf(text + 7, "%ld", &number);
    DMSetLogSeqNo(number);
  } else if (std::strncmp(text, "chkdm", 5) == 0) {
    DMChkSys();
  } else if (std::strncmp(text, "syser", 5) == 0) {
    DIRSetSysOverride(1);
  } else if (std::strncmp(text, "dumpdir", 7) == 0) {
    s.directoryDump = true;
  }
  s.line[0] = 0;
}

// Reads one line from the program's channel; true when one was read.
bool readSourceLine(LexerState &s, ProgramContext *ctx) {
  bool breakBefore = RTBreakFlag() != 0;
  if (CHNReadLine(ctx->source, s.line, int(sizeof s.line))) return true;
  // A channel failure during the read is cleared and the line read once more.
  if (!breakBefore && RTBreakFlag() && TRCurrentContext()->errorCode == EC_CHANNEL_BROKEN) {
    RTSetBreakFlag(0);
    return CHNReadLine(ctx->source, s.line, int(sizeof s.line)) != nullptr;
  }
  return false;
}

// Notes where the source stands once the current line is in the buffer.
void noteLineSource(LexerState &s, const ProgramContext *ctx) {
  s.lineSource = ctx ? ctx->source : nullptr;
  s.lineEnd = ctx && ctx->source ? CHNPosition(ctx->source) + ctx->source->lastLength : 0;
}

// Level -1: a new line becomes level 0, the pending statement first unless
// takePending is false. 0 when one was read, else the character to deliver
// (end of text, or an end of line after the console was opened again).
int readLine(LexerState &s, bool takePending = true) {
  RunnerState &r = RTRunner();
  ProgramContext *ctx = r.current;
  if (takePending && !r.pending.empty()) {
    std::snprintf(s.line, sizeof s.line, "%s", r.pending.c_str());
    r.pending.clear();
    s.level = 0;
    s.levelText[0] = s.line;
    noteLineSource(s, ctx);
    return 0;
  }
  if (!ctx || !ctx->source) return PRS_END_OF_TEXT;
  if (ctx->console) {
    CHNPrintConsole(PRSCurrentPrompt());
    BIODiscardCache(1);
  }
  StmtContext *stmt = TRCurrentContext();
  stmt->retryFlag = 0;
  if (ctx->accounting && s.tokenCount <= 1) OSTimes(r.statementTimes);
  s.line[0] = 0;
  if (!readSourceLine(s, ctx)) {
    s.line[0] = 0;
    if (!ctx->console || r.halt || r.consoleEndsAtEnd) return PRS_END_OF_TEXT;
    // The console starts again from its path. A memory file cannot get new
    // lines: opening it again would give empty lines for ever.
    if (ctx->source->kind == CHN_MEMFILE) return PRS_END_OF_TEXT;
    CHNClose(ctx->source);
    int16_t rc = CHNOpen(ctx->path, CHN_READ, ctx->source);
    if (rc == 0) return PRS_END_OF_LINE;
    ERRPushText(ERR_ARG_PATH, ctx->path);
    ERRRaise(rc);
    return PRS_END_OF_TEXT;
  }
  s.level = 0;
  s.levelText[0] = s.line;
  noteLineSource(s, ctx);
  ++stmt->lineNumber;
  if (ctx->echoLines && !r.skipping) {
    std::string echoed = ctx->console ? std::string() : PRSEchoPrefix(ctx->name, stmt->lineNumber);
    echoed += s.line;
    echoed += '\n';
    PRSWriteOutput(echoed);
  }
  if (r.halt && s.line[0] == 0) r.pending = "RETURN";
  if (s.line[0] == '@') runDirective(s);
  return 0;
}

// Length of a '#' substitution form at p ("#d", "#<d>", "#<name>"), 0 when
// p starts none. *argument gets the digit of an argument form, or -1 for
// the name form (the name then stands at p + 2, *nameLength long).
int substitutionForm(const char *p, int *argument, int *nameLength) {
  if (std::isdigit(static_cast<unsigned char>(p[1]))) {
    *argument = p[1] - '0';
    return 2;
  }
  if (p[1] != '<') return 0;
  if (std::isdigit(static_cast<unsigned char>(p[2]))) {
    if (p[3] != '>') return 0;
    *argument = p[2] - '0';
    return 4;
  }
  int n = 0;
  while (n <= PRS_WORD_MAX && PRSIsWordChar(static_cast<unsigned char>(p[2 + n]))) ++n;
  if (n < 1 || n > PRS_WORD_MAX || p[2 + n] != '>') return 0;
  *argument = -1;
  *nameLength = n;
  return n + 3;
}

// Steps 2 to 6 of the reader: the next character of the current level.
int nextCharacter(LexerState &s) {
  if (s.level < 0) {
    int rc = readLine(s);
    if (rc != 0) return rc;
  }
  while (s.level >= 0 && *s.levelText[s.level] == 0) --s.level;
  if (s.level < 0) return PRS_END_OF_LINE;
  const char *p = s.levelText[s.level];
  int c = static_cast<unsigned char>(*p);
  s.lastFrom = p;
  s.levelText[s.level] = p + 1;
  // Substituted text inside a string is not scanned again; a generated
  // command is taken as it stands.
  if (c != s.marker || s.generated || (s.inString && s.level > 0)) return c;
  int argument = 0, nameLength = 0;
  int length = substitutionForm(p, &argument, &nameLength);
  if (length == 0) return c;
  const RunnerState &r = RTRunner();
  bool compiling = CMPFlags().compileMode;
  if (argument >= 0 && length == 2) ERRRaise(ERR_OLD_ARGUMENT_FORM);
  if (argument >= 0 && compiling) {
    ERRRaise(ERR_ARGUMENT_WHILE_COMPILING);
    return c;
  }
  if (s.level >= PRS_LEVELS - 1) {
    ERRRaise(ERR_SUBSTITUTION_DEPTH);
    return c;
  }
  if (argument < 0 && compiling) ERRRaise(ERR_NAME_WHILE_COMPILING);
  const char *text = nullptr;
  if (argument >= 0) {
    if (r.current) text = r.current->arguments[argument];
  } else if (DDNameNode *node = DDInternName(p + 2, nameLength, false)) {
    text = static_cast<const char *>(node->value);
  }
  s.levelText[s.level] = p + length;
  if (text && *text) {
    ++s.level;
    s.levelText[s.level] = text;
  }
  return PRSReadChar();
}

// Statement echo of one delivered character (depth 0).
void echo(LexerState &s, int c) {
  if (c == PRS_END_OF_LINE) {
    s.echo += '\n';
    PRSEchoFlush();
  } else if (c == '%' && !s.inString) {
    s.echo += s.lastFrom && *s.lastFrom == '%' ? s.lastFrom : "%";
    s.echo += '\n';
    PRSEchoFlush();
  } else if (c == PRS_END_OF_TEXT) {
    PRSEchoFlush();
  } else if (s.secretValues) {
    // The values of LOGIN and PASSWORD are never echoed.
    bool blank = !s.echo.empty() && (s.echo.back() == ' ' || s.echo.back() == '\t');
    if (!s.echoMasked) s.echo += blank ? "****" : " ****";
    s.echoMasked = true;
  } else {
    s.echo += char(c);
  }
}

void capture(LexerState &s, int c) {
  if (c == PRS_END_OF_TEXT) return;
  int ch = (c == PRS_END_OF_LINE || (c == '%' && !s.inString)) ? 0 : c;
  int raw = s.inString ? 1 : 0;
  if (!s.captureDecided) {
    s.captureHeld += char(ch);
    s.captureHeldRaw += char('0' + raw);
    return;
  }
  if (PRSCaptureOn()) DIRCaptureAppend(ch, raw);
}

// Whether the statement goes on in the line after text, which is what is
// left of its current line: a backslash outside strings continues the
// statement, one inside a string before a blank or the line's end continues
// the string; a '%' outside strings or the line's end ends the statement.
// *quote is the quote of a string still open, 0 outside strings.
bool continuesAfter(const std::string &text, int *quote) {
  const bool hexEscapes = CMPSwitches().hexEscapes;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (*quote) {
      if (c == *quote) {
        *quote = 0;
      } else if (c == '\\') {
        if (i + 1 == text.size() || text[i + 1] == ' ') return true;
        // With hex escapes the character after the backslash goes with it;
        // without them it is read again as an ordinary one.
        if (hexEscapes) ++i;
      }
    } else if (c == '%') {
      return false;
    } else if (c == '\'' || c == '"') {
      *quote = c;
    } else if (c == '\\') {
      return true;
    }
  }
  return false;
}

}  // namespace

void PRSDropStatementRest(int textBlock) {
  LexerState &s = PRSLexer();
  if (s.level < 0) return;  // the statement was read to its end
  PRSEndUnreadEcho();
  const ProgramContext *ctx = RTRunner().current;
  const bool atLine = ctx && ctx->source && ctx->source == s.lineSource &&
                      CHNPosition(ctx->source) + ctx->source->lastLength == s.lineEnd;
  if (textBlock || !s.continuation || !atLine) return;
  // What the reader has not handed out yet: the character the scanner
  // looked ahead at, one put back, and the rest of each level down to the line.
  std::string rest;
  if (!s.readAfresh && s.lookahead >= 0) rest += char(s.lookahead);
  if (s.pushback >= 0) rest += char(s.pushback);
  for (int level = s.level; level >= 0; --level) rest += s.levelText[level];
  int quote = 0;
  while (continuesAfter(rest, &quote)) {
    s.level = -1;
    if (readLine(s, false) != 0 || s.level < 0) break;
    rest = s.line;
  }
  s.level = -1;
  s.readAfresh = true;
  s.pushback = PRS_NO_PUSHBACK;
}

bool PRSCaptureOn() {
  const LexerState &s = PRSLexer();
  const CompilerSwitches &w = CMPSwitches();
  int serverMode = CMPFlags().compileMode ? w.serverModeCompile : w.serverModeInterpret;
  return (s.multiUserCreate && s.createCapture) || ((serverMode == 2 || serverMode == 3) && s.serverCapture);
}

void PRSDecideCapture() {
  LexerState &s = PRSLexer();
  if (s.captureDecided) return;
  s.captureDecided = true;
  if (PRSCaptureOn() && !RTRunner().skipping) {
    for (size_t i = 0; i < s.captureHeld.size(); ++i)
      DIRCaptureAppend(static_cast<unsigned char>(s.captureHeld[i]), s.captureHeldRaw[i] == '1');
  }
  s.captureHeld.clear();
  s.captureHeldRaw.clear();
}

int PRSReadChar() {
  LexerState &s = PRSLexer();
  ++s.readDepth;
  int c;
  bool putBack = false;
  if (s.pushback != PRS_NO_PUSHBACK) {
    c = s.pushback;
    s.pushback = PRS_NO_PUSHBACK;
    putBack = true;
  } else {
    c = nextCharacter(s);
  }
  --s.readDepth;
  // A character put back was echoed and captured when it was first read.
  if (s.readDepth == 0 && !putBack && !RTRunner().skipping) {
    const ProgramContext *ctx = RTRunner().current;
    if (ctx && ctx->echoStatements) echo(s, c);
    capture(s, c);
  }
  return c;
}
