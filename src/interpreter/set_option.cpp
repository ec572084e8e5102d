// The executor's SET routine (see set_option.h).
#include "interpreter/set_option.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <string>

#include "compiler/builders/set_builders.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "runtime/errors/errors.h"
#include "interpreter/eval/delimited_input.h"
#include "interpreter/eval/eval.h"
#include "interpreter/eval/field_assign.h"
#include "interpreter/executor_dispatch.h"
#include "storage/multiuser/mu_state.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_option_nodes.h"
#include "compiler/nodes/set_options.h"
#include "runtime/io/null_terminal.h"
#include "runtime/os/os_services.h"
#include "interpreter/output_settings.h"
#include "runtime/os/paths.h"
#include "interpreter/program_runner.h"
#include "interpreter/signals.h"
#include "interpreter/statement_exec.h"
#include "storage/storage_engine.h"
#include "runtime/io/text_channel.h"
#include "runtime/values/values.h"
#include "interpreter/xs_session_value.h"
#include "interpreter/os_command.h"

namespace {

// Carries out SET: XSSetOption decodes a node into an on/off, number or text value, stored in the
// node or evaluated from its expression, and XSApplyOption writes it to the setting that the
// option code selects. Options that reopen the output on a document branch off before this
// decoding. The settings are spread over the output settings block, the session options, the
// message switches and other modules. The hooks installed at the end give the compiler access to
// the runner switches and the trace channel.
enum class Kind { None, OnOff, Number, Text };

constexpr int kInputTerminatorRoom = 18;
constexpr int kLockTimeoutLine = 460;

// The executor's reading of the option table: none, text and number as
// they are, every other kind on/off.
Kind kindOf(int option) {
  const SetOptionSpec *o = CMPSetOptionSpec(option);
  // An option that is not in the table is read as on/off.
  switch (o ? o->kind : SETKIND_ON_OFF) {
    case SETKIND_NONE: return Kind::None;
    case SETKIND_TEXT: return Kind::Text;
    case SETKIND_NUMBER: return Kind::Number;
    default: return Kind::OnOff;
  }
}

bool isText(uint8_t type) {
  // The flag bit is masked off so that a text type carrying it still counts as text.
  uint8_t t = uint8_t(type & ~VAL_NOCOLLATE_BIT);
  return t == VAL_CHAR || t == VAL_ALPHA || t == VAL_VARCHAR || t == VAL_VARALPHA;
}

int16_t raise(int16_t code) {
  ERRRaise(code);
  return code;
}

// Checks value against the option's range; raises code when outside.
bool inRange(int16_t value, int option, int16_t code) {
  const SetOptionSpec *o = CMPSetOptionSpec(option);
  // Both bounds are inclusive; an option without a table entry is refused like a value outside.
  if (o && value >= o->low && value <= o->high) return true;
  // Pushed before the raise so that the refused value is there when the error is raised.
  ERRPushText(2, std::to_string(value).c_str());
  raise(code);
  return false;
}

// The target needs room + 1 bytes because of the closing zero: 25 characters with room 18 are cut
// to 18 and the zero goes to to[18]. A negative length gives an empty text. The length handed back
// is the one after cutting.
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
    case SETOPT_ECHO: g.echoLines = v; break;
    case SETOPT_COMPILED: g.useCompiled = v; break;
    case SETOPT_FLOW: g.traceCalls = v; break;
    case SETOPT_ECHO_STATEMENTS: g.echoStatements = v; break;
    case SETOPT_STOP_ERRORS: g.stopErrors = on != 0; break;
    case SETOPT_SINGLE_STEP: g.haltAfterEach = on != 0; break;
    // Switches without a runner half end here and change nothing.
    default: break;
  }
}

// The value of an expression as text (false: not a text, 4803 raised
// by the caller).
bool expressionText(const ValueDescriptor &v, std::string &out) {
  if (!isText(v.type)) return false;
  // A null of a text type becomes the empty text: a text option takes it, while an on/off option
  // then refuses it as neither word.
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
  // Null is refused here, unlike in expressionText, so a numeric option keeps its setting.
  if (v.state != VAL_STATE_VALUE) return false;
  double d = 0;
  if (isText(v.type)) {
    std::string text;
    expressionText(v, text);
    // The blanks are cut because strtod has to consume the whole text: "42" with blanks around it
    // gives 42, "42 kg" fails at the end test below, and a text of blanks alone is refused.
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
    // A value that does not convert shows in the target's state, so bytes is read only after this
    // test.
    if (target.state != VAL_STATE_VALUE) return false;
    d = BYTGetDoubleLE(bytes);
  }
  // Halves round away from zero, so 2.5 gives 3 and -2.5 gives -3. The range is tested after
  // rounding: 32767.4 passes as 32767, while 32767.5 becomes 32768 and is refused.
  d = std::round(d);
  // Written as a negated test so that a NaN, for which both comparisons are false, is refused
  // before the cast.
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
  // An expansion of "|list" is opened as "./|list": the bar no longer stands first, where it would
  // mark a command.
  std::string name = expanded[0] == '|' ? std::string("./") + expanded : std::string(expanded);
  return XSOpenOutput(name.c_str(), mode, channel, remember, nullptr);
}

void openOutputDocument(const SetOptionNode &node) {
  // The path is read from the whole room of the value node, since node.length does not give its
  // size here.
  int room = NDRoom(node.value);
  const uint8_t *p = room > 0 ? NDFetch(node.value, room) : nullptr;
  std::string path;
  if (!p || !NDGetText(p, room, 0, path)) return;
  // For the two document options node.length carries the directory number that the path is
  // expanded with. The result can be dropped because a refusal has already been raised.
  openDocument(path, node.length, node.option == SETOPT_OUTPUT_APPEND, &RTOutputChannel(), true);
}

int16_t openTraceOutput(const char *path, int directory, bool append) {
  // A null path counts as the empty one; the trace file's name is not kept as the current output.
  return openDocument(path ? path : "", directory, append, &XSTraceChannel(), false);
}

}  // namespace

SessionOptions &XSSessionOptions() {
  // One instance for the whole process, made at the first call; callers change it through the
  // reference.
  static SessionOptions options;
  return options;
}

// Of on, number and text only the form that fits the option is read. Where inRange is called it
// comes before the store, so a refused number leaves the old setting as it was. A code without a
// case changes nothing and returns 0.
int16_t XSApplyOption(int option, bool on, int16_t number, const char *text, int length) {
  OutputSettings &s = XSSettings();
  switch (option) {
    case SETOPT_ECHO: case SETOPT_COMPILED: case SETOPT_FLOW: case SETOPT_ECHO_STATEMENTS: case SETOPT_LOCAL_ECHO: case SETOPT_LOCAL_COMPILED: case SETOPT_LOCAL_FLOW: case SETOPT_LOCAL_ECHO_STATEMENTS: case SETOPT_ACCOUNTING:
      CMPApplySwitch(option, on);
      return 0;
    // Only the first character counts, and an empty text sets a blank; the enclosing character
    // below follows the same rule.
    case SETOPT_DELIMITER: s.delimiter = length > 0 ? text[0] : ' '; return 0;
    case SETOPT_HEADINGS: s.headings = on; return 0;
    case SETOPT_COLUMN:
      if (!inRange(number, option, EC_SET_RANGE)) return EC_SET_RANGE;
      s.columnSpacing = number;
      return 0;
    // The message options write both the settings block and the switch of the error module; the
    // two have to be changed together or they disagree.
    case SETOPT_INFORMATION: s.informational = on; ERRSetSwitch('E', on); return 0;
    case SETOPT_ERRORS: s.errors = on; ERRSetSwitch('F', on); return 0;
    case SETOPT_WARNINGS: s.warnings = on; ERRSetSwitch('G', on); return 0;
    case SETOPT_MESSAGES:
      // One value overwrites all three flags, so choices made before for a single message class
      // are lost.
      s.informational = s.errors = s.warnings = on;
      ERRSetSwitch('H', on);
      return 0;
    case SETOPT_PAUSE: s.pagePause = on; return 0;
    case SETOPT_PAGESIZE:
      if (!inRange(number, option, EC_SET_RANGE)) return EC_SET_RANGE;
      s.pageLength = number;
      return 0;
    case SETOPT_PAGEWIDTH:
      if (!inRange(number, option, EC_SET_RANGE)) return EC_SET_RANGE;
      s.pageWidth = number;
      return 0;
    case SETOPT_BREAKABLE:
      if (on) RTEnableBreak();
      else RTDisableBreak();
      return 0;
    case SETOPT_NULLTEXT: copyText(s.nullText, XS_NULL_TEXT_ROOM, text, length, &s.nullTextLength); return 0;
    case SETOPT_SAVE: XSSettingsPush(); return 0;
    case SETOPT_RESTORE: XSSettingsPop(); return 0;
    case SETOPT_DEADLOCK_RETRY: s.retryAllowed = on; return 0;
    case SETOPT_PROGRESS: s.showProcessed = on; return 0;
    case SETOPT_PROGRESS_STEP:
      if (!inRange(number, option, EC_SET_RANGE)) return EC_SET_RANGE;
      s.processedInterval = number;
      return 0;
    case SETOPT_TRANSACTION_FLOW: s.transactionFlow = on; return 0;
    case SETOPT_RESET: XSSettingsReset(); return 0;
    case SETOPT_CHANGE_HOOKS:
      s.changeHooks = on;
      // Started only when switching on; switching off just clears the flag.
      if (on) EIOOptVStart();
      return 0;
    case SETOPT_REQUIRED_CHECK: s.requiredCheck = on; EVSetRequiredCheck(on); return 0;
    case SETOPT_TERMINATOR: {
      // One byte beyond the room, for the zero that copyText writes after a terminator of full
      // length.
      char line[kInputTerminatorRoom + 1];
      int16_t kept = 0;
      copyText(line, kInputTerminatorRoom, text, length, &kept);
      CHNSetInputTerminator(line, kept);
      return 0;
    }
    case SETOPT_ENCLOSURE: s.enclosing = length > 0 ? text[0] : ' '; return 0;
    case SETOPT_LINEFEED: copyText(s.lineFeedText, XS_LINE_FEED_ROOM, text, length, &s.lineFeedLength); return 0;
    case SETOPT_DOCUMENT_FORMAT:
      if (!inRange(number, option, EC_SET_DOCUMENT_FORMAT)) return EC_SET_DOCUMENT_FORMAT;
      s.documentFormat = number;
      return 0;
    case SETOPT_ESCAPES: s.escapes = on; EVSetEscapeMode(on); return 0;
    case SETOPT_LINE_LENGTH:
      if (!inRange(number, option, EC_SET_RANGE)) return EC_SET_RANGE;
      s.documentLineLength = number;
      return 0;
    case SETOPT_LOCK_TIMEOUT:
      if (!inRange(number, option, EC_SET_RANGE)) return EC_SET_RANGE;
      // The wait is held twice, in the settings block and in the multiuser state, and both are set
      // here to keep them equal.
      s.lockWait = number;
      MU().lockTimeout = number;
      std::fprintf(stderr, "MUTime=%d %d %s\n", int(number), kLockTimeoutLine, "merged/vsetopt");
      return 0;
    case SETOPT_OUTPUT_TRIM: s.outputTrim = on; return 0;
    case SETOPT_OUTPUT_FORMAT:
      if (!inRange(number, option, EC_SET_FORMAT)) return EC_SET_FORMAT;
      s.outputFormat = number;
      // Choosing a numbered format leaves XML output, and the two XML options below turn it on
      // again, so whichever was set last wins.
      s.xmlOutput = false;
      return 0;
    case SETOPT_INPUT_FORMAT:
      if (!inRange(number, option, EC_SET_FORMAT)) return EC_SET_FORMAT;
      s.inputFormat = number;
      return 0;
    case SETOPT_DERIVED: s.derivedFields = on; return 0;
    case SETOPT_WIDTHS: s.declaredWidths = on; return 0;
    case SETOPT_MESSAGES_WINDOW: s.messagesWindow = on; ERRSetSwitch('r', on); return 0;
    case SETOPT_DEFAULT_TYPE: XSTransactions().defaultMode = number; return 0;
    case SETOPT_READ_LOCKS: case SETOPT_LOCK_LIMIT:
      if (!inRange(number, option, EC_SET_RANGE)) return EC_SET_RANGE;
      // Both limits share one call and the flag tells it which is meant; its result is passed on
      // as the code.
      return XSSetLockLimit(number, option == SETOPT_READ_LOCKS);
    case SETOPT_STATEMENT_TX: XSTransactions().statementTransactions = on; return 0;
    case SETOPT_KEY_TIMEOUT:
      if (!inRange(number, option, EC_SET_RANGE)) return EC_SET_RANGE;
      TRMTerminal().setTimeout(number);
      return 0;
    case SETOPT_XML: s.xmlOutput = true; s.xmlStyle = XS_XML_FULL; return 0;
    case SETOPT_XML_HEADER: s.xmlHeader = on; return 0;
    case SETOPT_XML_SIMPLE: s.xmlOutput = true; s.xmlStyle = XS_XML_SIMPLE; return 0;
    case SETOPT_FOR_UPDATE: XSSessionOptions().forUpdate = on; return 0;
    case SETOPT_VALIDDATE: VALSetDateCheck(on ? 1 : 0); return 0;
    case SETOPT_SERVERSETS: CMPSwitches().serverSets = on; return 0;
    case SETOPT_NULLSLAST: XSSessionOptions().nullsLast = on; return 0;
    case SETOPT_JAVATRACE: XSSetSessionValue(on ? 1 : 0); return 0;
    default: return 0;
  }
}

int16_t XSSetOption(TreePoolHandle handle, TreePoolHandle *) {
  SetOptionNode node;
  if (NDLoad(handle, node) != 0) return XS_GROUP1;
  // Has to come before the decoding by kind, which would take node.length as the length of a text.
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
    // A stored number takes 2 bytes, a text node.length bytes and an on/off value one character,
    // where '1' is on and anything else off. A text of length 0 needs no fetch and stays empty.
    int size = kind == Kind::Number ? 2 : (kind == Kind::Text ? node.length : 1);
    const uint8_t *p = size > 0 ? NDFetch(node.value, size) : nullptr;
    if (size > 0 && !p) return XS_GROUP1;
    if (kind == Kind::Number) number = BYTGet16LE(p);
    else if (kind == Kind::Text) text.assign(reinterpret_cast<const char *>(p), size_t(size));
    else on = p[0] == '1';
  } else {
    alignas(8) uint8_t scratch[EV_SCRATCH];
    // The value starts as a null that points to scratch; expressionText copies the text out, so
    // nothing refers to scratch once this block ends.
    ValueDescriptor v{VAL_CHAR, VAL_STATE_NULL, 0, 0, scratch};
    int errorsBefore = ERRStatementErrorCount();
    ValueDescriptor bound{};
    EVBindNode(node.expression, &bound, 0, nullptr, nullptr, 0);
    EVEvalNode(node.expression, &v);
    // A changed count means that binding or evaluating has raised an error itself: the option
    // keeps its setting and no second error is added.
    if (ERRStatementErrorCount() != errorsBefore) return XS_GROUP1;
    if (kind == Kind::Number) {
      if (!expressionNumber(v, &number)) {
        raise(EC_SET_NOT_NUMBER);
        return XS_GROUP1;
      }
    } else {
      if (!expressionText(v, text)) {
        raise(EC_SET_NOT_ON_OFF);
        return XS_GROUP1;
      }
      if (kind == Kind::OnOff) {
        std::string word = text;
        // Blanks are trimmed for these two types only: "on" followed by blanks is accepted as
        // VAL_CHAR but refused as VAL_VARCHAR. The comparison below ignores case for both.
        if (v.type == VAL_CHAR || v.type == VAL_ALPHA) {
          size_t a = word.find_first_not_of(' ');
          word = a == std::string::npos ? "" : word.substr(a);
          size_t b = word.find_last_not_of(' ');
          word = b == std::string::npos ? "" : word.substr(0, b + 1);
        }
        if (strcasecmp(word.c_str(), "on") == 0) on = true;
        else if (strcasecmp(word.c_str(), "off") == 0) on = false;
        else {
          // The error gets the text as it was evaluated, with its blanks, not the trimmed word.
          ERRPushText(2, text.c_str());
          raise(EC_SET_NOT_ON_OFF);
          return XS_GROUP1;
        }
      }
    }
  }
  // The returned code is not needed here, as a number outside its range has already been raised by
  // inRange.
  XSApplyOption(node.option, on, number, text.data(), int(text.size()));
  return XS_GROUP1;
}

void XSInstallSetOptionHooks() {
  CMPHooks().applyRunnerSwitch = applyRunnerSwitch;
  // An unopened trace channel leaves the lines to the output channel.
  CMPHooks().traceChannel = []() -> TextChannel * {
    TextChannel &t = XSTraceChannel();
    // A memory file counts as open by its kind, even when it has no stream.
    return t.stream || t.kind == CHN_MEMFILE ? &t : nullptr;
  };
  CMPHooks().openTraceOutput = openTraceOutput;
}
