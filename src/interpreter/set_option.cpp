// The executor's SET routine (see set_option.h).
#include "set_option.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "builders/set_builders.h"
#include "bytes.h"
#include "compiler_hooks.h"
#include "compiler_switches.h"
#include "errors.h"
#include "eval/delimited_input.h"
#include "eval/eval.h"
#include "eval/field_assign.h"
#include "executor_dispatch.h"
#include "mu_state.h"
#include "nodes/node_access.h"
#include "nodes/set_option_nodes.h"
#include "null_terminal.h"
#include "os_services.h"
#include "output_settings.h"
#include "paths.h"
#include "program_runner.h"
#include "signals.h"
#include "statement_exec.h"
#include "storage_engine.h"
#include "text_channel.h"
#include "values.h"
#include "xs_session_value.h"

namespace {

enum class Kind { None, OnOff, Number, Text };

constexpr int kInputTerminatorRoom = 18;
constexpr int kLockTimeoutLine = 460;

Kind kindOf(int option) {
  switch (option) {
    case 66: case 78: case 88: case 89: case 90: return Kind::Text;
    case 68: case 75: case 76: case 83: case 91: case 93: case 94: case 96: case 97: case 115:
    case 116: case 117: case 120: return Kind::Number;
    case 79: case 80: case 85: case 125: case 128: return Kind::None;
    default: return Kind::OnOff;
  }
}

bool isText(uint8_t type) {
  uint8_t t = uint8_t(type & ~VAL_NOCOLLATE_BIT);
  return t == VAL_CHAR || t == VAL_ALPHA || t == VAL_VARCHAR || t == VAL_VARALPHA;
}

int16_t raise(int16_t code) {
  ERRRaise(code);
  return code;
}

// Checks value against low..high; raises code when outside.
bool inRange(int16_t value, int low, int high, int16_t code) {
  if (value >= low && value <= high) return true;
  ERRPushText(2, std::to_string(value).c_str());
  raise(code);
  return false;
}

void copyText(char *to, int room, const char *text, int length, int16_t *lengthOut) {
  if (length > room) length = room;
  if (length < 0) length = 0;
  std::memcpy(to, text, size_t(length));
  to[length] = 0;
  if (lengthOut) *lengthOut = int16_t(length);
}

// The runner's half of a program switch: the values handed to the next
// program, and the runner switches of options 100 and 103.
void applyRunnerSwitch(int option, int on) {
  RunnerGlobals &g = RTGlobals();
  int16_t v = int16_t(on ? 1 : 0);
  switch (option) {
    case 2: g.echoLines = v; break;
    case 3: g.useCompiled = v; break;
    case 4: g.traceCalls = v; break;
    case 5: g.echoStatements = v; break;
    case 100: g.stopErrors = on != 0; break;
    case 103: g.haltAfterEach = on != 0; break;
    default: break;
  }
}

// The value of an expression as text (false: not a text, 4803 raised
// by the caller).
bool expressionText(const ValueDescriptor &v, std::string &out) {
  if (!isText(v.type)) return false;
  if (v.state != VAL_STATE_VALUE) {
    out.clear();
    return true;
  }
  int16_t length = 0;
  const uint8_t *text = nullptr;
  uint8_t scratch[32];
  EVTextOf(&v, &length, &text, scratch);
  out.assign(reinterpret_cast<const char *>(text), size_t(length > 0 ? length : 0));
  return true;
}

// The value of an expression as a 16-bit number (false: 4802).
bool expressionNumber(const ValueDescriptor &v, int16_t *out) {
  if (v.state != VAL_STATE_VALUE) return false;
  double d = 0;
  if (isText(v.type)) {
    std::string text;
    expressionText(v, text);
    size_t a = text.find_first_not_of(' ');
    size_t b = text.find_last_not_of(' ');
    if (a == std::string::npos) return false;
    text = text.substr(a, b - a + 1);
    char *end = nullptr;
    d = std::strtod(text.c_str(), &end);
    if (!end || *end != 0) return false;
  } else {
    alignas(8) uint8_t bytes[8] = {};
    ValueDescriptor target{VAL_DOUBLE, VAL_STATE_VALUE, 0, 8, bytes};
    VALConvert(&v, &target);
    if (target.state != VAL_STATE_VALUE) return false;
    d = BYTGetDoubleLE(bytes);
  }
  d = std::round(d);
  if (!(d >= -32768 && d <= 32767)) return false;
  *out = int16_t(d);
  return true;
}

// A channel reopened on a Document's path: the output channel for SET
// OUTPUT (65 writing, 73 appending; the name kept as the current output),
// the trace channel for SET ECHO OUTPUT. Only a stored path that begins
// with "|" starts a command, and only where the session may run one; a
// refused command leaves the channel where it was. A prefixed path is a
// file, also when its expansion begins with "|". 0 or the code raised.
int16_t openDocument(const std::string &path, int directory, bool append, TextChannel *channel, bool remember) {
  int mode = append ? CHN_APPEND : CHN_WRITE;
  if (!path.empty() && path[0] == '|') {
    if (!OSShellCommandAllowed()) return raise(XS_ERR_SHELL_COMMAND);
    return XSOpenOutput(path.c_str(), mode, channel, remember, nullptr);
  }
  char expanded[1024];
  ARExpandPath(path.c_str(), directory, expanded, sizeof expanded);
  std::string name = expanded[0] == '|' ? std::string("./") + expanded : std::string(expanded);
  return XSOpenOutput(name.c_str(), mode, channel, remember, nullptr);
}

void openOutputDocument(const SetOptionNode &node) {
  int room = NDRoom(node.value);
  const uint8_t *p = room > 0 ? NDFetch(node.value, room) : nullptr;
  std::string path;
  if (!p || !NDGetText(p, room, 0, path)) return;
  openDocument(path, node.length, node.option == SETOPT_OUTPUT_APPEND, &RTOutputChannel(), true);
}

int16_t openTraceOutput(const char *path, int directory, bool append) {
  return openDocument(path ? path : "", directory, append, &XSTraceChannel(), false);
}

}  // namespace

SessionOptions &XSSessionOptions() {
  static SessionOptions options;
  return options;
}

int16_t XSApplyOption(int option, bool on, int16_t number, const char *text, int length) {
  OutputSettings &s = XSSettings();
  switch (option) {
    case 2: case 3: case 4: case 5: case 30: case 31: case 32: case 33: case 34:
      CMPApplySwitch(option, on);
      return 0;
    case 66: s.delimiter = length > 0 ? text[0] : ' '; return 0;
    case 67: s.headings = on; return 0;
    case 68:
      if (!inRange(number, 0, 32767, XS_ERR_SET_RANGE)) return XS_ERR_SET_RANGE;
      s.columnSpacing = number;
      return 0;
    case 69: s.informational = on; ERRSetSwitch('E', on); return 0;
    case 70: s.errors = on; ERRSetSwitch('F', on); return 0;
    case 71: s.warnings = on; ERRSetSwitch('G', on); return 0;
    case 72:
      s.informational = s.errors = s.warnings = on;
      ERRSetSwitch('H', on);
      return 0;
    case 74: s.pagePause = on; return 0;
    case 75:
      if (!inRange(number, 1, 32767, XS_ERR_SET_RANGE)) return XS_ERR_SET_RANGE;
      s.pageLength = number;
      return 0;
    case 76:
      if (!inRange(number, 1, 32767, XS_ERR_SET_RANGE)) return XS_ERR_SET_RANGE;
      s.pageWidth = number;
      return 0;
    case 77:
      if (on) RTEnableBreak();
      else RTDisableBreak();
      return 0;
    case 78: copyText(s.nullText, XS_NULL_TEXT_ROOM, text, length, &s.nullTextLength); return 0;
    case 79: XSSettingsPush(); return 0;
    case 80: XSSettingsPop(); return 0;
    case 81: s.retryAllowed = on; return 0;
    case 82: s.showProcessed = on; return 0;
    case 83:
      if (!inRange(number, 1, 32767, XS_ERR_SET_RANGE)) return XS_ERR_SET_RANGE;
      s.processedInterval = number;
      return 0;
    case 84: s.transactionFlow = on; return 0;
    case 85: XSSettingsReset(); return 0;
    case 86:
      s.changeHooks = on;
      if (on) EIOOptVStart();
      return 0;
    case 87: s.requiredCheck = on; EVSetRequiredCheck(on); return 0;
    case 88: {
      char line[kInputTerminatorRoom + 1];
      int16_t kept = 0;
      copyText(line, kInputTerminatorRoom, text, length, &kept);
      CHNSetInputTerminator(line, kept);
      return 0;
    }
    case 89: s.enclosing = length > 0 ? text[0] : ' '; return 0;
    case 90: copyText(s.lineFeedText, XS_LINE_FEED_ROOM, text, length, &s.lineFeedLength); return 0;
    case 91:
      if (!inRange(number, 0, 2, XS_ERR_SET_DOCUMENT_FORMAT)) return XS_ERR_SET_DOCUMENT_FORMAT;
      s.documentFormat = number;
      return 0;
    case 92: s.escapes = on; EVSetEscapeMode(on); return 0;
    case 93:
      if (!inRange(number, 1, 32000, XS_ERR_SET_RANGE)) return XS_ERR_SET_RANGE;
      s.documentLineLength = number;
      return 0;
    case 94:
      if (!inRange(number, -1, 32000, XS_ERR_SET_RANGE)) return XS_ERR_SET_RANGE;
      s.lockWait = number;
      MU().lockTimeout = number;
      std::fprintf(stderr, "MUTime=%d %d %s\n", int(number), kLockTimeoutLine, "merged/vsetopt");
      return 0;
    case 95: s.outputTrim = on; return 0;
    case 96:
      if (number != XS_FORMAT_FIXED && number != XS_FORMAT_DELIMITED) {
        inRange(number, 1, 0, XS_ERR_SET_FORMAT);
        return XS_ERR_SET_FORMAT;
      }
      s.outputFormat = number;
      s.xmlOutput = false;
      return 0;
    case 97:
      if (number != XS_FORMAT_FIXED && number != XS_FORMAT_DELIMITED) {
        inRange(number, 1, 0, XS_ERR_SET_FORMAT);
        return XS_ERR_SET_FORMAT;
      }
      s.inputFormat = number;
      return 0;
    case 98: s.derivedFields = on; return 0;
    case 99: s.declaredWidths = on; return 0;
    case 114: s.messagesWindow = on; ERRSetSwitch('r', on); return 0;
    case 115: XSTransactions().defaultMode = number; return 0;
    case 116: case 117:
      if (!inRange(number, 0, 32000, XS_ERR_SET_RANGE)) return XS_ERR_SET_RANGE;
      return XSSetLockLimit(number, option == 116);
    case 119: XSTransactions().statementTransactions = on; return 0;
    case 120:
      if (!inRange(number, -1, 32767, XS_ERR_SET_RANGE)) return XS_ERR_SET_RANGE;
      TRMNullSetTimeout(number);
      return 0;
    case 125: s.xmlOutput = true; s.xmlStyle = XS_XML_FULL; return 0;
    case 126: s.xmlHeader = on; return 0;
    case 128: s.xmlOutput = true; s.xmlStyle = XS_XML_SIMPLE; return 0;
    case 131: XSSessionOptions().forUpdate = on; return 0;
    case 133: VALSetDateCheck(on ? 1 : 0); return 0;
    case 134: CMPSwitches().serverSets = on; return 0;
    case 135: XSSessionOptions().nullsLast = on; return 0;
    case 136: XSSetSessionValue(on ? 1 : 0); return 0;
    default: return 0;
  }
}

int16_t XSSetOption(TreePoolHandle handle, TreePoolHandle *) {
  SetOptionNode node;
  if (NDLoad(handle, node) != 0) return XS_GROUP1;
  if (node.option == SETOPT_OUTPUT_DOCUMENT || node.option == SETOPT_OUTPUT_APPEND) {
    openOutputDocument(node);
    return XS_GROUP1;
  }
  Kind kind = kindOf(node.option);
  bool on = false;
  int16_t number = 0;
  std::string text;
  if (kind == Kind::None) {
    // nothing to read
  } else if (node.expression == TR_NULL_HANDLE) {
    if (node.value == TR_NULL_HANDLE) return XS_GROUP1;
    int size = kind == Kind::Number ? 2 : (kind == Kind::Text ? node.length : 1);
    const uint8_t *p = size > 0 ? NDFetch(node.value, size) : nullptr;
    if (size > 0 && !p) return XS_GROUP1;
    if (kind == Kind::Number) number = BYTGet16LE(p);
    else if (kind == Kind::Text) text.assign(reinterpret_cast<const char *>(p), size_t(size));
    else on = p[0] == '1';
  } else {
    alignas(8) uint8_t scratch[EV_SCRATCH];
    ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
    int errorsBefore = ERRStatementErrorCount();
    ValueDescriptor bound{};
    EVBindNode(node.expression, &bound, 0, nullptr, nullptr, 0);
    EVEvalNode(node.expression, &v);
    if (ERRStatementErrorCount() != errorsBefore) return XS_GROUP1;
    if (kind == Kind::Number) {
      if (!expressionNumber(v, &number)) {
        raise(XS_ERR_SET_NOT_NUMBER);
        return XS_GROUP1;
      }
    } else {
      if (!expressionText(v, text)) {
        raise(XS_ERR_SET_NOT_ON_OFF);
        return XS_GROUP1;
      }
      if (kind == Kind::OnOff) {
        std::string word = text;
        if (v.type == VAL_CHAR || v.type == VAL_ALPHA) {
          size_t a = word.find_first_not_of(' ');
          word = a == std::string::npos ? "" : word.substr(a);
          size_t b = word.find_last_not_of(' ');
          word = b == std::string::npos ? "" : word.substr(0, b + 1);
        }
        if (strcasecmp(word.c_str(), "on") == 0) on = true;
        else if (strcasecmp(word.c_str(), "off") == 0) on = false;
        else {
          ERRPushText(2, text.c_str());
          raise(XS_ERR_SET_NOT_ON_OFF);
          return XS_GROUP1;
        }
      }
    }
  }
  XSApplyOption(node.option, on, number, text.data(), int(text.size()));
  return XS_GROUP1;
}

void XSInstallSetOptionHooks() {
  CMPHooks().applyRunnerSwitch = applyRunnerSwitch;
  // An unopened trace channel leaves the lines to the output channel.
  CMPHooks().traceChannel = []() -> TextChannel * {
    TextChannel &t = XSTraceChannel();
    return t.stream || t.kind == CHN_MEMFILE ? &t : nullptr;
  };
  CMPHooks().openTraceOutput = openTraceOutput;
}
