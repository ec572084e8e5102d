// The screen dump of the test hook VAK_TEST_SCREEN (see screen_dump.h).
#include "forms/windows/screen_dump.h"

#include <cstdio>
#include <cstdlib>

#include "forms/windows/window_table.h"
#include "windows/screen/window_geometry.h"

namespace {

// Writes the state of the screen as text for tests. WMScreenDump prints the virtual screen three
// times through one section helper, each time with another function turning a cell into a
// character, then adds the platform's own buffer and the window list. WMWriteTestScreen stores
// that text in the file named by the environment and does nothing without a name.
constexpr int kFirstPrintable = 32, kLastPrintable = 126;
constexpr uint8_t kShownAttributeBits = 0x1 | 0x2 | 0x4 | 0x8;
constexpr char kOwnerDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";

char printable(int c) { return c >= kFirstPrintable && c <= kLastPrintable ? char(c) : '?'; }

void line(std::string &out, std::string row, char blank) {
  while (!row.empty() && (row.back() == blank || row.back() == ' ')) row.pop_back();
  out += row;
  out += '\n';
}

char ownerChar(int owner) {
  if (owner < 0) return '.';
  // The size less the terminating zero is 36, so owners 0 to 35 get a digit or letter and 36
  // upwards a question mark.
  return owner < int(sizeof kOwnerDigits - 1) ? kOwnerDigits[owner] : '?';
}

char attributeChar(uint8_t attribute) {
  const int bits = attribute & kShownAttributeBits;
  // The masked bits index the digit string: 0x1a keeps 0x0a and prints 'a'.
  return bits ? "0123456789abcdef"[bits] : '.';
}

}  // namespace

std::string WMScreenDump() {
  const int rows = WMScreenHeight(), columns = WMScreenWidth();
  std::string out = "screen " + std::to_string(rows) + " " + std::to_string(columns) + "\n";
  // The converter is a plain function pointer, so the lambdas passed here cannot capture anything.
  auto section = [&](const char *title, char blank, char (*of)(const WMCell &)) {
    out += title;
    out += '\n';
    for (int r = 1; r <= rows; ++r) {
      std::string row;
      for (int c = 1; c <= columns; ++c) row += of(*WMScreenCell(r, c));
      line(out, row, blank);
    }
  };
  section("[virtual]", ' ', [](const WMCell &c) { return printable(c.character); });
  section("[owners]", '.', [](const WMCell &c) { return ownerChar(c.owner); });
  section("[attributes]", '.', [](const WMCell &c) { return attributeChar(c.attribute); });
  out += "[platform]\n";
  int count = 0;
  const uint32_t *cells = WSScreenCells(&count);
  const int width = WSScreenWidth(), height = WSScreenHeight();
  // Without cells, or with fewer than width times height, no row is printed and the heading stands
  // alone. The low byte of each cell is taken as its character.
  for (int r = 0; r < height && cells && count >= width * height; ++r) {
    std::string row;
    for (int c = 0; c < width; ++c) row += printable(int(cells[r * width + c] & 0xff));
    line(out, row, ' ');
  }
  out += "[windows]\n";
  const WMManager &m = WMState();
  for (int n = 0; n < m.size; ++n) {
    const WMWindow *w = WMWindowAt(n);
    // Empty slots are skipped but keep their number, so the printed window numbers can have gaps.
    if (!w) continue;
    std::string name(w->name, size_t(w->nameLength));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    char text[200];
    std::snprintf(text, sizeof text, "window %d name=%s tag=%d row=%d col=%d height=%d width=%d shown=%d framed=%d current=%d\n",
                  n, name.c_str(), w->windowTag, w->row, w->column, w->height, w->width, m.slots[n].shown ? 1 : 0,
                  WMIsFramed(n) ? 1 : 0, m.current == n ? 1 : 0);
    out += text;
  }
  return out;
}

void WMWriteTestScreen() {
  const char *path = std::getenv("VAK_TEST_SCREEN");
  if (!path || !*path) return;
  const std::string text = WMScreenDump();
  // Opening for writing replaces the previous dump; when the file cannot be opened the call ends
  // silently.
  if (FILE *f = std::fopen(path, "w")) {
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
  }
}
