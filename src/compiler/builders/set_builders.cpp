// The SET builders: option words, SET nodes, SET LOCAL, unknown words and
// the switches that act while the statement is parsed.
#include "compiler/builders/set_builders.h"

#include <cstring>
#include <strings.h>
#include <string>

#include "compiler/builders/set_descriptors.h"
#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "dictionary/directory/dir_table.h"
#include "runtime/errors/errors.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/expr_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_option_nodes.h"
#include "compiler/program_context.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/values.h"

namespace {

// Turns a SET option and its value into either a tree node to be run later or an immediate change
// of compiler, program or runner state. CMPSetNode is the centre: constantOf reads the value,
// kindOf picks the branch from the option table, and the branch checks the value before it builds
// or acts. CMPSetLocal and CMPSetByConstant only translate the option code and then pass through
// it. A TR_NULL_HANDLE result means either that the option already acted or that it failed, so the
// raised error is what tells the two apart. The document and data set builders further down make
// their own checks and fill their own node layouts.
constexpr int kArgText = 2;
// The dictionary constants of the line formats (fixed, delimited): as an
// option word they name no option.
constexpr int32_t kFixedWord = 31, kDelimitedWord = 32;

enum class Kind { None, Switch, Text, OnOff, Number, Session, ServerMode, ValueWord, BlockFactor, FormSwitch, Unknown };

// The builder's reading of the option table.
Kind kindOf(int option) {
  const SetOptionSpec *o = CMPSetOptionSpec(option);
  // An option without a row in the table is told apart from a row of kind None: the first ends in
  // an error, the second in a node without a value.
  if (!o) return Kind::Unknown;
  switch (o->kind) {
    case SETKIND_NONE: return Kind::None;
    case SETKIND_SWITCH: return Kind::Switch;
    case SETKIND_SESSION: return Kind::Session;
    case SETKIND_SERVER_MODE: return Kind::ServerMode;
    case SETKIND_BLOCK_FACTOR: return Kind::BlockFactor;
    case SETKIND_TEXT: return Kind::Text;
    case SETKIND_NUMBER: return Kind::Number;
    case SETKIND_ON_OFF: return Kind::OnOff;
    case SETKIND_VALUE_WORD: return Kind::ValueWord;
    case SETKIND_FORM_SWITCH: return Kind::FormSwitch;
  }
  return Kind::Unknown;
}

// The value as a constant: false when it is an expression (or a host
// variable); text receives a text constant's bytes, number a numeric one.
struct Constant {
  // While this is false the other fields keep their defaults. When it is true, number counts only
  // if isText is false.
  bool isConstant = false;
  bool isText = false;
  ConstNode node;
  std::string text;
  double number = 0;
};

Constant constantOf(TreePoolHandle value) {
  Constant c;
  // The first word is tested before the node is loaded, so a handle to some other expression is
  // never read as a constant.
  if (value == TR_NULL_HANDLE || NDWord(value, 0) != EK_CONST) return c;
  if (NDLoad(value, c.node) != 0 || c.node.isHostVariable()) return c;
  const uint8_t *data = NDConstData(c.node);
  // Missing data is accepted for a constant of length 0, which is an empty text. With a length
  // above 0 the value is reported as not constant.
  if (!data && c.node.length > 0) return c;
  c.isConstant = true;
  // Only an 8-byte double counts as a number. A constant of any other type or length is handed on
  // as text.
  if (c.node.type == VAL_DOUBLE && c.node.length == 8) {
    c.number = BYTGetDoubleLE(data);
  } else {
    c.isText = true;
    c.text.assign(reinterpret_cast<const char *>(data), size_t(c.node.length));
  }
  return c;
}

// A text constant's on/off reading: 1 on, 0 off, -1 anything else.
int onOff(const Constant &c) {
  // Numbers have no on/off reading: the numeric constant 1 gives -1, not 1.
  if (!c.isText) return -1;
  if (strcasecmp(c.text.c_str(), "on") == 0) return 1;
  if (strcasecmp(c.text.c_str(), "off") == 0) return 0;
  return -1;
}

// Raises code and returns the null handle, so a caller can return the result directly. The text
// argument is pushed before the raise and only if a value was given. A number appears without its
// fraction (2.7 as "2"), and a non-constant expression as an empty text.
TreePoolHandle fail(int16_t code, const Constant &c, TreePoolHandle value) {
  std::string text = c.isText ? c.text : (c.isConstant ? std::to_string(int64_t(c.number)) : "");
  if (value != TR_NULL_HANDLE) ERRPushText(kArgText, text.c_str());
  ERRRaise(code);
  return TR_NULL_HANDLE;
}

// Callers fill at most one of expression and value: expression is evaluated when the node runs,
// value is data already stored in the pool. The length word belongs to the option, and SET OUTPUT
// uses it for a directory number.
TreePoolHandle node(int option, TreePoolHandle expression, TreePoolHandle value, int length) {
  SetOptionNode n;
  n.option = int16_t(option);
  n.expression = expression;
  n.value = value;
  n.length = int16_t(length);
  return NDNew(n);
}

// The on/off text "1" or "0" as the node's constant value.
TreePoolHandle onOffNode(int option, bool on) {
  const char digit = on ? '1' : '0';
  // The digit is stored without a terminating zero, so the node's length of 1 is what bounds it.
  TreePoolHandle data = TRAllocCopy(&digit, 1);
  if (data == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return node(option, TR_NULL_HANDLE, data, 1);
}

// The forms and window SET options run as statement 110 or 231.
TreePoolHandle formSwitchNode(int option, TreePoolHandle h) {
  if (h == TR_NULL_HANDLE) return h;
  int16_t code = option >= SETOPT_WINDOW_FIRST ? XS_WINDOW_CONSOLE : XS_FORM_SET;
  // The code is patched into the finished node because node() has no parameter for it. A null
  // handle has already been passed back above, so a failed build stays a failure.
  if (uint8_t *p = NDFetch(h, SetOptionNode::kSize)) BYTPut16LE(p + SetOptionNode::kCode, uint16_t(code));
  return h;
}

bool optionPass() { return CMPFlags().parseOnly; }
bool compiling() { return CMPFlags().compileMode; }

void applySession(int option, bool on) {
  CompilerSwitches &s = CMPSwitches();
  // These six must not take effect while a program is compiled or only parsed. The remaining
  // session options are applied in those modes too, since they steer the compiler itself.
  bool later = option == SETOPT_STOP_ERRORS || option == SETOPT_BAREWORDS || option == SETOPT_SINGLE_STEP ||
               option == SETOPT_XREF || option == SETOPT_DEPENDENCY || option == SETOPT_CHANGE_LOG;
  if (later && (compiling() || optionPass())) return;
  switch (option) {
    case SETOPT_STOP_ERRORS: case SETOPT_SINGLE_STEP:
      // These two live in the runner, not in CompilerSwitches, and do nothing when no hook is
      // installed.
      if (CMPHooks().applyRunnerSwitch) CMPHooks().applyRunnerSwitch(option, on);
      break;
    case SETOPT_IDLE_FIRST: s.option101 = on; break;
    case SETOPT_BAREWORDS: s.bareWordWarning = on; break;
    case SETOPT_MEMBER_CHECK: s.checkSetMembers = on; break;
    case SETOPT_XREF: s.crossReference = on; break;
    case SETOPT_DEPENDENCY: s.recordDependencies = on; break;
    case SETOPT_SQL_TRACE: s.sqlTrace = on; break;
    case SETOPT_IDLE_THIRD: s.option110 = on; break;
    case SETOPT_SKIP_SKIPPABLE: s.skipSkippable = on; break;
    case SETOPT_HEX_ESCAPES: s.hexEscapes = on; break;
    case SETOPT_MASKS: s.fieldMasks = on; break;
    case SETOPT_CHANGE_LOG:
      // The dictionary-change log is the dictionary's own between agents.
      if (!DIRTable().multiUserCreate) DIRTable().changeLog = on ? 1 : 0;
      break;
    default: break;
  }
}

}  // namespace

// The session and the local form of a switch set the same field of the current program. They
// differ only in the inherited bytes, which the local forms leave alone. Without a current program
// just the runner hook is called.
void CMPApplySwitch(int option, bool on) {
  ProgramContext *p = PRSCurrentProgram();
  int16_t v = on ? 1 : 0;
  if (p) {
    switch (option) {
      case SETOPT_ECHO: case SETOPT_LOCAL_ECHO: p->echoLines = v; break;
      case SETOPT_COMPILED: case SETOPT_LOCAL_COMPILED: p->useCompiled = v; break;
      case SETOPT_FLOW: case SETOPT_LOCAL_FLOW: p->traceCalls = v; break;
      case SETOPT_ECHO_STATEMENTS: case SETOPT_LOCAL_ECHO_STATEMENTS: p->echoStatements = v; break;
      case SETOPT_ACCOUNTING: p->accounting = v; break;
      default: break;
    }
    // The session forms are handed to the programs it calls.
    switch (option) {
      // The slot numbers are fixed by position: 0 echo, 1 echo statements, 2 compiled, 3 flow.
      // SETOPT_ACCOUNTING has no slot and so is not handed on.
      case SETOPT_ECHO: p->inherited[0] = uint8_t(v); break;
      case SETOPT_ECHO_STATEMENTS: p->inherited[1] = uint8_t(v); break;
      case SETOPT_COMPILED: p->inherited[2] = uint8_t(v); break;
      case SETOPT_FLOW: p->inherited[3] = uint8_t(v); break;
      default: break;
    }
  }
  if (CMPHooks().applyRunnerSwitch) CMPHooks().applyRunnerSwitch(option, on);
}

TreePoolHandle CMPSetNode(int option, TreePoolHandle value) {
  Constant c = constantOf(value);
  // This is null for an unknown option. It is dereferenced only in the ServerMode and BlockFactor
  // branches, which kindOf reaches only when a row was found.
  const SetOptionSpec *spec = CMPSetOptionSpec(option);
  switch (kindOf(option)) {
    case Kind::None:
      return node(option, TR_NULL_HANDLE, TR_NULL_HANDLE, 0);
    case Kind::Switch: {
      if (!c.isConstant) return fail(EC_SET_NOT_CONSTANT, c, value);
      int on = onOff(c);
      if (on < 0) return fail(EC_SET_NOT_ON_OFF, c, value);
      // When compiling, the switch becomes a node so that it acts when the program runs. Otherwise
      // it acts now, except in a parse-only pass, where the value is checked and nothing changes.
      if (compiling()) return onOffNode(option, on == 1);
      if (!optionPass()) CMPApplySwitch(option, on == 1);
      return TR_NULL_HANDLE;
    }
    case Kind::Text: {
      // Anything but a text constant, a numeric constant included, stays an expression to be
      // evaluated when the node runs.
      if (!c.isConstant || !c.isText) return node(option, value, TR_NULL_HANDLE, 0);
      std::string text = c.text;
      // An empty delimiter or enclosure is stored as one blank, so these two options never carry a
      // constant of length 0.
      if ((option == SETOPT_DELIMITER || option == SETOPT_ENCLOSURE) && text.empty()) text = " ";
      TreePoolHandle data = TRAllocCopy(text.data(), int32_t(text.size()));
      // For an empty text a null handle is no failure: the node is built with length 0 and no
      // data.
      if (data == TR_NULL_HANDLE && !text.empty()) return TR_NULL_HANDLE;
      return node(option, TR_NULL_HANDLE, data, int(text.size()));
    }
    case Kind::OnOff: {
      if (!c.isConstant || !c.isText) return node(option, value, TR_NULL_HANDLE, 0);
      int on = onOff(c);
      if (on < 0) return fail(EC_SET_NOT_ON_OFF, c, value);
      return onOffNode(option, on == 1);
    }
    case Kind::FormSwitch: {
      // The expression form also needs its code patched, so both ways out go through
      // formSwitchNode.
      if (!c.isConstant || !c.isText) return formSwitchNode(option, node(option, value, TR_NULL_HANDLE, 0));
      int on = onOff(c);
      if (on < 0) return fail(EC_SET_NOT_ON_OFF, c, value);
      return formSwitchNode(option, onOffNode(option, on == 1));
    }
    case Kind::Number: {
      if (!c.isConstant || c.isText) return node(option, value, TR_NULL_HANDLE, 0);
      // The range is tested before the cast to 16 bits: 40000 raises EC_SET_RANGE instead of
      // wrapping to a negative number. A fraction is not refused, so 2.7 is stored as 2.
      if (c.number < INT16_MIN || c.number > INT16_MAX) return fail(EC_SET_RANGE, c, value);
      uint8_t bytes[2];
      BYTPut16LE(bytes, uint16_t(int16_t(c.number)));
      TreePoolHandle data = TRAllocCopy(bytes, 2);
      if (data == TR_NULL_HANDLE) return TR_NULL_HANDLE;
      // The length stays 0 although two bytes are stored; a number always takes exactly two.
      return node(option, TR_NULL_HANDLE, data, 0);
    }
    case Kind::Session: {
      if (!c.isConstant) return fail(EC_SET_NOT_CONSTANT, c, value);
      int on = onOff(c);
      if (on < 0) return fail(EC_SET_NOT_ON_OFF, c, value);
      applySession(option, on == 1);
      return TR_NULL_HANDLE;
    }
    case Kind::ServerMode: {
      // The bounds are tested before the conversion to int, so that only a number within them is
      // converted. The last test refuses fractions such as 1.5.
      if (!c.isConstant || c.isText || c.number < spec->low || c.number > spec->high || c.number != int(c.number))
        return fail(CMP_ERR_SET_SERVER_MODE, c, value);
      int16_t mode = int16_t(c.number);
      CompilerSwitches &s = CMPSwitches();
      if (option == SETOPT_SERVER_COMPILE) {
        // While a program is compiled its server mode can be restated but not changed. Outside
        // compilation any mode in range is accepted.
        if (compiling() && mode != s.serverModeCompile) return fail(CMP_ERR_SET_SERVER_MODE_CHANGED, c, value);
        s.serverModeCompile = mode;
      } else {
        s.serverModeInterpret = mode;
      }
      return TR_NULL_HANDLE;
    }
    case Kind::ValueWord: {
      // A constant is checked here, but the node still receives the expression and not the "1" or
      // "0" of onOffNode. A numeric constant fails, as it has no on/off reading.
      if (c.isConstant && onOff(c) < 0) return fail(EC_SET_NOT_ON_OFF, c, value);
      return node(option, value, TR_NULL_HANDLE, 0);
    }
    case Kind::BlockFactor: {
      // Unlike the server mode, a fraction within the bounds is accepted and cut off by the cast.
      if (!c.isConstant || c.isText || c.number < spec->low || c.number > spec->high)
        return fail(EC_SET_RANGE, c, value);
      CMPSwitches().blockFactor = int16_t(c.number);
      return TR_NULL_HANDLE;
    }
    case Kind::Unknown:
      break;
  }
  ERRPushText(kArgText, std::to_string(option).c_str());
  ERRRaise(EC_SET_UNKNOWN);
  return TR_NULL_HANDLE;
}

TreePoolHandle CMPSetLocal(int option, TreePoolHandle value) {
  if (option < SETOPT_ECHO || option > SETOPT_ECHO_STATEMENTS) {
    ERRRaise(CMP_ERR_SET_NOT_LOCAL);
    return TR_NULL_HANDLE;
  }
  // The shift relies on the session and local codes running in the same order: option 4 becomes 4
  // - 2 + 30 = 32.
  return CMPSetNode(option - SETOPT_ECHO + SETOPT_LOCAL_FIRST, value);
}

TreePoolHandle CMPSetUnknown(const char *word) {
  ERRPushText(kArgText, word ? word : "");
  ERRRaise(EC_SET_UNKNOWN);
  return TR_NULL_HANDLE;
}

TreePoolHandle CMPSetByConstant(int32_t code, const char *name, TreePoolHandle value) {
  // The two line format words must be refused by name, because 31 and 32 are also codes of local
  // switches and would otherwise set one. The limits come before the cast and the table lookup, as
  // the node keeps the option in 16 bits.
  if (code == kFixedWord || code == kDelimitedWord || code < 0 || code > 32767 || kindOf(int(code)) == Kind::Unknown)
    return CMPSetUnknown(name);
  return CMPSetNode(int(code), value);
}

namespace {

// A 257-byte text of the statement region holding text (cut to 256).
TreePoolHandle fixedText(const std::string &text, int16_t *length) {
  uint8_t room[XmlWordsNode::kTextRoom] = {};
  // At most one byte less than the room is copied, so the zeroed last byte always ends the text. A
  // text of 300 bytes gives a length of 256.
  size_t n = text.size() < size_t(XmlWordsNode::kTextRoom - 1) ? text.size() : size_t(XmlWordsNode::kTextRoom - 1);
  std::memcpy(room, text.data(), n);
  *length = int16_t(n);
  return TRAllocCopy(room, XmlWordsNode::kTextRoom);
}

bool isDocument(DictObject *object, int16_t code) {
  if (object && object->kind == DD_KIND_DOCUMENT) return true;
  // A null object raises the same code but leaves no name as argument.
  if (object) ERRPushText(kArgText, object->name);
  ERRRaise(code);
  return false;
}

}  // namespace

TreePoolHandle CMPXmlRowElement(int code, TreePoolHandle value) {
  XmlWordsNode n;
  n.code = int16_t(code);
  n.text = value;
  return NDNew(n);
}

TreePoolHandle CMPSetConnector(DictObject *document, TreePoolHandle value) {
  if (!isDocument(document, EC_NOT_A_DOCUMENT)) return TR_NULL_HANDLE;
  // The second node is built first because the first one stores its handle. The second carries the
  // document's name and the value, the first the document's path; both have the same code.
  XmlWordsNode second;
  second.code = XS_SET_CONNECTOR;
  second.second = value;
  second.text = fixedText(document->name, &second.length);
  if (second.text == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  TreePoolHandle secondHandle = NDNew(second);
  if (secondHandle == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  XmlWordsNode first;
  first.code = XS_SET_CONNECTOR;
  first.second = secondHandle;
  // The flag marks the reset form, in which the second node has no value.
  first.flag = value == TR_NULL_HANDLE ? 1 : 0;
  first.text = fixedText(GSDocumentPath(document), &first.length);
  if (first.text == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return NDNew(first);
}

TreePoolHandle CMPCreateMemorySet(DictObject *document) {
  if (!isDocument(document, EC_NOT_A_SET_OBJECT)) return TR_NULL_HANDLE;
  XmlWordsNode n;
  n.code = XS_CREATE_MEMORY_SET;
  n.text = fixedText(document->name, &n.length);
  if (n.text == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  return NDNew(n);
}

TreePoolHandle CMPSetOutputDocument(int option, DictObject *document) {
  if (!isDocument(document, EC_NOT_A_DOCUMENT)) return TR_NULL_HANDLE;
  // The group is checked before any path is worked out, so a refused session leaves nothing in the
  // pool.
  if (TRCurrentContext()->group == 255) {
    ERRRaise(EC_NOT_LOGGED_ON);
    return TR_NULL_HANDLE;
  }
  std::string path = GSDocumentPath(document);
  // The terminating zero is copied too, because the node's length word holds the directory number
  // and cannot give the size of the path.
  TreePoolHandle text = TRAllocCopy(path.c_str(), int32_t(path.size() + 1));
  if (text == TR_NULL_HANDLE) return TR_NULL_HANDLE;
  DirEntry *entry = DIREntryOf(document);
  return node(option, TR_NULL_HANDLE, text, entry ? entry->header.directoryNumber : 1);
}

TreePoolHandle CMPSetTraceDocument(DictObject *document, bool append) {
  if (!isDocument(document, EC_NOT_A_DOCUMENT)) return TR_NULL_HANDLE;
  if (TRCurrentContext()->group == 255) {
    ERRRaise(EC_NOT_LOGGED_ON);
    return TR_NULL_HANDLE;
  }
  // This comes after the checks, so a wrong object or a missing group is reported even while
  // compiling.
  if (CMPFlags().compileMode || !CMPHooks().openTraceOutput) return TR_NULL_HANDLE;
  DirEntry *entry = DIREntryOf(document);
  CMPHooks().openTraceOutput(GSDocumentPath(document).c_str(), entry ? entry->header.directoryNumber : 1, append);
  return TR_NULL_HANDLE;
}

namespace {

bool isDataSet(const DictObject *object) {
  return object && (object->kind == DD_KIND_ENTITY_SET || object->kind == DD_KIND_RELATIONSHIP_FILE);
}

}  // namespace

TreePoolHandle CMPSetSequence(DictObject *set, TreePoolHandle value) {
  Constant c = constantOf(value);
  // Only text constants are checked here. Numbers and expressions pass through unchanged to the
  // node.
  if (c.isText && onOff(c) < 0) return fail(EC_BAD_SEQUENCE_VALUE, c, value);
  SlotWordsNode n;
  n.code = XS_SET_SEQUENCE;
  n.file = -1;
  if (set) {
    if (!isDataSet(set)) {
      ERRPushText(kArgText, set->name);
      ERRRaise(CMP_ERR_SEQUENCE_OBJECT);
      return TR_NULL_HANDLE;
    }
    SlotLayout layout;
    // The file number comes from the set's stored layout; if that cannot be read no node is built.
    if (GSReadSlotLayout(set, &layout) != 0) return TR_NULL_HANDLE;
    n.file = layout.fileNumber;
  }
  // This is the handle of the value expression, not its result; a missing value is stored as the
  // null handle.
  n.value = int16_t(value);
  return NDNew(n);
}

TreePoolHandle CMPInitPerUser(DictObject *set) {
  // A null set returns without raising anything here.
  if (!set) return TR_NULL_HANDLE;
  if (!isDataSet(set)) {
    ERRPushText(kArgText, set->name);
    ERRRaise(EC_NOT_A_DATA_SET);
    return TR_NULL_HANDLE;
  }
  SlotLayout layout;
  if (GSReadSlotLayout(set, &layout) != 0) return TR_NULL_HANDLE;
  SlotWordsNode n;
  n.code = XS_INIT_PERUSER;
  n.file = layout.fileNumber;
  n.value = layout.indexCounter;
  return NDNew(n);
}
