// CREATE and ERASE of dictionary objects: the check of a new name, the
// generated definition query that CREATE runs, erasing an object with what
// hangs on it (members, structure and auxiliary records, data file), an
// owner's members, a document's work file and the ERASE statement.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dict_types.h"

enum : int16_t {
  DEF_ERR_NO_DEFINITION = 7782,
  DEF_ERR_WRONG_KIND = 7783,
  DEF_ERR_NOT_IN_DIRECTORY = 7788,
  DEF_ERR_FIELD_WITHOUT_OWNER = 7790,
  DEF_ERR_MEMBER_PENDING = 7794,
  DEF_ERR_OTHER_OWNER = 7890,
  DEF_ERR_NOT_OWNERS_FIELD = 7891,
  DEF_ERR_NO_FIELD_OWNER = 7893,
  DEF_ERR_MEMBERS_BROKEN = 7896,
};

// The definition kind of "! create$$ 16 text in dir", the text of a named
// set (kind 8), which declares the set.
enum : int { DEF_KIND_SET_TEXT = 16 };

// 0 when an object of the kind may be created under that name in the
// directory; else the code, with the directory's name argument 2 and the
// name argument 3: 7779 for a name of 19 characters or more; 7854 for the
// name of a definition set or of a field the generated queries use (every
// kind but fields), or an object of the name in the directory; 7890 when
// the name is there under another owner. length 0: the text's own.
int16_t DIRCheckNewName(const char *name, int kind, int length, DictObject *directory);
// Whether the name is one of those the generated definition queries use.
bool DIRReservedName(const char *name, int length);

// The text of the generated definition query of CREATE for an object of
// the kind and name in the directory ("! create$$ kind sets where key =
// 'name.. dir' sort in dir"); with qualify 0 the key carries no directory
// part. For a field (kind 5) the owner is DIRDefinition().fieldOwner. Empty
// with *code set for a kind without definition sets or a missing owner.
std::string DIRCreateCommandText(int kind, const char *name, int length, DictObject *directory, int qualify,
                                 int16_t *code);
// DIRCheckNewName, then the query above becomes the pending generated
// command. 0 or the code (raised by the caller).
int16_t DIRBuildCreateCommand(int kind, const char *name, int length, DictObject *directory, int qualify);

// The "! create$$ kind query in directory" command: the query (a compiled
// set description) is run, its first record is the definition and, for
// entity sets, relationships and documents, the member records follow in
// order (sets[0] the definition set, sets[1] the member set). Without a
// record the query is tried again without the directory part of the key
// when DIRDefinition().qualify is set, else warning 7782 and 0. The object
// is made by kind (3, 4, 5, 6 and 7, 8, 9, 12, 13, 18, 20), written, logged
// (change 1) and the directory's header written; after a failure nothing
// of it is left.
int16_t DIRCompileDefinition(int kind, uint16_t query, DictObject *directory, const std::vector<DictObject *> &sets);
// The common end of a creation: the object written, logged (change 1) and
// the directory's header written; after a failure the object is erased.
int16_t DIRFinishCreation(DictObject *made, DescriptorSlot *slot, DictObject *directory);

// ERASE: the object must be of the kind (6 also matches 7, 3 also 2), of
// the directory and, outside group 0, the session user's. Logged and the
// directory's header written only when the object was erased.
int16_t DIREraseCommand(int kind, DictObject *object, DictObject *directory);
// Erases one object with what hangs on it; reason 0 for ERASE, else the
// code of the failure that undoes a creation (7866: its data file could not
// be made, so none is removed and its number is not kept for reuse).
int16_t DIREraseObject(DictObject *object, int16_t reason);

// Deletes every member of an owner whose structure record is in the slot
// (read for update), frees the member list and, for owners with records,
// the data file number and the stored-record list.
int16_t FCDeleteMembers(DictObject *owner, DescriptorSlot *ownerStructure);
// Deletes the work file of a document (its path's base name in the ".ws"
// folder of the database file that holds its data).
int16_t FCDeleteWorkFile(DictObject *document, DescriptorSlot *descriptor);
