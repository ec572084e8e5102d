// Finding a message: the cache of recently shown lines, the messages file
// scanned from the index of the code's hundred, and the default message 0000
// for a code the file lacks.
#include <cstdio>
#include <string>

#include "runtime/errors/error_state.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/language_file.h"
#include "runtime/errors/message_file.h"
#include "runtime/os/paths.h"
#include "runtime/io/text_channel.h"

namespace {

// Puts a found line into the cache: a free entry while there is one, else
// the least recently used entry not marked "H"; when every entry is "H" only
// an "H" line replaces the least recently used one.
void cachePut(ErrServiceState &s, int code, const std::string &line, char letter) {
  int at = -1;
  if (s.cacheUsed < ERR_CACHE_SIZE) {
    at = s.cacheUsed++;
  } else {
    for (int i = 0; i < ERR_CACHE_SIZE; ++i)
      if (s.cache[i].letter != 'H' && (at < 0 || s.cache[i].stamp < s.cache[at].stamp)) at = i;
    if (at < 0 && letter == 'H') {
      at = 0;
      for (int i = 1; i < ERR_CACHE_SIZE; ++i)
        if (s.cache[i].stamp < s.cache[at].stamp) at = i;
    }
  }
  if (at < 0) return;
  ErrCacheEntry &e = s.cache[at];
  e.letter = letter;
  e.code = int16_t(code);
  e.line = line;
  e.stamp = ++s.useCounter;
}

int show(const std::string &line, const ErrArgRef *args, int lastArg) {
  int16_t severity = 3;
  ERRShowMessage(line.c_str(), line.size() > 7 ? line.c_str() + 7 : "", args, lastArg, &severity);
  return severity;
}

void printConsole(const char *format, const char *text) {
  char out[4400];
  std::snprintf(out, sizeof out, format, text);
  CHNPrintConsole(out);
}

void printConsoleCode(const char *format, int code) {
  char out[256];
  std::snprintf(out, sizeof out, format, code);
  CHNPrintConsole(out);
}

}  // namespace

int ERRLookup(int code, int32_t *index, ErrArgRef *args, int *lastArg, int firstCode) {
  ErrServiceState &s = ERRState();
  if (code == firstCode) {
    s.mainMessage = code != 9998 && code != 9999;
    if (s.mainMessage) {
      s.displaySuppressed = false;
      s.switchedOff = false;
      s.traceSuppressed = !s.traceEnabled;
      s.lastMessage.clear();
    }
  }
  for (int i = 0; i < s.cacheUsed; ++i) {
    if (s.cache[i].code == code) {
      s.cache[i].stamp = ++s.useCounter;
      std::string line = s.cache[i].line;
      return show(line, args, *lastArg);
    }
  }
  if (s.fileName.empty()) {
    // A raise before the service was started still finds the messages file.
    char path[4096];
    ARExpandPath("#errors.vak", 0, path, sizeof path);
    s.fileName = path;
  }
  std::FILE *f = std::fopen(s.fileName.c_str(), "r");
  if (!f) {
    // The language file's texts were checked to hold exactly these placeholders.
    printConsole(LNGText(LNG_UNABLE_TO_OPEN), s.fileName.c_str());
    if (code == EC_NO_SERVICES_DIRECTORY && *lastArg >= 2 && args[1].code == ERR_SLOT_SUBJECT &&
        args[1].type == ERR_ARG_TEXT) {
      std::string dir(reinterpret_cast<const char *>(args[1].value), size_t(args[1].length));
      printConsole("Unable to find VAK Services Directory File \"%s\".\n"
                   "Check that the VAK Environment Variable is set properly.\n",
                   dir.c_str());
    } else {
      printConsoleCode(LNGText(LNG_ERROR_CODE_WAS), code);
    }
    return 3;
  }
  int hundred = code / 100;
  long start = (code >= 0 && hundred < ERR_INDEX_SIZE) ? index[hundred] : 0;
  if (std::fseek(f, start, SEEK_SET) != 0) {
    std::fclose(f);
    return 4;
  }
  std::string line;
  ErrScanResult r = ERRScanMessages(f, code, index, line);
  std::fclose(f);
  if (r == ERR_SCAN_BROKEN) return 4;
  if (r == ERR_SCAN_FOUND) {
    cachePut(s, code, line, line.size() > 5 ? line[5] : 'L');
    return show(line, args, *lastArg);
  }
  // Not found: the default message 0000 can show the code through &99.
  int16_t sought = int16_t(code);
  if (*lastArg < ERR_MAX_ARGS) {
    int at = *lastArg;
    for (int i = 0; i < *lastArg; ++i)
      if (args[i].code == ERR_SLOT_CODE_SOUGHT) at = i;
    args[at] = ErrArgRef{ERR_SLOT_CODE_SOUGHT, ERR_ARG_INT16, reinterpret_cast<const uint8_t *>(&sought), 2};
    if (at == *lastArg) ++*lastArg;
  }
  if (code != 0) return ERRLookup(0, index, args, lastArg, firstCode);
  if (firstCode == EC_TERMINATING) {
    printConsole("%sTerminating VAK session.\n", ERRSeverityHeader(3));
  } else if (s.errorsShown) {
    char out[512];
    std::snprintf(out, sizeof out, "%sUnable to find default message. Error code was %d.\n", ERRSeverityHeader(3),
                  firstCode);
    CHNPrintConsole(out);
    CHNPrintConsole("     Check the first line in the errors file, \"errors.vak\".\n");
  }
  return 3;
}
