// What the set builder reads of the descriptors of the objects a set
// description names.
//
// Set (kind 8) descriptor, 60 bytes: 0 u8 origin (2 numbered by its
//   directory, 1 id fixed by the caller) | 4 i32 creation time |
//   8 IdList of the member objects | 48 double estimated count |
//   56 u8 member flags | 57 u8 server number (the agent-to-agent server
//   when every member came from it, else 0)
// Document (kind 9) descriptor: 16 RecordAddress of its path text | 24 u8
//   2, or 1 when its members were compiled | 32 its structure record.
// Structure records (creators.h): 88 record length, 90 offset counter,
//   92 double record count,
//   100 data file, 104 server, 105 owner user, 106 owner group, 108 access.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dictionary/dict_types.h"

constexpr const char *GS_DEFAULT_SET = "$DefaultSet";

enum : int {
  GS_SET_ORIGIN = 0,
  GS_SET_TIME = 4,
  GS_SET_MEMBERS = 8,
  GS_SET_COUNT = 48,
  GS_SET_FLAGS = 56,
  GS_SET_SERVER = 57,
  GS_DOC_PATH = 16,
  GS_DOC_COMPILED = 24,
  GS_DOC_MEMBERS_COMPILED = 1,
};

// The structure-record values the planner takes for one slot.
struct SlotLayout {
  int16_t fileNumber = 0;
  int16_t recordLength = 0;   // structure word 88
  int16_t offsetCounter = 0;  // structure word 90
  int16_t indexCounter = 0;   // structure word 102
  double count = 0;           // structure double 92: the record count
  uint8_t ownerUser = 0;
  uint8_t ownerGroup = 0;
  int16_t access = 0;
  uint8_t server = 1;
  bool membersCompiled = false;         // documents
  std::string path;                     // documents: the path text
  std::vector<int32_t> storedRecords;   // the stored-record list
};

// Reads the structure record of an entity set, relationship of kind 7,
// document, form, menu or in-core entity set into *out; 0 or the code
// of the failing read (not raised).
int16_t GSReadSlotLayout(DictObject *object, SlotLayout *out);
// The server number of an entity set, relationship or document (1 when it
// has none or its descriptor cannot be read).
int GSObjectServer(DictObject *object);
// The path text of a Document (empty when it has none).
std::string GSDocumentPath(DictObject *object);
