// The window record of a window definition: the values FDLoadWindow copies
// into a run-time window record, read at their WindowRecord offsets (the
// format-45 values only when the definition has them).
#include <algorithm>
#include <cstring>

#include "dictionary/formdefs/fd_windows.h"
#include "forms/windows/window_statements.h"
#include "runtime/values/bytes.h"

namespace {

// Turns the bytes of a stored window definition into the record of a window request.
// WMRequestFromDefinition starts from a fresh record and reads the values common to all
// definitions, and goes on to style, twip position, RGB colours, title and parent name only for
// the long format. Numbers are little-endian, and names pass through nameAt, which limits and
// trims them.
constexpr uint8_t kColourNotGiven = 127;
constexpr uint8_t kCharacterClass = 2;  // the widget class of a character window
constexpr int16_t kFormatLong = 45;
constexpr size_t kNameLimit = 18;

int16_t i16(const uint8_t *p, int at) { return int16_t(BYTGet16LE(p + at)); }
int32_t i32(const uint8_t *p, int at) { return int32_t(BYTGet32LE(p + at)); }
int colourOf(uint8_t c) { return c == kColourNotGiven ? 0 : c; }

std::string nameAt(const uint8_t *d, int lengthAt, int at) {
  // The stored length is held to 0 to 18, so a negative one gives an empty name. Trailing blanks
  // and NULs are then dropped.
  const size_t n = size_t(std::clamp<int>(i16(d, lengthAt), 0, int(kNameLimit)));
  std::string s(reinterpret_cast<const char *>(d + at), n);
  while (!s.empty() && (s.back() == ' ' || s.back() == 0)) s.pop_back();
  return s;
}

}  // namespace

void WMRequestFromDefinition(const FDRuntimeWindow &w, WindowRequest &r) {
  const uint8_t *d = w.definition;
  WindowRecord &x = r.record;
  x = WindowRecord{};
  r.hasRecord = true;
  x.definitionId = uint32_t(w.id);
  x.windowTag = i16(d, WR_TAG);
  const std::string name = nameAt(d, WR_NAME_LENGTH, WR_NAME);
  std::memcpy(x.name, name.data(), name.size());
  x.nameLength = int(name.size());
  x.height = i16(d, WR_HEIGHT);
  x.width = i16(d, WR_WIDTH);
  x.row = i16(d, WR_ROW);
  x.column = i16(d, WR_COLUMN);
  x.textAttribute = d[WR_ATTRIBUTES];
  x.foregroundSlot = colourOf(d[WR_FOREGROUND]);
  x.backgroundSlot = colourOf(d[WR_BACKGROUND]);
  x.border = i16(d, WR_BORDER) ? 1 : 0;
  std::memcpy(x.borderCharacters, d + WR_BORDER_CHARS, sizeof x.borderCharacters);
  x.borderAttribute = d[WR_BORDER_ATTRIBUTES];
  x.borderForeground = colourOf(d[WR_BORDER_FOREGROUND]);
  x.borderColour = colourOf(d[WR_BORDER_BACKGROUND]);
  x.fillCharacter = d[WR_FILL] ? d[WR_FILL] : ' ';
  // Set before the early return below, so that a short definition leaves the twip values marked as
  // not given.
  x.twipRow = x.twipColumn = x.twipHeight = x.twipWidth = kTwipNotGiven;
  // Both the caller's format and the one in the bytes must be 45 before the later offsets are
  // read.
  const bool longFormat = w.format == kFormatLong && i16(d, WR_FORMAT) == kFormatLong;
  // A short definition counts as a character window without a look at its class.
  r.characterKind = !longFormat || d[WR_CLASS] == kCharacterClass;
  if (!longFormat) return;
  x.flags = i16(d, WR_STYLE);
  x.captionKind = d[WR_MODE_B];
  x.twipRow = i32(d, WR_POSITION1);
  x.twipColumn = i32(d, WR_POSITION1 + 4);
  x.twipHeight = i32(d, WR_POSITION1 + 8);
  x.twipWidth = i32(d, WR_POSITION1 + 12);
  x.colourBits = d[WR_FLAGS];
  x.rgbForeground = i32(d, WR_RGB1);
  x.rgbBackground = i32(d, WR_RGB2);
  // Only the low four bits count: 0x23 gives 3.
  x.activationKind = d[WR_VALUE] & 0xf;
  const int titleLength = i16(d, WR_TEXT1_LENGTH);
  // The stored length is one more than the title's: 6 means 5 characters, and 1 or less means no
  // title.
  if (titleLength > 1) {
    x.title = reinterpret_cast<const char *>(d + WR_TEXTS);
    x.titleLength = titleLength - 1;
  }
  r.parentName = nameAt(d, WR_NAME_A_LENGTH, WR_NAME_A);
  r.namesParent = !r.parentName.empty();
}
