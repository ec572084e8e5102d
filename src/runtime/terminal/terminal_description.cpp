// The terminal description's field readers and writers (see
// terminal_description.h).
#include "runtime/terminal/terminal_description.h"

#include <algorithm>
#include <cstring>

#include "runtime/values/bytes.h"

// Works in place on one record at byte offsets the caller passes; no offset or slot is range
// checked. A text ends at its NUL, but a key sequence ends where its separate length byte says, so
// setKey must write both. The views returned point into the record and change or die with it.
int16_t TerminalDescription::number(int at) const { return BYTGet16LE(bytes + at); }

std::string_view TerminalDescription::text(int at) const {
  const char *p = reinterpret_cast<const char *>(bytes + at);
  return std::string_view(p, strnlen(p, TD_TEXT_FIELD));
}

std::string_view TerminalDescription::key(int slot) const {
  int length = std::min<int>(bytes[TD_AT_KEY_LENGTHS + slot], TD_TEXT_MAX);
  return std::string_view(reinterpret_cast<const char *>(bytes + TDKeyAt(slot)), size_t(length));
}

void TerminalDescription::setNumber(int at, int16_t value) { BYTPut16LE(bytes + at, uint16_t(value)); }

bool TerminalDescription::setText(int at, std::string_view value) {
  if (value.size() > size_t(TD_TEXT_MAX)) return false;
  // Clearing the whole field supplies the closing NUL and removes the tail of a longer earlier
  // text.
  std::memset(bytes + at, 0, TD_TEXT_FIELD);
  std::memcpy(bytes + at, value.data(), value.size());
  return true;
}

bool TerminalDescription::setKey(int slot, std::string_view sequence) {
  // A sequence that is too long leaves the old length byte standing too.
  if (!setText(TDKeyAt(slot), sequence)) return false;
  bytes[TD_AT_KEY_LENGTHS + slot] = uint8_t(sequence.size());
  return true;
}
