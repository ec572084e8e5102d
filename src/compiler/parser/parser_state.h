// The state of the parser's current call, shared by the parse driver and
// the syntax-error report. Internal to the parser.
#pragma once
#include <string>

#include "compiler/lexer/lexer.h"
#include "compiler/parser/parser.h"

// The state of one yyparse call (reset at each call) and what it leaves
// for the runner.
struct ParserState {
  int firstToken = 0;
  TokenValue firstValue;
  std::string keyword;  // the first token's text
  TokenValue lastValue; // the lookahead's value
  bool firstPending = false;
  int tokensRead = 0;   // tokens handed to the parser in this call (the step count)
  int lastToken = 0;    // the lookahead
  int result = PRS_PARSED;
  int setContext = 0;   // the current set context
  char returnTo[PRG_NAME_MAX + 1] = {};  // the program of RETURN TO
  char lastName[PRG_NAME_MAX + 1] = {};  // the last label or procedure name
  int parameterCount = 0;                // parameters of the procedure header
  DictObject *definition = nullptr;      // the object whose definition the statement creates
};

ParserState &PRSParser();
