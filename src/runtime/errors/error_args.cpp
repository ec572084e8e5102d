// The error argument buffer: pushing typed arguments, the two where-slots,
// emptying the buffer and turning its entries into an argument table.
#include <cstring>

#include "runtime/errors/error_state.h"
#include "runtime/errors/errors.h"

// Keeps the arguments of the next message as packed entries and later unpacks them into a table.
// freeLength is the record of how full the buffer is: a push takes from it, a removal gives back,
// and the entries end at 252 - freeLength. The used field is filled in from it when the buffer is
// handed out. An argument has to be pushed after the last reset and before its error is raised; a
// reset leaves the where-slots as they are.
void ERRResetArgs() {
  ErrServiceState &s = ERRState();
  s.freeLength = ERR_ARG_ROOM;
  s.buffer.used = 0;
  s.statementErrors = 0;
}

static int usedLength(const ErrServiceState &s) { return ERR_ARG_ROOM - s.freeLength; }

// Removes the entry of argCode, if any, and closes the gap.
static void removeEntry(ErrServiceState &s, int argCode) {
  uint8_t *e = s.buffer.entries;
  int used = usedLength(s);
  int pos = 0;
  while (pos + 3 <= used) {
    int size = e[pos + 2] + 3;  // code, type, length + 1, value, NUL
    // An empty value still takes 4 bytes, so a smaller size, or one running past the used part, is
    // no entry and ends the walk.
    if (size < 4 || pos + size > used) return;
    if (e[pos] == argCode) {
      std::memmove(e + pos, e + pos + size, size_t(used - pos - size));
      s.freeLength += size;
      return;
    }
    pos += size;
  }
}

void ERRPushArg(const void *value, int argCode, int type, int length) {
  ErrServiceState &s = ERRState();
  if (length < 0 || (!value && length > 0)) return;
  if (argCode == ERR_SLOT_PROGRAM_FILE || argCode == ERR_SLOT_PROGRAM_NAME) {
    std::string &slot = s.slots[argCode - ERR_SLOT_PROGRAM_FILE];
    const char *text = static_cast<const char *>(value);
    size_t n = text ? strnlen(text, size_t(length)) : 0;
    slot.assign(text ? text : "", n > size_t(ERR_SLOT_MAX) ? size_t(ERR_SLOT_MAX) : n);
    return;
  }
  if (argCode < 0 || argCode > 255) return;
  // A code is held once: the older entry goes first, which also frees its room for the new one.
  removeEntry(s, argCode);
  int size = length + 4;
  if (size > s.freeLength) {
    // A full buffer starts over from the front and forgets the earlier entries. The longest value
    // that fits is 248 bytes, as 248 + 4 = 252.
    s.freeLength = ERR_ARG_ROOM;
    if (size > s.freeLength) return;
  }
  uint8_t *p = s.buffer.entries + usedLength(s);
  p[0] = uint8_t(argCode);
  p[1] = uint8_t(type);
  p[2] = uint8_t(length + 1);
  if (length > 0) std::memcpy(p + 3, value, size_t(length));
  p[3 + length] = 0;
  s.freeLength -= size;
}

bool ERRHasArg(int argCode) {
  const ErrServiceState &s = ERRState();
  const uint8_t *e = s.buffer.entries;
  int used = usedLength(s);
  for (int pos = 0; pos + 3 <= used;) {
    int size = e[pos + 2] + 3;
    if (size < 4 || pos + size > used) return false;
    if (e[pos] == argCode) return true;
    pos += size;
  }
  return false;
}

void ERRPushText(int argCode, const char *text) {
  if (!text) text = "";
  ERRPushArg(text, argCode, ERR_ARG_TEXT, int(std::strlen(text)));
}
void ERRPushInt16(int argCode, int16_t v) { ERRPushArg(&v, argCode, ERR_ARG_INT16, 2); }
void ERRPushInt32(int argCode, int32_t v) { ERRPushArg(&v, argCode, ERR_ARG_INT32, 4); }
void ERRPushDouble(int argCode, double v) { ERRPushArg(&v, argCode, ERR_ARG_DOUBLE, 8); }
void ERRPushSecret(int argCode) { ERRPushText(argCode, "****"); }

const ErrorArgBuffer &ERRArgBuffer() {
  ErrServiceState &s = ERRState();
  s.buffer.used = int16_t(usedLength(s));
  return s.buffer;
}

void ERRParseArgs(ErrArgRef *args, int *lastArg, const uint8_t *entries, int used) {
  int count = 0;
  int pos = 0;
  if (used > ERR_ARG_ROOM) used = ERR_ARG_ROOM;
  while (entries && pos + 3 <= used) {
    int length = int(entries[pos + 2]) - 1;
    if (length < 0 || pos + 3 + length + 1 > used) break;
    // The row points into entries instead of copying, so the table holds only while that buffer is
    // unchanged.
    ErrArgRef row{entries[pos], entries[pos + 1], entries + pos + 3, length};
    int at = -1;
    for (int i = 0; i < count; ++i)
      if (args[i].code == row.code) at = i;
    if (at >= 0) {
      args[at] = row;
    } else if (count < ERR_MAX_ARGS) {
      args[count++] = row;
    }
    pos += length + 4;
  }
  *lastArg = count;
}
