// Writing and reading lines on text channels, and the memory file "$$memfile$$".
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>

#include "runtime/io/channel_state.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/io/text_channel.h"

// Appends text to the memory file as lines of at most 254 characters; a cut
// line ends in "\" and is cut after the last blank or comma of its first 254
// characters, or after 254 characters when there is none.
static void memoryFileWrite(const char *text) {
  std::deque<MemoryLine> &lines = CHNState().memoryFile;
  size_t rest = std::strlen(text);
  try {
    while (rest > 0) {
      if (rest < CHN_MEMFILE_LINE + 1) {
        lines.push_back(MemoryLine{std::string(text, rest), false});
        return;
      }
      size_t cut = CHN_MEMFILE_LINE;
      for (size_t i = CHN_MEMFILE_LINE - 1; i >= 1; --i) {
        if (text[i] == ' ' || text[i] == ',') {
          cut = i + 1;
          break;
        }
      }
      std::string line(text, cut);
      line += '\\';
      lines.push_back(MemoryLine{std::move(line), true});
      text += cut;
      rest -= cut;
    }
  } catch (const std::bad_alloc &) {
    // Writing stops when memory runs out.
  }
}

// Removes the blanks and tabs that stand before each line feed or carriage return.
static std::string trimmed(const char *text) {
  std::string out;
  size_t pending = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == ' ' || *p == '\t') {
      ++pending;
      continue;
    }
    if (*p != '\n' && *p != '\r') out.append(p - pending, pending);
    pending = 0;
    out += *p;
  }
  out.append(text + std::strlen(text) - pending, pending);
  return out;
}

static int16_t writeStream(std::FILE *f, const char *text) {
  if (!f) return 0;
  for (;;) {
    errno = 0;
    if (std::fputs(text, f) >= 0) return 0;
    if (errno != EINTR) return CHNRaiseBroken();
    std::clearerr(f);
  }
}

int16_t CHNWriteLine(TextChannel *channel, const char *text) {
  if (channel->broken) return CHNRaiseBroken();
  if (!text) text = "";
  const RuntimeHooks &h = RTHooks();
  if (channel->kind == CHN_MEMFILE) {
    memoryFileWrite(text);
    return 0;
  }
  if (channel->kind == CHN_TERMINAL && h.terminalCaptured && h.terminalCaptured()) {
    if (h.putOutputLine) h.putOutputLine(text, -1);
    return 0;
  }
  std::string trimmedText;
  if (h.outputTrim && h.outputTrim()) {
    trimmedText = trimmed(text);
    text = trimmedText.c_str();
  }
  bool consoleKind = channel->kind == CHN_TERMINAL || channel->kind == CHN_STDOUT;
  if (consoleKind && h.consoleWindowShown && h.consoleWindowShown() && h.consoleWrite) {
    h.consoleWrite(text);
    return 0;
  }
  if (channel->kind == CHN_TERMINAL && h.consoleOutputSuppressed && h.consoleOutputSuppressed()) return 0;
  return writeStream(channel->stream, text);
}

int16_t CHNWriteLineFlush(TextChannel *channel, const char *text) {
  int16_t rc = CHNWriteLine(channel, text);
  if (rc != 0) return rc;
  return CHNFlush(channel);
}

int16_t CHNWriteLineEnd(TextChannel *channel, const char *text) {
  std::string line = text ? text : "";
  line += '\n';
  return CHNWriteLine(channel, line.c_str());
}

// Takes the first line of the memory file (at most room - 1 characters). A
// line the writer cut comes back whole, its pieces joined without their
// continuation marks, as far as the room holds them: a client's long command
// reaches the compiler as the one line it sent, never as pieces that a
// statement failing in the first one would leave to run on their own. A
// piece that does not fit stays first, the text read so far ending in the
// mark, so that the reader continues with it.
static bool memoryFileRead(char *buffer, int room) {
  std::deque<MemoryLine> &lines = CHNState().memoryFile;
  if (lines.empty()) return false;
  const size_t limit = size_t(room - 1);
  size_t n = std::min(lines.front().text.size(), limit);
  std::memcpy(buffer, lines.front().text.data(), n);
  bool cut = lines.front().cut && n == lines.front().text.size();
  lines.pop_front();
  while (cut && !lines.empty() && n - 1 + lines.front().text.size() <= limit) {
    const MemoryLine &next = lines.front();
    --n;  // over the continuation mark
    std::memcpy(buffer + n, next.text.data(), next.text.size());
    n += next.text.size();
    cut = next.cut;
    lines.pop_front();
  }
  buffer[n] = 0;
  return true;
}

// Reads one line from a stream with fgets; false at the end or after a read
// error (then 1011 is raised).
static bool streamRead(TextChannel *channel, char *buffer, int room) {
  if (!channel->stream) return false;
  for (;;) {
    errno = 0;
    if (std::fgets(buffer, room, channel->stream)) return true;
    if (!std::ferror(channel->stream)) return false;
    if (errno != EINTR) {
      std::clearerr(channel->stream);
      CHNRaiseBroken();
      return false;
    }
    std::clearerr(channel->stream);
  }
}

// The terminal: the console window while one is shown, else the line editor
// when the channel's stream is a terminal. Without either there is no
// terminal to read (the agent's standard input is its client connection,
// which a program must never consume): end of input.
static bool terminalRead(TextChannel *channel, char *buffer, int room) {
  const RuntimeHooks &h = RTHooks();
  if (h.consoleWindowShown && h.consoleWindowShown() && h.consoleReadLine)
    return h.consoleReadLine(buffer, room) != nullptr;
  if (channel->stream && isatty(fileno(channel->stream)) == 1) return CHNLineEdit(buffer, room) != nullptr;
  return false;
}

char *CHNReadLine(TextChannel *channel, char *buffer, int room) {
  if (room <= 0) return nullptr;
  buffer[0] = 0;
  if (channel->broken) {
    CHNRaiseBroken();
    return nullptr;
  }
  if (channel->kind == CHN_MEMFILE) {
    if (!memoryFileRead(buffer, room)) return nullptr;
    size_t n = std::strlen(buffer);
    if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = 0;
    if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = 0;
    return buffer;
  }
  if (room < 2) return nullptr;
  bool file = channel->kind >= CHN_FILE;
  if (file) {
    channel->position += channel->lastLength;
    channel->lastLength = 0;
  }
  bool terminal = channel->kind == CHN_TERMINAL;
  bool got = terminal ? terminalRead(channel, buffer, room) : streamRead(channel, buffer, room);
  if (!got) {
    buffer[0] = 0;
    return nullptr;
  }
  size_t n = std::strlen(buffer);
  ChnState &s = CHNState();
  if (terminal && !(n == 1 && buffer[0] == '\n')) {
    s.history[s.historyIndex] = buffer;
    s.historyIndex = (s.historyIndex + 1) % CHN_HISTORY_SLOTS;
  }
  if (file) channel->lastLength = int32_t(n);
  if (n > 0 && buffer[n - 1] == '\n') buffer[--n] = 0;
  if (n > 0 && buffer[n - 1] == '\r') buffer[--n] = 0;
  if ((terminal && n == 0) || (s.terminatorSet && s.terminator == buffer)) {
    buffer[0] = 0;
    return nullptr;
  }
  return buffer;
}
