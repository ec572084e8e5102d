// The word classifier PRSClassifyWord: a scanned word becomes a keyword, a
// statement label, a local name, a dictionary object, a qualified name
// "qualifier.member" or a plain word; named constants are replaced by their
// values. Also the routines that report its failures.
#include <cstring>

#include "compiler/builders/set_contexts.h"
#include "runtime/values/bytes.h"
#include "dictionary/definitions/constant_descriptor.h"
#include "dictionary/dict_objects.h"
#include "dictionary/changes/change_log.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/keywords.h"
#include "compiler/lexer/lexer.h"
#include "compiler/names/local_names.h"
#include "dictionary/objects/object_cache.h"
#include "storage/records/record_address.h"
#include "runtime/memory/tree_pool.h"

namespace {

enum : int {
  ERR_STACK_OVERFLOW = 4003,
  ERR_DOT_WITHOUT_WORD = 4006,
  ERR_MEMBER_NOT_FOUND = 4007,
  ERR_ROLE_WITHOUT_OBJECT = 4009,
  ERR_UNKNOWN_QUALIFIER = 4018,
  ARG_QUALIFIER = 2,
  ARG_WORD = 3,
};

// Keyword tokens whose first place in a statement decides its capture.
constexpr int kCreateCapture[] = {266, 507, 523, 527, 602, 279, 510};  // create$$ erase compile uncompile permission set rename
constexpr int kServerCapture[] = {333, 287, 286, 321, 351, 352, 326, 264, 301, 295, 363, 288, 277, 382};
constexpr int kLocalEvaluation[] = {KW_LET, KW_WHILE, KW_IF, KW_ELSEIF, KW_CASE};

template <size_t N>
bool listed(const int (&list)[N], int token) {
  for (int t : list)
    if (t == token) return true;
  return false;
}

// The statement marks of a keyword.
void markKeyword(LexerState &s, int token) {
  if (s.tokenCount != 1) {
    if (token == KW_FROM && s.deleteWaitsForFrom) s.sqlStyle = true;
    return;
  }
  if (token == KW_SELECTIVITY || token == KW_UPDATE || token == KW_INSERT) s.sqlStyle = true;
  if (token == KW_DELETE) s.deleteWaitsForFrom = true;
  s.gotoLabel = token == KW_GOTO;
  s.createCapture = listed(kCreateCapture, token);
  s.serverCapture = s.serverCapture && listed(kServerCapture, token);
  if (listed(kLocalEvaluation, token)) s.localEvaluation = true;
  s.changeOrDelete = token == KW_CHANGE || token == KW_DELETE;
}

bool isFieldOrVariable(const DictObject *o) { return o->kind == DD_KIND_FIELD || o->kind == DD_KIND_VARIABLE; }

// Takes the shared dictionary lock once per statement when definitions may
// change between agents.
void lockDictionary(LexerState &s) {
  if (!s.multiUserCreate || s.dictionaryLocked) return;
  s.dictionaryLocked = true;
  int16_t rc = DIRLockShared();
  if (rc == EC_DICTIONARY_CHANGED) rc = DIRRefreshFromLog();
  if (rc) {
    ERRRaise(rc);
    ERRResetArgs();
  }
}

// Keeps a qualifier's text in the persistent region of the tree pool.
void keepQualifierText(QualifiedName &q, const char *word, int length) {
  TreePool *pool = TRCurrentPool();
  if (!pool) return;
  TreePoolHandle h = TRAlloc(2, length + 1, &pool->front2);
  if (h == TR_NULL_HANDLE) return;
  char *text = static_cast<char *>(TRHandleToPtr(h));
  if (!text) return;
  std::memcpy(text, word, size_t(length));
  text[length] = 0;
  q.qualifierText = h;
  q.length = int16_t(length);
}

// Whether a word is an alias of an item of an open set description: its
// member is then resolved against the aliased item.
bool isAlias(const char *word, int length) {
  for (int c = 0; c <= GSSetSpecs().depth; ++c)
    if (GSFindAlias(GSContext(c), word, length, -1) >= 0) return true;
  return false;
}

// Restarts the token text for the member of a qualified name.
void restartToken(LexerState &s) {
  s.tokenLength[s.current] = 1;
  s.tokenText[s.current][0] = 0;
}

}  // namespace

int PRSClassifyWord(int first) {
  LexerState &s = PRSLexer();
  QualifiedName &q = s.qualified[s.current];
  q = QualifiedName();
  bool qualified = false;         // the word is a member after a '.'
  bool deferredQualifier = false; // the qualifier is kept as text
  DictObject *object = nullptr;
  int c = first;
  for (;;) {
    while (PRSIsWordChar(c)) {
      PRSAppendChar(c);
      c = PRSReadChar();
    }
    s.lookahead = c;
    const char *word = PRSTokenText();
    int length = int(std::strlen(word));
    if (!s.keywords) {
      // Without keyword recognition a dotted name is one word.
      if (c != '.') return WORD;
      PRSAppendChar(c);
      c = PRSReadChar();
      if (PRSIsWordChar(c) && !(c >= '0' && c <= '9')) continue;
      s.lookahead = c;
      return WORD;
    }
    int16_t code = 0;
    if (!qualified) {
      // A word first in its statement and followed by ':' is a label, even
      // when it spells a keyword.
      if (s.tokenCount == 1 && c == ':') {
        s.lookahead = PRSReadChar();
        return LABEL;
      }
      int32_t value = 0;
      int token = PRSKeywordLookup(word, length, &value);
      // The word after GOTO names a label unless it is PREVIOUS or NEXT.
      bool label = s.gotoLabel && s.tokenCount == 2 && token != KW_PREVIOUS && token != KW_NEXT;
      if (token != KW_NOT_A_KEYWORD && !label) {
        markKeyword(s, token);
        yylval.number = value;
        return token;
      }
      if (label) return WORD;
      if (c != '.') {
        if (CMPFindLocalName(word, nullptr)) return NAME;
        NameTreeNode *entry = nullptr;
        if (DictObject *own = CMPFindProgramName(word, &entry)) {
          s.localProcedure = entry;
          object = own;
          break;
        }
      }
      lockDictionary(s);
      object = DDLookupName(word, length, nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code);
      if (!object && c == '.') {
        if (CMPNames().deferral || isAlias(word, length)) {
          keepQualifierText(q, word, length);
          deferredQualifier = true;
        } else {
          ERRPushText(ARG_QUALIFIER, word);
          ERRRaise(ERR_UNKNOWN_QUALIFIER);
        }
      }
    } else if (q.qualifier) {
      object = DIRFindByName(word, q.qualifier, &code);
      if (!object) {
        if (CMPNames().deferral) {
          object = DDLookupName(word, length, nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code);
          keepQualifierText(q, q.qualifier->name, q.qualifier->nameLength);
          q.qualifier = nullptr;
          deferredQualifier = true;
          if (!object) {
            ERRPushText(ARG_WORD, word);
            ERRRaise(EC_NO_SUCH_OBJECT);
          }
        } else {
          PRSDirectoryError(code ? code : int16_t(EC_NO_SUCH_OBJECT));
        }
      }
    } else if (deferredQualifier) {
      object = DDLookupName(word, length, nullptr, DD_LOOKUP_FIND, DD_KIND_ANY, &code);
      if (!object) {
        ERRPushText(ARG_WORD, word);
        ERRRaise(EC_NO_SUCH_OBJECT);
      }
    }
    if (c != '.') break;
    // A '.' after a word: a member follows.
    int next = PRSReadChar();
    if (!PRSIsWordChar(next) || (next >= '0' && next <= '9')) {
      ERRPushText(ARG_WORD, word);
      ERRRaise(ERR_DOT_WITHOUT_WORD);
      s.lookahead = next;
      break;
    }
    if (!deferredQualifier) q.qualifier = object;
    ERRPushText(ARG_QUALIFIER, word);
    restartToken(s);
    qualified = true;
    object = nullptr;
    c = next;
  }

  bool afterArrow = s.arrow;
  s.arrow = false;
  if (!object) return WORD;
  int token;
  if (qualified) {
    q.member = object;
    yylval.qualified = &q;
    if (deferredQualifier && object->kind != DD_KIND_FIELD) {
      ERRPushText(ARG_WORD, object->name);
      ERRRaise(ERR_UNKNOWN_QUALIFIER);
    }
    token = isFieldOrVariable(object) ? QUALIFIED_NAME : QUALIFIED_OBJECT;
    if (object->kind == DD_KIND_CONSTANT && s.substitution) token = PRSConstantToken(object);
  } else {
    yylval.object = object;
    yylval.text = PRSTokenText();
    if (afterArrow && object->kind == DD_KIND_SET) return OBJECT_NAME;
    token = isFieldOrVariable(object) ? NAME : OBJECT_NAME;
    if (object->kind == DD_KIND_CONSTANT && s.substitution) token = PRSConstantToken(object);
  }
  DEPNoteObject(object);
  return token;
}

int PRSConstantToken(DictObject *constant) {
  LexerState &s = PRSLexer();
  int16_t code = 0;
  DescriptorSlot *slot = DIRReadDescriptor(constant, 0, &code);
  if (!slot) return STRING;
  RecordAddress address = RAGet(slot->record + DD_CONST_TEXT);
  uint8_t value[PRS_VALUE_ROOM + 1] = {};
  int length = 0;
  if (!DDReadAuxRecord(slot, &address, value, &length, &code)) return STRING;
  if (length > PRS_VALUE_ROOM) length = PRS_VALUE_ROOM;
  size_t textLength = strnlen(reinterpret_cast<const char *>(value), size_t(length));
  yylval = TokenValue();
  yylval.number = int32_t(BYTGet32LE(slot->record + DD_CONST_VALUE));
  std::memcpy(s.currentWord, constant->name, sizeof s.currentWord - 1);
  s.currentWord[sizeof s.currentWord - 1] = 0;
  s.currentWordToken = s.tokenCount;
  char *text = s.tokenText[s.current];
  std::memcpy(text, value, textLength);
  text[textLength] = 0;
  s.tokenLength[s.current] = int(textLength) + 1;
  yylval.text = text;
  return slot->record[DD_CONST_TYPE] == DD_CONST_NUMERIC_TYPE ? NUMBER : STRING;
}

int16_t PRSInternalError(const char *text) {
  ERRPushText(ARG_QUALIFIER, text);
  ERRRaise(ERR_STACK_OVERFLOW);
  return ERR_STACK_OVERFLOW;
}

int16_t PRSDirectoryError(int16_t code) {
  ERRPushText(ARG_WORD, PRSTokenText());
  if (code == EC_NO_SUCH_OBJECT) code = ERR_MEMBER_NOT_FOUND;
  if (code == EC_OTHER_OWNER) code = ERR_ROLE_WITHOUT_OBJECT;
  ERRRaise(code);
  return code;
}
