// The grammar actions of the screen, form, menu and window statements: the
// clause values an attribute list or a window statement gathers while it
// is read, the key list being read, the window named, and DEFINE. Each
// statement family's lead word starts the gathering afresh. Internal to
// the parser.
#pragma once
#include <cstdint>

#include "compiler/builders/form_builders.h"
#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

struct QualifiedName;

// What a statement gathers (cleared by PRSFormStart).
struct FormStatementState {
  FormAttributeWords words;
  FormClauses clauses;
  DisplayOptionBits display;
  WindowWords windowWords;
  DictObject *window = nullptr;               // the statement's window object
  TreePoolHandle windowOperand = TR_NULL_HANDLE;  // or its expression
  TreePoolHandle windowForm = TR_NULL_HANDLE;     // FOR '(' expression ')'
  int keyKind = 0;       // of the key list being read
  int keySelection = 0;  // -1 NOT, 1 ADD, 0 replace
  int keyCharacter = -1;  // the first key item's character (kinds 113 and 114)
  TreePoolHandle scrollTarget = TR_NULL_HANDLE;  // FORM SET SCROLL ... FROM: the form's evaluation
  DictObject *scrollSet = nullptr;               // and the set scrolled
};
FormStatementState &PRSFormState();

// A lead word (FORM, MENU, WINDOW, SCREEN, CLEARSCREEN, CURSOR) was read.
void PRSFormStart();

// Attribute lists: one attribute code (negative with NOT); a clause value
// (FormClauses index) with its attribute's code; the colour values; a scroll
// limit (an aggregate's kind: $MAX and $MIN, 4429 for another) or PAGE and
// LINE (their clause index).
void PRSFormAttribute(int code);
int PRSFormClause(int index, TreePoolHandle value, int code);
int PRSFormColour(int code, int value);
int PRSScrollAggregate(int aggregate);
void PRSScrollLimit(int aggregate, TreePoolHandle value);
void PRSScrollStep(int index, TreePoolHandle value);
// Display options of FORM DISPLAY and IN: bits with one option code more.
int PRSDisplayOptionCode(int bits, int code);

// Window attributes: one option (negative with NOT); NUMBER BY NUMBER
// (the first must be 38, else 7212; the second the quote character).
void PRSWindowAttribute(int option);
int PRSWindowRange(int first, int second);
// The statement's window: an object, an expression, or neither.
void PRSWindowIs(DictObject *window, TreePoolHandle expression);
// Position and size words: AT (words 1 and 2), SIZE (3 and 4); a position
// keyword's code (ITEM_FLAG: only CENTER, else 7201) as a constant.
void PRSWindowWords(int first, TreePoolHandle a, TreePoolHandle b);
void PRSWindowPosition(int first, int code);
int PRSCenterCode(int itemFlag);
// FOR object and FOR '(' expression ')' of WINDOW OPEN; IN parent.
void PRSWindowForm(DictObject *form, TreePoolHandle expression);
void PRSWindowParent(DictObject *parent, TreePoolHandle expression);
// The window statement's node.
TreePoolHandle PRSWindowStatement(int code, int mode);
// WINDOW SCROLL by a name: the scroll kind of the name (7201 for another).
int PRSWindowScrollName(const char *name);
// WINDOW SET (attributes) window.
TreePoolHandle PRSWindowAttributes();

// Key lists: the selection and the list's keyword code; each key item by
// name or expression; the node.
void PRSKeySelection(int selection, int keywordCode);
void PRSKeyName(const char *name);
void PRSKeyExpression(TreePoolHandle expression);
TreePoolHandle PRSKeyList();
// FORM SET number BY number: the list of the first number's kind holding
// the second.
TreePoolHandle PRSKeyRange(int first, int second);
// A scroll key pair (key name and operand).
TreePoolHandle PRSKeyPair(const char *name, TreePoolHandle operand);
// A key name as an operand (a text constant).
TreePoolHandle PRSKeyNameValue(const char *name);
// FORM SCROLL's key: its table position (-1 without one).
int PRSScrollKeyPosition(const char *name);

// SET CURSOR with one value (4053 for a value that is no number).
TreePoolHandle PRSCursorNumber(TreePoolHandle value);
// FORM SET SCROLL [rows] form FROM set LET ...: the form as the target of
// the statement's CHANGE (its evaluation kept), the set as its source, and
// the node.
DictObject *PRSScrollForm(DictObject *form);
void PRSScrollSource(DictObject *set);
TreePoolHandle PRSFormFromSet(int rows, DictObject *form, TreePoolHandle compute);
// FORM SET LIST: the list variable by name (4405 for no variable) or as a
// member; the node over the statement's set (first set from its context)
// or over one value (setEval 511).
DictObject *PRSListVariable(const char *name);
DictObject *PRSListMember(const QualifiedName *name);
// FORM SET DYNAMICLIST: the set named after FROM as the statement's set
// (its evaluation), and the node.
TreePoolHandle PRSDynamicSet(DictObject *set);
TreePoolHandle PRSDynamicList(DictObject *variable, TreePoolHandle subscript, TreePoolHandle setEval,
                              TreePoolHandle columns);
TreePoolHandle PRSListFill(DictObject *variable, TreePoolHandle subscript, TreePoolHandle setEval,
                           TreePoolHandle count, TreePoolHandle value);

// The attribute statements.
TreePoolHandle PRSFieldAttributes(TreePoolHandle fields, bool menu);
TreePoolHandle PRSToolbar(TreePoolHandle items);
TreePoolHandle PRSToolbarItem(TreePoolHandle chain, TreePoolHandle item);

// (FORM | DISPLAY | MENU | WINDOW) DEFINE name [IN] [directory]: 4449
// while compiling, 4410 when definitions may not be changed; else the
// painter call becomes the pending command (not in a syntax-only session).
// PRS_PARSED or PRS_FAILED.
int PRSDefine(int kind, const char *name, DictObject *directory);
// A word of the statement kept until its action (token texts are reused;
// the last eight are kept).
const char *PRSKeepWord(const char *word);
