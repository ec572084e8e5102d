// Named sets declared by the statements that leave a result set (FIND's
// "-> name", "$DefaultSet" without one): a Set object (kind 8) of the
// session directory, or of another directory, with the list of the sets of
// the declaring statement (the set item records of a context, in order).
#pragma once
#include <cstdint>

#include "dictionary/dict_types.h"

struct SetSpecContext;

enum : int16_t {
  CMP_ERR_NOT_A_SET_NAME = 7501,
  CMP_ERR_SET_MEMBERS_DIFFER = 7791,
  CMP_ERR_SET_NAME_TOO_LONG = 7792,
};

// Declares the set named in the session directory (see local_sets.cpp):
// the set object, the conflicting object after 7501, or null after another
// error.
DictObject *CMPLocalSet(DictObject *existing, const char *name, const SetSpecContext *members);
// Creates the set object of the kind in the directory with the members'
// ids; the object (and its descriptor slot in *slot when given), or null
// after the error was raised.
DictObject *CMPDeclareLocalSet(const char *name, int length, int kind, DictObject *directory, DescriptorSlot **slot,
                               const SetSpecContext *members);
// 0 when the set's stored members are the context's items in order, else
// 7791 (raised, the set's name argument 2).
int16_t CMPCheckSetMembers(DictObject *set, const SetSpecContext *members);
