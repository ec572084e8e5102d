// FMExecFormStatement: the dispatch of the form and menu statements.
#include "forms/statements/form_exec.h"

#include <string>
#include <vector>

#include "compiler/nodes/form_nodes.h"
#include "compiler/nodes/node_access.h"
#include "compiler/nodes/set_option_nodes.h"
#include "compiler/nodes/stmt_codes.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "forms/attributes/attribute_change.h"
#include "forms/attributes/field_statements.h"
#include "forms/buffers/buffer_tables.h"
#include "forms/form_statements.h"
#include "forms/cache/definition_cache.h"
#include "forms/cache/display_load.h"
#include "forms/capture/capture_file.h"
#include "forms/controls/field_controls.h"
#include "forms/display/field_display.h"
#include "forms/events/form_events.h"
#include "forms/fields/field_table.h"
#include "forms/keys/attached_code.h"
#include "forms/keys/key_table.h"
#include "forms/menus/language_menus.h"
#include "forms/values/field_values.h"
#include "forms/values/form_report.h"
#include "forms/values/key_lists.h"
#include "forms/statements/executor_statement.h"
#include "forms/statements/field_refs.h"
#include "forms/windows/window_statements.h"
#include "forms/windows/window_table.h"
#include "interpreter/set_option.h"
#include "runtime/io/null_terminal.h"
#include "runtime/os/term_mode.h"
#include "windows/messages/window_messages.h"
#include "windows/messages/window_queue.h"
#include "windows/paint/window_paint.h"
#include "storage/files/buffer_cache.h"
#include "runtime/errors/errors.h"
#include "runtime/memory/allocator.h"
#include "runtime/values/bytes.h"

namespace {

// All three hooks stay null until their setters are called, and each use tests for that.
FMInputLoopHook inputLoop = nullptr;
FMScreenEntryHook screenEntry = nullptr;
FMBuiltDisplayLoader builtLoader = nullptr;

enum : int16_t {
  kMenuOpen = 270, kMenuDisplay = 271, kMenuIn = 272, kMenuChange = 273, kMenuClose = 274, kMenuClear = 275,
  kMenuSet = 276, kMenuLast = 277,
  kFormOpenWithList = 123,
};
enum : int { kReleaseId = 4, kReleaseKind = 8 };
// The forms SET options of code 110.
enum : int16_t {
  kSetMessages = 150, kSetSave = 151, kSetInput = 152, kSetKeys = 153, kSetCursor = 154, kSetColour = 155,
  kSetOther = 157,
};
constexpr int kOpenModeReset = 2;  // FORM OPEN without bit 0 of its options
constexpr int kPropertyMessages = 1, kPropertyKeys = 2;
// The window colours of FORM SET BORDER, BACKGROUND and FOREGROUND, and the
// clear that homes the cursor.
constexpr int kColourBorder = 13, kColourBackground = 12, kColourForeground = 29, kClearHome = 1;

FormBuffer *live() { return FMTables().live; }

// The name an open or close gives by a parenthesised expression (the
// first expression of the node's form reference); empty without one.
bool nameExpression(const uint8_t *node, std::string *name) {
  // A false answer leaves the name as it was. That happens when the node has no reference, the
  // reference cannot be fetched or its first expression is absent.
  const TreePoolHandle reference = BYTGetU16LE(node + FormOpenNode::kOperand);
  const uint8_t *r = reference != TR_NULL_HANDLE ? NDFetch(reference, FormRefNode::kSize) : nullptr;
  if (!r) return false;
  const TreePoolHandle expression = BYTGetU16LE(r + FormRefNode::kFirst);
  if (expression == TR_NULL_HANDLE) return false;
  *name = WMEvalText(expression);
  return true;
}

// Lets menus share the form handlers, with the selected table telling the two apart. Codes 273,
// 276 and 277 pass through unchanged because they have cases of their own in run.
int16_t mapMenuCode(int16_t code) {
  switch (code) {
    case kMenuOpen: return XS_FORM_OPEN;
    case kMenuDisplay: return XS_FORM_DISPLAY;
    case kMenuIn: return XS_FORM_IN;
    case kMenuClose: return XS_FORM_CLOSE;
    case kMenuClear: return XS_FORM_CLEARSCREEN;
    default: return code;
  }
}

// An unreadable node, another kind or an unreadable list changes nothing and returns 0. A count of
// 0 or less is passed on as an empty list with its mode, which may still have a meaning.
int16_t keyList(TreePoolHandle statement) {
  const uint8_t *p = NDFetch(statement, KeyListNode::kSize);
  if (!p) return 0;
  const int kind = p[KeyListNode::kKind];
  if (kind != FM_KEY_LIST_TRANSMIT && kind != FM_KEY_LIST_EXIT) return 0;
  // The cast keeps the sign, so a stored 0xFFFF is -1 and not 65535, and no keys are read for it.
  const int count = int16_t(BYTGet16LE(p + KeyListNode::kCount));
  const int mode = int16_t(BYTGet16LE(p + KeyListNode::kOperand));
  std::vector<int16_t> keys;
  const TreePoolHandle list = BYTGetU16LE(p + KeyListNode::kList);
  if (count > 0) {
    const uint8_t *k = NDFetch(list, 2 * count);
    if (!k) return 0;
    for (int i = 0; i < count; ++i) keys.push_back(int16_t(BYTGet16LE(k + 2 * i)));
  }
  FormRuntimeState *s = FMLive();
  return FMChangeKeyList(kind == FM_KEY_LIST_TRANSMIT ? &s->transmit : &s->exitKeys, mode, keys.data(),
                         int(keys.size()));
}

int16_t setOption(TreePoolHandle statement) {
  SetOptionNode option;
  const uint8_t *p = NDFetch(statement, SetOptionNode::kSize);
  if (!p || !SetOptionNode::decode(p, SetOptionNode::kSize, option)) return 0;
  std::string text;
  if (option.value != TR_NULL_HANDLE && option.length > 0)
    if (const uint8_t *t = NDFetch(option.value, option.length))
      text.assign(reinterpret_cast<const char *>(t), size_t(option.length));
  // Only the first character is looked at, so "1" and "10" both switch on; an absent or empty
  // value switches off. The colour option below compares the whole text instead.
  const bool on = !text.empty() && text[0] == '1';
  const int window = FMOutputWindow();
  switch (option.option) {
    case kSetMessages: return int16_t(FMSetWindowProperty(window, kPropertyMessages, on));
    case kSetKeys: return int16_t(FMSetWindowProperty(window, kPropertyKeys, on));
    case kSetSave: FMSetCapture(on); return 0;
    case kSetInput: FMSetPlayback(on); return 0;
    case kSetCursor: {
      // Kept in a variable as well as sent to the terminal, so the wish is remembered even when
      // the terminal has no cursor operation.
      FMCursorShown() = on;
      const TerminalOps &t = TRMTerminal();
      if (t.setCursorMode) t.setCursorMode(on ? 1 : 0);
      return 0;
    }
    case kSetColour:
      WSSetColourMode(text == "1");
      // The screen cells are cleared after the colour mode has changed, not before.
      OSClearScreenCells();
      return 0;
    case kSetOther: {
      TreePoolHandle out = TR_NULL_HANDLE;
      // Passed on with the whole statement, not the decoded option; the handle it returns is not
      // used here.
      return XSSetOption(statement, &out);
    }
    default: return 0;
  }
}

// Releases every unpinned definition of the current table in all windows
// and closes the field instances of the live buffer.
void releaseUnpinned() {
  // The definitions go first and the instances after them. FMOpenWithRetry uses this to make room
  // before it tries again.
  FMCacheRelease(0, FM_EVICT_UNPINNED, 0, 0);
  FMCloseInstance(false);
}

int16_t openWithRetry(TreePoolHandle statement) { return FMOpenWithRetry(statement, FMOpenForm); }

}  // namespace

// Turns failures of an open into a cleanup and, for lack of memory only, a second try. The open
// function is passed in, so it must be able to run twice on the same statement.
int16_t FMOpenWithRetry(TreePoolHandle statement, int16_t (*open)(TreePoolHandle)) {
  int16_t rc = open(statement);
  if (rc == EC_FORMS_NO_MEMORY) {
    // Releases on both sides of the table switch, because definitions of forms and menus both take
    // memory. The second switch comes before the retry, which needs the table the statement
    // started with.
    releaseUnpinned();
    FMSelectTable(FM_TABLE_OTHER);
    releaseUnpinned();
    FMSelectTable(FM_TABLE_OTHER);
    FMCloseInstance(false);
    rc = open(statement);
    // A second shortage is not tried again; room is made once more for later statements and the
    // error is returned.
    if (rc == EC_FORMS_NO_MEMORY) {
      releaseUnpinned();
      FMSelectTable(FM_TABLE_OTHER);
      releaseUnpinned();
      FMSelectTable(FM_TABLE_OTHER);
    }
  } else if (rc == FM_ERR_FIELD_COUNT) {
    FMCacheRelease(0, FM_EVICT_OBJECT, 0, 0);
  } else if (rc == FD_ERR_NO_FORM || rc == FD_ERR_NO_RECORD) {
    // With no display current, a later close by this id is refused and an open loads it afresh.
    if (FormBuffer *b = live()) b->currentDisplay = 0;
    rc = FM_ERR_NOT_FOUND;
  }
  return rc;
}

namespace {

int16_t closeStatement(TreePoolHandle statement) {
  FormBuffer *b = live();
  // The same closed state is reported differently for menus and forms, by the table
  // FMExecFormStatement selected.
  if (!b || !b->open) return FMTables().current == FM_TABLE_MENUS ? FM_ERR_NO_MENU : FM_ERR_NO_FORM;
  const uint8_t *node = NDFetch(statement, FormOpenNode::kSize);
  if (!node) return 0;
  int32_t id = int32_t(BYTGetU32LE(node + FormOpenNode::kObject));
  std::string name;
  // The name is used only without an object id. With neither, the id stays 0 and FMCloseForm
  // closes whatever display is current.
  if (id == 0 && nameExpression(node, &name)) {
    if (int16_t rc = FDFormId(name.c_str(), &id)) return rc;
    FMSaveFront();
  }
  const int16_t rc = FMCloseForm(uint32_t(id));
  // The output window is painted again without the form's controls.
  WND *platform = nullptr;
  // Done whether or not the close succeeded; only a missing platform window prevents it.
  if (WMGetPlatformWindow(FMOutputWindow(), &platform) == 0 && platform) SendMessage(platform, WM_PAINT, 0, 0);
  return rc;
}

// A slot that comes back to the current level registers its set again.
void reregister(UICacheEntry *e) { FMRegisterFormSet(e->object, e->occurrences); }

// The field list of a statement that checks its references.
TreePoolHandle fieldListOf(int16_t code, TreePoolHandle statement) {
  // The operand word lies at a different offset in each node layout, so the offset and the size to
  // fetch are chosen together. An unreadable node gives the null handle, which FMCheckFieldRefs
  // takes as an empty list.
  int at = FieldAttrNode::kFields, size = FieldAttrNode::kSize;
  if (code == XS_FORM_CLEARSCREEN) at = FormOperandNode::kOperand, size = FormOperandNode::kSize;
  if (code == XS_FORM_SCROLL) at = KeyActionNode::kOperand, size = KeyActionNode::kSize;
  const uint8_t *p = NDFetch(statement, size);
  return p ? BYTGetU16LE(p + at) : TreePoolHandle(TR_NULL_HANDLE);
}

// Display and input at a terminal: an open display that fits the screen;
// before input the clean cached blocks of a read transaction are dropped;
// a display's field list must lie in the open display.
int16_t interactiveDisplay(TreePoolHandle statement, int16_t code) {
  FormBuffer *b = live();
  if (!b || !b->open) return FM_ERR_NO_FORM;
  const TerminalOps &t = TRMTerminal();
  // A terminal without size operations counts as 24 rows by 80 columns, so a display reaching row
  // 25 is refused there.
  const int rows = t.rows ? t.rows() : 24, columns = t.columns ? t.columns() : 80;
  if (b->extentRow > rows || b->extentColumn > columns) return FM_ERR_TOO_LARGE;
  // IN is input by itself; DISPLAY is input only when its node has an input part.
  bool input = code == XS_FORM_IN;
  if (!input)
    if (const uint8_t *p = NDFetch(statement, FormDisplayNode::kSize))
      input = BYTGetU16LE(p + FormDisplayNode::kInput) != TR_NULL_HANDLE;
  // Comes before the values are refreshed, so rows read for the input are not served from old
  // clean blocks.
  if (input) BIODiscardCache(1);
  // The references are checked before anything is painted, so a wrong field list leaves the screen
  // as it was.
  if (code == XS_FORM_DISPLAY)
    if (const uint8_t *p = NDFetch(statement, FormDisplayNode::kSize))
      if (int16_t rc = FMCheckFieldRefs(BYTGetU16LE(p + FormDisplayNode::kOperand))) return rc;
  // The form is shown with its values; the input loop takes over from there.
  if (!b->valuesLoaded) FMRefreshForm(b);
  // Called before the form is painted, so whatever the hook does to the screen does not cover it.
  if (screenEntry) screenEntry();
  int index = -1;
  if (int16_t rc = FMDisplayForm(b, FMDisplayRequest{}, 0, &index)) return rc;
  // Without an input loop the statement ends once the form is shown.
  return inputLoop ? inputLoop(statement, code) : int16_t(0);
}

// The attribute statements: the change is read (106 and 118, 273 through
// their prepare), the references checked, then applied to the fields (or,
// for a menu, to the items' states).
int16_t attributeStatement(int16_t code, TreePoolHandle statement) {
  // Three steps in a fixed order: read, check, apply. The check also evaluates the subscripts into
  // the references, which the field walk then relies on. An unreadable change is skipped without
  // an error.
  AttributeChange change;
  const bool read = code == XS_FORM_SHORT_CHANGE ? FMPrepareShortChange(statement, &change)
                    : code == XS_FORM_CHANGE || code == XS_MENU_CHANGE ? FMPrepareChange(statement, &change)
                                                                       : FMReadChange(statement, &change);
  if (!read) return 0;
  // Checked for the whole chain first, so one reference outside the display means no field is
  // changed.
  if (int16_t rc = FMCheckFieldRefs(change.list)) return rc;
  if (code == XS_MENU_CHANGE || code == XS_MENU_ATTRIBUTES) {
    const int16_t rc = FMForEachField(change.list, FMMenuItemCallback, &change, true);
    // Runs even if a callback reported an error, so that items already changed still match their
    // menu. Values are stored when the statement sets or clears the checked attribute.
    MNUSetItemStates(((change.set | change.clear) & FM_ATTR_CHECKED) != 0);
    return rc;
  }
  return FMApplyAttributeChange(change);
}

int16_t currentFieldStatement(TreePoolHandle statement) {
  const uint8_t *p = NDFetch(statement, WholeFormAttrNode::kSize);
  if (!p) return 0;
  AttributeChange change;
  // The change is put together by hand with the code of an ordinary change and no field list,
  // because it applies to the current field.
  change.code = XS_FORM_CHANGE;
  change.set = BYTGetU32LE(p + WholeFormAttrNode::kWord0);
  change.clear = BYTGetU32LE(p + WholeFormAttrNode::kWord1);
  change.background = p[WholeFormAttrNode::kBackground];
  change.foreground = p[WholeFormAttrNode::kForeground];
  FMSetCurrentFieldAttributes(change);
  return 0;
}

// Returns the error code without raising it; FMExecFormStatement does that. The live buffer is
// read once here, after the table was selected, and may be null, so cases that use it test it
// first.
int16_t run(int16_t code, TreePoolHandle statement) {
  FormBuffer *b = live();
  switch (code) {
    case XS_FORM_OPEN:
    case kFormOpenWithList:
      return openWithRetry(statement);
    case XS_FORM_DISPLAY:
    case XS_FORM_IN:
      // The agent has no user at a terminal: the buffer is selected, no more.
      if (WMCurrentProgram() != WMProgram::Interactive) return 0;
      return interactiveDisplay(statement, code);
    case XS_FORM_CLOSE_CAPTURE:
      FMCloseCaptureFile();
      return 0;
    case XS_FORM_RELEASE: {
      const uint8_t *p = NDFetch(statement, FD_RELEASE_NODE);
      if (!p) return 0;
      const int kind = p[kReleaseKind];
      // A menu is released from the menu table, but under the form kind; other kinds are released
      // from the form table under their own kind. The form table is selected again at the end,
      // whichever was used.
      FMSelectTable(kind == FM_KIND_MENU ? FM_TABLE_MENUS : FM_TABLE_FORMS);
      FMCacheRelease(0, FM_EVICT_OBJECT, BYTGetU32LE(p + kReleaseId), kind == FM_KIND_MENU ? FM_KIND_FORM : kind);
      FMSelectTable(FM_TABLE_FORMS);
      return 0;
    }
    case XS_FORM_KEYS:
      return keyList(statement);
    case XS_FORM_SET:
      return setOption(statement);
    case XS_FORM_REPORT:
      if (!b || !b->open) return FM_ERR_NO_FORM;
      // The report prints values, so a form opened without reset has to be refreshed first.
      if (!b->valuesLoaded) FMRefreshForm(b);
      return FMFormReport(b);
    case XS_FORM_CLOSE:
      return closeStatement(statement);
    case XS_FORM_SAVE:
      // A display built or loaded but no longer current cannot be saved, hence the test for id 0.
      if (!b || !b->open || b->currentDisplay == 0) return FM_ERR_NO_FORM;
      FMPushInstance();
      FMPushLevelSlots(b);
      // Marked closed without releasing anything: the pushed level must survive, and the next open
      // then does not close its instances.
      b->open = 0;
      return 0;
    case XS_FORM_RESTORE: {
      if (!b) return FM_ERR_NO_LEVEL;
      if (b->open) {
        // The display open now is given up before the saved one takes its place.
        FMReleaseLevel(b, true);
        b->open = 0;
      }
      // Each slot that becomes current again has its record buffer registered through the
      // callback. With no saved level the answer is false and the buffer stays closed.
      const bool current = FMPopLevelSlots(b, reregister);
      if (!current) return FM_ERR_NO_LEVEL;
      FMPopInstance(true);
      // Rebuilt from the instances just brought back, so it has to follow the pop.
      FMRebuildTabOrder();
      b->open = 1;
      b->valuesLoaded = true;
      // The buffer's own copy of the extents still describes the display that was replaced;
      // interactiveDisplay tests this copy against the screen size.
      b->extentRow = b->state->extentRow;
      b->extentColumn = b->state->extentColumn;
      return 0;
    }
    case XS_DYNAMIC_LIST:
      return FM_ERR_STATEMENT;
    case XS_FORM_FROM_SET:
      return FMAttachEventCode(statement);
    case XS_FORM_SHORT_CHANGE:
    case XS_FORM_CHANGE:
    case XS_FORM_ATTRIBUTES:
    case XS_MENU_CHANGE:
    case XS_MENU_ATTRIBUTES:
      return attributeStatement(code, statement);
    case XS_FORM_FIELD_MOVE:
    case XS_KEY_LIST:
    case XS_CURSOR_ONE:
    case XS_CURSOR_TWO:
    case XS_CURSOR:
      return FMFieldStatement(statement);
    case XS_FORM_CLEARSCREEN:
      // The check comes first, so a reference outside the display leaves the field values
      // untouched.
      if (int16_t rc = FMCheckFieldRefs(fieldListOf(code, statement))) return rc;
      return FMResetFieldValues(statement);
    case XS_FORM_SCROLL:
      if (int16_t rc = FMCheckFieldRefs(fieldListOf(code, statement))) return rc;
      return FMKeyEvent(statement);
    case XS_SCROLL_KEYS:
      return FMBuildKeyTable(statement);
    case XS_WHOLE_FORM_ATTRIBUTES:
      return currentFieldStatement(statement);
    case XS_FORM_MODE: {
      // FORM SET BORDER, BACKGROUND and FOREGROUND: a colour of the output window.
      const uint8_t *p = NDFetch(statement, ModeNode::kSize);
      if (!p) return 0;
      // Indexed by the mode: 1 gives 13, 2 gives 12 and 3 gives 29. Entry 0 only fills the place,
      // as the range test below turns mode 0 away.
      static const int kSelectors[] = {0, kColourBorder, kColourBackground, kColourForeground};
      const int mode = p[ModeNode::kMode];
      if (mode < 1 || mode > 3) return 0;
      return int16_t(WMSetWindowColour(FMOutputWindow(), kSelectors[mode], BYTGet16LE(p + ModeNode::kValue)));
    }
    case XS_CLEARSCREEN:
      return int16_t(WMClearWindow(FMOutputWindow(), kClearHome, 1));
    case XS_LIST_FILL:
    case XS_LIST_FILL_2:
      return FMFillListControl(code, statement);
    default:
      return 0;
  }
}

}  // namespace

// Passing null takes a hook out again, since each use tests it.
void FMSetInputLoopHook(FMInputLoopHook hook) { inputLoop = hook; }
void FMSetScreenEntryHook(FMScreenEntryHook hook) { screenEntry = hook; }
void FMSetBuiltDisplayLoader(FMBuiltDisplayLoader loader) { builtLoader = loader; }

// One flag for the whole process, handed out by reference so that callers can both read and set
// it.
bool &FMCursorShown() {
  static bool shown = true;  // shown after the run-time start
  return shown;
}

// Errors are raised here and not returned, so the result is 0 in every case. Menu codes 270 to 277
// select the menu table and are mapped to form codes before the dispatch.
int16_t FMExecFormStatement(TreePoolHandle statement) {
  int16_t code = NDWord(statement, 0);
  int table = FM_TABLE_FORMS;
  if (code >= kMenuOpen && code <= kMenuLast) {
    if (code == kMenuOpen) {
      // A menu needs a framed, overlapped window to carry its bar; window 0 is refused with an
      // error of its own. Both tests come before the table is switched, so a refused open changes
      // nothing.
      const int out = FMOutputWindow();
      if (out == 0) return ERRRaise(FM_ERR_MENU_BACKGROUND), int16_t(0);
      if (!FMWindowOverlappedFramed(out)) return ERRRaise(FM_ERR_MENU_WINDOW), int16_t(0);
    }
    code = mapMenuCode(code);
    if (uint8_t *p = NDFetch(statement, 2)) BYTPut16LE(p, uint16_t(code));
    table = FM_TABLE_MENUS;
  }
  // Has to precede run, which takes its live buffer from the selected table.
  if (int16_t rc = FMSelectTable(table)) return ERRRaise(rc), int16_t(0);
  if (table == FM_TABLE_FORMS && (code == XS_FORM_DISPLAY || code == XS_FORM_IN)) {
    // The menu may have been opened or closed since the form was opened, so the form's bar state
    // is brought up to date before it is shown.
    const int window = FMTables().window;
    MNUShareMenuBarState(FMBufferOf(FM_TABLE_MENUS, window), FMBufferOf(FM_TABLE_FORMS, window));
  }
  if (int16_t rc = run(code, statement)) ERRRaise(rc);
  return 0;
}

int16_t FMCloseForm(uint32_t id) {
  FormBuffer *b = live();
  if (!b) return FM_ERR_NO_FORM;
  // An id of 0 means whatever is current. Any other id must match: closing 12 while 15 is current
  // returns the error and leaves 15 open.
  if (id != 0 && id != b->currentDisplay) return FM_ERR_OUTSIDE;
  b->currentDisplay = 0;
  FMReleaseLevel(b, false);
  // Follows the release of the level and clears the mark that showIn set on the output window.
  FMMarkWindowHolding(FMOutputWindow(), FMTables().current, false);
  FMCloseInstance(true);
  // Has to be cleared before the bar state is shared below, because that reads this flag: a closed
  // menu buffer gives the form false.
  b->open = 0;
  b->valuesLoaded = false;
  // The window's form no longer has the menu's bar.
  if (FMTables().current == FM_TABLE_MENUS) MNUShareMenuBarState(b, FMBufferOf(FM_TABLE_FORMS, FMTables().window));
  return 0;
}

namespace {
// Declared ahead because FMOpenForm passes it on while its body stands further down.
int16_t openBody(TreePoolHandle statement);
}  // namespace

int16_t FMUnderRecoveryPoint(TreePoolHandle statement, int16_t (*body)(TreePoolHandle)) {
  // Invariant: every allocation below lands in a structure of the buffers
  // (slots, units, value and text areas) before the next one can fail, so
  // the unwind leaks nothing and leaves the cache whole.
  MEMSetRecoveryMode(1);
  int16_t rc = 0;
  try {
    rc = body(statement);
  } catch (const MEMRecoveryUnwind &) {
    // This is the code FMOpenWithRetry answers by making room and opening again, which is how a
    // failed allocation deep in the load becomes a second try.
    rc = EC_FORMS_NO_MEMORY;
  }
  // Set to 0 and not to an earlier mode, so a body that came back through here would end the
  // recovery of the outer call.
  MEMSetRecoveryMode(0);
  return rc;
}

int16_t FMOpenForm(TreePoolHandle statement) { return FMUnderRecoveryPoint(statement, openBody); }

namespace {

// The output window of a new display: a framed one is sized to the display
// and marked as holding a form; a menu marks its window; the window's close
// releases its buffers.
int16_t showIn(int window, int32_t id) {
  // A framed window is sized before it is marked. A form in an unframed window is neither sized
  // nor marked, but a window other than 0 is still watched for its close.
  const int table = FMTables().current;
  if (table == FM_TABLE_MENUS) {
    FMMarkWindowHolding(window, table, true);
  } else if (FMWindowFramed(window)) {
    int16_t rows = 0, columns = 0;
    int found = 0;
    int32_t twipWidth = FM_TWIP_NONE, twipHeight = FM_TWIP_NONE;
    // Asks the dictionary for the size by id; the twip measures stay at FM_TWIP_NONE when the
    // definition gives none.
    if (int16_t rc = FDFormInfo(nullptr, &id, &rows, &columns, &found, &twipWidth, &twipHeight)) return rc;
    // The character size is the starting value, which FMDisplayWindowSize may replace using the
    // twip measures.
    int height = rows, width = columns;
    FMDisplayWindowSize(rows, columns, twipHeight, twipWidth, &height, &width);
    WMSetFormSize(height, width);
    FMMarkWindowHolding(window, table, true);
  }
  if (window != 0) FMWatchWindowClose(window);
  return 0;
}

// Lays out the loaded entries; fields in a framed output window are shown
// as its controls.
void layOut(FormBuffer *b, const std::vector<UICacheEntry *> &list) {
  // Set before the fields are laid out, since the layout works on this state.
  b->state->windowed = FMWindowFramed(FMOutputWindow());
  FMLayoutFields(b, list, 0, 0);
  // Copied from the state after the layout has worked them out; the fit test in interactiveDisplay
  // reads the buffer's copy.
  b->extentRow = b->state->extentRow;
  b->extentColumn = b->state->extentColumn;
  b->fieldCount = int16_t(b->state->nextInstance);
}

// The built display replaces what the buffer showed; its fields have no
// variables, so their values are those the loader gave.
int16_t openBuilt(FormBuffer *b, TreePoolHandle statement, int32_t id) {
  // The old instances go before their level's entries are released, the same order as for a stored
  // form.
  if (b->open) FMCloseInstance(false);
  FMReleaseLevel(b, false);
  std::vector<UICacheEntry *> list;
  if (int16_t rc = builtLoader(b, statement, list)) return rc;
  b->currentDisplay = uint32_t(id);  // after the loader's evictions
  layOut(b, list);
  // Keeps interactiveDisplay from refreshing the form, which would look for values in variables
  // that do not exist.
  b->valuesLoaded = true;
  b->open = 1;
  return 0;
}

int16_t openBody(TreePoolHandle statement) {
  // A missing buffer or node is reported as lack of memory, so FMOpenWithRetry makes room and
  // tries once more.
  FormBuffer *b = live();
  if (!b) return EC_FORMS_NO_MEMORY;
  const uint8_t *node = NDFetch(statement, FormOpenNode::kSize);
  if (!node) return EC_FORMS_NO_MEMORY;
  int32_t id = int32_t(BYTGetU32LE(node + FormOpenNode::kObject));
  const int mode = node[FormOpenNode::kMode];
  int16_t rc = 0;
  // A negative id stands for a display built by the loader and skips the dictionary; without a
  // loader it goes the ordinary way.
  if (id < 0 && builtLoader) return openBuilt(b, statement, id);
  {
    // Without an object id the name comes from the statement's expression.
    FDRuntimeForm form;
    // The name is written straight into the form record, and the null id pointer below makes the
    // load go by that name. The id found replaces the 0, so the comparisons further down work for
    // both ways.
    const bool byName = id == 0 && nameExpression(node, &form.name);
    rc = FDLoadForm(&form, byName ? nullptr : &id);
    if (rc == 0 && byName) id = form.id;
    if (rc == 0) {
      const int maxForms = FMTables().maxForms;
      std::vector<FMComponent> components = FMComponentsOf(form.first, maxForms);
      int freeSlots = 0;
      // Slots holding the current level count as free, because that level is released before the
      // new display is loaded; slots of saved levels do not.
      for (int s = 0; s < maxForms; ++s)
        if (b->slots[size_t(s)].state <= FM_STATE_CURRENT) ++freeSlots;
      if (int(components.size()) > maxForms) {
        // Raised at once while rc stays 0, which is why the size is tested again before the buffer
        // is marked open.
        ERRRaise(FM_ERR_TOO_MANY);
      } else if (freeSlots < int(components.size())) {
        rc = FM_ERR_FEW_SLOTS;
      } else if (uint32_t(id) == b->currentDisplay && b->open) {
        // Open of the display already open: its entries stay, its queued
        // requests go.
        if (b->open) FMQueueClear(b->state->queue);
        // Without reset the values on the form are kept; with it each component loaded at the
        // current level starts again from its initial values.
        if (mode == kOpenModeReset)
          for (int s = 0; s <= b->lastUsed; ++s)
            if (b->slots[size_t(s)].state == FM_STATE_CURRENT) FMInitValues(b, &b->slots[size_t(s)]);
        if (mode == kOpenModeReset) b->valuesLoaded = false;
      } else {
        b->currentDisplay = uint32_t(id);
        // Only an open buffer has instances to close. After a save the flag is 0, and the saved
        // instances are left alone.
        if (b->open) FMCloseInstance(false);
        FMReleaseLevel(b, false);
        std::vector<UICacheEntry *> list;
        rc = FMLoadDisplay(b, components, list);
        if (rc == 0) {
          layOut(b, list);
          // A fresh layout has no values yet. Without reset this stays false, and the first
          // display or report fetches them.
          b->valuesLoaded = false;
          rc = showIn(FMOutputWindow(), id);
        }
      }
      // Both conditions are needed, since a display with too many components gets here with rc 0.
      if (rc == 0 && int(components.size()) <= maxForms) {
        b->open = 1;
        if (mode == kOpenModeReset) {
          FMResetEventInformation();
          // The initial values are stored before the displays are built from them, and only then
          // are they marked as loaded.
          FMStoreFormValues(b, FM_STORE_VALUES, 0);
          FMBuildDisplays();
          b->valuesLoaded = true;
        }
      }
    }
  }
  return rc;
}

}  // namespace
