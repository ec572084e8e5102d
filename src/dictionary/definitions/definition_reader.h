// Reading the records of the dictionary's own definition sets (directories,
// ents, fields, rels, NamedSets, docs, roles, variables, constants) into the
// creators' value structs. Every field is found by its name under the set
// (its offset, type, length and decimals from its descriptor), once per set
// until a change-log refresh touches the set or the dictionary closes; a
// field the set does not have, or whose state byte (the byte before its
// value) is not 1, reads as not given and takes its default.
//
// The record is the set's full record image as a fetch hands it over: the
// value of a field at its offset, a varchar's int16 count (little-endian)
// followed by its text.
#pragma once
#include <cstdint>

#include "dictionary/definitions/creators.h"
#include "dictionary/formdefs/form_values.h"
#include "dictionary/dict_types.h"

// Each returns 0 or the code of a failing descriptor read; a field that is
// missing or not given is no failure.
int16_t DIRReadFieldDefinition(DictObject *set, const uint8_t *record, FieldSpec *out);
int16_t DIRReadVariableDefinition(DictObject *set, const uint8_t *record, VariableSpec *out);
int16_t DIRReadDirectoryDefinition(DictObject *set, const uint8_t *record, DirectorySpec *out);
int16_t DIRReadEntitySetDefinition(DictObject *set, const uint8_t *record, EntitySetSpec *out);
int16_t DIRReadRelationshipDefinition(DictObject *set, const uint8_t *record, RelationshipSpec *out);
int16_t DIRReadNamedSetDefinition(DictObject *set, const uint8_t *record, NamedSetSpec *out);
int16_t DIRReadDocumentDefinition(DictObject *set, const uint8_t *record, DocumentSpec *out);
int16_t DIRReadRoleDefinition(DictObject *set, const uint8_t *record, RoleSpec *out);
int16_t DIRReadConstantDefinition(DictObject *set, const uint8_t *record, ConstantSpec *out);
// The form, form-field, menu, display, placed-form and window definitions
// (the format-45 values only when their set has the fields).
int16_t DIRReadFormDefinition(DictObject *set, const uint8_t *record, FormSpec *out);
int16_t DIRReadFormFieldDefinition(DictObject *set, const uint8_t *record, FormFieldSpec *out);
int16_t DIRReadMenuDefinition(DictObject *set, const uint8_t *record, MenuSpec *out);
int16_t DIRReadDisplayDefinition(DictObject *set, const uint8_t *record, DisplaySpec *out);
int16_t DIRReadPlacedFormDefinition(DictObject *set, const uint8_t *record, PlacedFormSpec *out);
int16_t DIRReadWindowDefinition(DictObject *set, const uint8_t *record, WindowSpec *out);

// Forgets what was looked up in the set of that id (the change-log refresh
// calls it for every object a change record names and for its owner).
void DIRForgetDefinitionFields(int32_t setId);
// Forgets every set (the dictionary's shutdown).
void DIRForgetAllDefinitionFields();
// How many fields the readers have looked up by name in this process.
long DIRDefinitionLookups();
