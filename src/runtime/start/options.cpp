// The option table and the configuration-file reader.
#include "runtime/start/options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/os/paths.h"
#include "runtime/start/runtime_hooks.h"

namespace {

// Reads configuration files line by line into a table of option values and answers every lookup
// from it. A line is matched against the patterns in table order, and the option found must pass
// the origin, first-file and range rules before its value is stored. Values are kept as text and
// turned into numbers at each numeric lookup. The fixed descriptions and the changeable state are
// parallel arrays indexed by option number. The order of the reads matters: the first file has
// rules of its own, and a file read without override cannot replace a value already marked as set.
struct OptionEntry {
  // The end of the pattern decides how much of the line is the value: "%" takes one word, "%s" the
  // rest of the line with its blanks.
  const char *pattern;
  const char *defaultText;
  int16_t kind;
  // The range is checked only for number options, when a file line is read; text options carry 0,
  // 0 here.
  int16_t minimum;
  int16_t maximum;
};

// Pattern, default, kind (1 text, 2 number), range of the numbers.
const OptionEntry kOptions[OPT_COUNT] = {
    {"database path %s", "", 1, 0, 0},
    {"work path %s", "", 1, 0, 0},
    {"clear snow %", "no", 1, 0, 0},
    {"buffers %", "40", 2, 2, 512},
    {"files %", "30", 2, 4, 1000},
    {"sort buffers %", "64", 2, 1, 600},
    {"directories %", "20", 2, 3, 200},
    {"descriptors %", "100", 2, 5, 1500},
    {"maximum forms %", "5", 2, 1, 64},
    {"maximum form fields %", "200", 2, 20, 1000},
    {"banner %", "yes", 1, 0, 0},
    {"error trace %", "yes", 1, 0, 0},
    {"compiler stack %", "40", 2, 0, 1000},
    {"multiuser file table size %", "100", 2, 20, 1000},
    {"compiler buffers %", "10", 1, 0, 0},
    {"runtime files %", "3", 1, 0, 0},
    {"runtime buffers %", "40", 1, 0, 0},
    {"runtime trace %", "no", 1, 0, 0},
    {"maximum parameters %", "20", 2, 0, 256},
    {"parameter size %", "256", 2, 0, 32000},
    {"file statistics %", "no", 1, 0, 0},
    {"novell locking %", "yes", 1, 0, 0},
    {"vakicg datasize %", "0", 2, 0, 32},
    {"maximum read count %", "20", 2, 0, 32000},
    {"maximum write count %", "20", 2, 0, 32000},
    {"memory %", "0", 2, 0, 500},
    {"timeout %", "-1", 2, -1, 32000},
    {"audit updates %", "no", 1, 0, 0},
    {"screen io %", "3", 1, 0, 0},
    {"retries %", "10", 2, -1, 1000},
    {"delay %", "2", 2, 0, 50},
    {"transaction retries %", "10", 2, -1, 1000},
    {"transaction delay %", "0", 2, 0, 1000},
    {"document line length %", "256", 2, 1, 32000},
    {"maximum rows %", "24", 2, 12, 999},
    {"maximum columns %", "80", 2, 40, 999},
    {"maximum locks %", "500", 2, 0, 32000},
    {"database server %", "        ", 1, 0, 0},
    {"maximum users %", "100", 2, 1, 10000},
    {"automatic recovery %", "no", 1, 0, 0},
    {"multiuser create %", "no", 1, 0, 0},
    {"novell tts %", "yes", 1, 0, 0},
    {"novell 32bit compatible %", "no", 1, 0, 0},
    {"audit path %s", "", 1, 0, 0},
    {"verify buffers %", "no", 1, 0, 0},
    {"file extend %", "1", 2, 1, 1000},
    {"millisecond delay %", "0", 2, 0, 10000},
    {"large file locking %", "no", 1, 0, 0},
    {"data extend %", "1", 2, 1, 1000},
    {"log manager %", "no", 1, 0, 0},
    {"sql server name %", "", 1, 0, 0},
    {"sql database name %", "", 1, 0, 0},
    {"sql application id %", "", 1, 0, 0},
    {"server access module %", "", 1, 0, 0},
    {"maximum file number %", "400", 2, 1, 9999},
    {"maximum open windows %", "50", 2, 1, 127},
    {"deferred writes %", "yes", 1, 0, 0},
    {"horizontal mouse %", "50", 2, 1, 100},
    {"vertical mouse %", "50", 2, 1, 100},
    {"mouse double click %", "300", 2, 1, 32000},
    {"backscreen heading %s", "", 1, 0, 0},
    {"backscreen fillcolor %", "1", 2, 1, 8},
    {"backscreen pencolor %", "8", 2, 1, 16},
    {"backscreen display %", "NORMAL", 1, 0, 0},
    {"scroll mode %", "BLOCK", 1, 0, 0},
    {"system locks %", "yes", 1, 0, 0},
    {"backscreen hide %", "no", 1, 0, 0},
    {"scroll pause %", "no", 1, 0, 0},
    {"backscreen charset %", "", 1, 0, 0},
    {"default century %", "19", 2, 0, 99},
    {"century threshold %", "-1", 2, -1, 99},
    {"lock path %s", "", 1, 0, 0},
    {"typeahead buffer size %", "256", 2, -1, 256},
    {"windowed form errors %", "no", 1, 0, 0},
    {"multiuser lockout style %", "2", 2, 1, 2},
    {"print manager support %", "yes", 1, 0, 0},
    {"store backscreen %", "no", 1, 0, 0},
    {"window color %", "8", 2, 1, 16},
    {"button highlight color %", "16", 2, 1, 16},
    {"inactive caption text color %", "8", 2, 1, 16},
    {"window text color %", "1", 2, 1, 16},
    {"window frame color %", "1", 2, 1, 16},
    {"scroll bar color %", "8", 2, 1, 16},
    {"menu text color %", "2", 2, 1, 16},
    {"menu color %", "4", 2, 1, 16},
    {"inactive caption color %", "2", 2, 1, 16},
    {"inactive border color %", "8", 2, 1, 16},
    {"highlight text color %", "16", 2, 1, 16},
    {"highlight color %", "2", 2, 1, 16},
    {"gray text color %", "9", 2, 1, 16},
    {"active caption text color %", "16", 2, 1, 16},
    {"button text color %", "1", 2, 1, 16},
    {"button shadow color %", "9", 2, 1, 16},
    {"button face color %", "4", 2, 1, 16},
    {"window background color %", "8", 2, 1, 16},
    {"application workspace color %", "8", 2, 1, 16},
    {"active caption color %", "2", 2, 1, 16},
    {"active border color %", "8", 2, 1, 16},
    {"twipsperrow %", "250", 2, 1, 10000},
    {"twipspercol %", "100", 2, 1, 10000},
    {"use twip dimensions %", "no", 1, 0, 0},
    {"use rgb colors %", "no", 1, 0, 0},
    {"maximum readonly locks %", "500", 2, 2, 32000},
    {"sql for update %", "no", 1, 0, 0},
    {"server request tracing %", "no", 1, 0, 0},
    {"mnemonic pen color %", "5", 2, 1, 16},
    {"lock file range %", "9999", 2, 1, 9999},
    {"first file in lock range %", "10000", 2, 1, 10000},
    {"3D object color %", "8", 2, 1, 16},
    {"3D object text color %", "1", 2, 1, 16},
    {"reverse caption %", "no", 1, 0, 0},
    {"center caption %", "yes", 1, 0, 0},
    {"Ignore Mouse %", "no", 1, 0, 0},
    {"Number of twips per 10 pixels across %", "130", 2, 1, 10000},
    {"Number of twips per 10 pixels down %", "140", 2, 1, 10000},
    {"Row Height in Pixels %", "22", 2, 0, 10000},
    {"List Item Height in Pixels %", "17", 2, 0, 10000},
    {"Caret Width %", "1", 2, 0, 10000},
    {"WYSIWYG Painter 3D Height %", "no", 1, 0, 0},
    {"Backscreen Size Fixed %", "no", 1, 0, 0},
    {"lock trace %", "no", 1, 0, 0},
    {"maximum concurrent users %", "10000", 2, 1, 10000},
    {"index page usage %", "100", 2, 30, 100},
    {"java options %", "-Xmx16M", 1, 0, 0},
    {"shell commands %", "0", 2, 0, 2},
};

// The values and origins; a value is the default text until a file sets it.
struct OptionState {
  std::string value;
  // None means that value has not been filled yet, so lookups must go to the fixed default text
  // instead.
  uint8_t origin = OPT_ORIGIN_NONE;
};
// Has the same index as kOptions. The strings in it back the pointers that CNFValue gives out.
OptionState state[OPT_COUNT];
// Turns true only when the whole first file has been handled, so every line of that file is judged
// by the first-file rules.
bool firstFileRead = false;

// Options that may not be set in the first file read.
bool refusedInFirstFile(int n) {
  // The cases are OptionNumber values written as plain numbers, for example 71 for OPT_LOCK_PATH
  // and 124 for OPT_SHELL_COMMANDS. A change to the enumeration's numbering has to be carried over
  // here.
  switch (n) {
    case 21: case 27: case 38: case 39: case 40: case 42: case 47:
    case 54: case 65: case 71: case 106: case 107: case 120: case 121: case 124:
      return true;
    default:
      return false;
  }
}

// Decimal reading of a value text: leading white space, optional sign,
// digits; no digits give 0. Held to the int range so that a long run of
// digits stays out of every option's range.
long long decimal(const char *text) {
  while (*text == ' ' || *text == '\t') ++text;
  bool negative = false;
  // The increment steps over either sign, while only '-' sets the flag.
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  long long v = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    v = v * 10 + (*text - '0');
    // The cap is applied at every digit, so the next multiplication by ten stays far inside 64
    // bits however long the text is. "99999999999" ends as 2147483648, above any int16 maximum.
    if (v > 2147483648LL) v = 2147483648LL;
  }
  return negative ? -v : v;
}

// Guards the lookups by number, so that a number outside the table gives an empty text or 0
// instead of an access beyond the arrays.
bool valid(int n) { return n >= 0 && n < OPT_COUNT; }

// Overwrites every value and origin, so callers run it only while option 0 still has origin none.
// As all origins change together here, that one entry tells whether the whole table has been
// filled.
void installDefaults() {
  for (int i = 0; i < OPT_COUNT; ++i) {
    state[i].value = kOptions[i].defaultText;
    state[i].origin = OPT_ORIGIN_DEFAULT;
  }
}

// Splits an optional file number from the path at the first blank: "5 /locks" hands over 5 and
// "/locks", while "/locks" alone hands over number 0. Without the storage hook nothing is done,
// though the option keeps its value.
void handLockPath(const std::string &value) {
  if (!RTHooks().eioSetLockPath) return;
  size_t blank = value.find(' ');
  if (blank == std::string::npos) {
    RTHooks().eioSetLockPath(0, value.c_str());
    return;
  }
  int number = int(decimal(value.substr(0, blank).c_str()));
  RTHooks().eioSetLockPath(number, value.substr(blank + 1).c_str());
}

// One line (without its line end) of a file.
void readLine(const std::string &line, const char *fileName, int overrideFlag) {
  // Room for the 256 characters CNFMatchPattern copies at most, and the terminator.
  char value[257];
  int n = 0;
  const char *at = nullptr;
  // The first pattern that fits wins, and n keeps its place as the option number for the rest of
  // the function.
  for (; n < OPT_COUNT; ++n) {
    at = CNFMatchPattern(line.c_str(), kOptions[n].pattern, value);
    if (at) break;
  }
  // Reached also by a known keyword with no value after it, since the matcher needs at least one
  // character there.
  if (!at) {
    std::fprintf(stderr, "*** Error *** Invalid entry in configuration file: %s.\n", line.c_str());
    return;
  }
  // The line the messages show ends at the value's end for a one-word option.
  std::string shown = line;
  size_t patternLength = std::strlen(kOptions[n].pattern);
  bool oneWord = kOptions[n].pattern[patternLength - 1] == '%';
  if (oneWord) {
    // The matcher's result points into line's own characters, so it becomes an offset that can be
    // used with find. For "buffers 50 extra" the message then shows "buffers 50".
    size_t start = size_t(at - line.c_str());
    size_t end = line.find(' ', start);
    if (end != std::string::npos) shown = line.substr(0, end);
  }
  const bool firstFile = !firstFileRead;
  OptionState &option = state[n];
  // A file read without override fills only options that no overriding file or CNFSetValue has
  // set; the line is dropped without a message.
  if (overrideFlag == 0 && option.origin == OPT_ORIGIN_SET) return;
  // The database path is taken from the first file alone; a later file's line for it is ignored
  // silently, even with override.
  if (n == OPT_DATABASE_PATH && !firstFile) return;
  if (firstFile && refusedInFirstFile(n)) {
    std::fprintf(stderr, "Option \"%s\" can only be set in the config.db file.\n", shown.c_str());
    return;
  }
  if (kOptions[n].kind == OPT_KIND_NUMBER) {
    long long v = decimal(value);
    // The default's own number is accepted even if it lay outside the range. "buffers 600" exceeds
    // 512 and differs from 40, so the message is written and the option goes back to "40".
    if ((v < kOptions[n].minimum || v > kOptions[n].maximum) && v != decimal(kOptions[n].defaultText)) {
      std::fprintf(stderr,
                   "\nOption value \"%s\" in Config file %s is out of range.\nIt has been set to the default value %s.\n",
                   shown.c_str(), fileName, kOptions[n].defaultText);
      option.value = kOptions[n].defaultText;
      // The origin goes back to default as well, even if an earlier file had set the option, so a
      // later file read without override can still supply a value.
      option.origin = OPT_ORIGIN_DEFAULT;
      return;
    }
  }
  option.value = value;
  // Without override the origin stays at default. A second defaults file can therefore replace the
  // value of the first, and CNFIndexPageUsage can tell such a value from an overriding one.
  if (overrideFlag == 1) option.origin = OPT_ORIGIN_SET;
  // Passed on only after the value has been accepted and stored. CNFSetValue does not do this, so
  // a lock path stored through it does not reach the storage hook.
  if (n == OPT_LOCK_PATH) handLockPath(option.value);
}

}  // namespace

const char *CNFSkipBlanks(const char *text) {
  while (*text == ' ') ++text;
  return text;
}

// Walks line and pattern together until the pattern's '%', then takes the value from where the
// line stands. "Buffers   50 x" against "buffers %" gives "50" and a pointer to the '5'. The value
// buffer is written only on a match.
const char *CNFMatchPattern(const char *line, const char *pattern, char *value) {
  const char *l = CNFSkipBlanks(line);
  const char *p = CNFSkipBlanks(pattern);
  for (;;) {
    // A run of blanks on one side matches a run of any length on the other, so keywords may be
    // spaced freely in the file.
    if (*p == ' ' && *l == ' ') {
      p = CNFSkipBlanks(p);
      l = CNFSkipBlanks(l);
    }
    // Tested before the '%', so a line that ends right after its keyword is no match, even though
    // the whole keyword agreed.
    if (*p == '\0' || *l == '\0') return nullptr;
    if (*p == '%') break;
    // Bit 0x20 makes the comparison ignore the case of letters, as in UTCompareNoCase.
    if ((*p | 0x20) != (*l | 0x20)) return nullptr;
    ++p;
    ++l;
  }
  // For a pattern ending in '%' this reads the terminator, which is within the text and is not
  // 's'.
  bool restOfLine = p[1] == 's';
  size_t length = restOfLine ? std::strlen(l) : std::strcspn(l, " ");
  // Cut before the trailing blanks are removed, so a value whose 256th character is a blank ends
  // up shorter still.
  if (length > 256) length = 256;
  while (length > 0 && l[length - 1] == ' ') --length;
  std::memcpy(value, l, length);
  value[length] = '\0';
  return l;
}

void CNFReadConfigFile(const char *name, int overrideFlag) {
  // Happens before the file is opened, so the defaults are in place even when there is no file to
  // read.
  if (state[OPT_DATABASE_PATH].origin == OPT_ORIGIN_NONE) installDefaults();
  char fileName[512];
  ARExpandPath(name, 0, fileName, sizeof fileName);
  // An empty expanded name is treated like a file that does not open.
  FILE *f = fileName[0] ? std::fopen(fileName, "r") : nullptr;
  if (f) {
    char buffer[400];
    while (std::fgets(buffer, sizeof buffer, f)) {
      const char *first = CNFSkipBlanks(buffer);
      // Lines whose first non-blank character is '%' are comments; they and empty lines are passed
      // over before matching, which would report them as invalid.
      if (*first == '%' || *first == '\n' || *first == '\r') continue;
      std::string line = buffer;
      // A carriage return is removed only in front of a line feed. The last line of a file may
      // lack both and is still read in full.
      if (!line.empty() && line.back() == '\n') {
        line.pop_back();
        if (!line.empty() && line.back() == '\r') line.pop_back();
      }
      readLine(line, fileName, overrideFlag);
    }
    std::fclose(f);
  }
  // Set even when the file could not be opened: a missing first file still counts, and the next
  // one is read under the rules for later files.
  firstFileRead = true;
}

// Marks the option as set, so a later file read without override leaves it alone, while one with
// override can still replace it.
void CNFSetValue(int n, const char *text) {
  if (!valid(n)) return;
  // Without this, the first file read afterwards would find origin none, install the defaults and
  // wipe out the value stored here.
  if (state[OPT_DATABASE_PATH].origin == OPT_ORIGIN_NONE) installDefaults();
  state[n].value = text ? text : "";
  state[n].origin = OPT_ORIGIN_SET;
}

// The pointer leads into the table's own string, so it holds only until that option is next
// changed or the table is reset. Copy the text if it must last longer.
const char *CNFValue(int n) {
  if (!valid(n)) return "";
  if (state[n].origin == OPT_ORIGIN_NONE) return kOptions[n].defaultText;
  return state[n].value.c_str();
}

// Works for text options too: "runtime files" is of kind text, yet its default "3" reads as 3. A
// word such as "yes" gives 0.
int CNFNumber(int n) { return int(decimal(CNFValue(n))); }

void CNFIsYes(int n, int16_t *flag) {
  const char *v = CNFValue(n);
  *flag = (std::strlen(v) >= 3 && (v[0] | 0x20) == 'y' && (v[1] | 0x20) == 'e' && (v[2] | 0x20) == 's') ? 1 : 0;
}

bool CNFYes(int n) {
  int16_t flag = 0;
  CNFIsYes(n, &flag);
  return flag == 1;
}

// Depends on the origin, not only on the value: 80 read without override gives 80, while 80 read
// with override has origin set and gives 100.
int CNFIndexPageUsage() {
  if (firstFileRead && state[OPT_INDEX_PAGE_USAGE].origin == OPT_ORIGIN_DEFAULT) return CNFNumber(OPT_INDEX_PAGE_USAGE);
  return 100;
}

const char *CNFPattern(int n) { return valid(n) ? kOptions[n].pattern : ""; }
const char *CNFDefault(int n) { return valid(n) ? kOptions[n].defaultText : ""; }
int16_t CNFKind(int n) { return valid(n) ? kOptions[n].kind : 0; }
int16_t CNFMinimum(int n) { return valid(n) ? kOptions[n].minimum : 0; }
int16_t CNFMaximum(int n) { return valid(n) ? kOptions[n].maximum : 0; }
// For a number outside the table the 0 is the same as OPT_ORIGIN_NONE.
uint8_t CNFOrigin(int n) { return valid(n) ? state[n].origin : 0; }
bool CNFFirstFileRead() { return firstFileRead; }

// Origin none on option 0 makes the next read or CNFSetValue install the defaults again. Pointers
// obtained earlier from CNFValue must not be used after this.
void CNFResetForTests() {
  for (auto &s : state) {
    s.value.clear();
    s.origin = OPT_ORIGIN_NONE;
  }
  firstFileRead = false;
}

void CNFSetSessionProperty(int n) {
  RuntimeHooks &hooks = RTHooks();
  // The ranges rely on the order of OptionNumber: the window colours run without a gap from 77 to
  // 97 and the 3D and caption options from 108 to 111. A new option numbered inside a range would
  // trigger the same reload.
  bool colour = (n >= OPT_WINDOW_COLOR && n <= OPT_ACTIVE_BORDER_COLOR) || n == OPT_USE_RGB_COLORS ||
                n == OPT_MNEMONIC_PEN_COLOR || (n >= OPT_3D_OBJECT_COLOR && n <= OPT_CENTER_CAPTION);
  bool twip = n >= OPT_TWIPSPERROW && n <= OPT_USE_TWIP_DIMENSIONS;
  // Each hook is tested first, so a program without that subsystem simply skips the reload. The
  // new value must already be in the table by now, because only the option number is used here.
  if (colour && hooks.initColors) hooks.initColors();
  if (twip && hooks.loadTwipSettings) hooks.loadTwipSettings();
}
