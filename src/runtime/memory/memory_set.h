// Memory sets and connectors: the store of memory documents (100 slots of
// growing buffers, handles 12000 plus the slot), the reading of a document
// file of value lines into rows, the loading of such a file as the current
// memory set (statement code 127, CREATE MEMORY SET), and the connector
// statement (code 129).
//
// Value line of a document file (columns counted from 1, at most 1204
// characters):
//   1-10 text | 11-20 row number | 21-30 a second number | 31-40 text |
//   41-168 column descriptor | 169-178 text | 179 on the value (at most
//   1024 characters)
// Consecutive lines with the same row number make one row.
//
// Node of code 127: 0 code | 2 next | 4 0 | 6 the document's name (text
// handle) | 8 its length. Nodes of code 129: {129 | the second node |
// 1 RESET, 0 SET | the document's path | its length} and {129 | the value
// (511 for RESET) | 0 | the document's name | its length}.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

enum : int {
  MD_SLOTS = 100,
  MD_HANDLE_BASE = 12000,
  MD_GROWTH = 65536,
  MD_NAME_MAX = 1023,
  DOC_LINE_MAX = 1204,
  DOC_VALUE_LENGTH = 1024,
  DOC_NAME_MAX = 18,
  MS_NAME_MAX = 127,
};

enum : int16_t {
  MS_ERR_NOT_LOADED = 1573,  // the memory set could not be made from the document
  MS_ERR_CONNECTOR = 1574,   // a connector value names no endpoint this system has
};

constexpr const char *MS_DIRECTORY = "VirtualDirectory";
constexpr const char *MS_SET_NAME = "$memoryset";
constexpr const char *MS_DOCUMENT = "M!$memoryset";

// One slot of the memory-document store.
struct MemoryDocument {
  bool used = false;
  std::string name;
  char *buffer = nullptr;
  size_t capacity = 0;  // a multiple of 65536
  size_t length = 0;    // bytes used
  size_t position = 0;  // where the next write goes
  int handle = 0;
};

// Opens a name for writing: its slot emptied, or the first free one; the
// handle, or -1 with errno EMFILE when every slot is taken.
int memory_document_open_write(const char *name);
// Appends n bytes at the write position; n, or -1 with errno EBADF or
// ENOSPC.
long memory_document_write(int handle, const void *bytes, size_t n);
// The slot of a handle, or -1 with errno EBADF.
int check_memory_file(int handle);
// Makes room for n more bytes past the length in steps of 65536; false
// (errno ENOSPC) when memory runs out.
bool add_memory_document_space(int slot, size_t n);
// The slot of a handle (null when none), and the handle of a name (-1).
const MemoryDocument *MDDocument(int handle);
int MDFind(const char *name);
// Frees the slot of a handle; and every slot.
void MDRelease(int handle);
void MDReleaseAll();

// One value line of a document file.
struct DocumentLine {
  int32_t row = 0;
  std::string descriptor;  // trailing blanks cut
  std::string value;       // leading blanks cut, blank-padded to 1024
};
using DocumentRows = std::vector<std::vector<DocumentLine>>;
// Reads a document file into rows; null when it cannot be opened or memory
// runs out.
std::unique_ptr<DocumentRows> load_document(const char *fileName);

// A field of the memory set's description.
struct MemorySetField {
  std::string name;  // at most 18 characters
  std::string type;  // a field-type name
  int typeCode = 0;  // 1 to 10
  int length = 0;
  int decimals = 0;
  std::string nulls;
};
// The current memory set's description: the set "$memoryset" under the
// virtual directory "VirtualDirectory", with the fields of its first row.
struct MemorySet {
  std::string directory = MS_DIRECTORY;
  std::string name = MS_SET_NAME;
  std::vector<MemorySetField> fields;
  size_t rows = 0;
};
// The fields that a row's lines describe.
std::vector<MemorySetField> MSDescribe(const std::vector<DocumentLine> &row, bool structured);
// Whether a descriptor holds exactly five ":".
bool MSStructured(const std::string &descriptor);
// The current memory set (null before the first load).
const MemorySet *MSCurrent();

// Statement code 127: loads the Document of that name as the current memory
// set; false (nothing kept of the attempt) when it fails.
bool open_memory_set(const char *name, int length);
// Statement code 127: open_memory_set with the node's name; 1573 raised
// when it fails. 0 or the code.
int16_t MSRunCreate(uint16_t statement);
// Statement code 129: giving a connector a value raises 1574; removing one
// changes nothing. 0 or the code raised.
int16_t set_connector(uint16_t statement);
