// The scanner yylex: characters of the source reader become tokens (words
// through the word classifier, numbers, quoted strings with their escapes,
// the end of a statement, operators and the two-character tokens), and the
// small routines on the token text.
#include <cctype>
#include <climits>
#include <cstring>

#include "compiler/compiler_switches.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/keywords.h"
#include "compiler/lexer/lexer.h"
#include "compiler/lexer/lexer_internal.h"
#include "compiler/program_context.h"

namespace {

enum : int {
  ERR_STRING_AT_LINE_END = 4000,
  ERR_TOKEN_TOO_LONG = 4002,
  ERR_BARE_WORD = 4409,
  ERR_ARG_WORD = 3,
};

constexpr int kSetTextKind = 16;  // the definition kind of a named set's text

bool isDigit(int c) { return c >= '0' && c <= '9'; }

// value * 10 + digit, held at INT32_MAX instead of wrapping round.
int32_t addDigit(int32_t value, int c) {
  int digit = c - '0';
  if (value > (INT32_MAX - digit) / 10) return INT32_MAX;
  return value * 10 + digit;
}

// After "case", "startcase" or "when": blanks, tabs, '%' comments and line
// ends are skipped; crossing a '%' or a line end makes the token CASE_AT_END.
int caseToken(LexerState &s, int token) {
  int c = s.lookahead;
  bool crossed = false;
  for (;;) {
    if (c == ' ' || c == '\t') {
      c = PRSReadChar();
    } else if (c == '%') {
      s.level = -1;
      crossed = true;
      c = PRSReadChar();
    } else if (c == PRS_END_OF_LINE) {
      crossed = true;
      c = PRSReadChar();
    } else {
      break;
    }
  }
  s.lookahead = c;
  return crossed ? CASE_AT_END : token;
}

int number(LexerState &s, int c) {
  int32_t value = 0;
  while (isDigit(c)) {
    PRSAppendChar(c);
    value = addDigit(value, c);
    c = PRSReadChar();
  }
  if (c == '.') {
    PRSAppendChar(c);
    c = PRSReadChar();
    while (isDigit(c)) {
      PRSAppendChar(c);
      c = PRSReadChar();
    }
  }
  if (!PRSIsWordChar(c)) {
    s.lookahead = c;
    yylval.number = value;
    return NUMBER;
  }
  while (PRSIsWordChar(c)) {
    PRSAppendChar(c);
    c = PRSReadChar();
  }
  s.lookahead = c;
  if (CMPSwitches().bareWordWarning) {
    ERRPushText(ERR_ARG_WORD, PRSTokenText());
    ERRRaise(ERR_BARE_WORD);
  }
  return STRING;
}

// A backslash inside a string: the escape, or the continuation of the
// string on the next line.
void escape(LexerState &s) {
  s.marker = -1;
  int c = PRSReadChar();
  if (c == ' ' || c == PRS_END_OF_LINE) {
    s.level = -1;  // the rest of the line is dropped
  } else if (c == PRS_END_OF_TEXT) {
    s.pushback = c;
  } else if (!CMPSwitches().hexEscapes) {
    PRSAppendChar('\\');
    s.pushback = c;
  } else if (int high = PRSHexDigit(c); high < 0) {
    PRSAppendChar(c);
  } else {
    int next = PRSReadChar();
    int low = PRSHexDigit(next);
    if (low < 0) {
      PRSAppendChar(high);
      s.pushback = next;
    } else {
      PRSAppendChar(high * 16 + low);
    }
  }
  s.marker = '#';
}

int quoted(LexerState &s, int quote) {
  s.inString = true;
  for (;;) {
    int c = PRSReadChar();
    if (c == quote) break;
    if (c == PRS_END_OF_LINE || c == PRS_END_OF_TEXT) {
      ERRRaise(ERR_STRING_AT_LINE_END);
      s.inString = false;
      s.lookahead = c;
      return STRING;
    }
    if (c == '\\')
      escape(s);
    else
      PRSAppendChar(c);
  }
  s.inString = false;
  s.readAfresh = true;
  return STRING;
}

// '!' or '@', with the number that follows it.
int markedNumber(LexerState &s, int mark) {
  PRSAppendChar(mark);
  int c = PRSReadChar();
  if (!isDigit(c)) {
    s.lookahead = c;
    return mark;
  }
  int32_t value = 0;
  while (isDigit(c)) {
    PRSAppendChar(c);
    value = addDigit(value, c);
    c = PRSReadChar();
  }
  s.lookahead = c;
  yylval.number = value;
  return mark == '!' ? BANG_NUMBER : AT_NUMBER;
}

// Operators and the two-character tokens.
int other(LexerState &s, int c) {
  PRSAppendChar(c);
  if (c == '(') ++s.parenDepth;
  if (c == ')') s.closeParen = true;
  if (c != '-' && c != '<' && c != '>' && c != '*' && c != '(' && c != ':') {
    s.readAfresh = true;
    return c;
  }
  int next = PRSReadChar();
  if (c == '-' && next == '>') {
    s.arrow = true;
    s.readAfresh = true;
    return ARROW;
  }
  int token = 0;
  if (c == '<' && next == '<') token = BLOCK_OPEN;
  if (c == '>' && next == '>') token = BLOCK_CLOSE;
  if (c == '*' && next == '*') token = '^';
  if (c == '(' && next == ':') {
    --s.parenDepth;
    token = '[';
  }
  if (c == ':' && next == ')') token = ']';
  if (token) {
    s.readAfresh = true;
    return token;
  }
  s.lookahead = next;
  return c;
}

int scan(LexerState &s) {
  for (;;) {
    ++s.tokenCount;
    PRSSwapTokenBuffer();
    s.marker = '#';
    s.inString = false;
    yylval = TokenValue();
    int c = s.readAfresh ? PRSReadChar() : s.lookahead;
    s.readAfresh = false;
    while (c == ' ' || c == '\t') c = PRSReadChar();
    if (s.closeParen) {
      --s.parenDepth;
      s.closeParen = false;
    }
    if (c == '!' || c == '@') return markedNumber(s, c);
    if (c == PRS_END_OF_TEXT) {
      s.readAfresh = true;
      return END_OF_TEXT;
    }
    if (PRSIsWordChar(c) && !isDigit(c)) {
      int token = PRSClassifyWord(c);
      if (token == KW_CASE) token = caseToken(s, token);
      s.substitution = true;
      return token;
    }
    if (isDigit(c) || c == '.') return number(s, c);
    if (c == '\'' || c == '"') return quoted(s, c);
    if (c == '%' || c == PRS_END_OF_LINE) {
      s.level = -1;
      s.readAfresh = true;
      return END_OF_STATEMENT;
    }
    if (c != '\\') return other(s, c);
    if (!s.continuation) {
      PRSAppendChar(c);
      s.readAfresh = true;
      return STRING;
    }
    // The statement goes on with the first token of the next line.
    s.level = -1;
    s.readAfresh = true;
    --s.tokenCount;
    s.current ^= 1;  // back to the previous token's buffer, its text kept
    const ProgramContext *ctx = RTRunner().current;
    if (ctx && ctx->echoStatements && !RTRunner().skipping) {
      s.echo += '\n';
      PRSEchoFlush();
    }
  }
}

// "! create$$ 16 text in directory": the kind number gets its own token,
// and in the set text that follows an IN not followed by '(' (a list or a
// subquery) is the one before the directory, so that the general set
// description can stand before it.
int setTextToken(LexerState &s, int token) {
  if (s.tokenCount == 1) s.createLead = token == '!' ? 1 : 0;
  if (s.tokenCount == 2) s.createLead = s.createLead == 1 && token == KW_CREATE ? 2 : 0;
  if (s.tokenCount == 3 && s.createLead == 2 && token == NUMBER && yylval.number == kSetTextKind) {
    s.setText = true;
    return SET_TEXT_KIND;
  }
  if (!s.setText || token != KW_IN) return token;
  int c = s.readAfresh ? PRSReadChar() : s.lookahead;
  while (c == ' ' || c == '\t') c = PRSReadChar();
  s.lookahead = c;
  s.readAfresh = false;
  return c == '(' ? token : int(SET_TEXT_IN);
}

}  // namespace

int yylex() {
  LexerState &s = PRSLexer();
  int token = setTextToken(s, scan(s));
  if (s.tokenCount == 1) {
    s.secretValues = token == KW_LOGIN || token == KW_PASSWORD;
    s.connectStatement = token == KW_CONNECT;
  } else if (s.connectStatement && token == KW_USING) {
    // The connect texts after USING hold the password.
    s.secretValues = true;
  }
  if (!yylval.text && !yylval.object && !yylval.qualified) yylval.text = PRSTokenText();
  if (s.tokenCount >= 1) PRSDecideCapture();
  return token;
}

const char *PRSTokenText() {
  const LexerState &s = PRSLexer();
  return s.tokenText[s.current];
}

int PRSTokenLength() {
  const LexerState &s = PRSLexer();
  return s.tokenLength[s.current];
}

void PRSAppendChar(int c) {
  LexerState &s = PRSLexer();
  int &length = s.tokenLength[s.current];
  char *text = s.tokenText[s.current];
  if (length >= PRS_TOKEN_ROOM) {
    // Reported once per token; the bytes beyond are dropped.
    if (!s.tokenOverflow) ERRRaise(ERR_TOKEN_TOO_LONG);
    s.tokenOverflow = true;
    return;
  }
  text[length - 1] = char(c);
  text[length] = 0;
  ++length;
}

bool PRSIsWordChar(int c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || isDigit(c) || c == '_' || c == '$';
}

int PRSHexDigit(int c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

void PRSSwapTokenBuffer() {
  LexerState &s = PRSLexer();
  s.current ^= 1;
  s.tokenLength[s.current] = 1;
  s.tokenText[s.current][0] = 0;
  s.tokenOverflow = false;
}
