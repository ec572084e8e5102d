// Reading and running the installation script (see init_script.h).
#include "vakinit/init_script.h"

#include <cstdio>
#include <cstring>

#include "runtime/errors/errors.h"
#include "storage/files/file_names.h"
#include "vakinit/init_install.h"
#include "vakinit/init_stamp.h"
#include "vakinit/init_state.h"

namespace {

// Runs the installation script in two passes over the same file. INICountScript counts the lines
// that are not empty after trimming; INIRunScript then opens the script again, parses each such
// line and hands it to runLine until the count is reached or a step fails. The path comes from
// INI().initDir and the stamps write INI().key, so both must be set before INIInstallFiles is
// called.
std::string scriptPath() { return INI().initDir + "vakinit.dat"; }

// One decimal integer field of 1 to 9 characters (an optional sign first).
// A longer field is refused before its digits are added up, so that no
// value beyond nine digits is ever formed.
bool readNumber(const char *&p, int32_t *value) {
  const char *start = p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  const char *digits = p;
  while (*p >= '0' && *p <= '9') ++p;
  // The length is measured from the sign, so "-12345678" is accepted and "-123456789" is refused.
  // Nine digits at most also keep the sum below within int32_t.
  if (p == digits || p - start > INI_SCRIPT_NUMBER_MAX) return false;
  int32_t v = 0;
  for (const char *d = digits; d < p; ++d) v = v * 10 + (*d - '0');
  *value = negative ? -v : v;
  return true;
}

}  // namespace

// The tail is cut first, so a line of blanks alone ends up empty. The result points into the
// caller's buffer and lasts only until the next read into it.
char *INITrim(char *line) {
  size_t n = std::strlen(line);
  while (n > 0 && (line[n - 1] == ' ' || line[n - 1] == '\t' || line[n - 1] == '\r' || line[n - 1] == '\n')) --n;
  line[n] = '\0';
  while (*line == ' ' || *line == '\t') ++line;
  return line;
}

bool INIParseScriptLine(const char *line, INIScriptLine *parsed) {
  const char *p = line;
  for (int i = 0; i < 5; ++i) {
    int32_t v = 0;
    // A second blank between fields makes the next readNumber find no digit and fail; after the
    // action code the check on the name's first character catches it.
    if (!readNumber(p, &v) || *p != ' ') return false;
    ++p;
    if (i < 4)
      parsed->numbers[i] = v;
    else
      parsed->action = v;
  }
  size_t length = std::strlen(p);
  if (length == 0 || length > size_t(INI_SCRIPT_NAME_MAX) || *p == ' ') return false;
  parsed->name.assign(p, length);
  parsed->fileNumber = -1;
  // The file number sits at a fixed place: "abc0014.x" gives 14, while "abc14.x" leaves -1 because
  // '.' is among the four characters. A name without a number is an error only for the two actions
  // that need one.
  if (length >= 7) {
    int n = 0;
    bool digits = true;
    for (int i = 3; i < 7; ++i) {
      if (p[i] < '0' || p[i] > '9') digits = false;
      n = n * 10 + (p[i] - '0');
    }
    if (digits) parsed->fileNumber = n;
  }
  bool needsNumber = parsed->action == INI_ACTION_STAMPED_FILE || parsed->action == INI_ACTION_WORK_FOLDER;
  return !needsNumber || parsed->fileNumber >= 0;
}

int INICountScript() {
  std::string path = scriptPath();
  std::FILE *f = std::fopen(path.c_str(), "r");
  if (!f) {
    std::fprintf(stderr, "*** Error*** Unable to open system file %s. \n", path.c_str());
    return -1;
  }
  int count = 0;
  char buffer[INI_SCRIPT_LINE_READ + 1];
  // A line longer than 127 characters arrives in pieces, each counted separately. INIRunScript
  // must read with the same buffer size, or its count of lines would no longer agree with this
  // one.
  while (std::fgets(buffer, sizeof buffer, f))
    if (*INITrim(buffer)) ++count;
  std::fclose(f);
  return count;
}

namespace {

// Runs one parsed line; 0 or the code that stops the script. A failed key
// stamp of another file than 14 or 99 is kept in *stampFailure.
int16_t runLine(const INIScriptLine &line, int16_t *stampFailure) {
  int16_t rc = 0;
  switch (line.action) {
    case INI_ACTION_STAMPED_FILE:
    case INI_ACTION_PLAIN_FILE:
      rc = INIInstall(line.action == INI_ACTION_STAMPED_FILE ? INI_COPY_FILE : INI_COPY_PLAIN, line.name);
      if (rc != 0) {
        ERRPushText(5, line.name.c_str());
        return rc;
      }
      if (line.action == INI_ACTION_STAMPED_FILE) {
        rc = INIStampKey(line.fileNumber);
        // The users file and the definitions file carry the key that every
        // later session reads: without it the directory is unusable.
        if (rc != 0 && (line.fileNumber == 14 || line.fileNumber == 99)) return rc;
        // The script goes on after this failure. The first such code is kept, and INIRunScript
        // returns it if no later step stops the run.
        if (rc != 0 && *stampFailure == 0) *stampFailure = rc;
      }
      return 0;
    case INI_ACTION_WORK_FOLDER: {
      char folder[AR_NAME_SIZE];
      rc = ARWorkFolderName(folder, line.fileNumber, 1);
      if (rc != 0) return rc;
      std::fprintf(stderr, "Making sub-directory: %s\n", folder);
      std::fflush(stderr);
      ARMakeDir(folder);
      // The folder's own contents are copied first, then the single file that the line names; a
      // failed folder copy skips the file.
      rc = INIInstall(INI_COPY_FOLDER, folder);
      if (rc == 0) rc = INIInstall(INI_COPY_FILE, line.name);
      return rc;
    }
    case INI_ACTION_FOLDER_COPY:
      ARMakeDir(line.name.c_str());
      return INIInstall(INI_COPY_FOLDER, line.name);
    case INI_ACTION_FOLDER:
      ARMakeDir(line.name.c_str());
      return 0;
    default:
      return 0;
  }
}

}  // namespace

int16_t INIRunScript(int count) {
  std::string path = scriptPath();
  std::FILE *f = std::fopen(path.c_str(), "r");
  if (!f) {
    std::fprintf(stderr, "*** Error *** VAKINIT unable to open file %s. \n", path.c_str());
    return -1;
  }
  int16_t stampFailure = 0;
  int16_t rc = 0;
  int lineNumber = 0;
  char buffer[INI_SCRIPT_LINE_READ + 1];
  for (int done = 0; done < count && rc == 0;) {
    if (!std::fgets(buffer, sizeof buffer, f)) {
      std::fputs("*** Error *** DOZERORE unable to read vakinit.dat \n", stderr);
      rc = -1;
      break;
    }
    // Counts empty lines too, unlike done, so that the error message gives the position in the
    // script rather than the number of actions run.
    ++lineNumber;
    char *line = INITrim(buffer);
    if (!*line) continue;
    ++done;
    INIScriptLine parsed;
    if (!INIParseScriptLine(line, &parsed)) {
      ERRPushInt16(1, int16_t(lineNumber));
      ERRPushText(2, line);
      ERRPushText(5, path.c_str());
      rc = 6105;
      break;
    }
    rc = runLine(parsed, &stampFailure);
  }
  std::fclose(f);
  return rc != 0 ? rc : stampFailure;
}

int16_t INIInstallFiles() {
  int count = INICountScript();
  if (count < 0) return -1;
  return INIRunScript(count);
}
