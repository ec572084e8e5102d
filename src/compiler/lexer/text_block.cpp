// A line of a text block as an output statement: its text (with the
// backslash escapes of '#', '\' and '$', and a '$' at the line's end for
// "no line end") becomes a one-column output node, which is dispatched.
#include <cstring>
#include <string>

#include "compiler/builders/output_columns.h"
#include "compiler/builders/expr_builders.h"
#include "compiler/compiler_hooks.h"
#include "compiler/dispatcher/dispatcher.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"

void PRSTextBlockLine() {
  LexerState &s = PRSLexer();
  bool lineLeft = s.level >= 0;
  // The token text of "<<" is its first character; the reader stands right
  // after the two.
  const char *at = lineLeft ? s.levelText[0] : nullptr;
  bool afterOpen = s.level == 0 && std::strcmp(PRSTokenText(), "<") == 0 && at - s.line >= 2 && at[-1] == '<' &&
                   at[-2] == '<';
  if (afterOpen) {
    // Only what follows "<<" on its line belongs to the block.
    if (!lineLeft) return;
    const char *rest = s.levelText[0];
    while (*rest == ' ' || *rest == '\t') ++rest;
    if (s.level == 0 && *rest == 0) {
      s.level = -1;
      s.readAfresh = true;
      return;
    }
  } else {
    // The line is read again from its start, also when its first token
    // was its only one and the reader has already passed its end.
    s.level = 0;
    s.levelText[0] = s.line;
  }
  s.pushback = PRS_NO_PUSHBACK;
  std::string text;
  bool lineEnd = true;
  if (s.level >= 0) {
    for (int n = 0; n < PRS_LINE_MAX; ++n) {
      int c = PRSReadChar();
      if (c == PRS_END_OF_LINE || c == PRS_END_OF_TEXT) break;
      if (c == '\\') {
        s.marker = -1;  // a '#' after the backslash is not substituted
        int next = PRSReadChar();
        s.marker = '#';
        if (next == '#' || next == '\\' || next == '$') {
          text += char(next);
          continue;
        }
        text += '\\';
        if (next == PRS_END_OF_LINE || next == PRS_END_OF_TEXT) break;
        c = next;
      }
      if (c == '$' && s.level >= 0 && s.levelText[s.level] && *s.levelText[s.level] == 0 && s.level == 0) {
        lineEnd = false;  // a '$' at the end of the line
        break;
      }
      text += char(c);
    }
  }
  s.level = -1;
  s.readAfresh = true;
  TreePoolHandle columns = TR_NULL_HANDLE;
  if (!text.empty()) {
    TreePoolHandle constant = CMPTextNode(text.data(), int(text.size()));
    if (constant == TR_NULL_HANDLE) return;
    int16_t error = 0;
    columns = GSOutputColumn(nullptr, constant, &error, 0, TR_NULL_HANDLE, 0);
    if (columns == TR_NULL_HANDLE) {
      if (error) ERRRaise(error);
      return;
    }
  }
  if (!CMPHooks().outputNode) return;
  TreePoolHandle node = CMPHooks().outputNode(TR_NULL_HANDLE, columns, lineEnd ? 1 : 0, 0);
  if (node == TR_NULL_HANDLE) return;
  TreePoolHandle kept = TR_NULL_HANDLE;
  CMPDispatchStatement(node, 0, &kept);
}
