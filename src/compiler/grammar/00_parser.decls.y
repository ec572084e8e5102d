/* The parser's settings, its value type and the tokens every family uses.
   The grammar is joined from one declarations part and one rules part per
   statement family; the actions call the routines of statement_actions.h. */
%code requires {
#include <cstdint>
#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"
struct QualifiedName;
}
%code {
#include "compiler/parser/statement_actions.h"
static int prslex();
static void prserror(const char *message);
#define YYINITDEPTH 150
#define YYMAXDEPTH 150
// An action's outcome: keep parsing, or end the call with its result.
#define PRS_ACT(call)                                       \
  do {                                                      \
    int actResult_ = (call);                                \
    if (actResult_ != PRS_CONTINUE) {                       \
      PRSSetResult(actResult_);                             \
      if (actResult_ == PRS_FAILED) YYABORT;                \
      YYACCEPT;                                             \
    }                                                       \
  } while (0)
// An action that acts outside the tree pool first ends a statement that
// already has an error.
#define PRS_GUARD() PRS_ACT(PRSHalted() ? PRS_FAILED : PRS_CONTINUE)
}
%define api.prefix {prs}
%define api.token.prefix {TOK_}
%define parse.error custom
%expect 0
%union {
  int32_t number;
  const char *text;
  DictObject *object;
  QualifiedName *qualified;
  TreePoolHandle handle;
}
%token <text> WORD 257 STRING 259 NAME 267 LABEL 536
%token <number> NUMBER 258
%token END_OF_STATEMENT 260
%token <object> OBJECT_NAME 268
%token <qualified> QUALIFIED_NAME 269 QUALIFIED_OBJECT 270
%token HALT 1023
%type <handle> statement
%start line
