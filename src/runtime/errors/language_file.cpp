// The built-in language tables and the reader of the language file.
#include "runtime/errors/language_file.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/values/bytes.h"
#include "runtime/os/paths.h"

namespace {

// Keeps message texts, day and month names, mask characters and a version string in one
// fixed-layout byte image. The image is filled from built-in defaults during static
// initialisation, and loading a language file then overwrites it block by block. File data passes
// through a checking step, so a field that fails keeps what the image held before. The accessors
// return pointers into this shared image or its two string copies, so a later load or reset
// changes the text behind pointers already handed out.
struct TextField {
  int offset;
  int width;
  const char *builtIn;
};

// Rows stand in LngText order, because LNGText uses the id as the row index. Offsets are fixed by
// the layout, and the jumps from 445 to 751 and from 926 to 949 are room for data that is not
// plain text.
const TextField textFields[LNG_TEXT_COUNT] = {
    {0, 25, "%ld selected.\n"},
    {25, 25, "%ld located.\n"},
    {50, 25, "\r%5ld processed.\r"},
    {75, 65, "\nPress <Return> to continue, \"q\" to quit: "},
    {140, 65, "\nPress <Return> to continue: "},
    {205, 80, "*** Error *** Data fails validation requirements."},
    {285, 80, "*** Error *** Data length less than minimum required."},
    {365, 80, "*** Error *** Missing value for required field."},
    {751, 35, "*** Error ***"},
    {786, 35, "*** Warning ***"},
    {821, 35, "*** VAK System Error ***"},
    {856, 35, "Unable to open %s.\n"},
    {891, 35, "Error code was %d.\n"},
    {949, 80, "*** Error *** Value must match an item from the list."},
    {1029, 65, "Choose OK to continue, Cancel to quit."},
    {1094, 65, "Press Enter or Click OK."},
    {1159, 35, "Default Validation"},
    {1194, 35, "Validity Check"},
    {1229, 80, "Always on &Top"},
};

const char *const dayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char *const monthNames[13] = {"?month?", "January", "February", "March",     "April",   "May",     "June",
                                    "July",    "August",  "September", "October", "November", "December"};
// Upper limits, so February has 29; entry 0 serves the unknown month.
const int monthDays[13] = {0, 31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

uint8_t image[LNG_IMAGE_SIZE];
char mask[14];
char version[11];

// Clearing first supplies the NUL after each text, since only strlen bytes are copied. Day records
// are 14 bytes: 12 for the name, then a 16-bit length. Month records add a 16-bit day count at
// byte 14.
void buildImage(uint8_t *img) {
  std::memset(img, 0, LNG_IMAGE_SIZE);
  for (const TextField &f : textFields) std::memcpy(img + f.offset, f.builtIn, std::strlen(f.builtIn));
  for (int d = 0; d < 7; ++d) {
    uint8_t *e = img + LNG_OFF_DAYS + d * 14;
    std::memcpy(e, dayNames[d], std::strlen(dayNames[d]));
    BYTPut16LE(e + 12, uint16_t(std::strlen(dayNames[d])));
  }
  for (int m = 0; m < 13; ++m) {
    uint8_t *e = img + LNG_OFF_MONTHS + m * 16;
    std::memcpy(e, monthNames[m], std::strlen(monthNames[m]));
    BYTPut16LE(e + 12, uint16_t(std::strlen(monthNames[m])));
    BYTPut16LE(e + 14, uint16_t(monthDays[m]));
  }
  std::memcpy(img + LNG_OFF_MASK, "MDY,.<>$?mdy$", 13);
  std::memcpy(img + LNG_OFF_VERSION, "5.0.00", 6);
}

// The printf conversions of a text, in order ("ld" for "%5ld"); "*" widths
// count as conversions of their own.
std::string conversions(const char *text, size_t n) {
  std::string sig;
  for (size_t i = 0; i < n && text[i]; ++i) {
    if (text[i] != '%') continue;
    ++i;
    // "%%" prints a percent sign and takes no argument, so it leaves no trace in the signature.
    if (i < n && text[i] == '%') continue;
    // The test of text[i] must come first, because strchr also finds the terminating NUL.
    while (i < n && text[i] && std::strchr("-+ #0123456789.*'", text[i])) {
      if (text[i] == '*') sig += '*';
      ++i;
    }
    while (i < n && text[i] && std::strchr("hlLqjzt", text[i])) sig += text[i++];
    // A "%" with nothing after it gives "?", which matches no built-in signature.
    sig += (i < n && text[i]) ? text[i] : '?';
    sig += ';';
  }
  return sig;
}

// Copies the checked fields of one block read from the file into the image.
void applyBlock(int offset, const uint8_t *data, int size) {
  // Filled only where the block lies, but at image offsets, so the same field offsets serve both
  // arrays. Nothing outside the block may be read from it.
  uint8_t merged[LNG_IMAGE_SIZE];
  std::memcpy(merged + offset, data, size_t(size));
  for (const TextField &f : textFields) {
    if (f.offset < offset || f.offset >= offset + size) continue;
    uint8_t *field = merged + f.offset;
    field[f.width - 1] = 0;  // a full field still ends in NUL
    const char *text = reinterpret_cast<const char *>(field);
    // These texts serve as printf formats, so a replacement must take the same arguments. For
    // "%5ld processed." the signature is "ld;": "%ld done" is accepted, while "%d done" gives "d;"
    // and the old text stays.
    if (conversions(text, size_t(f.width)) != conversions(f.builtIn, std::strlen(f.builtIn))) continue;
    std::memcpy(image + f.offset, field, size_t(f.width));
  }
  if (offset == LNG_OFF_DAYS) {
    for (int d = 0; d < 7; ++d) {
      const uint8_t *e = merged + LNG_OFF_DAYS + d * 14;
      int len = BYTGet16LE(e + 12);
      // The length is later handed to callers, so it may not exceed the 12 name bytes. A name of
      // exactly 12 has no NUL after it and is bounded by its length alone.
      if (len >= 0 && len <= 12) std::memcpy(image + LNG_OFF_DAYS + d * 14, e, 14);
    }
  }
  if (offset == LNG_OFF_MONTHS) {
    for (int m = 0; m < 13; ++m) {
      const uint8_t *e = merged + LNG_OFF_MONTHS + m * 16;
      int len = BYTGet16LE(e + 12), days = BYTGet16LE(e + 14);
      if (len >= 0 && len <= 12 && days >= 0 && days <= 31) std::memcpy(image + LNG_OFF_MONTHS + m * 16, e, 16);
    }
  }
}

// A short read changes nothing in the image. Success moves the file position on, so blocks must be
// requested in file order.
bool readBlock(std::FILE *f, int offset, int size) {
  uint8_t buf[LNG_IMAGE_SIZE];
  if (std::fread(buf, 1, size_t(size), f) != size_t(size)) return false;
  applyBlock(offset, buf, size);
  return true;
}

struct Init {
  Init() { LNGResetBuiltIn(); }
} init;

}  // namespace

// Also discards whatever a language file had set. The mask and version are copied out because
// their 13 and 10 image bytes need not end in NUL.
void LNGResetBuiltIn() {
  buildImage(image);
  std::memcpy(mask, image + LNG_OFF_MASK, 13);
  mask[13] = 0;
  std::memcpy(version, image + LNG_OFF_VERSION, 10);
  version[10] = 0;
}

const char *LNGText(LngText id) {
  if (id < 0 || id >= LNG_TEXT_COUNT) return "";
  return reinterpret_cast<const char *>(image + textFields[id].offset);
}

const char *LNGDayName(int day, int *length) {
  // An out-of-range day gives Sunday; LNGMonthName falls back to its "?month?" entry instead.
  if (day < 0 || day > 6) day = 0;
  const uint8_t *e = image + LNG_OFF_DAYS + day * 14;
  if (length) *length = BYTGet16LE(e + 12);
  return reinterpret_cast<const char *>(e);
}

const char *LNGMonthName(int month, int *length, int *days) {
  if (month < 0 || month > 12) month = 0;
  const uint8_t *e = image + LNG_OFF_MONTHS + month * 16;
  if (length) *length = BYTGet16LE(e + 12);
  if (days) *days = BYTGet16LE(e + 14);
  return reinterpret_cast<const char *>(e);
}

const char *LNGMaskCharacters() { return mask; }
const char *LNGVersion() { return version; }
const uint8_t *LNGImage() { return image; }

// The expanded path is reported through nameOut, cut to fit, even if the file cannot be opened.
// Loading does not reset first, so whatever the file lacks keeps its current value.
void LNGLoadFile(char *nameOut, size_t size) {
  const char *env = std::getenv("VAKLANG");
  const char *name = env && *env ? env : "language.vak";
  char path[4096];
  ARExpandPath(name, 0, path, sizeof path);
  if (nameOut && size > 0) {
    std::strncpy(nameOut, path, size - 1);
    nameOut[size - 1] = 0;
  }
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return;
  // Pairs of image offset and byte count, in file order. They total 926 bytes, after which the
  // mask and version follow.
  static const int firstBlocks[6][2] = {{LNG_OFF_COUNTS, 75}, {LNG_OFF_PROMPTS, 130}, {LNG_OFF_VALIDATION, 240},
                                        {LNG_OFF_DAYS, 98},   {LNG_OFF_MONTHS, 208},  {LNG_OFF_HEADERS, 175}};
  for (const auto &b : firstBlocks) {
    // Blocks applied before the short one stay in force.
    if (!readBlock(f, b[0], b[1])) {
      std::fclose(f);
      return;
    }
  }
  // Read into a local buffer so that a short read leaves the current mask whole; the version read
  // below then fails too and ends the load.
  uint8_t maskBytes[13];
  if (std::fread(maskBytes, 1, 13, f) == 13) {
    std::memcpy(image + LNG_OFF_MASK, maskBytes, 13);
    std::memcpy(mask, maskBytes, 13);
  }
  uint8_t ver[10];
  if (std::fread(ver, 1, 10, f) != 10) {
    std::fputs("This vaklang file was generated by a version of vaklang that predates the 5.0 version.  "
               "Defaults will be used for any new settings. Run the new vaklang to upgrade your file.\n",
               stderr);
    std::fclose(f);
    return;
  }
  std::memcpy(image + LNG_OFF_VERSION, ver, 10);
  std::memcpy(version, ver, 10);
  version[10] = 0;
  // Compared as text: "5.0.00" sorts below "5.1.00" at the third character, so it counts as older.
  bool current = std::strcmp(version, "5.1.00") >= 0;
  if (!current)
    std::fprintf(stderr,
                 "This vaklang file was generated by version \"%s\" of vaklang and predates this version.  "
                 "Defaults will be used for any new settings. Run the new vaklang to upgrade your file.\n",
                 version);
  static const int laterBlocks[3][2] = {{LNG_OFF_LIST, 80}, {LNG_OFF_DIALOG, 130}, {LNG_OFF_CHECKS, 70}};
  bool complete = true;
  for (const auto &b : laterBlocks) {
    if (!readBlock(f, b[0], b[1])) {
      complete = false;
      break;
    }
  }
  // Read only if the blocks before it were complete, which puts the file position at this one, and
  // the version is recent enough. A short read here just keeps the current text.
  if (complete && current) readBlock(f, LNG_OFF_TOP, 80);
  std::fclose(f);
}
