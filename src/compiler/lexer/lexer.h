// The lexer: the source reader PRSReadChar (source lines from the running
// program's channel, console prompts, echo, debug directives, '#'
// substitutions), the scanner yylex (words, numbers, strings, operators, the
// end of a statement) and the word classifier PRSClassifyWord (keywords,
// labels, local names, dictionary objects, qualified names, named
// constants). Its state exists once per process and is reset before every
// statement by PRSResetStatement.
#pragma once
#include <cstdint>
#include <string>

#include "dictionary/dict_types.h"
#include "runtime/memory/name_tree.h"
#include "runtime/memory/tree_pool.h"

// Tokens other than keywords (keyword tokens come from the keyword table)
// and the single characters, which are their own tokens.
enum LexToken : int {
  END_OF_TEXT = -1,
  WORD = 257,
  NUMBER = 258,
  STRING = 259,
  END_OF_STATEMENT = 260,
  NAME = 267,
  OBJECT_NAME = 268,
  QUALIFIED_NAME = 269,
  QUALIFIED_OBJECT = 270,
  BANG_NUMBER = 309,
  AT_NUMBER = 310,
  ARROW = 342,
  CASE_AT_END = 367,
  LABEL = 536,
  BLOCK_OPEN = 540,
  BLOCK_CLOSE = 541,
  // "! create$$ 16 set-text in directory": the kind number 16 after "!
  // create$$", and the IN before the directory (one not followed by '(').
  SET_TEXT_KIND = 613,
  SET_TEXT_IN = 614,
};

// Values of PRSReadChar beside the characters 0 to 255.
enum : int { PRS_END_OF_TEXT = -1, PRS_END_OF_LINE = -2, PRS_NO_PUSHBACK = -3 };

enum : int {
  PRS_LINE_MAX = 8000,       // characters of a source line
  PRS_TOKEN_ROOM = 32760,    // bytes of a token text with its NUL
  PRS_LEVELS = 4,            // the line and three substituted texts
  PRS_WORD_MAX = 18,         // the current word (a named constant's name)
  PRS_ARGUMENT0_ROOM = 257,  // the joined rest of a call line with its NUL
  PRS_VALUE_ROOM = 257,      // a named constant's value record
};

// A qualified name "qualifier.member": the qualifier's object, or the
// handle of the qualifier's text kept in the persistent region of the tree
// pool while references are deferred.
struct QualifiedName {
  DictObject *qualifier = nullptr;
  DictObject *member = nullptr;
  TreePoolHandle qualifierText = TR_NULL_HANDLE;
  int16_t length = 0;
};

// The value the parser receives with a token: a number (NUMBER, BANG_NUMBER,
// AT_NUMBER, a keyword's sub-code), the token text (WORD, STRING, NAME,
// LABEL), the object (OBJECT_NAME) or the qualified-name record.
struct TokenValue {
  int32_t number = 0;
  const char *text = nullptr;
  DictObject *object = nullptr;
  QualifiedName *qualified = nullptr;
};

// The parser's value cell.
extern TokenValue yylval;

struct LexerState {
  // Source reader.
  char line[PRS_LINE_MAX + 1] = {};
  const char *levelText[PRS_LEVELS] = {};  // next character of each level
  int level = -1;                          // -1: a new line must be read
  int pushback = PRS_NO_PUSHBACK;
  int marker = '#';                        // -1 while the character after a backslash in a string is read
  bool inString = false;
  int readDepth = 0;
  const char *lastFrom = nullptr;          // where the character last taken from a level stood
  std::string echo;                        // the statement echo of the current line, written at its end
  size_t echoPrefixLength = 0;             // the "%s[%d] " prefix at its start, 0 when none
  // Token texts: two buffers used alternately; lengths count the NUL.
  char tokenText[2][PRS_TOKEN_ROOM] = {};
  int tokenLength[2] = {1, 1};
  bool tokenOverflow = false;              // 4002 was reported for the current token
  int current = 0;
  QualifiedName qualified[2];
  // The last named constant replaced by its value, and at which token.
  char currentWord[PRS_WORD_MAX + 1] = {};
  int currentWordToken = 0;
  int tokenCount = 0;
  int lookahead = 0;
  bool readAfresh = true;
  int parenDepth = 0;
  bool closeParen = false;
  // Switches.
  bool keywords = true;
  bool continuation = true;  // a backslash outside strings continues the statement
  bool substitution = true;
  // The statement is a generated command: no '#' substitution in it.
  bool generated = false;
  int createLead = 0;    // 1 after a leading '!', 2 after "! create$$"
  bool setText = false;  // reading the set text of "! create$$ 16"
  bool arrow = false;
  bool createCapture = true;  // statement may be captured for the change log
  bool serverCapture = true;  // statement may be captured as a server statement
  bool captureDecided = false;
  std::string captureHeld;    // characters of the first token, until it is classified
  std::string captureHeldRaw; // '1' for each held character read inside a string
  bool dictionaryLocked = false;
  bool multiUserCreate = false;  // the option, read at each statement start
  // Statement marks.
  bool sqlStyle = false;
  bool deleteWaitsForFrom = false;
  bool localEvaluation = false;
  // The statement begins with CHANGE or DELETE (read by the server-part
  // analysis: such a statement is never one whole server statement).
  bool changeOrDelete = false;
  bool gotoLabel = false;
  // The statement begins with LOGIN or PASSWORD (or is a CONNECT that has
  // reached its USING): its other tokens are secrets, shown as "****" in
  // errors and in the statement echo.
  bool secretValues = false;
  bool connectStatement = false;  // the statement begins with CONNECT
  bool echoMasked = false;  // the statement begins with GOTO: its next word is a label
  // The local-procedure entry of a word found in the program's local-procedure tree.
  NameTreeNode *localProcedure = nullptr;
  int32_t statementStart = 0;  // program file position where the statement begins
  // The channel the current line was read from and its position just after
  // that line: while both still hold, the line is the one the source stands
  // at (no jump or call has moved the source since).
  const void *lineSource = nullptr;
  int32_t lineEnd = 0;
  bool directoryDump = false;  // set by the "dumpdir" directive
  const char *prompts[2] = {"", ""};  // "> " and ">> "
};

LexerState &PRSLexer();

// The next source character (0 to 255), PRS_END_OF_LINE or PRS_END_OF_TEXT.
int PRSReadChar();
// The next token; its text is left in the current token buffer, its value in yylval.
int yylex();
// Scans the rest of a word that begins with first and classifies it.
int PRSClassifyWord(int first);

// Per-statement reset; with textBlock keyword recognition stays off.
void PRSResetStatement(int textBlock);
// Before the next statement (not one inside a text block, given by
// textBlock): what is left of a statement that stopped before its end (an
// error) is dropped whole, the rest of its line and every line that a
// continuation outside strings joins to it, so that no part of a failed
// statement runs as a statement of its own.
void PRSDropStatementRest(int textBlock);
// Keyword recognition and continuation handling on or off together (off
// for text blocks and while the runner skips source), and keyword
// recognition alone.
void PRSSetBlockMode(int on);
void PRSSetKeywordMode(int on);
// Capture of the statement text as a server statement.
void PRSSetServerCapture(int on);
// Replacement of named constants by their values (the parser clears it
// before the object name of some constructs; every word sets it again).
void PRSSetConstantSubstitution(int on);
// Sets the console prompts "> " and ">> " and gives the line editor the
// current one; fills the dictionary's hook for directory errors.
void PRSInitPrompts();
// ">> " while the break console runs, else "> " (empty before PRSInitPrompts).
const char *PRSCurrentPrompt();
// Turns the current line of a text block into an output statement.
void PRSTextBlockLine();
// The "%s[%d] " prefix of an echoed or traced line: the program's name (at
// most 18 characters) and the source line number.
std::string PRSEchoPrefix(const char *programName, int lineNumber);

// Reads the arguments of a program call (mode 0): firstToken and up to
// eight further tokens become arguments 1 to 9, the rest of the statement
// joined with single blanks argument 0 (at most 256 characters). The
// statement is always read to its end; *excess is set when text had to be
// left out of argument 0. *count is the number of tokens taken. The slots
// get copies from MEMAlloc. Result 0.
int16_t PRSReadArguments(char *arguments[10], int firstToken, int mode, int16_t *count, bool *excess);

// The current token's text and its length (with the NUL).
const char *PRSTokenText();
int PRSTokenLength();
// Appends one byte to the token text (4002 beyond 32,759 bytes).
void PRSAppendChar(int c);
bool PRSIsWordChar(int c);
// The value of a hexadecimal digit, or -1.
int PRSHexDigit(int c);
void PRSSwapTokenBuffer();
// Replaces the current word (a Constant object) by its value: NUMBER or STRING.
int PRSConstantToken(DictObject *constant);
// Pushes the text as argument 2 and reports 4003; the code.
int16_t PRSInternalError(const char *text);
// Pushes the token text as argument 3 and reports the code (3003 as 4007,
// 3006 as 4009); the code reported.
int16_t PRSDirectoryError(int16_t code);
