// The scripted input of the test hook VAK_TEST_KEYS (see test_keys.h).
#include "vakdbagent/test_keys.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <vector>

#include "forms/windows/window_input.h"
#include "runtime/io/null_terminal.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/window_hooks.h"

namespace {

enum class Kind { Key, Click, Command, Close };

// For a click, a is the row and b the column; a key or command uses a alone, and close leaves both
// 0.
struct Event {
  Kind kind;
  int a = 0, b = 0;
};

constexpr int kNoKey = 1;

std::vector<Event> events;
// Shared by provide and terminalKey, so an event taken by one is gone for the other.
size_t next = 0;

void parseLine(const std::string &line) {
  std::istringstream in(line);
  std::string word;
  if (!(in >> word)) return;
  if (word == "key") {
    int code = 0;
    if (in >> code) events.push_back({Kind::Key, code});
  } else if (word == "text") {
    // Skips the word and one separator; further blanks count as text, so two blanks before "ab"
    // give three keys.
    const size_t at = line.find("text") + 5;
    for (size_t i = at; i < line.size(); ++i) events.push_back({Kind::Key, static_cast<unsigned char>(line[i])});
  } else if (word == "click" || word == "double") {
    int row = 0, column = 0;
    // A missing number drops the whole line, before either click of a double is queued.
    if (!(in >> row >> column)) return;
    events.push_back({Kind::Click, row, column});
    if (word == "double") events.push_back({Kind::Click, row, column});
  } else if (word == "command") {
    int id = 0;
    if (in >> id) events.push_back({Kind::Command, id});
  } else if (word == "close") {
    events.push_back({Kind::Close});
  }
}

bool provide() {
  if (next >= events.size()) return false;
  const Event e = events[next++];
  switch (e.kind) {
    case Kind::Key:
      PushInputEvent(WM_KEYDOWN, e.a, 0);
      break;
    case Kind::Click:
      // Column goes first and both become 0-based: "click 3 10" pushes 9, 2.
      PushInputEvent(WM_LBUTTONDOWN, e.b - 1, e.a - 1);
      PushInputEvent(WM_BUTTONUP, e.b - 1, e.a - 1);
      break;
    case Kind::Command:
      PostMessage(WSOutputPlatformWindow(), WM_COMMAND, e.a, 0);
      break;
    case Kind::Close:
      PostMessage(WSOutputPlatformWindow(), WM_SYSCOMMAND, kWMCloseCommand, 0);
      break;
  }
  return true;
}

int terminalKey() {
  // Another kind of event stays in line until provide takes it; keys behind it wait too.
  if (next >= events.size() || events[next].kind != Kind::Key) return kNoKey;
  return events[next++].a;
}

}  // namespace

void VSVClearTestKeys() {
  events.clear();
  next = 0;
  WSSetInputProvider(nullptr);
  TRMNullSetKeySource(nullptr);
}

void VSVLoadTestKeysFrom(const std::string &path) {
  // Makes a second load replace the first list and restart at its beginning.
  VSVClearTestKeys();
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) parseLine(line);
  // Installed even when no event was read; provide then returns false and terminalKey kNoKey.
  WSSetInputProvider(provide);
  TRMNullSetKeySource(terminalKey);
}

void VSVLoadTestKeys() {
  const char *path = std::getenv("VAK_TEST_KEYS");
  if (path && *path) VSVLoadTestKeysFrom(path);
}
