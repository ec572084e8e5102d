// The grammar actions of the generated dictionary command "! create$$
// directory.object condition": the object opens the statement's set
// context as its first set, the condition's qualified names add their
// qualifiers as further sets (CMPAddSetItem), and the compiled condition
// is stored with the object (DIRSetMembers) with the sets after the first.
// Internal to the parser.
#pragma once

#include "dictionary/dict_types.h"
#include "runtime/memory/tree_pool.h"

// PRS_CONTINUE, or PRS_FAILED after the error was raised.
int PRSDefinitionStart(DictObject *object);
// "! create$$ directory.owner.field expression": the field's owner (a
// variable: none) opens the statement's set context, the expression is
// compiled over it and stored with the field or variable.
int PRSDerivationStart(DictObject *object);
int PRSStoreDerivation(TreePoolHandle expression);
// "! create$$ kind query in directory": the query's set description (with
// its order) and the definition compiler run over it; PRS_PARSED, or
// PRS_FAILED after the error was raised.
TreePoolHandle PRSDefinitionQuery(TreePoolHandle condition, TreePoolHandle order);
int PRSCompileDefinition(int kind, TreePoolHandle query, DictObject *directory);
// PRS_PARSED, or PRS_CONTINUE after the error was raised.
int PRSStoreDefinition(TreePoolHandle condition);
// "! create$$ 16 set-text in directory": the named set being created (its
// name and count kept by the definition compiler) is declared in the
// directory with the sets of the description; PRS_PARSED, or PRS_FAILED
// after the error was raised (4001 when no named set is being created).
int PRSCompileSetText(TreePoolHandle description, DictObject *directory);
// While a definition's condition is compiled and definitions may be
// changed: a qualifier that is not a directory becomes one of its sets.
// False after the error was raised.
bool PRSNoteDefinitionSet(DictObject *qualifier);
