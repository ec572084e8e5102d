// Showing one message: the display and trace decisions, the trace line in
// errors.trc, the composition of the text with its arguments, ERRLastMessage
// and the program's message output.
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "runtime/errors/error_state.h"
#include "runtime/errors/errors.h"
#include "runtime/errors/language_file.h"
#include "runtime/errors/message_file.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/io/text_channel.h"

// Turns one found message line into output. ERRShowMessage first settles whether the message is
// displayed and traced; compose then cuts the text into pieces with ERRNextPiece and fills the &nn
// places. The pieces go to the trace and to lastMessage, the whole text to the program's message
// output or the terminal. The flags displaySuppressed, switchedOff and traceSuppressed are set
// here but reset by ERRLookup at a main message, so a where-message after a suppressed error stays
// hidden too.
int ERRNextPiece(char *dest, const char *text) {
  if (!text || !*text) {
    if (dest) *dest = 0;
    return 0;
  }
  if (text[0] == '&' && std::isdigit(static_cast<unsigned char>(text[1])) &&
      std::isdigit(static_cast<unsigned char>(text[2]))) {
    if (dest) *dest = 0;
    // For "&12" this is -12. "&00" gives 0, the same as the end of the text, and so ends the
    // message.
    return -((text[1] - '0') * 10 + (text[2] - '0'));
  }
  int n = 1;  // a lone "&" is plain text
  while (text[n] && text[n] != '&') ++n;
  if (dest) {
    std::memcpy(dest, text, size_t(n));
    dest[n] = 0;
  }
  return n;
}

namespace {

std::string formatArgument(const ErrArgRef *args, int lastArg, int argCode) {
  const ErrArgRef *a = nullptr;
  for (int i = 0; i < lastArg; ++i)
    if (args[i].code == argCode) a = &args[i];
  if (!a) return {};
  char out[400];
  switch (a->type) {
    case ERR_ARG_TEXT:
      return std::string(reinterpret_cast<const char *>(a->value), strnlen(reinterpret_cast<const char *>(a->value),
                                                                            size_t(a->length)));
    case ERR_ARG_INT16: {
      if (a->length < 2) return {};
      int16_t v;
      // The value can lie at any offset in the packed entries, so it is copied out rather than
      // read through a cast pointer.
      std::memcpy(&v, a->value, 2);
      std::snprintf(out, sizeof out, "%d", v);
      return out;
    }
    case ERR_ARG_INT32: {
      if (a->length < 4) return {};
      int32_t v;
      std::memcpy(&v, a->value, 4);
      std::snprintf(out, sizeof out, "%ld", long(v));
      return out;
    }
    case ERR_ARG_DOUBLE: {
      if (a->length < 8) return {};
      double v;
      std::memcpy(&v, a->value, 8);
      // Doubles are shown without decimals, 12.7 as 13; the largest has 309 digits, which out can
      // hold.
      std::snprintf(out, sizeof out, "%.0lf", v);
      return out;
    }
    default:
      return {};
  }
}

// Composes the message text: plain runs with backslashes as blanks, &nn
// places replaced by their arguments; &00 ends the message.
std::string compose(const char *text, const ErrArgRef *args, int lastArg, std::vector<std::string> &pieces) {
  std::string message;
  std::string piece(std::strlen(text) + 1, '\0');
  while (*text) {
    int n = ERRNextPiece(piece.data(), text);
    if (n == 0) break;
    std::string part;
    if (n > 0) {
      // Only the message's own text has its backslashes turned into blanks; those in an argument,
      // such as a path, stay.
      part.assign(piece.c_str(), size_t(n));
      for (char &c : part)
        if (c == '\\') c = ' ';
      text += n;
    } else {
      // An argument that was not pushed leaves its place empty. The text then moves on by 3, the
      // length of "&nn".
      part = formatArgument(args, lastArg, -n);
      text += 3;
    }
    message += part;
    pieces.push_back(part);
  }
  return message;
}

std::string trimmedWhite(const std::string &s) {
  size_t b = 0, e = s.size();
  while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
  while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
  return s.substr(b, e - b);
}

}  // namespace

void ERRShowMessage(const char *line, const char *text, const ErrArgRef *args, int lastArg, int16_t *severity) {
  ErrServiceState &s = ERRState();
  ErrMessageLine m{};
  if (!ERRParseMessageLine(line, &m)) {
    // A line that does not parse is still shown, with fixed letters and the text handed in.
    m = ErrMessageLine{0, 'E', 'L', ' ', text};
  }
  int sev = ERRSeverityOfLetter(m.severityLetter);
  if (severity) *severity = int16_t(sev);

  // Display.
  if (!s.displaySuppressed && (m.displayLetter == 'F' || m.displayLetter == 'N')) s.displaySuppressed = true;
  switch (m.severityLetter) {
    case 'E':
    case 'S':
      if (!s.errorsShown) s.switchedOff = true;
      break;
    case 'I':
      if (!s.infoShown) s.switchedOff = true;
      break;
    case 'W':
      if (!s.warningsShown) s.switchedOff = true;
      break;
    default:
      break;
  }
  // switchedOff is kept apart because the program's message output heeds only the switches, not
  // the display letters.
  if (s.switchedOff) s.displaySuppressed = true;

  // Trace.
  bool trace = false;
  if (!s.traceSuppressed) {
    // Letter "N" keeps a message from both terminal and trace, "F" from the terminal only, "T"
    // from the trace only.
    if (m.displayLetter == 'T' || m.displayLetter == 'N') s.traceSuppressed = true;
    trace = !s.traceSuppressed;
  }
  TextChannel traceChannel;
  if (trace) {
    if (CHNOpen(")errors.trc", CHN_APPEND, &traceChannel) != 0) {
      char out[300];
      std::snprintf(out, sizeof out, LNGText(LNG_UNABLE_TO_OPEN), ")errors.trc");
      CHNPrintConsole(out);
      trace = false;
    } else {
      char stamp[64];
      std::time_t now = std::time(nullptr);
      std::tm tm{};
      localtime_r(&now, &tm);
      std::size_t n = std::strftime(stamp, sizeof stamp, "%Y%m%d%H:%M:%S", &tm);
      // The stamp is 16 characters of date and time, then the severity letter and the code in four
      // digits, for example E0042.
      std::snprintf(stamp + n, sizeof stamp - n, "%c%04d", m.severityLetter, m.code);
      CHNWriteLine(&traceChannel, stamp);
    }
  }

  // Without a program message output the program shows its messages on the
  // terminal, after the severity header, which the trace also gets.
  const RuntimeHooks &hooks = RTHooks();
  bool terminalDisplay = !hooks.messageOutput && !s.displaySuppressed;
  const char *header = ERRSeverityHeader(sev);
  if (terminalDisplay && trace) CHNWriteLine(&traceChannel, header);

  std::vector<std::string> parts;
  std::string message = compose(text ? text : "", args, lastArg, parts);
  for (const std::string &part : parts) {
    if (trace) CHNWriteLine(&traceChannel, part.c_str());
    // Where-messages do not touch lastMessage. With 250 characters held, a piece of 20 adds only
    // its first 5.
    if (s.mainMessage && s.lastMessage.size() < ERR_LAST_MESSAGE_MAX) {
      size_t room = ERR_LAST_MESSAGE_MAX - s.lastMessage.size();
      s.lastMessage += part.substr(0, room);
    }
  }

  if (hooks.messageOutput) {
    // The message switches hold for the program's message output too (in
    // the agent the server log): a message they turn off is not handed on.
    std::string logged = s.switchedOff ? std::string() : trimmedWhite(message);
    // The text goes without the header, as the severity is passed beside it; a blank message is
    // not passed on.
    if (!logged.empty()) hooks.messageOutput(logged.c_str(), sev);
  } else if (terminalDisplay) {
    std::string shown = std::string(header) + message + "\n";
    CHNPrintConsole(shown.c_str());
  }

  if (trace) {
    CHNWriteLine(&traceChannel, "\n");
    CHNFlush(&traceChannel);
    CHNClose(&traceChannel);
  }
}
