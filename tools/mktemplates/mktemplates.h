// The template database files of the installation home: one function per
// template, each writing its file into the folder given (which exists).
// Every function returns 0 or the error code of the step that failed; the
// caller (main.cpp, or a test) has started the storage engine with
// MKTStartStorage first and stops it with MKTStopStorage afterwards.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/definitions/creators.h"
#include "dictionary/dict_types.h"

// Starts the run-time pieces and the storage engine the writers need; 0 or
// an error code.
int16_t MKTStartStorage();
void MKTStopStorage();

// The root directory vak0001: its header and system record, the root object
// "VAK" with its index entry and directory descriptor, the list of used file
// numbers and the program-dependency index.
int16_t MKTWriteRootDirectory(const std::string &initDir);

// The users file vak0014 (records enciphered, index 20), the change log
// vak0087 (indexes 20 and 21) and the definitions file vak0099 (sub-files 0
// to 3 empty, indexes 20 to 25), all without records.
int16_t MKTWriteUsersFile(const std::string &initDir);
int16_t MKTWriteChangeLog(const std::string &initDir);
int16_t MKTWriteDefinitions(const std::string &initDir);

// Stage 2 of the root directory (written by stage 1 first): the definition
// sets below with their data files vak0002 to vak0018 in the folder, the
// painter's sets (without files), the
// join relationships below with their stored conditions (the compiler's
// parser hook must be installed), the root's next sequence 1001. The
// dictionary is started and shut down; the current directory is restored.
int16_t MKTWriteDictionarySets(const std::string &initDir);
// The empty services directory file vak0098 ("_RIZUvavices", directory
// 32767, read-only) in the folder, which is made when missing.
int16_t MKTWriteServicesDirectory(const std::string &servicesDir);
// The step of the last failure of the two above ("" when none).
const std::string &MKTFailedStep();

// The dictionary's own definition sets, in the order they are made: per
// field its name, type word, length, decimals, null word, index word, the
// offset its value must get (0: not checked) and its sequence when it is
// not the next one; per set its name,
// sequence in the root, data file, estimated count, the record length its
// layout must come to (0: not checked) and its fields in order.
struct MKTFieldRow {
  const char *name;
  const char *type;
  int length;
  int decimals;
  const char *nullWord;
  const char *indexWord;
  int offset;
  // The field's sequence in the root when it does not follow the field
  // before it (the widget fields added later); 0 the next one.
  uint16_t sequence = 0;
};
struct MKTSetRow {
  const char *name;
  uint16_t sequence;
  int16_t file;
  double estimatedCount;
  int recordLength;
  std::vector<MKTFieldRow> fields;
};
const std::vector<MKTSetRow> &MKTDefinitionSets();
// The painter's five sets over the data files 9999 to 9995 (sequences 900
// to 987), made after the definition sets; their files are never created.
const std::vector<MKTSetRow> &MKTPainterSets();
// The join relationships of kind 6: name, sequence, the definition set,
// the member set and the join condition.
struct MKTJoinRow {
  const char *name;
  uint16_t sequence;
  const char *owner;
  const char *member;
  const char *condition;
};
const std::vector<MKTJoinRow> &MKTJoinRelationships();
// The sequence after the set's last field.
uint16_t MKTNextSequence(const MKTSetRow &row);
// The creators' value struct of a field row.
FieldSpec MKTFieldSpec(const MKTFieldRow &row);
// Makes the set of a row in the directory (opened for update) with the
// creators: sequence 0 takes the next one, file 0 an allocated user file.
// 0 or the failing step's code, *step naming the step; *out the set.
int16_t MKTCreateDefinitionSet(const MKTSetRow &row, DictObject *directory, DictObject **out, const char **step);
