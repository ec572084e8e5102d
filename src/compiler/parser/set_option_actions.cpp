// The grammar actions of the SET statements of options (see
// set_option_actions.h).
#include "compiler/parser/set_option_actions.h"

#include <string>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/session_builders.h"
#include "compiler/builders/set_builders.h"
#include "runtime/values/bytes.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"

namespace {
std::string constantName;
std::string optionWord;
}

TreePoolHandle PRSSetWord(const char *word, TreePoolHandle value, bool local) {
  int16_t code = CMPOptionWord(word);
  if (code == 0 || code == SETOPT_WRITE_WORD) return CMPSetUnknown(word);
  return local ? CMPSetLocal(code, value) : CMPSetNode(code, value);
}

const char *PRSKeepSetWord(const char *word) {
  optionWord = word ? word : "";
  return optionWord.c_str();
}

void PRSKeepSetConstantName() {
  LexerState &s = PRSLexer();
  bool named = s.currentWord[0] != 0 && s.currentWordToken == s.tokenCount;
  constantName = named ? s.currentWord : PRSTokenText();
}

const char *PRSSetConstantName() { return constantName.c_str(); }

TreePoolHandle PRSSetDefaultType(int value, const char *name) {
  int mode;
  if (value == GS_TRANSACTION_READ && !name) mode = GS_TRANSACTION_READ;
  else if (value == SETOPT_WRITE_WORD) mode = GS_TRANSACTION_UPDATE;
  else return CMPSetUnknown(name);
  return CMPSetNode(SETOPT_DEFAULT_TYPE, CMPDoubleConstant(mode, 0));
}

TreePoolHandle PRSSetOutputSwitch(int code, const char *name, TreePoolHandle value) {
  if (code != 98 && code != 99 && code != 113) return CMPSetUnknown(name);
  return CMPSetNode(code, value);
}

TreePoolHandle PRSSetTraceOutput(int code, const char *name, DictObject *document, bool append) {
  constexpr int kEchoWord = 2;
  if (code != kEchoWord) return CMPSetUnknown(name);
  return CMPSetTraceDocument(document, append);
}

TreePoolHandle PRSNegativeSetValue(TreePoolHandle number) {
  ConstNode c;
  if (number == TR_NULL_HANDLE || NDLoad(number, c) != 0) return TR_NULL_HANDLE;
  const uint8_t *data = NDConstData(c);
  if (!data || c.length != 8) return number;
  return CMPDoubleConstant(-BYTGetDoubleLE(data), c.decimals);
}
