// Memory sets, memory documents and connectors (see memory_set.h).
#include "runtime/memory/memory_set.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "runtime/values/bytes.h"
#include "runtime/errors/errors.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/io/text_channel.h"
#include "runtime/memory/tree_pool.h"

namespace {

// Loads a file of fixed-column lines into rows, describes the columns from the first row and
// writes the values into a named in-memory document. Documents live in a fixed table of slots, and
// a handle is the slot's index plus a base, so the functions that take a handle first turn it back
// through check_memory_file. open_memory_set drives the whole path and replaces the current set
// only after the document is completely written. The two statement functions read their arguments
// from tree pool nodes and raise an error when they fail.
MemoryDocument slots[MD_SLOTS];
std::unique_ptr<MemorySet> current;

// Byte columns of a document line, counted from 0: the row number is in 10 to 19, the descriptor
// in 40 to 167 and the value starts at 178.
constexpr int kRowAt = 10, kRowWidth = 10, kDescAt = 40, kDescWidth = 128, kValueAt = 178;
constexpr int kConnectorReset = 4;
constexpr int kMemoryName = 6, kMemoryLength = 8;

// The position gives the type code, less one: "CHAR" is 1 and "ALPHA" is 8, which kAlpha must
// match. The lookup in MSDescribe counts ten names.
const char *const kTypeNames[] = {"CHAR", "NUMERIC", "INT", "LONGINT", "VASTINT",
                                  "DATE", "VARCHAR", "ALPHA", "VARALPHA", "OBJVALUE"};
constexpr int kAlpha = 8;

void emptySlot(MemoryDocument &d) {
  // The slot stays in use and keeps its name, so an open handle remains valid for the emptied
  // document.
  std::free(d.buffer);
  d.buffer = nullptr;
  d.capacity = d.length = d.position = 0;
}

std::string field(const std::string &line, int at, int width) {
  // substr would throw for a start beyond the end of a short line.
  if (int(line.size()) <= at) return std::string();
  return line.substr(size_t(at), size_t(width));
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// The fields of a descriptor split at ":" (all of them).
std::vector<std::string> splitDescriptor(const std::string &d) {
  std::vector<std::string> out;
  size_t at = 0;
  for (;;) {
    size_t end = d.find(':', at);
    out.push_back(d.substr(at, end == std::string::npos ? std::string::npos : end - at));
    if (end == std::string::npos) return out;
    at = end + 1;
  }
}

}  // namespace

int check_memory_file(int handle) {
  int slot = handle - MD_HANDLE_BASE;
  if (slot < 0 || slot >= MD_SLOTS || !slots[slot].used) {
    errno = EBADF;
    return -1;
  }
  return slot;
}

int memory_document_open_write(const char *name) {
  std::string n(name ? name : "");
  if (n.size() > size_t(MD_NAME_MAX)) n.resize(size_t(MD_NAME_MAX));
  int free = -1;
  for (int i = 0; i < MD_SLOTS; ++i) {
    // The search runs through all slots before a free one is taken, since the name may sit behind
    // a gap. Names were cut to the maximum first, so two that differ only beyond it share one
    // document.
    if (slots[i].used && slots[i].name == n) {
      emptySlot(slots[i]);
      return slots[i].handle;
    }
    if (!slots[i].used && free < 0) free = i;
  }
  if (free < 0) {
    errno = EMFILE;
    return -1;
  }
  MemoryDocument &d = slots[free];
  d.used = true;
  d.name = n;
  d.handle = MD_HANDLE_BASE + free;
  return d.handle;
}

bool add_memory_document_space(int slot, size_t n) {
  if (slot < 0 || slot >= MD_SLOTS || !slots[slot].used) {
    errno = EBADF;
    return false;
  }
  MemoryDocument &d = slots[slot];
  // Room is counted from the write position, not from the document's length.
  size_t need = d.position + n;
  if (need <= d.capacity) return true;
  // Rounds up to a multiple of MD_GROWTH: a need of MD_GROWTH + 1 bytes gives twice MD_GROWTH. If
  // realloc refuses, the old buffer and its contents remain.
  size_t capacity = (need + MD_GROWTH - 1) / MD_GROWTH * MD_GROWTH;
  char *grown = static_cast<char *>(std::realloc(d.buffer, capacity));
  if (!grown) {
    errno = ENOSPC;
    return false;
  }
  d.buffer = grown;
  d.capacity = capacity;
  return true;
}

long memory_document_write(int handle, const void *bytes, size_t n) {
  int slot = check_memory_file(handle);
  if (slot < 0) return -1;
  if (!add_memory_document_space(slot, n)) return -1;
  MemoryDocument &d = slots[slot];
  if (n > 0) std::memcpy(d.buffer + d.position, bytes, n);
  d.position += n;
  // Writing inside the existing text leaves the length alone; only passing the end extends it.
  if (d.position > d.length) d.length = d.position;
  return long(n);
}

const MemoryDocument *MDDocument(int handle) {
  int slot = check_memory_file(handle);
  return slot < 0 ? nullptr : &slots[slot];
}

int MDFind(const char *name) {
  for (const MemoryDocument &d : slots)
    if (d.used && d.name == name) return d.handle;
  return -1;
}

void MDRelease(int handle) {
  int slot = check_memory_file(handle);
  if (slot < 0) return;
  emptySlot(slots[slot]);
  slots[slot].used = false;
  slots[slot].name.clear();
}

void MDReleaseAll() {
  for (int i = 0; i < MD_SLOTS; ++i) MDRelease(MD_HANDLE_BASE + i);
  current.reset();
}

std::unique_ptr<DocumentRows> load_document(const char *fileName) {
  TextChannel channel;
  if (CHNOpen(fileName, CHN_READ, &channel) != 0) return nullptr;
  std::unique_ptr<DocumentRows> rows;
  try {
    rows = std::make_unique<DocumentRows>();
    // Room for one character more than the longest line kept, plus the NUL.
    char buffer[DOC_LINE_MAX + 2];
    while (CHNReadLine(&channel, buffer, int(sizeof buffer))) {
      std::string line = buffer;
      // A longer line: the rest up to its line end is left out.
      bool whole = channel.lastLength > int32_t(line.size()) || line.size() < sizeof buffer - 1;
      // lastLength includes the line end, so a piece finishes its line when lastLength exceeds its
      // characters or the buffer was not filled. End of input also stops the loop.
      while (!whole && CHNReadLine(&channel, buffer, int(sizeof buffer)))
        whole = channel.lastLength > int32_t(std::strlen(buffer)) || std::strlen(buffer) < sizeof buffer - 1;
      if (line.size() > size_t(DOC_LINE_MAX)) line.resize(size_t(DOC_LINE_MAX));
      if (line.empty()) continue;
      DocumentLine l;
      // A missing or non-numeric row number reads as 0.
      l.row = int32_t(std::strtol(field(line, kRowAt, kRowWidth).c_str(), nullptr, 10));
      l.descriptor = trimRight(field(line, kDescAt, kDescWidth));
      std::string value = field(line, kValueAt, DOC_VALUE_LENGTH);
      size_t a = value.find_first_not_of(' ');
      value.erase(0, a == std::string::npos ? value.size() : a);
      // Leading blanks are gone and the value is padded again, so each one has the same width in
      // the document and can be found by its offset.
      value.resize(size_t(DOC_VALUE_LENGTH), ' ');
      l.value = std::move(value);
      // A row ends when the number changes from the line before: 1, 1, 2, 1 makes three rows. No
      // row is ever empty, which open_memory_set relies on when it takes the first line of the
      // first row.
      if (rows->empty() || rows->back().front().row != l.row) rows->emplace_back();
      rows->back().push_back(std::move(l));
    }
  } catch (const std::bad_alloc &) {
    // Running out of memory gives null, like a file that cannot be opened, and the channel is
    // still closed below. A file without usable lines gives an empty list instead.
    rows.reset();
  }
  CHNClose(&channel);
  return rows;
}

bool MSStructured(const std::string &descriptor) {
  size_t colons = 0;
  for (char c : descriptor) colons += c == ':';
  return colons == 5;
}

std::vector<MemorySetField> MSDescribe(const std::vector<DocumentLine> &row, bool structured) {
  std::vector<MemorySetField> out;
  for (size_t i = 0; i < row.size(); ++i) {
    MemorySetField f;
    std::vector<std::string> parts = splitDescriptor(row[i].descriptor);
    // The caller judges the layout by the first column alone, so each column's own field count is
    // checked before parts[5] is used.
    if (structured && parts.size() >= 6) {
      f.name = parts[1].substr(0, size_t(DOC_NAME_MAX));
      f.typeCode = 0;
      for (int t = 0; t < 10; ++t)
        if (parts[2] == kTypeNames[t]) f.typeCode = t + 1;
      f.length = std::atoi(parts[3].c_str());
      // Must come before the fallback to ALPHA: "S:PRICE:NUMERIC:12:2:NULLS" gives code 2 with 2
      // decimals, while an unknown type name gives code 8 with 0.
      f.decimals = f.typeCode ? std::atoi(parts[4].c_str()) : 0;
      if (!f.typeCode) f.typeCode = kAlpha;
      f.type = kTypeNames[f.typeCode - 1];
      f.nulls = parts[5];
    } else {
      f.name = "field" + std::to_string(i);
      f.typeCode = kAlpha;
      f.type = kTypeNames[kAlpha - 1];
      f.length = DOC_VALUE_LENGTH;
      f.decimals = 0;
      f.nulls = "NULLS";
    }
    out.push_back(std::move(f));
  }
  return out;
}

const MemorySet *MSCurrent() { return current.get(); }

bool open_memory_set(const char *name, int length) {
  const RuntimeHooks &h = RTHooks();
  if (!name || length <= 0 || length > MS_NAME_MAX || !h.documentFile) return false;
  char path[1024];
  if (!h.documentFile(name, length, path, sizeof path)) return false;
  std::unique_ptr<DocumentRows> rows = load_document(path);
  if (!rows) return false;
  int handle = -1;
  try {
    auto set = std::make_unique<MemorySet>();
    bool structured = !rows->empty() && MSStructured(rows->front().front().descriptor);
    if (!rows->empty()) set->fields = MSDescribe(rows->front(), structured);
    set->rows = rows->size();
    handle = memory_document_open_write(MS_DOCUMENT);
    if (handle < 0) return false;
    for (size_t r = 0; r < rows->size(); ++r) {
      // Line feeds stand between rows only, with none after the last. A failed write is thrown so
      // that it shares the cleanup below.
      if (r > 0 && memory_document_write(handle, "\n", 1) < 0) throw std::bad_alloc();
      for (const DocumentLine &l : (*rows)[r])
        if (memory_document_write(handle, l.value.data(), l.value.size()) < 0) throw std::bad_alloc();
    }
    // Nothing after this can fail, so the previous set stays current until the new one is
    // complete.
    current = std::move(set);
  } catch (const std::bad_alloc &) {
    if (handle >= 0) MDRelease(handle);
    return false;
  }
  return true;
}

int16_t set_connector(uint16_t statement) {
  const uint8_t *node = static_cast<const uint8_t *>(TRHandleToPtr(statement));
  if (!node) return 0;
  if (BYTGet16LE(node + kConnectorReset) == 1) return 0;  // nothing is ever recorded
  ERRRaise(MS_ERR_CONNECTOR);
  return MS_ERR_CONNECTOR;
}

int16_t MSRunCreate(uint16_t statement) {
  const uint8_t *node = static_cast<const uint8_t *>(TRHandleToPtr(statement));
  if (!node) return 0;
  const char *name = static_cast<const char *>(TRHandleToPtr(TreePoolHandle(BYTGet16LE(node + kMemoryName))));
  int length = BYTGet16LE(node + kMemoryLength);
  if (open_memory_set(name, length)) return 0;
  // The name is bounded by its stored length and ends earlier at a NUL, so the message never reads
  // past it.
  if (name && length > 0) ERRPushText(5, std::string(name, strnlen(name, size_t(length))).c_str());
  ERRRaise(MS_ERR_NOT_LOADED);
  return MS_ERR_NOT_LOADED;
}
