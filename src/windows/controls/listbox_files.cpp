// The file and directory lists of a list box: each pattern of the text is
// expanded with glob (directories marked with '/'), in the order of the
// patterns and of glob's sorted results; names are listed, never opened.
#include <glob.h>

#include <cstring>
#include <string>

#include "windows/controls/window_listbox.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"

// Adds the matches of one pattern: directories (without their '/') or files.
static void addMatches(WND *list, const std::string &pattern, bool directories) {
  glob_t found;
  std::memset(&found, 0, sizeof found);
  if (glob(pattern.c_str(), GLOB_MARK, nullptr, &found) == 0) {
    for (size_t i = 0; i < found.gl_pathc; ++i) {
      std::string name = found.gl_pathv[i];
      // A longer name is skipped: cut, it would name another file.
      if (name.empty() || name.size() > kListNameLimit) continue;
      bool isDirectory = name.back() == '/';
      if (isDirectory != directories) continue;
      if (isDirectory) name.pop_back();
      if (name.empty()) continue;
      SendMessage(list, TM_ADDLINE, reinterpret_cast<long>(name.c_str()), 0);
    }
  }
  globfree(&found);
}

static void listNames(WND *list, const char *patterns, bool directories) {
  SendMessage(list, TM_CLEAR, 0, 0);
  if (directories) SendMessage(list, TM_ADDLINE, reinterpret_cast<long>(".."), 0);
  if (patterns && std::strlen(patterns) <= kListNameLimit) {
    std::string text = patterns;
    size_t start = 0;
    for (;;) {
      size_t end = text.find(';', start);
      std::string pattern = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      if (!pattern.empty()) addMatches(list, pattern, directories);
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  SendMessage(list, WM_SHOWWINDOW, 0, 0);
}

void ListFiles(WND *list, const char *patterns) { listNames(list, patterns, false); }

void ListDirectories(WND *list) { listNames(list, "*", true); }
