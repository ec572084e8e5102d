// The painter's pool mark, display numbers, display node and the runner of
// its built statements (see mob_display.h).
#include "vakrun/mob_display.h"

#include <cstring>

#include "compiler/builders/form_builders.h"
#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/stmt_codes.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/form_statements.h"
#include "forms/windows/virtual_screen.h"
#include "runtime/io/null_terminal.h"
#include "interpreter/compiled/run_time.h"
#include "interpreter/statement_exec.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/terminal/key_names.h"
#include "runtime/values/bytes.h"
#include "vakrun/forms/field_input.h"
#include "vakrun/mob_state.h"
#include "vakrun/windows/window_variants.h"

namespace {

// Shows the painter's window by building a display node, running it as a nested statement and then
// giving the interrupted statement its context back. The pool mark is taken before the node is
// built and set back after the run. The cursor command builds on this: it shows the window, reads
// one key, and leaves the exit name, the key and the field under the cursor in the painter state.
// The session's pool mark and the next display number are shared state, set by MOBStartDisplays at
// the start of a session.
struct DisplayState {
  TreePoolHandle sessionMark = TRMakeHandle(0, TR_STATEMENT_START);
  int32_t next = MOB_FIRST_DISPLAY_NUMBER;
};
DisplayState &state() {
  static DisplayState s;
  return s;
}

// The codes that the form statement runner takes.
bool formCode(int16_t code) {
  return code == XS_FORM_OPEN || code == XS_FORM_DISPLAY || code == XS_FORM_RELEASE || code == XS_FORM_KEYS ||
         code == XS_FORM_FIELD_MOVE;
}

}  // namespace

// Keeps the earlier setting and puts that back, not simply false, so that these objects can be
// nested.
MOBQuietPool::MOBQuietPool() : was_(TRQuietAlloc()) { TRSetQuietAlloc(true); }
MOBQuietPool::~MOBQuietPool() { TRSetQuietAlloc(was_); }

TreePoolHandle MOBGetPoolMark() { return TRGetFront(1); }
// Moves the pool front back to the mark. Handles allocated after the mark was taken must not be
// used any more.
void MOBSetPoolMark(TreePoolHandle mark) { TRSetFront(1, mark); }
void MOBResetPoolMark() { MOBSetPoolMark(state().sessionMark); }

void MOBStartDisplays() {
  state().sessionMark = MOBGetPoolMark();
  state().next = MOB_FIRST_DISPLAY_NUMBER;
}

// Display numbers count down from MOB_FIRST_DISPLAY_NUMBER, one lower with each call.
int32_t MOBNextDisplayNumber() { return state().next--; }

TreePoolHandle MOBInitWindowNode(bool input) {
  // The open display at occurrence 1, 1 (the values of its subscripts;
  // no subscript expressions).
  uint8_t reference[FormRefNode::kSize] = {};
  reference[FormRefNode::kKind] = CMP_REF_DISPLAY;
  const FormBuffer *b = FMTables().live;
  // Without a live form buffer the reference names display 0.
  BYTPut32LE(reference + FormRefNode::kObject, b ? b->currentDisplay : 0);
  for (int at : {FormRefNode::kFirst, FormRefNode::kSecond, FormRefNode::kThird, FormRefNode::kLink})
    BYTPut16LE(reference + at, TR_NULL_HANDLE);
  BYTPut16LE(reference + FormRefNode::kMinus1, 1);
  BYTPut16LE(reference + FormRefNode::kMinus2, 1);
  BYTPut16LE(reference + FormRefNode::kMinus3, 0xffff);
  const TreePoolHandle ref = TRAllocCopy(reference, FormRefNode::kSize);
  // A null handle is passed up, and MOBShowWindow turns it into EC_MOB_MEMORY_SHORT.
  if (ref == TR_NULL_HANDLE) return ref;
  return CMPFormNode(CMP_FORM_DISPLAY, nullptr, input ? CMP_OPT_INPUT : 0, ref);
}

int16_t MOBShowWindow(bool input) {
  const TreePoolHandle mark = MOBGetPoolMark();
  TreePoolHandle node = TR_NULL_HANDLE;
  {
    // Quiet allocation covers only the building of the node; the scope ends before the run, which
    // goes by the caller's setting.
    MOBQuietPool quiet;
    node = MOBInitWindowNode(input);
  }
  TreePoolHandle unused = TR_NULL_HANDLE;
  const int16_t rc = node == TR_NULL_HANDLE ? int16_t(EC_MOB_MEMORY_SHORT) : MOBRunDisplay(node, 0, &unused);
  MOBSetPoolMark(mark);
  return rc;
}

// Runs the node inside the current statement: the whole context is copied, set up for the node and
// copied back at the end. With keep 1 the caller gets the statement handle the run left behind;
// otherwise *result is the null handle.
int16_t MOBRunDisplay(TreePoolHandle node, int keep, TreePoolHandle *result) {
  if (result) *result = TR_NULL_HANDLE;
  StmtContext *ctx = TRCurrentContext();
  // The statement that wrote the command record goes on after this one.
  const StmtContext caller = *ctx;
  const TreePoolHandle mark = MOBGetPoolMark();
  ctx->frontPage = int16_t(TRHandlePage(mark));
  ctx->frontOffset = int16_t(TRHandleOffset(mark));
  ctx->statement = node;
  ctx->keepFlag = int8_t(keep);
  // Cleared so that the checks after the run see only an error of this statement. A runner that
  // returns 0 but leaves an error code still counts as failed.
  ctx->errorCode = 0;
  // Both runners raise their failures: a raised error fails the statement.
  const int16_t code = NDWord(node, 0);
  int16_t rc = 0;
  if (formCode(code)) {
    if (FMRunCodeStatement(node) != 0 || ctx->errorCode != 0) rc = RT_ERR_FORM_STATEMENT_FAILED;
  } else if (XSExecuteStatement(node) != 0 || ctx->errorCode != 0) {
    rc = EC_STATEMENT_FAILED;
  }
  // The result, error and severity must be read before the caller's context overwrites them. The
  // error pair is put back only on failure; on success the caller keeps its own values.
  if (keep == 1 && result) *result = ctx->statement;
  const int16_t error = ctx->errorCode, severity = ctx->severity;
  *ctx = caller;
  if (rc) {
    ctx->errorCode = error;
    ctx->severity = severity;
  }
  return rc;
}

int MOBReadKeyAtCursor() {
  const PainterState &s = MOBData().state;
  const TerminalOps &t = WMScreenTerminal();
  // The key is read on the screen (not echoed on the prompt's lines); the
  // screen is held until the command ends.
  FMEnterScreen();
  FMHoldScreen(true);
  // Either terminal entry may be null and is then skipped.
  if (t.setCursorPos) t.setCursorPos(s.cursorRow, s.cursorColumn);
  if (t.placeCursor) t.placeCursor();
  constexpr int kReadKeys = 2;
  return WMReadKeyInWindow(kReadKeys, -1);
}

// If the window cannot be shown, the error is returned before a key is read and *key is not set.
int16_t MOBShowCursor(int *key) {
  if (int16_t rc = MOBShowWindow(false)) return rc;
  PainterState &s = MOBData().state;
  *key = MOBReadKeyAtCursor();
  const int keyClass = FMKeyClass(*key);
  const int exit = keyClass == FM_CLASS_EXIT       ? FM_EXIT_EXIT_KEY
                   : keyClass == FM_CLASS_TRANSMIT ? FM_EXIT_TRANSMIT_KEY
                                                   : FM_EXIT_ENTER_FIELD;
  // Text and name are padded with blanks, cut at their sizes and given no end mark.
  std::memset(s.text, ' ', MOB_COMMAND_TEXT);
  const char *exitName = FormExitNames[exit];
  const size_t n = std::strlen(exitName);
  std::memcpy(s.text, exitName, n < size_t(MOB_COMMAND_TEXT) ? n : size_t(MOB_COMMAND_TEXT));
  std::memset(s.name, ' ', MOB_NAME_LENGTH);
  constexpr int kFirstNamedKey = 256;
  // Codes 0 to 255 are stored as the character itself, so 65 gives 'A'. Other codes are stored by
  // key name, or as blanks when they have none.
  if (*key < 0 || *key >= kFirstNamedKey) {
    const char *name = KEYNameOfCode(KEY_VIEW_VAKRUN, *key);
    const size_t m = name ? std::strlen(name) : 0;
    if (name) std::memcpy(s.name, name, m < size_t(MOB_NAME_LENGTH) ? m : size_t(MOB_NAME_LENGTH));
  } else {
    s.name[0] = char(*key);
  }
  // The field and form under the cursor (-1 none).
  s.fieldNumber = s.formNumber = -1;
  if (const PainterField *f = MOBField(MOBFieldAtCursor())) {
    s.fieldNumber = f->number;
    s.formNumber = f->numbers[MOB_N_FORM];
  }
  return 0;
}

// Gives the first live field in slot order whose rectangle holds the cursor, so the lower slot
// wins where fields overlap. A box counts over its whole area, not only on its border. Fields
// whose form is not found are passed over.
int MOBFieldAtCursor() {
  const MOBSets &d = MOBData();
  const PainterState &s = d.state;
  for (int i = 0; i < d.fields.highWater; ++i) {
    const PainterField *f = MOBField(i);
    const PainterForm *form = f && MOBFieldLive(*f) ? MOBFindForm(f->numbers[MOB_N_FORM]) : nullptr;
    if (!form) continue;
    // Rows and columns count from 1, hence the - 1: a form at row 3 with a field at row 2 puts it
    // on canvas row 4, and a height of 2 covers rows 4 and 5.
    const int row = form->row + f->row - 1, column = form->column + f->column - 1;
    if (s.cursorRow >= row && s.cursorRow < row + f->height && s.cursorColumn >= column &&
        s.cursorColumn < column + f->width)
      return i;
  }
  return -1;
}
