// Syntax errors, chosen by the token at which the parse failed, and the
// object-kind checks of the grammar's actions and builders.
#include <cstring>

#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "dictionary/dict_objects.h"
#include "runtime/errors/errors.h"
#include "compiler/parser/parser_state.h"

namespace {

constexpr int kDocumentTypeWord = 24;  // int16 of a Document's descriptor
// A document whose descriptor holds this type is turned down by PRSCheckPromptTarget with the same
// code as an object that is no document.
constexpr int16_t kTypeRefused = 1;

// The code of a syntax error at an object of a kind.
int16_t objectCode(int kind) {
  switch (kind) {
    case DD_KIND_DIRECTORY_LINK:
    case DD_KIND_DIRECTORY: return PRS_ERR_AT_DIRECTORY;
    case DD_KIND_ENTITY_SET: return PRS_ERR_AT_ENTITY_SET;
    case DD_KIND_FIELD:
    case DD_KIND_VARIABLE: return PRS_ERR_AT_NAME;
    case DD_KIND_RELATIONSHIP:
    case DD_KIND_RELATIONSHIP_FILE: return PRS_ERR_AT_RELATIONSHIP;
    case DD_KIND_SET: return PRS_ERR_AT_SET;
    case DD_KIND_DOCUMENT: return PRS_ERR_AT_DOCUMENT;
    case DD_KIND_FORM: return PRS_ERR_AT_FORM;
    case DD_KIND_ROLE: return PRS_ERR_AT_ROLE;
    case DD_KIND_DISPLAY: return PRS_ERR_AT_DISPLAY;
    case DD_KIND_WINDOW: return PRS_ERR_AT_WINDOW;
    case DD_KIND_MENU: return PRS_ERR_AT_MENU;
    default: return EC_OBJECT_MISPLACED;
  }
}

// Picks the message code from the token at which the parse failed. A qualified token is judged by
// its member, not by the qualifier: a form named through its directory gives the code for forms. A
// null object or member falls back to EC_SYNTAX.
int16_t tokenCode(int token, const TokenValue &value) {
  switch (token) {
    case WORD: return PRS_ERR_WORD;
    case END_OF_STATEMENT: return PRS_ERR_END_OF_LINE;
    case NAME: return PRS_ERR_AT_NAME;
    case OBJECT_NAME: return value.object ? objectCode(value.object->kind) : int16_t(EC_SYNTAX);
    case QUALIFIED_NAME:
    case QUALIFIED_OBJECT:
      return value.qualified && value.qualified->member ? objectCode(value.qualified->member->kind)
                                                        : int16_t(EC_SYNTAX);
    default: return EC_SYNTAX;
  }
}

}  // namespace

void PRSSyntaxError(int steps, int) {
  if (ERRStatementErrorCount() > 0) return;  // the statement's own error was reported
  const ParserState &p = PRSParser();
  const LexerState &s = PRSLexer();
  if (steps == 1) ERRPushText(1, "");
  // The word buffer may still hold an earlier token's text, so it is used only when it was filled
  // for the token counted last; otherwise PRSTokenText() supplies the text.
  bool constant = s.currentWord[0] != 0 && s.currentWordToken == s.tokenCount;
  // In a statement with secret values the offending text is withheld from the second token on; a
  // failure at the first token still shows it.
  if (s.secretValues && s.tokenCount > 1)
    ERRPushSecret(2);
  else
    ERRPushText(2, constant ? s.currentWord : PRSTokenText());
  ERRRaise(tokenCode(p.lastToken, p.lastValue));
  PRSEraseHalfMadeDefinition();
}

// Hands the code back so that a caller can raise and return it in one step. A null object gives an
// empty name in the message.
int16_t PRSObjectError(int16_t code, const DictObject *object) {
  ERRPushText(2, object ? object->name : "");
  ERRRaise(code);
  return code;
}

// Returns 1 when the kind fits. On 0 the error has already been raised, so the caller just stops;
// a null object fails like a wrong kind.
int PRSCheckObjectKind(const DictObject *object, int kind, int16_t code) {
  if (object != nullptr && object->kind == kind) return 1;
  PRSObjectError(code, object);
  return 0;
}

// Returns 0 to accept the target, else the code it has already raised. Only entry 0 of the context
// is examined.
int16_t PRSCheckPromptTarget(const SetSpecContext *context, int sets) {
  SetTableEntry first;
  if (sets < 1 || !context || !GSGetEntry(context, 0, first) || !first.named) {
    ERRRaise(PRS_ERR_PROMPT_NO_SET);
    return PRS_ERR_PROMPT_NO_SET;
  }
  DictObject *set = first.named;
  ERRPushText(2, set->name);
  if (set->kind != DD_KIND_DOCUMENT) return ERRRaise(PRS_ERR_PROMPT_SET), PRS_ERR_PROMPT_SET;
  int16_t code = 0;
  DescriptorSlot *s = DIRReadDescriptor(set, 0, &code);
  // A failed read that left code 0 is reported as 3013, since a result of 0 would mean acceptance.
  if (!s) return ERRRaise(code ? code : 3013), code ? code : int16_t(3013);
  if (int16_t(BYTGet16LE(s->record + kDocumentTypeWord)) == kTypeRefused)
    return ERRRaise(PRS_ERR_PROMPT_SET), PRS_ERR_PROMPT_SET;
  return 0;
}
