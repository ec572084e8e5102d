// Opening, closing, flushing, positioning and deleting text channels, the
// console writer and the channel settings.
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "runtime/io/channel_state.h"
#include "runtime/memory/allocator.h"
#include "runtime/errors/errors.h"
#include "runtime/io/null_terminal.h"
#include "runtime/os/os_services.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/os/shell_process.h"
#include "runtime/os/term_mode.h"
#include "runtime/io/text_channel.h"

namespace {

// Turns a channel name into an open stdio stream and looks after that stream until it is closed.
// CHNOpen resets the channel, picks a kind from the name and records whether the channel owns its
// stream; CHNClose relies on that record to leave the standard streams open. Settings, the memory
// file and the history live in the single ChnState that CHNState returns, so all channels share
// them. System failures while opening come back as codes made from errno, which is why errno is
// saved around clean-up calls; failed flushes and closes are raised through CHNRaiseBroken.
constexpr int16_t kShellRefused = 8011;

// A pipe to (written) or from (read) the command. The agent's end is closed
// on exec, so that no later child holds it.
int16_t openPipe(const char *command, int mode, TextChannel *channel) {
  // The low seven bits choose the direction: CHN_READ reads from the command, and other modes
  // except CHN_UPDATE write to it, since a pipe runs one way.
  int m = mode & 0x7f;
  if (m == CHN_UPDATE) {
    errno = EINVAL;
    return OSErrnoToCode();
  }
  if (!OSShellCommandAllowed()) return kShellRefused;
  bool reading = m == CHN_READ;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return OSErrnoToCode();
  int mine = reading ? ends[0] : ends[1], theirs = reading ? ends[1] : ends[0];
  // Flushes all output streams first, so text buffered so far comes out ahead of the command's own
  // output.
  std::fflush(nullptr);
  pid_t pid = OSStartShell(command, reading ? -1 : theirs, reading ? theirs : -1);
  int e = errno;
  // While the agent still held the command's writing end, its own reads would never see end of
  // file.
  close(theirs);
  if (pid < 0) {
    close(mine);
    errno = e ? e : EAGAIN;
    return OSErrnoToCode();
  }
  channel->stream = fdopen(mine, reading ? "r" : "w");
  if (!channel->stream) {
    e = errno;
    // Our end goes before the wait; a command blocked on the pipe could otherwise keep the wait
    // from ending.
    close(mine);
    OSWaitChild(pid);
    errno = e;
    return OSErrnoToCode();
  }
  channel->kind = CHN_PIPE;
  channel->ownsStream = true;
  channel->child = pid;
  return 0;
}

// Closes a stream of the channel; for a pipe also waits for its command.
int closeStream(TextChannel *channel, std::FILE *f) {
  // The close must come before the wait: it sends the buffered text and lets a reading command see
  // end of file, without which both sides could wait for ever. Its errno is kept for
  // CHNRaiseBroken.
  int rc = std::fclose(f);
  if (channel->kind == CHN_PIPE && channel->child > 0) {
    int e = errno;
    OSWaitChild(channel->child);
    errno = e;
  }
  channel->child = 0;
  return rc;
}

}  // namespace

ChnState &CHNState() {
  static ChnState state;
  return state;
}

int16_t CHNRaiseBroken() {
  // The subject is errno at this moment, so callers must not let another call change it first.
  ERRPushInt16(ERR_SLOT_SUBJECT, int16_t(errno));
  ERRRaise(EC_CHANNEL_BROKEN);
  return EC_CHANNEL_BROKEN;
}

const ChnTerminal &CHNTerminal() {
  ChnState &s = CHNState();
  if (!s.terminalSet) {
    s.terminal.readKey = TRMNullReadKey;
    s.terminal.columns = TRMNullColumns();
    s.terminal.setMode = OSSetTermMode;
    s.terminalSet = true;
  }
  return s.terminal;
}

void CHNSetTerminal(const ChnTerminal &terminal) {
  ChnState &s = CHNState();
  s.terminal = terminal;
  if (s.terminal.columns <= 0) s.terminal.columns = 80;
  s.terminalSet = true;
}

void CHNInit() {
  ChnState &s = CHNState();
  s.memoryFile.clear();
  s.stderrIsTerminal = isatty(STDERR_FILENO) == 1;
  s.initialised = true;
}

// Opens a file with the stdio mode of the open mode; new files get mode 0660.
static std::FILE *openFile(const char *path, int mode) {
  int flags;
  const char *stdioMode;
  switch (mode & 0x7f) {
    case CHN_READ:
      flags = O_RDONLY;
      stdioMode = "r";
      break;
    case CHN_WRITE:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      stdioMode = "w";
      break;
    case CHN_UPDATE:
      // No O_CREAT here: updating a missing file fails instead of making an empty one.
      flags = O_RDWR;
      stdioMode = "r+";
      break;
    case CHN_APPEND:
      flags = O_WRONLY | O_CREAT | O_APPEND;
      stdioMode = "a";
      break;
    default:
      errno = EINVAL;
      return nullptr;
  }
  int fd = ::open(path, flags | O_CLOEXEC, 0660);
  if (fd < 0) return nullptr;
  std::FILE *f = fdopen(fd, stdioMode);
  if (!f) {
    int e = errno;
    ::close(fd);
    errno = e;
  }
  return f;
}

// Opens a file; when the process or the system has too many open files, the
// least recently used database file nobody holds is closed and the open tried again.
static std::FILE *openFileRetrying(const char *path, int mode) {
  for (;;) {
    std::FILE *f = openFile(path, mode);
    if (f) return f;
    if (errno != EMFILE && errno != ENFILE) return nullptr;
    int e = errno;
    // Each further try needs a file that the hook reports closed, so the loop ends once it has
    // none left; the caller then gets the errno of the failed open.
    if (!RTHooks().closeLruFile || !RTHooks().closeLruFile()) {
      errno = e;
      return nullptr;
    }
  }
}

// The terminal: the device when standard error is a terminal, otherwise
// standard output for the writing modes and standard input for reading.
static int16_t openTerminal(TextChannel *c, int mode, bool device) {
  c->kind = CHN_TERMINAL;
  if (device && CHNState().stderrIsTerminal) {
    c->stream = openFileRetrying("/dev/tty", mode);
    if (!c->stream) return OSErrnoToCode();
    c->ownsStream = true;
    return 0;
  }
  // ownsStream stays false for these shared streams, so CHNClose does not close them.
  c->stream = (mode & 0x7f) == CHN_READ ? stdin : stdout;
  return 0;
}

int16_t CHNOpen(const char *name, int mode, TextChannel *channel) {
  ChnState &s = CHNState();
  if (!s.initialised) CHNInit();
  *channel = TextChannel{};
  channel->lineMode = int16_t(RTHooks().channelLineMode ? RTHooks().channelLineMode() : 0);
  if (!name) name = "";
  if (strcasecmp(name, "$$memfile$$") == 0) {
    // No stream is attached: the lines are in ChnState and outlast this channel.
    channel->kind = CHN_MEMFILE;
    return 0;
  }
  if (strcasecmp(name, "/dev/tty") == 0) return openTerminal(channel, mode, true);
  if (strcasecmp(name, "$stdin$") == 0) {
    channel->kind = CHN_STDIN;
    channel->stream = stdin;
    return 0;
  }
  if (strcasecmp(name, "$stdout$") == 0) {
    channel->kind = CHN_STDOUT;
    channel->stream = stdout;
    return 0;
  }
  if (strcasecmp(name, "$stderr$") == 0) {
    channel->kind = CHN_STDERR;
    channel->stream = stderr;
    return 0;
  }
  std::string path;
  if (name[0] == ')') {
    char *placed = OSWorkPathName(name + 1, nullptr, 0);
    if (!placed) {
      errno = ENOMEM;
      return OSErrnoToCode();
    }
    path = placed;
    MEMFree(placed);
  } else if (name[0] == 0) {
    // An empty name does not open /dev/tty, even when standard error is a terminal.
    int16_t rc = openTerminal(channel, mode, false);
    channel->position = -1;
    return rc;
  } else if (name[0] == '|') {
    // The command is the user's own: running it is what the pipe is for.
    return openPipe(name + 1, mode, channel);
  } else {
    path = name;
  }
  channel->stream = openFileRetrying(path.c_str(), mode);
  if (!channel->stream) return OSErrnoToCode();
  channel->kind = CHN_FILE;
  channel->ownsStream = true;
  return 0;
}

int16_t CHNClose(TextChannel *channel) {
  std::FILE *f = channel->stream;
  bool owned = channel->ownsStream;
  channel->stream = nullptr;
  channel->ownsStream = false;
  if (channel->broken) {
    int e = errno;
    if (f && owned) closeStream(channel, f);
    errno = e;
    return CHNRaiseBroken();
  }
  if (!f || !owned) return 0;
  int rc = closeStream(channel, f);
  if (rc != 0) return CHNRaiseBroken();
  return 0;
}

int16_t CHNFlush(TextChannel *channel) {
  if (channel->broken) return CHNRaiseBroken();
  if (channel->stream && std::fflush(channel->stream) != 0 && errno != EINTR) return CHNRaiseBroken();
  return 0;
}

int16_t CHNDelete(const char *name) {
  if (!name) name = "";
  if (strcasecmp(name, "$$memfile$$") == 0) {
    CHNState().memoryFile.clear();
    return 0;
  }
  if (::unlink(name) != 0) return OSErrnoToCode();
  return 0;
}

int32_t CHNPosition(const TextChannel *channel) { return channel->position; }

int16_t CHNSeek(TextChannel *channel, int32_t offset) {
  if (channel->kind == CHN_MEMFILE) {
    // The memory file ignores the offset and goes back to its start.
    channel->position = 0;
    return 0;
  }
  if (!channel->stream || std::fseek(channel->stream, long(offset), SEEK_SET) != 0) return EC_SEEK_FAILED;
  channel->position = offset;
  channel->lastLength = 0;
  return 0;
}

void CHNPrintConsole(const char *text) {
  if (!text) return;
  const RuntimeHooks &h = RTHooks();
  // Suppression wins over the window, and the window over standard output; a hook that is not set
  // counts as a no.
  if (h.consoleOutputSuppressed && h.consoleOutputSuppressed()) return;
  if (h.consoleWindowShown && h.consoleWindowShown() && h.consoleWrite) {
    h.consoleWrite(text);
    return;
  }
  std::fputs(text, stdout);
  std::fflush(stdout);
}

// Blanks are held back until the next character shows whether they end a line. For "ab", two
// blanks and a newline the result is 3, as the blanks before the newline are dropped; for "ab" and
// two blanks it is 4, as blanks at the end of the text count.
int CHNTrimmedLength(const char *text) {
  int length = 0, pendingBlanks = 0;
  for (const char *p = text; *p; ++p) {
    if (*p == ' ' || *p == '\t') {
      ++pendingBlanks;
      continue;
    }
    if (*p != '\n' && *p != '\r') length += pendingBlanks;
    pendingBlanks = 0;
    ++length;
  }
  return length + pendingBlanks;
}

void CHNSetInputTerminator(const char *text, int length) {
  ChnState &s = CHNState();
  // A negative length takes the whole text up to its NUL; otherwise at most that many bytes are
  // read, so the text then need not be terminated.
  std::string t = text ? std::string(text, text + (length < 0 ? std::strlen(text) : strnlen(text, size_t(length)))) : "";
  if (t.empty() || strcasecmp(t.c_str(), "off") == 0) {
    s.terminatorSet = false;
    s.terminator.clear();
    return;
  }
  s.terminatorSet = true;
  s.terminator = t;
}

int CHNMemoryFileLines() { return int(CHNState().memoryFile.size()); }

const char *CHNHistoryLine(int slot) {
  if (slot < 0 || slot >= CHN_HISTORY_SLOTS) return "";
  // The pointer is into the stored string and lasts only until that slot changes.
  return CHNState().history[slot].c_str();
}

void CHNResetForTests() {
  // The terminal settings and the initialised flag stay as they are.
  ChnState &s = CHNState();
  s.memoryFile.clear();
  for (std::string &h : s.history) h.clear();
  s.historyIndex = 0;
  s.terminatorSet = false;
  s.terminator.clear();
}
