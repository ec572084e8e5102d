// Builders of the SET statement: the option words the SET grammar looks up
// itself, the SET node (code 40) of an option and its value, the
// program-local variants, unknown words and the program switches that act
// while the statement is parsed.
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"
#include "compiler/nodes/set_options.h"
#include "runtime/memory/tree_pool.h"

enum : int16_t {
  CMP_ERR_SET_NOT_LOCAL = 4806,
  CMP_ERR_SET_SERVER_MODE = 4807,
  CMP_ERR_SET_SERVER_MODE_CHANGED = 4808,
};

// The SET node of an option and its value (an expression handle, 511 for
// none); 511 when the option acted at once or failed (raised; an unknown
// code raises 4805 with the code as argument 2).
TreePoolHandle CMPSetNode(int option, TreePoolHandle value);
// SET LOCAL: options 2 to 5 become 30 to 33; any other raises 4806.
TreePoolHandle CMPSetLocal(int option, TreePoolHandle value);
// Raises 4805 with the word as argument 2; 511.
TreePoolHandle CMPSetUnknown(const char *word);
// Sets a program switch (2 to 5, 30 to 34) of the running program.
void CMPApplySwitch(int option, bool on);
// SET with a named numeric constant as the option word: its value is the
// code; 31 and 32 (and an unknown code) raise 4805 with the constant's name.
TreePoolHandle CMPSetByConstant(int32_t code, const char *name, TreePoolHandle value);

// The XML statements' nodes (their layouts in nodes/set_option_nodes.h).
// SET XML ROWELEMENT value: node 130.
TreePoolHandle CMPXmlRowElement(int code, TreePoolHandle value);
// SET CONNECTOR DOCUMENT doc TO value (value 511: RESET CONNECTOR): the two
// 129 nodes; the object must be a Document (7505).
TreePoolHandle CMPSetConnector(DictObject *document, TreePoolHandle value);
// CREATE MEMORY SET FROM doc: node 127; the object must be a Document (7507).
TreePoolHandle CMPCreateMemorySet(DictObject *document);


// SET OUTPUT document [APPEND] (option 65 or 73): the SET node with the
// document's path and directory number; 511 after 7505 (not a Document) or
// 9979 (a session without a user group: the output would write a file).
TreePoolHandle CMPSetOutputDocument(int option, DictObject *document);
// SET ECHO OUTPUT document [APPEND] (the option word of value 2): the trace
// channel reopened on the document's file at once (nothing while a program
// is compiled); no node. 7505 and 9979 as for SET OUTPUT; always 511.
TreePoolHandle CMPSetTraceDocument(DictObject *document, bool append);

enum : int16_t {
  CMP_ERR_SEQUENCE_OBJECT = 4815,  // not an entity set or relationship with data
};
// SET SEQUENCENUMBER set value (set null: ALL): node 134 with the set's data
// file number (-1 for ALL) and the value expression.
TreePoolHandle CMPSetSequence(DictObject *set, TreePoolHandle value);
// INITIALIZE PERUSER set: node 300 with the set's data file number and
// index counter; the set must be an entity set or a relationship with data
// (7502 with its name).
TreePoolHandle CMPInitPerUser(DictObject *set);
