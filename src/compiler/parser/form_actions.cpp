// The grammar actions of the screen, form, menu and window statements (see
// form_actions.h).
#include "compiler/parser/form_actions.h"

#include <cstring>
#include <string>

#include "compiler/builders/expr_builders.h"
#include "compiler/builders/form_internal.h"
#include "compiler/builders/painter_command.h"
#include "compiler/builders/set_contexts.h"
#include "compiler/names/local_names.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/stmt_codes.h"
#include "compiler/lexer/lexer.h"
#include "compiler/parser/dictionary_actions.h"
#include "compiler/parser/dml_actions.h"
#include "compiler/parser/parser.h"
#include "compiler/parser/parser_state.h"
#include "compiler/parser/set_actions.h"
#include "compiler/parser/statement_actions.h"
#include "runtime/errors/errors.h"

enum : int16_t { PRS_ERR_DEFINE_DISABLED = 4410, PRS_ERR_DEFINE_COMPILED = 4449 };

namespace {

// Aggregate kinds of the scroll limits.
constexpr int kAggregateMax = 103, kAggregateMin = 104;
// The quote character's option of NUMBER BY NUMBER.
constexpr int kQuoteOption = 38;

}  // namespace

// The actions of a statement share this one static record; they pass little to each other directly
// and rely on PRSFormStart having cleared it.
FormStatementState &PRSFormState() {
  static FormStatementState state;
  return state;
}

void PRSFormStart() {
  // Assigning a fresh object restores every default, including the key character -1 and the null
  // handles. The builders' pending window data is a separate record and needs its own reset;
  // otherwise a clause of the previous statement could reach this one.
  PRSFormState() = FormStatementState();
  CMPWindowPending() = WindowPending();
}

void PRSFormAttribute(int code) {
  if (PRSHalted()) return;
  // The sign carries NOT and goes on with the code, while the text for messages is the number
  // without it: -12 is passed with "12".
  CMPFormAttribute(PRSFormState().words, code, std::to_string(code < 0 ? -code : code).c_str());
}

int PRSFormClause(int index, TreePoolHandle value, int code) {
  // The value is parked under its clause index until the statement's node is built. The code is
  // returned unchanged, so the caller still has it after the value is stored.
  PRSFormState().clauses.values[index] = value;
  return code;
}

int PRSFormColour(int code, int value) {
  FormClauses &c = PRSFormState().clauses;
  (code == 56 ? c.foreground : code == 75 ? c.border : c.background) = int8_t(value);
  return code;
}

namespace {

// The aggregate's word as written, kept between PRSScrollAggregate and PRSScrollLimit for the
// error message.
const char *aggregateText = "";

}  // namespace

int PRSScrollAggregate(int aggregate) {
  // The word is copied now because reading the limit's value reuses the token text. The copy lasts
  // until the eighth later PRSKeepWord call.
  aggregateText = PRSKeepWord(PRSTokenText());
  return aggregate;
}

void PRSScrollLimit(int aggregate, TreePoolHandle value) {
  if (PRSHalted()) return;
  // The grammar lets any aggregate through to this point; just the maximum and minimum kinds are
  // limits, and another is reported with the word kept earlier.
  if (aggregate != kAggregateMax && aggregate != kAggregateMin) {
    CMPFormRaise(CMP_ERR_SCROLL_LIMIT, aggregateText);
    return;
  }
  PRSScrollStep(aggregate == kAggregateMax ? FormClauses::SCROLL_MAX : FormClauses::SCROLL_MIN, value);
}

// Scroll limits and scroll steps share the clause table, so a second value for the same index
// replaces the first.
void PRSScrollStep(int index, TreePoolHandle value) { PRSFormState().clauses.values[index] = value; }

int PRSDisplayOptionCode(int bits, int code) {
  // The parameter is this function's own copy: the option is added to it and the result returned,
  // and the caller's bits change only if it stores that. After an error the bits come back as they
  // were.
  if (!PRSHalted()) CMPOptionLetters(&bits, code, std::to_string(code).c_str());
  return bits;
}

void PRSWindowAttribute(int option) {
  if (PRSHalted()) return;
  CMPDisplayOption(PRSFormState().display, option, std::to_string(option < 0 ? -option : option).c_str());
}

int PRSWindowRange(int first, int second) {
  if (PRSHalted()) return kQuoteOption;
  // The first number must be the quote option; only then is the second taken as the quote
  // character. All paths return the quote option, also after an error, so the caller needs no
  // special case.
  if (first != kQuoteOption) {
    CMPFormRaise(CMP_ERR_DISPLAY_OPTION, std::to_string(first).c_str());
    return kQuoteOption;
  }
  CMPQuoteMode(PRSFormState().display, second, std::to_string(second).c_str());
  return kQuoteOption;
}

void PRSWindowIs(DictObject *window, TreePoolHandle expression) {
  // Both fields are written on each call, so naming an object clears an earlier expression and the
  // reverse.
  PRSFormState().window = window;
  PRSFormState().windowOperand = expression;
}

void PRSWindowWords(int first, TreePoolHandle a, TreePoolHandle b) {
  // The words are filled in pairs: first 1 sets words 1 and 2, first 3 sets words 3 and 4.
  PRSFormState().windowWords.word[first] = a;
  PRSFormState().windowWords.word[first + 1] = b;
}

void PRSWindowPosition(int first, int code) {
  if (PRSHalted()) return;
  std::string text = std::to_string(code);
  // A keyword position is stored as a number constant, code 4 as the text "4" of length 1. It has
  // no second coordinate, so the second word of the pair is set to null.
  PRSWindowWords(first, CMPNumberNode(text.c_str(), int(text.size())), TR_NULL_HANDLE);
}

int PRSCenterCode(int itemFlag) {
  constexpr int kCenter = 4;
  // A wrong word raises the error, but the centre code is still returned, so the caller has a
  // valid code in either case.
  if (itemFlag != kCenter && !PRSHalted()) CMPFormRaise(CMP_ERR_WINDOW_WORD, PRSTokenText());
  return kCenter;
}

void PRSWindowForm(DictObject *form, TreePoolHandle expression) {
  if (PRSHalted()) return;
  // A form object is handed straight to the builders and windowForm stays null. Only an expression
  // is wrapped and kept for PRSWindowStatement.
  if (form != nullptr) {
    CMPFormTarget(form);
    return;
  }
  PRSFormState().windowForm = CMPFormRef(nullptr, expression, TR_NULL_HANDLE, TR_NULL_HANDLE);
}

void PRSWindowParent(DictObject *parent, TreePoolHandle expression) {
  if (PRSHalted()) return;
  // The first argument tells the builder which of the two operands counts: 1 for the object, 2 for
  // the expression.
  CMPWindowTarget(parent != nullptr ? 1 : 2, parent, expression);
}

TreePoolHandle PRSWindowStatement(int code, int mode) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  FormStatementState &s = PRSFormState();
  // Takes what the clause actions have gathered so far, so it has to run after the window, its
  // position, its size and the form have been read.
  return CMPWindowNode(code, s.window, s.windowOperand, TR_NULL_HANDLE, s.windowWords, mode, s.windowForm);
}

int PRSWindowScrollName(const char *name) {
  if (PRSHalted()) return 0;
  return CMPScrollKey(name);
}

TreePoolHandle PRSWindowAttributes() {
  if (PRSHalted()) return TR_NULL_HANDLE;
  FormStatementState &s = PRSFormState();
  return CMPDisplayNode(s.window, s.windowOperand, s.display, s.clauses);
}

void PRSKeySelection(int selection, int keywordCode) {
  if (PRSHalted()) return;
  FormStatementState &s = PRSFormState();
  s.keySelection = selection;
  // The kind must be known before the first key item, since PRSKeyName marks keys under it. The
  // key flags start afresh for a nonzero kind; kind 0 leaves them alone.
  s.keyKind = CMPKeyKind(keywordCode, std::to_string(keywordCode).c_str());
  if (s.keyKind != 0) CMPKeyFlagsNew();
}

void PRSKeyName(const char *name) {
  if (PRSHalted()) return;
  FormStatementState &s = PRSFormState();
  // Only the first item sets the character, as -1 means none yet. The cast to unsigned char
  // matters: a byte 0xE9 becomes 233, while a signed char could give -23 and look unset. An empty
  // name stores 0, which counts as set.
  if (s.keyCharacter < 0 && name != nullptr) s.keyCharacter = static_cast<unsigned char>(name[0]);
  CMPMarkKey(s.keyKind, CMPKeyLookup(name));
}

void PRSKeyExpression(TreePoolHandle expression) {
  if (PRSHalted()) return;
  // A key given by an expression is a constant: its text names the key.
  int length = 0;
  const char *text = CMPTextConstant(expression, &length);
  if (text == nullptr) {
    CMPFormRaise(CMP_ERR_KEY_NAME, "(expression)");
    return;
  }
  // The constant comes with a length, so the string is built from it to get the closing NUL. From
  // here the key is treated like one given by name.
  PRSKeyName(std::string(text, size_t(length)).c_str());
}

TreePoolHandle PRSKeyList() {
  if (PRSHalted()) return TR_NULL_HANDLE;
  FormStatementState &s = PRSFormState();
  // Without a character the text holds a zero byte and reads as empty, while the number -1 is
  // still passed beside it.
  std::string character(1, char(s.keyCharacter < 0 ? 0 : s.keyCharacter));
  return CMPKeyNode(s.keyKind, s.keySelection, s.keyCharacter, character.c_str());
}

TreePoolHandle PRSKeyRange(int first, int second) {
  PRSKeySelection(0, first);
  if (PRSHalted()) return TR_NULL_HANDLE;
  FormStatementState &s = PRSFormState();
  // The character is set directly from the second number before any name is looked up, so for a
  // number of 0 or more PRSKeyName below leaves it as it is.
  s.keyCharacter = second;
  // These two kinds also mark the key itself, under a name of one character: 65 looks up "A". For
  // other kinds the number alone goes into the node.
  if (s.keyKind == CMP_KEYS_TRANSMIT || s.keyKind == CMP_KEYS_16) {
    std::string name(1, char(second));
    PRSKeyName(name.c_str());
  }
  return PRSKeyList();
}

TreePoolHandle PRSKeyPair(const char *name, TreePoolHandle operand) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  return CMPKeyItems(operand, CMPKeyLookup(name));
}

TreePoolHandle PRSKeyNameValue(const char *name) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  return CMPTextNode(name, int(std::strlen(name)));
}

int PRSScrollKeyPosition(const char *name) { return name ? CMPKeyLookup(name) : -1; }

TreePoolHandle PRSCursorNumber(TreePoolHandle value) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  return CMPKeyNumber(value, PRSTokenText());
}

TreePoolHandle PRSFieldAttributes(TreePoolHandle fields, bool menu) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  FormStatementState &s = PRSFormState();
  return CMPFieldAttrNode(fields, s.words, s.clauses, menu);
}

TreePoolHandle PRSToolbar(TreePoolHandle items) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  return CMPFieldAttrList(items, PRSFormState().words);
}

TreePoolHandle PRSToolbarItem(TreePoolHandle chain, TreePoolHandle item) {
  if (PRSHalted()) return TR_NULL_HANDLE;
  return CMPSetRefValue(CMPFormRef(nullptr, item, TR_NULL_HANDLE, TR_NULL_HANDLE), chain);
}

const char *PRSKeepWord(const char *word) {
  static std::string kept[8];
  static int next = 0;
  // Eight static strings are used in turn, so the ninth call overwrites the text returned by the
  // first. A null word is kept as an empty string.
  std::string &k = kept[next++ % 8];
  k = word ? word : "";
  return k.c_str();
}

int PRSDefine(int kind, const char *name, DictObject *directory) {
  if (PRSHalted()) return PRS_FAILED;
  // The gate returns one of the two error numbers it is given, or 0 when the definition may go
  // ahead. It is asked before the directory is checked, so its error comes first.
  if (int16_t gate = PRSDefinitionGate(PRS_ERR_DEFINE_COMPILED, PRS_ERR_DEFINE_DISABLED)) {
    ERRRaise(gate);
    return PRS_FAILED;
  }
  // No directory at all is allowed; one that is named must be a directory or a link to one.
  if (directory != nullptr && directory->kind != DD_KIND_DIRECTORY && directory->kind != DD_KIND_DIRECTORY_LINK) {
    CMPFormRaise(EC_OBJECT_MISPLACED, directory->name);
    return PRS_FAILED;
  }
  CMPPainterCommand(name, int(std::strlen(name ? name : "")), kind, directory);
  return PRS_PARSED;
}

DictObject *PRSListVariable(const char *name) {
  int16_t kind = EK_VARIABLE;
  DictObject *variable = CMPResolveVariable(name ? name : "", &kind, CMP_RESOLVE_VARIABLE_ONLY);
  // An object of another kind is an error raised here. A null from the resolver is passed on
  // without one, and PRSListFill builds nothing for it.
  if (variable && variable->kind != DD_KIND_VARIABLE) {
    CMPFormRaise(CMP_ERR_NO_VARIABLE, name);
    return nullptr;
  }
  return variable;
}

DictObject *PRSListMember(const QualifiedName *name) {
  DictObject *member = name ? name->member : nullptr;
  // A missing name, a missing member and a member of another kind are treated alike; the message
  // carries the member's name if there is one.
  if (!member || member->kind != DD_KIND_VARIABLE) {
    CMPFormRaise(CMP_ERR_NO_VARIABLE, member ? member->name : "");
    return nullptr;
  }
  return member;
}

TreePoolHandle PRSListFill(DictObject *variable, TreePoolHandle subscript, TreePoolHandle setEval,
                           TreePoolHandle count, TreePoolHandle value) {
  if (PRSHalted() || !variable) return TR_NULL_HANDLE;
  const DictObject *first = nullptr;
  // The first set is looked up just for the form over a set, not for the one over a single value.
  // The resolved object is preferred to the named one, and if the context or its item cannot be
  // read, the node is built with a null first set.
  if (setEval != TR_NULL_HANDLE) {
    SetItemRecord item;
    const SetSpecContext *c = GSContext(PRSParser().setContext);
    if (c && GSGetItem(c->firstItem, item)) first = item.resolved ? item.resolved : item.named;
  }
  return CMPListForm(variable, subscript, setEval, count, value, first);
}

DictObject *PRSScrollForm(DictObject *form) {
  FormStatementState &st = PRSFormState();
  // Cleared before anything can fail: PRSFormFromSet builds nothing unless both fields are filled,
  // so an early return cannot leave an older form or set in use.
  st.scrollTarget = TR_NULL_HANDLE;
  st.scrollSet = nullptr;
  if (PRSHalted() || !form || PRSStartDml() != PRS_CONTINUE) return form;
  // The form must be an item of the statement's set list before its description can be taken. The
  // form is returned on every path, whether or not the target was set.
  if (PRSSetItem(form, TR_NULL_HANDLE, nullptr) != TR_NULL_HANDLE && !PRSHalted())
    st.scrollTarget = PRSSetDescription(TR_NULL_HANDLE);
  return form;
}

void PRSScrollSource(DictObject *set) {
  if (PRSHalted() || !set || PRSOpenSource() != PRS_CONTINUE) return;
  if (PRSSetItem(set, TR_NULL_HANDLE, nullptr) == TR_NULL_HANDLE || PRSHalted()) return;
  PRSSourceSet(PRSSetDescription(TR_NULL_HANDLE));
  // Recorded last, so the field is filled only when the source was opened and its set item added.
  PRSFormState().scrollSet = set;
}

TreePoolHandle PRSFormFromSet(int rows, DictObject *form, TreePoolHandle compute) {
  FormStatementState &st = PRSFormState();
  if (PRSHalted() || st.scrollTarget == TR_NULL_HANDLE || !st.scrollSet) return TR_NULL_HANDLE;
  // The CHANGE counts all records and has the form's kept evaluation as its target, so
  // PRSScrollForm and PRSScrollSource must both have succeeded before this.
  TreePoolHandle change = PRSChangeStatement(PRSRecordCountAll(), st.scrollTarget, compute);
  if (PRSHalted()) return TR_NULL_HANDLE;
  return CMPFormFromSet(rows, form, st.scrollSet, change);
}

TreePoolHandle PRSDynamicSet(DictObject *set) {
  // The halt is tested before and after the item is added, because an error raised while adding it
  // must also stop the description from being built.
  if (PRSHalted() || !set || PRSSetItem(set, TR_NULL_HANDLE, nullptr) == TR_NULL_HANDLE || PRSHalted())
    return TR_NULL_HANDLE;
  return PRSSetDescription(TR_NULL_HANDLE);
}

TreePoolHandle PRSDynamicList(DictObject *variable, TreePoolHandle subscript, TreePoolHandle setEval,
                              TreePoolHandle columns) {
  // Unlike PRSListFill, this form has no single-value variant, so a null evaluation builds
  // nothing.
  if (PRSHalted() || !variable || setEval == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return CMPListFormChange(variable, subscript, setEval, columns);
}
