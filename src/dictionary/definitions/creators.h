// Creating dictionary objects from value structs: fields of entity sets,
// relationships and documents (FieldSpec), variables (VariableSpec), the
// structure record of a new entity set, relationship, document, form, menu
// or in-core entity set, the layout of an owner's virtual fields, and the
// small word and name routines they share with the change log.
//
// Field descriptor, 84 bytes (little-endian):
//   0 u8 origin        1 u8 type code       4 int32 time
//   8 IdList stored records (count at 24)   28 i16 record offset
//  30 i16 length      32 i16 display length 34 i16 decimals
//  36 u8 null mode    37 u8 index kind      38 i16 index number
//  40 u8 virtual flag 44, 52, 76 RecordAddress HEADINGS, option and
//  server-column texts  60, 64, 68 f32 range, between, equality factors
//  72 u8 owner user   73 u8 owner group     74 u8 access
// Variable descriptor, 40 bytes (ours; length, display length and decimals
// where a field keeps them, so the compiler reads both kinds alike):
//   0 u8 origin        1 u8 type code       4 int32 time
//  30 i16 length      32 i16 display length 34 i16 decimals
//  36 i16 attribute word                    38 i16 occurrence count
// StructureRecord, 128 bytes: 0 origin, 4 time, 8 stored-record IdList,
//   28 member IdList, 48 and 68 memory-only IdLists, 88 record length
//   (stored and virtual part), 90 offset counter (end of the stored part),
//   92 double estimated count, 100 data file, 102 index counter (19 at
//   creation), 104 server, 105 owner user, 106 owner group, 108 access,
//   112 and 120 RecordAddress auxiliary texts.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dict_types.h"

enum : int {
  FC_CHAR = 1,
  FC_NUMERIC = 2,
  FC_INT = 3,
  FC_LONGINT = 4,
  FC_VASTINT = 5,
  FC_DATE = 6,
  FC_VARCHAR = 7,
  FC_ALPHA = 8,
  FC_VARALPHA = 9,
  FC_OBJECT = 10,
};

// Field descriptor offsets.
enum : int {
  FD_ORIGIN = 0,
  FD_TYPE = 1,
  FD_TIME = 4,
  FD_RECORD_LIST = 8,
  FD_OFFSET = 28,
  FD_LENGTH = 30,
  FD_DISPLAY = 32,
  FD_DECIMALS = 34,
  FD_NULL_MODE = 36,
  FD_INDEX_KIND = 37,
  FD_INDEX_NUMBER = 38,
  FD_VIRTUAL = 40,
  FD_HEAD_TEXT = 44,
  FD_OPTION_TEXT = 52,
  FD_SEL_RANGE = 60,
  FD_SEL_BETWEEN = 64,
  FD_SEL_EQUAL = 68,
  FD_OWNER_USER = 72,
  FD_OWNER_GROUP = 73,
  FD_ACCESS = 74,
  FD_COLUMN_TEXT = 76,
  FD_SIZE = 84,
};

// Variable descriptor offsets.
enum : int {
  VD_TYPE = 1,
  VD_TIME = 4,
  VD_LENGTH = 30,
  VD_DISPLAY = 32,
  VD_DECIMALS = 34,
  VD_ATTRIBUTES = 36,
  VD_OCCURS = 38,
};

// StructureRecord offsets.
enum : int {
  SR_ORIGIN = 0,
  SR_TIME = 4,
  SR_RECORD_LIST = 8,
  SR_MEMBERS = 28,
  SR_MEMORY_LIST1 = 48,
  SR_MEMORY_LIST2 = 68,
  SR_RECORD_LENGTH = 88,
  SR_OFFSET_COUNTER = 90,
  SR_COUNT = 92,
  SR_FILE = 100,
  SR_INDEX_COUNTER = 102,
  SR_SERVER = 104,
  SR_OWNER_USER = 105,
  SR_OWNER_GROUP = 106,
  SR_ACCESS = 108,
  SR_TEXT1 = 112,
  SR_TEXT2 = 120,
};

// The word lists, each word padded to its definition field's width.
extern const char *const FCFieldTypeWords[10];  // the first 9 for fields, all 10 for variables
extern const char *const FCYesNoWords[2];
extern const char *const FCNullModeWords[5];
extern const char *const FCIndexKindWords[4];

// The 1-based position of the first word w of the list whose length(w)
// first characters the text begins with, ignoring case; 0 when none. The
// text ends at its NUL.
int CMPFindWord(const char *const *list, int count, const char *text);

// Copies at most 18 characters of a blank-padded name up to its first
// blank, terminates them (out has room for 19) and stores them as error
// argument 2; the length.
int FCCopyName(const char *padded, char *out);
// 0 when no object of that name is in the directory; else 7854 (the
// directory's name argument 2, the name 3).
int16_t FCCheckNewName(const char *name, DictObject *directory);
// A new member object of the kind under the blank-padded name: entered in
// the directory with subkind the owner's kind, owned by it and noted as a
// dependency. 7854 for a name used in the directory, memberCode (the
// owner's name argument 2, the member 3) for a member the owner has.
int16_t FCAddMember(const char *padded, int kind, int16_t memberCode, DictObject *owner, DictObject *directory,
                    DictObject **object, DescriptorSlot **slot);
// Pushes a word of a definition, without its trailing blanks, as error
// argument 3 and returns the code: the word a type or value check refused.
int16_t FCRefuseWord(const std::string &word, int16_t code);
// A definition's name field (presence byte 1, then the blank-padded text)
// or, when the field is null, the default text: *out blank-filled to 18
// characters, then the text without trailing blanks; *length its length.
void FCNameOrDefault(const uint8_t *field, char out[DD_NAME_MAX], int *length, const char *defaultText);
// Storage and display length of a type; the text types take the given
// length (1 to 32762, else 7857).
int16_t FCTypeSize(int type, int16_t *length, int16_t *displayLength, int given);
// Checks and adjusts the decimals of a type (mode 5 with a server length
// also checks it against the integer type).
int16_t FCCheckDecimals(int mode, int16_t *decimals, int type, int length, int serverLength);
// For text fields the key must fit an index (2508, raised when asked).
int16_t FCCheckKeyLength(const uint8_t *fieldDescriptor, bool raise);
// The value type of a dictionary field type (1 to 10).
uint8_t FCValueType(int type);

// The definition compiler's session state (shared with the form compiler).
struct DefinitionState {
  uint16_t explicitId = 0;      // sequence of the next object made, 0 none
  int16_t requestedFile = 0;    // data file number asked for, 0 none
  // A system data file number (below 100) for the next set made, taken
  // without the allocator and kept off the used-number list; 0 none. Only
  // the template generator sets it.
  int16_t systemFile = 0;
  int16_t disposition = 1;      // 1 new file only, 2 made afresh, 3 an existing one kept
  int32_t pendingMember = 0;    // id of the field last created outside a member compilation
  int32_t fieldOwner = 0;       // owner id of the last CREATE or ERASE FIELD
  int16_t peruser = 0;          // PERUSER of the last CREATE
  std::string creating;         // the name a user's CREATE is making
  bool qualify = false;         // the definition query names the directory (a user's CREATE)
  bool compilingMembers = false;
  bool memberCreated = false;
  bool nested = false;
  // The named set whose text "! create$$ 16 text in dir" declares it: its
  // name and estimated count (empty: none pending).
  std::string setName;
  double setCount = 0;
  // The object whose definition text runs as "! create$$ dir.name text"
  // (a role there names the role itself, not the object it stands for).
  DictObject *textObject = nullptr;
  // The statement is compiled into a code file, not run: definitions stay.
  bool compileMode = false;
};
DefinitionState &DIRDefinition();

// One field definition.
struct FieldSpec {
  std::string name;                 // up to its first blank
  std::string type = "char    ";    // a field type word
  std::string virtualWord = "no ";
  int16_t length = 0;
  int16_t displayLength = 0;        // above 0 replaces the type's, below 0 gives 0
  int16_t decimals = 0;
  std::string nullMode = "no ";
  std::string indexKind = "no    ";
  double selRange = 1.0, selBetween = 1.0, selEqual = 1.0;
  std::string headText, optionText, columnText;  // empty: none
  // The derivation of a virtual field, run as "! create$$ dir.owner.field
  // text"; empty: none (a given empty text is "''").
  std::string derivation;
};

// Stores a server name of a definition (owner, table or column: the text
// record at offset of the descriptor; an empty text stores none). Only a
// plain identifier can stand in SQL text: any other name is refused with
// 8237 before anything is stored.
int16_t FCAddServerName(DescriptorSlot *slot, int offset, const std::string &name);

// Creates one field of the owner (entity set, relationship of kind 7 or
// document) whose structure record is in ownerStructure, with the
// structure's member list (28) and stored-record list (8) open. The offset
// counter (structure word 90) and index counter (word 102) are advanced.
int16_t FCCreateField(const FieldSpec &definition, DictObject *owner, DictObject *directory, DescriptorSlot *ownerStructure,
                      DictObject **field);
// Creates index n of the owner's data file, empty, for the keys of the field
// whose descriptor is given (an old index of that number is dropped).
int16_t FCCreateIndex(DictObject *owner, int n, const uint8_t *fieldDescriptor);
// Makes (on) or drops the index of a field of an entity set or relationship
// of kind 7. Making it: the kind given (2 to 4), else the index-kind word of
// the text (empty: 2); the field takes the owner's next index number, and
// the command that rewrites every record ("change all dir.owner let f = f")
// becomes the pending generated command, to be run with the index-build
// flag so that it fills the new index. 7884 other owners, 7899 a key too
// long, 7887 a kind word not 2 to 4, 7885 already indexed, 7886 dropping
// an index the field has not. Logged as change 10 or 11 unless nested.
// While a program is compiled (DefinitionState::compileMode) nothing
// changes: making gives warning 7888 and still queues the rewrite,
// dropping gives warning 7889.
int16_t FCChangeAllCommand(DictObject *field, bool on, const char *kindText, int kind, bool nested);
// Places the owner's virtual fields behind its stored ones and writes the
// record length (structure word 88).
int16_t FCLayoutFields(DictObject *owner, DescriptorSlot *ownerStructure);

// One variable definition.
struct VariableSpec {
  std::string name;
  std::string type = "char    ";  // a variable type word ("object  " too)
  int16_t length = 0;
  int16_t decimals = 0;
  int16_t occurs = 1;
};
int16_t FCCreateVariable(const VariableSpec &definition, DictObject *directory, DictObject **variable);
// The member variables of an in-core entity set (kind 13, subkind 20, owned
// by the set, one occurrence) from its member definitions in order, their
// ids appended to the member list of the set's structure record. 7854 for
// a name used in the directory, 7863 for one the set has already, 7851 for
// a type word not a field type.
int16_t FCCreateMemberVariables(const std::vector<FieldSpec> &members, DictObject *owner, DictObject *directory,
                                DescriptorSlot *ownerStructure);
// One member variable of a form, menu or in-core entity set (kind 13,
// subkind the owner's kind, owned by it, one occurrence) of a type word of
// the first `types` words of the variable types, appended to the open
// member list. 7854 for a name used in the directory, 7863 for a member
// the owner has; *variable the variable once made (a later failure leaves
// it in the list for the erase of the half-made owner).
enum : int { FC_VARIABLE_TYPES = 10 };  // the field types and "object  "
int16_t FCCreateMemberVariable(const char *name, const std::string &typeWord, int types, int16_t length,
                               int16_t decimals, DictObject *owner, DictObject *directory, uint8_t *members,
                               DictObject **variable);

// The definitions of the other kinds, as CREATE reads them from the
// dictionary's own sets. Words keep their field's full padded width; an
// empty text is none, an empty server alias this database.
struct DirectorySpec {
  int16_t number = 0;             // 0: the allocated file number
  std::string linkWord = "no ";   // "no " or "yes"
  std::string accessWord = "update";
};
struct EntitySetSpec {
  double estimatedCount = 0;
  std::string serverAlias;
  std::string serverOwner, serverTable;  // the two auxiliary texts
};
struct RelationshipSpec {
  double estimatedCount = 0;
  std::string serverAlias;
  std::string fieldText;                 // run as "! create$$ dir.rel text"
  std::string serverOwner, serverTable;
};
struct NamedSetSpec {
  double estimatedCount = 0;
  std::string setText;                   // run as "! create$$ 16 text in dir"
};
struct DocumentSpec {
  std::string serverAlias;
  std::string path;                      // the path text
};
struct RoleSpec {
  std::string target;                    // the object's name, up to its first blank
  std::string text;                      // run as "! create$$ dir.role text"
};
struct ConstantSpec {
  std::string type;                      // "char    " or "numeric "; empty: as the value scans
  std::string value;                     // the value text
};
// A constant (kind 18) of that name: its value text as an auxiliary
// record, its leading digits as the integer value, numeric when the text
// is digits with at most one point and decimals after them (blanks before
// them allowed). 7851 for another type word, 7895 for a numeric one whose
// text is not.
int16_t FCCreateTypedObject(const char *name, const ConstantSpec &definition, DictObject *directory,
                            DictObject **constant);
// How a constant's value text scans: 2 numeric, else 1; *value its
// leading digits.
int FCScanConstant(const char *text, int32_t *value);

// The relationship descriptor (kinds 6 and 7), 80 bytes: 0 u8 origin |
// 4 int32 time | 8 IdList stored records (its join condition) | 28 IdList
// the ids of the sets it connects | 48 IdList memory only | 68 i16 their
// count | 72 RecordAddress its structure record (block -1 without).
enum : int {
  RD_RECORD_LIST = 8,
  RD_ROLES = 28,
  RD_MEMORY_LIST = 48,
  RD_ROLE_COUNT = 68,
  RD_STRUCTURE = 72,
  RD_SIZE = 80,
};

// Stores the condition or expression of a generated "! create$$" command
// with the object: the tree node by node into its record list (offset 8,
// through the definition compiler's hook); for a relationship (kind 6 or 7)
// also the ids of the sets after the first of the command into its list at
// 28, counted in the word at 68. The descriptor is written; 0 or the code
// (3013 for an object that keeps no expression: only fields,
// relationships, roles and variables do).
int16_t DIRSetMembers(DictObject *object, uint16_t expression, const int32_t *members, int count);
// Whether the object's descriptor keeps a stored expression in its record
// list (an entity set's list at 8 is the layout of its records instead).
bool DIRStoresExpression(const DictObject *object);

// Fills a new structure record (see above) for the object, creates its
// lists and, for entity sets and relationships of kind 7, allocates and
// creates its data file (7866 after the creation's code).
int16_t DIRInitStructure(DescriptorSlot *structure, DictObject *object, double count);
