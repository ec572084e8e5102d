// The definition records of forms, displays and menus: sub-file 1 of
// database file 99 of the object's directory (the id's high 16 bits,
// directory 1 without an id), with three indexes:
//   21 the object id          int32, 4 bytes, type 17 (bytes as they stand)
//   22 the object name        18 characters blank-padded, type 81 (no case)
//   23 {object id, member id} 2 × int32, 8 bytes, type 17, unique
// A form or menu has one record, its header; a display has a header (member
// id 0, written only in format 45) and one record per form placed on it.
//
// DefinitionRecord, little-endian, 116 bytes in format 45, 80 (offsets 0 to
// 79) in format 40; a reader asks for 116 and takes a shorter record as
// format 40, its later values as not given:
//     0 u8   format-45 form or menu header: the value-field flag; display
//            member: the placed form's byte 0 when loaded
//     4 i32  object id               9 char[18] object name
//    28 u8   kind (11 form, 14 display, 19 menu)
//    32 i32  member id: own id (form, menu), 0 (display header), the placed
//            form's id (display member)
//    37 char[18] own name (form, menu header), placed form's name (member)
//    56 i16  value size (member: the placed form's)
//    60 i16  menu value; member order number 0..999
//    64 i16  member row (0 not given)   68 i16 member column (0 not given)
//    71 char member arrangement letter 'C' or 'R'
//    74 i16  member first repeat count  78 i16 member second repeat count
//    80 i32, 84 i32 member placement values (0x80000001 not given)
//    88 i16, 90 i16 size values         92 i32, 96 i32 extent values
//   100 i16  width, 102 i16 height (-1 not given)
//   104 i32, 108 i32 position values (0x80000001 not given)
//   112 i16  member value              114 i16 format (45 or 40)
#pragma once
#include <cstdint>
#include <string>

#include "runtime/memory/tree_pool.h"
#include "storage/btree/btree.h"
#include "storage/records/record_store.h"

enum : int {
  FD_DEFINITION_SUBFILE = 1,
  FD_ID_INDEX = 21,
  FD_NAME_INDEX = 22,
  FD_MEMBER_INDEX = 23,
  FD_MEMBER_KEY_LENGTH = 8,
  FD_NAME_LENGTH = 18,
  FD_LONG_RECORD = 116,
  FD_SHORT_RECORD = 80,
  FD_FORMAT_LONG = 45,
  FD_FORMAT_SHORT = 40,
};

// DefinitionRecord offsets.
enum : int {
  DR_VALUE_FLAG = 0,
  DR_ID = 4,
  DR_NAME = 9,
  DR_KIND = 28,
  DR_MEMBER = 32,
  DR_MEMBER_NAME = 37,
  DR_VALUE_SIZE = 56,
  DR_ORDER = 60,
  DR_ROW = 64,
  DR_COLUMN = 68,
  DR_ARRANGE = 71,
  DR_REPEAT1 = 74,
  DR_REPEAT2 = 78,
  DR_PLACE1 = 80,
  DR_PLACE2 = 84,
  DR_SIZE1 = 88,
  DR_SIZE2 = 90,
  DR_EXTENT1 = 92,
  DR_EXTENT2 = 96,
  DR_WIDTH = 100,
  DR_HEIGHT = 102,
  DR_POSITION1 = 104,
  DR_POSITION2 = 108,
  DR_MEMBER_VALUE = 112,
  DR_FORMAT = 114,
};

// A 32-bit value the definition did not give.
constexpr int32_t FD_NOT_GIVEN = int32_t(0x80000001u);

enum : int16_t {
  FD_ERR_WINDOW_NAME = 7205,   // no window of that name
  FD_ERR_FORM_NAME = 7206,     // no form or display of that name
  FD_ERR_NO_FORM = 7207,       // no form of that name, or no name
  FD_ERR_NO_RECORD = 7208,     // no record for the id, or an index failed (argument 6)
  FD_ERR_NO_SIZE = 7213,       // no size could be determined
  FD_ERR_TWO_IDS = 7869,       // two records of one object and member, or of one name with two ids
  FD_ERR_NO_NODE_ROOM = 9999,  // no room in the tree pool for a node
};

// The open definitions file: sub-file 1 and the indexes opened.
struct FDDefinitionFile {
  ESFILE file;
  BTHandle byId, byName, byMember;
  bool idOpen = false, nameOpen = false, memberOpen = false, fileOpen = false;
  int16_t index = 0;  // the index a read goes through (21 or 22)
  uint8_t idKey[4] = {};
  char nameKey[FD_NAME_LENGTH] = {};
};

// The key descriptors of the three indexes over the bytes given.
BTKey FDIdKey(uint8_t *id4);
BTKey FDNameKey(char *name18);
BTKey FDMemberKey(uint8_t *key8);

// Blank-pads a name of length characters (0: up to its NUL; cut at 18) into
// an 18-character field.
void FDPadName(const char *name, char out[FD_NAME_LENGTH], int length);
// The 8-byte key of index 23.
void FDMakeFieldKey(int32_t id, int32_t member, uint8_t out[FD_MEMBER_KEY_LENGTH]);
// The database file 99 of the id's directory (directory 1 for none).
int16_t FDFileName(const int32_t *id, char *name);

// Opens sub-file 1 in mode 0 (read) or 2 (write). Reading opens index 22
// keyed by the name when one is given, else index 21 keyed by the id;
// writing opens 22, 21 and 23. 0 or the failing code; on failure nothing
// stays open.
int16_t FDOpenFile(int mode, const char *name, const int32_t *id, FDDefinitionFile *f);
// Closes what is open, flushing the file first when asked; the first failure.
int16_t FDCloseFile(bool flush, FDDefinitionFile *f);
// Adds a record (116 bytes in format 45, else 80) with its keys; 2501 when
// a record with its id and member id exists (nothing is added).
int16_t FDWriteRecord(const uint8_t *record, FDDefinitionFile *f);
// Removes every record of the object; 7208 (argument 6 the index) for an id
// without records.
int16_t FDDeleteDefinition(const char *name, int length, int32_t id);
// Moves the records of the object to the new name, and for a form or menu
// the name in every display member that places it. 2501 for a form or menu
// name taken in the file; 7208 for an id without records.
int16_t FDRenameDefinition(const char *oldName, int oldLength, const char *newName, int newLength, int32_t id,
                           int kind);

// Completes a display member from its placed form's header: the value size
// at 56 and the byte at 0. 7208 when the header is missing.
int16_t FDReadHeaderById(uint8_t *record);
// The compiled size of a form: the words at 8 (rows) and 6 (columns) of its
// first compiled record; the failure is raised.
int16_t FDReadFormSize(int32_t id, int16_t *rows, int16_t *columns);

// The size of a form or display named (name non-null) or given by id: rows,
// columns, *found and the position values A (offset 108) and B (104). A
// name of blanks gives found 0 and 0. The not-found code 7206 is raised
// here (callers do not raise it again); the others are returned.
int16_t FDFormInfo(const char *name, const int32_t *id, int16_t *rows, int16_t *columns, int *found,
                   int32_t *positionA, int32_t *positionB);
// The id of a named form; 7207 (argument 3 the name) for none or no name.
int16_t FDFormId(const char *name, int32_t *id);

// FDFieldNode, one per record loaded, in the tree pool, 60 bytes:
//    0 i32 id            4 u8 0              6 i16 flags (0x8000 format 45)
//    8 i16 value size   10 i16 row          12 i16 column
//   14 char arrangement 16 i16 repeat1      18 i16 repeat2
//   20 i16 511          22 i16 next node (511 at the end)
//   24 i32, 28 i32 placement values         32 i16, 34 i16 size values
//   36 i32, 40 i32 extent values            44 i16 width, 46 i16 height
//   48 i32, 52 i32 position values          56 u8 the record's byte 0
//   58 i16 member value
enum : int {
  FN_ID = 0,
  FN_FLAGS = 6,
  FN_VALUE_SIZE = 8,
  FN_ROW = 10,
  FN_COLUMN = 12,
  FN_ARRANGE = 14,
  FN_REPEAT1 = 16,
  FN_REPEAT2 = 18,
  FN_HANDLE = 20,
  FN_NEXT = 22,
  FN_PLACE1 = 24,
  FN_PLACE2 = 28,
  FN_SIZE1 = 32,
  FN_SIZE2 = 34,
  FN_EXTENT1 = 36,
  FN_EXTENT2 = 40,
  FN_WIDTH = 44,
  FN_HEIGHT = 46,
  FN_POSITION1 = 48,
  FN_POSITION2 = 52,
  FN_BYTE0 = 56,
  FN_MEMBER_VALUE = 58,
  FN_SIZE = 60,
};
constexpr int16_t FN_LONG_FLAG = int16_t(0x8000);

// The run-time form record FDLoadForm fills.
struct FDRuntimeForm {
  std::string name;                       // the evaluated name (used without an id)
  int32_t id = 0;                         // out: the object id
  int16_t count = 0;                      // out: records counted
  int16_t valueSize = 0;                  // out: the value size
  TreePoolHandle first = TR_NULL_HANDLE;  // out: the first node
};
// Loads the records of a form, display or menu (by id when given, else by
// the record's name) as a chain of FDFieldNodes. 7207 / 7208 as FDFormId,
// 7869 for a member with another id, 9999 without room for a node.
int16_t FDLoadForm(FDRuntimeForm *form, const int32_t *id);

// Drops any cached run-time definition of a form, display or menu (other
// kinds: nothing): the forms run time's statement 105, a 12-byte node
// {i16 105, i16 not used, i32 id, u8 kind, i16 511}, through the hook.
enum : int { FD_RELEASE_STATEMENT = 105, FD_RELEASE_NODE = 12 };
void FDReleaseCachedForm(int32_t id, int kind);
