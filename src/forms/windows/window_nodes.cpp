// WMExecStatement: the compiled window statement (the window nodes of
// compiler/nodes/form_nodes.h, the option node of
// compiler/nodes/set_option_nodes.h) read into a `WindowRequest` and
// executed. An open loads its window definition, by the number the node
// holds or by the name its operand gives, into the window record.
#include <string>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_option_nodes.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/formdefs/fd_windows.h"
#include "forms/windows/window_statements.h"
#include "forms/windows/window_table.h"
#include "runtime/values/bytes.h"

namespace {

// The mode's additions for the two words a move, size or scroll may miss.
constexpr int kBothMissing = 10000, kFirstMissing = 1000, kSecondMissing = 100;
// Form reference kinds whose object is a form or display definition.
constexpr uint8_t kRefForm = 1, kRefDisplay = 3;

int16_t i16(const uint8_t *p, int at) { return int16_t(BYTGet16LE(p + at)); }
int32_t i32(const uint8_t *p, int at) { return int32_t(BYTGet32LE(p + at)); }
TreePoolHandle handle(const uint8_t *p, int at) { return TreePoolHandle(BYTGet16LE(p + at)); }
TreePoolHandle operand(TreePoolHandle h) { return h == TR_NULL_HANDLE ? kNoOperand : h; }

// The size of the form an open shows (a form or display the compiler
// named; a form a variable or expressions give is not read here).
int formOf(TreePoolHandle reference, WindowRequest &r) {
  const uint8_t *p = reference != TR_NULL_HANDLE ? NDFetch(reference, FormRefNode::kSize) : nullptr;
  if (!p || (p[FormRefNode::kKind] != kRefForm && p[FormRefNode::kKind] != kRefDisplay)) return 0;
  const int32_t id = i32(p, FormRefNode::kObject);
  int16_t rows = 0, columns = 0;
  int found = 0;
  int32_t a = 0, b = 0;
  if (int16_t rc = FDFormInfo(nullptr, &id, &rows, &columns, &found, &a, &b)) return rc;
  if (!found) return 0;
  r.showsForm = true;
  r.formHeight = rows;
  r.formWidth = columns;
  return 0;
}

int decodeOpen(const uint8_t *p, WindowRequest &r, FDRuntimeWindow &definition) {
  using O = WindowOpenNode;
  const int32_t id = i32(p, O::kWindow);
  int16_t rc = 0;
  if (id != 0) {
    rc = FDLoadWindowById(id, &definition);
  } else {
    const std::string name = WMEvalText(handle(p, O::kOperand));
    rc = FDLoadWindow(name.c_str(), &definition);
  }
  if (rc) return rc;
  WMRequestFromDefinition(definition, r);
  r.row = operand(handle(p, O::kWord1));
  r.column = operand(handle(p, O::kWord2));
  r.height = operand(handle(p, O::kWord3));
  r.width = operand(handle(p, O::kWord4));
  if (i16(p, O::kFormGiven)) {
    if (int formRc = formOf(handle(p, O::kForm), r)) return formRc;
  }
  const int32_t parentId = i32(p, O::kTargetWindow);
  const TreePoolHandle parentName = handle(p, O::kTarget);
  if (parentId != 0 || parentName != TR_NULL_HANDLE) {
    r.namesParent = true;
    r.parentId = uint32_t(parentId);
    r.parentName = parentName != TR_NULL_HANDLE ? WMEvalText(parentName) : std::string();
  }
  return 0;
}

void decodeAttributes(const uint8_t *p, WindowRequest &r) {
  using A = WindowAttrNode;
  r.definitionId = uint32_t(i32(p, A::kWindow));
  r.name = operand(handle(p, A::kOperand));
  r.setMask = uint32_t(i32(p, A::kSetMask));
  r.clearMask = uint32_t(i32(p, A::kClearMask));
  r.notifySet = uint16_t(i16(p, A::kFlags));
  r.background = p[A::kBackground];
  r.foreground = p[A::kForeground];
  r.border = p[A::kBorder];
  r.navigation = p[A::kQuote];  // the mode of the set bit 0x400
  r.title = operand(handle(p, A::kHeading));
  r.status = operand(handle(p, A::kStatus));
}

void decodeWindow(const uint8_t *p, bool wide, WindowRequest &r) {
  using W = WindowNode;
  r.definitionId = uint32_t(i32(p, W::kWindow));
  r.name = operand(handle(p, W::kOperand));
  // The whole mode: the placement in its last two digits, the missing
  // words in the additions (statements 245 and 246 resolve by them).
  const int mode = i16(p, W::kMode);
  r.subCode = int16_t(mode);
  if (!wide) return;
  const bool both = mode >= kBothMissing;
  r.rowGiven = !both && (mode / kFirstMissing) % 10 != 1;
  r.columnGiven = !both && (mode / kSecondMissing) % 10 != 1;
  r.rowValue = i16(p, W::kValue1);
  r.columnValue = i16(p, W::kValue2);
  r.row = operand(handle(p, W::kHandle1));
  r.column = operand(handle(p, W::kHandle2));
}

}  // namespace

int WMExecStatement(TreePoolHandle node, int, int *window) {
  *window = -1;
  WindowRequest r;
  r.code = NDWord(node, 0);
  FDRuntimeWindow definition;  // holds the title the record points to
  switch (r.code) {
    case WM_STMT_OPEN_BY_ID: {
      if (WMCurrentProgram() == WMProgram::Interactive) return WMExecRequest(r, window);
      const uint8_t *p = NDFetch(node, WindowOpenNode::kSize);
      if (!p) return kWMErrStatement;
      if (int rc = decodeOpen(p, r, definition)) return rc;
      return WMExecRequest(r, window);
    }
    case WM_STMT_OPTION: {
      SetOptionNode option;
      const uint8_t *p = NDFetch(node, SetOptionNode::kSize);
      if (!p || !SetOptionNode::decode(p, SetOptionNode::kSize, option)) return kWMErrStatement;
      std::string text;
      if (option.value != TR_NULL_HANDLE && option.length > 0) {
        if (const uint8_t *t = NDFetch(option.value, option.length))
          text.assign(reinterpret_cast<const char *>(t), size_t(option.length));
      }
      return WMSetOption(option.option, text.c_str());
    }
    case WM_STMT_SET_SHORT:  // the Part copies it into a fresh 256 node: the
                             // node is only read here, so it is read as one
    case WM_STMT_SET: {
      const uint8_t *p = NDFetch(node, WindowAttrNode::kSize);
      if (!p) return kWMErrStatement;
      decodeAttributes(p, r);
      return WMExecRequest(r, window);
    }
    default:
      break;
  }
  const bool wide = r.code == WM_STMT_MOVE || r.code == WM_STMT_SIZE || r.code == WM_STMT_SCROLL;
  if ((r.code >= WM_STMT_CLOSE && r.code <= WM_STMT_RESET) || wide) {
    const uint8_t *p = NDFetch(node, wide ? WindowNode::kWideSize : WindowNode::kSize);
    if (!p) return kWMErrStatement;
    decodeWindow(p, wide, r);
  }
  return WMExecRequest(r, window);
}
