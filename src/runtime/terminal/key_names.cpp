// The key-name table and its lookups (see key_names.h).
#include "runtime/terminal/key_names.h"

#include <cstring>
#include <string>

namespace {

// Every row of both programs, sorted by name in byte order.
constexpr KeyNameRow kAllRows[] = {
    {442, "BUTTON1", 0, KEY_IN_BOTH},
    {444, "BUTTON2", 0, KEY_IN_BOTH},
    {443, "BUTTON3", 0, KEY_IN_BOTH},
    {445, "BUTTON4", 0, KEY_IN_BOTH},
    {447, "BUTTON5", 0, KEY_IN_BOTH},
    {446, "BUTTON6", 0, KEY_IN_BOTH},
    {287, "CTLTAB", 0, KEY_IN_AGENT},
    {288, "CTLTABBACK", 0, KEY_IN_AGENT},
    {425, "DOWN", 1, KEY_IN_BOTH},
    {424, "END", 1, KEY_IN_BOTH},
    {423, "ENTER", 0, KEY_IN_BOTH},
    {283, "ESCAPE", 0, KEY_IN_BOTH},
    {385, "F1", 0, KEY_IN_BOTH},
    {394, "F10", 0, KEY_IN_BOTH},
    {601, "F100", 0, KEY_IN_BOTH},
    {512, "F11", 0, KEY_IN_BOTH},
    {513, "F12", 0, KEY_IN_BOTH},
    {514, "F13", 0, KEY_IN_BOTH},
    {515, "F14", 0, KEY_IN_BOTH},
    {516, "F15", 0, KEY_IN_BOTH},
    {517, "F16", 0, KEY_IN_BOTH},
    {518, "F17", 0, KEY_IN_BOTH},
    {519, "F18", 0, KEY_IN_BOTH},
    {520, "F19", 0, KEY_IN_BOTH},
    {386, "F2", 0, KEY_IN_BOTH},
    {521, "F20", 0, KEY_IN_BOTH},
    {522, "F21", 0, KEY_IN_BOTH},
    {523, "F22", 0, KEY_IN_BOTH},
    {524, "F23", 0, KEY_IN_BOTH},
    {525, "F24", 0, KEY_IN_BOTH},
    {526, "F25", 0, KEY_IN_BOTH},
    {527, "F26", 0, KEY_IN_BOTH},
    {528, "F27", 0, KEY_IN_BOTH},
    {529, "F28", 0, KEY_IN_BOTH},
    {530, "F29", 0, KEY_IN_BOTH},
    {387, "F3", 0, KEY_IN_BOTH},
    {531, "F30", 0, KEY_IN_BOTH},
    {532, "F31", 0, KEY_IN_BOTH},
    {533, "F32", 0, KEY_IN_BOTH},
    {534, "F33", 0, KEY_IN_BOTH},
    {535, "F34", 0, KEY_IN_BOTH},
    {536, "F35", 0, KEY_IN_BOTH},
    {537, "F36", 0, KEY_IN_BOTH},
    {538, "F37", 0, KEY_IN_BOTH},
    {539, "F38", 0, KEY_IN_BOTH},
    {540, "F39", 0, KEY_IN_BOTH},
    {388, "F4", 0, KEY_IN_BOTH},
    {541, "F40", 0, KEY_IN_BOTH},
    {542, "F41", 0, KEY_IN_BOTH},
    {543, "F42", 0, KEY_IN_BOTH},
    {544, "F43", 0, KEY_IN_BOTH},
    {545, "F44", 0, KEY_IN_BOTH},
    {546, "F45", 0, KEY_IN_BOTH},
    {547, "F46", 0, KEY_IN_BOTH},
    {548, "F47", 0, KEY_IN_BOTH},
    {549, "F48", 0, KEY_IN_BOTH},
    {550, "F49", 0, KEY_IN_BOTH},
    {389, "F5", 0, KEY_IN_BOTH},
    {551, "F50", 0, KEY_IN_BOTH},
    {552, "F51", 0, KEY_IN_BOTH},
    {553, "F52", 0, KEY_IN_BOTH},
    {554, "F53", 0, KEY_IN_BOTH},
    {555, "F54", 0, KEY_IN_BOTH},
    {556, "F55", 0, KEY_IN_BOTH},
    {557, "F56", 0, KEY_IN_BOTH},
    {558, "F57", 0, KEY_IN_BOTH},
    {559, "F58", 0, KEY_IN_BOTH},
    {560, "F59", 0, KEY_IN_BOTH},
    {390, "F6", 0, KEY_IN_BOTH},
    {561, "F60", 0, KEY_IN_BOTH},
    {562, "F61", 0, KEY_IN_BOTH},
    {563, "F62", 0, KEY_IN_BOTH},
    {564, "F63", 0, KEY_IN_BOTH},
    {565, "F64", 0, KEY_IN_BOTH},
    {566, "F65", 0, KEY_IN_BOTH},
    {567, "F66", 0, KEY_IN_BOTH},
    {568, "F67", 0, KEY_IN_BOTH},
    {569, "F68", 0, KEY_IN_BOTH},
    {570, "F69", 0, KEY_IN_BOTH},
    {391, "F7", 0, KEY_IN_BOTH},
    {571, "F70", 0, KEY_IN_BOTH},
    {572, "F71", 0, KEY_IN_BOTH},
    {573, "F72", 0, KEY_IN_BOTH},
    {574, "F73", 0, KEY_IN_BOTH},
    {575, "F74", 0, KEY_IN_BOTH},
    {576, "F75", 0, KEY_IN_BOTH},
    {577, "F76", 0, KEY_IN_BOTH},
    {578, "F77", 0, KEY_IN_BOTH},
    {579, "F78", 0, KEY_IN_BOTH},
    {580, "F79", 0, KEY_IN_BOTH},
    {392, "F8", 0, KEY_IN_BOTH},
    {581, "F80", 0, KEY_IN_BOTH},
    {582, "F81", 0, KEY_IN_BOTH},
    {583, "F82", 0, KEY_IN_BOTH},
    {584, "F83", 0, KEY_IN_BOTH},
    {585, "F84", 0, KEY_IN_BOTH},
    {586, "F85", 0, KEY_IN_BOTH},
    {587, "F86", 0, KEY_IN_BOTH},
    {588, "F87", 0, KEY_IN_BOTH},
    {589, "F88", 0, KEY_IN_BOTH},
    {590, "F89", 0, KEY_IN_BOTH},
    {393, "F9", 0, KEY_IN_BOTH},
    {591, "F90", 0, KEY_IN_BOTH},
    {592, "F91", 0, KEY_IN_BOTH},
    {593, "F92", 0, KEY_IN_BOTH},
    {594, "F93", 0, KEY_IN_BOTH},
    {595, "F94", 0, KEY_IN_BOTH},
    {596, "F95", 0, KEY_IN_BOTH},
    {597, "F96", 0, KEY_IN_BOTH},
    {598, "F97", 0, KEY_IN_BOTH},
    {599, "F98", 0, KEY_IN_BOTH},
    {600, "F99", 0, KEY_IN_BOTH},
    {416, "HOME", 1, KEY_IN_BOTH},
    {441, "JUMPDOWN", 1, KEY_IN_BOTH},
    {436, "JUMPLEFT", 1, KEY_IN_BOTH},
    {438, "JUMPRIGHT", 1, KEY_IN_BOTH},
    {433, "JUMPUP", 1, KEY_IN_BOTH},
    {420, "LEFT", 1, KEY_IN_BOTH},
    {426, "PAGEDOWN", 1, KEY_IN_BOTH},
    {418, "PAGEUP", 1, KEY_IN_BOTH},
    {286, "RETURN", 0, KEY_IN_BOTH},
    {422, "RIGHT", 1, KEY_IN_BOTH},
    {384, "TABBACK", 0, KEY_IN_BOTH},
    {265, "TABFORWARD", 0, KEY_IN_BOTH},
    {417, "UP", 1, KEY_IN_BOTH},
    {448, "WNCLOSE", 0, KEY_IN_VAKRUN},
    {454, "WNHSCROLL", 0, KEY_IN_VAKRUN},
    {450, "WNMAXIMIZE", 0, KEY_IN_VAKRUN},
    {449, "WNMINIMIZE", 0, KEY_IN_VAKRUN},
    {451, "WNMOVE", 0, KEY_IN_VAKRUN},
    {453, "WNRESIZE", 0, KEY_IN_VAKRUN},
    {452, "WNRESTORE", 0, KEY_IN_VAKRUN},
    {455, "WNVSCROLL", 0, KEY_IN_VAKRUN},
};
// Taken from the table itself, so adding a row also enlarges the arrays in View.
constexpr int kAllCount = int(sizeof kAllRows / sizeof kAllRows[0]);

// A view: its rows in name order and the end row.
struct View {
  // The extra element leaves room for the end row even if every row belongs to the view.
  KeyNameRow rows[kAllCount + 1] = {};
  int count = 0;
  explicit View(int mask) {
    // Filtering keeps the order of kAllRows, and the binary search in KEYLookupName relies on that
    // order. A new row must go in at its byte-order place, such as "F10", "F100", "F11", or
    // lookups may miss names.
    for (const KeyNameRow &r : kAllRows)
      if (r.views & mask) rows[count++] = r;
    // Code 0 stops the scan in KEYNameOfCode, and this row sits at the very index KEYLookupName
    // returns for an unknown name, so that index can still be read.
    rows[count] = {0, nullptr, 0, 0};
  }
};

const View &view(KeyNameView which) {
  // Both views are built on the first call and live until the program ends, so row pointers handed
  // out by KEYNames stay valid.
  static const View agent(KEY_VIEW_AGENT), vakrun(KEY_VIEW_VAKRUN);
  return which == KEY_VIEW_AGENT ? agent : vakrun;
}

// Holds the last name that KEYLookupName failed to find. A successful lookup leaves it unchanged,
// so it means something only right after a miss.
std::string unknownName;
KeyNameView programView = KEY_VIEW_AGENT;

}  // namespace

const KeyNameRow *KEYNames(KeyNameView which) { return view(which).rows; }

int KEYNameCount(KeyNameView which) { return view(which).count; }

// Gives the index of the name's row within the chosen view, not its key code. A miss gives the
// view's row count and records the name for KEYUnknownName. The same name can have different
// indexes in the two views, since each leaves out rows of the other.
int KEYLookupName(KeyNameView which, const char *name, size_t length) {
  const View &v = view(which);
  char upper[KEY_NAME_MAX + 1];
  // The length test protects the fixed buffer: a name longer than KEY_NAME_MAX is not searched for
  // and, like a null name, goes straight to the miss below.
  if (name && length <= size_t(KEY_NAME_MAX)) {
    for (size_t i = 0; i < length; ++i) {
      char c = name[i];
      // Only the letters a to z are folded, independent of the locale, which matches the
      // upper-case names in the table; "button1" finds "BUTTON1" at index 0.
      upper[i] = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    }
    // The caller's name is delimited by its length, whereas strcmp needs a terminating zero.
    upper[length] = 0;
    int low = 0, high = v.count - 1;
    while (low <= high) {
      // With 125 rows, for instance, the first probe is row 62, and a name sorting before it
      // narrows the search to rows 0 to 61.
      int middle = (low + high) / 2;
      // strcmp compares bytes, the same order the table is sorted in; a comparison by locale could
      // send the search the wrong way.
      int order = std::strcmp(upper, v.rows[middle].name);
      if (order == 0) return middle;
      if (order < 0) high = middle - 1;
      else low = middle + 1;
    }
  }
  // Keeps the caller's spelling, before folding and at full length. For a null name the length is
  // forced to 0, so nothing is read from the empty literal.
  unknownName.assign(name ? name : "", name ? length : 0);
  return v.count;
}

// The pointer is good only until the next failed lookup, which assigns the string anew.
const char *KEYUnknownName() { return unknownName.c_str(); }

// Scans row by row because the rows are sorted by name, not by code. A code whose row belongs only
// to the other view gives null.
const char *KEYNameOfCode(KeyNameView which, int code) {
  // Code 0 marks the end row, so it can never stand for a key.
  if (code == 0) return nullptr;
  for (const KeyNameRow *r = KEYNames(which); r->code != 0; ++r)
    if (r->code == code) return r->name;
  return nullptr;
}

// Changes only what KEYProgramView reports. The lookups take their view as an argument, so a
// caller wanting the program's view must pass it on.
void KEYSetProgramView(KeyNameView which) { programView = which; }

KeyNameView KEYProgramView() { return programView; }
