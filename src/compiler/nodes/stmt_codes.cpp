// The table of statement codes: names, classes and compiled control codes.
#include "compiler/nodes/stmt_codes.h"

#include <algorithm>
#include <iterator>

#include "compiler/nodes/compiler_flags.h"

namespace {

// One statement code with its printable name. The class and control columns have to agree with the
// range tables below, since XSCodeClass and XSIsCompiledControl answer from the ranges: a new form
// code needs 1 in its row and a place in kFormClass.
struct CodeRow {
  int code;
  const char *name;
  // 0 for an executor statement, 1 for a form, window or menu statement, 2 for the two codes that
  // XSCodeClass reports as kept.
  int cls;
  // True for the codes that kCompiledControl covers.
  bool compiledControl;
};

// In ascending order of code.
constexpr CodeRow kCodes[] = {
    {XS_LIST_FILL_RUN, "FORM-LIST-FILL-RUN", 0, false},
    {XS_MEMBER_RESULT, "MEMBER-RESULT", 0, false},
    {XS_LIST, "LIST", 0, false},
    {XS_ADD, "ADD", 0, false},
    {XS_CHANGE, "CHANGE", 0, false},
    {XS_DELETE, "DELETE", 0, false},
    {XS_FIND, "FIND", 0, false},
    {XS_SORT, "SORT", 0, false},
    {XS_REPORT, "REPORT", 0, false},
    {XS_COMPUTE, "COMPUTE", 0, false},
    {XS_LOCATE, "LOCATE", 0, false},
    {XS_INDEX_WORK, "INDEX-WORK", 0, false},
    {XS_PASSWORD, "PASSWORD", 0, false},
    {XS_ENCRYPT, "ENCRYPT", 0, false},
    {XS_DECRYPT, "DECRYPT", 0, false},
    {XS_FORM_FROM_SET, "FORM-SET-SCROLL-FROM", 1, false},
    {XS_LOGIN, "LOGIN", 0, false},
    {XS_LET, "LET", 0, false},
    {XS_OUTPUT, "OUTPUT", 0, false},
    {XS_IF, "IF", 0, false},
    {XS_WHILE, "WHILE", 0, false},
    {XS_ELSEIF, "ELSEIF", 0, false},
    {XS_SET_EVAL, "SET-EVALUATION", 0, false},
    {XS_KEEP, "KEEP", 0, false},
    {XS_GROUP, "GROUP", 0, false},
    {XS_DISTINCT, "DISTINCT", 0, false},
    {XS_ORDER, "ORDER", 0, false},
    {XS_SCAN_STEP, "SCAN", 0, false},
    {XS_FILTER, "FILTER", 0, false},
    {XS_SET_SCAN_STEP, "SET-SCAN", 0, false},
    {XS_DOCUMENT_STEP, "DOCUMENT-SCAN", 0, false},
    {XS_ERASE_FILE, "ERASE-FILE", 0, false},
    {XS_SORT_STEP, "SORT-STEP", 0, false},
    {XS_CALL_BEGIN, "CALL-BEGIN", 0, false},
    {XS_CALL_END, "CALL-END", 0, false},
    {XS_LOCAL, "LOCAL", 0, false},
    {XS_CALL_ARGUMENTS, "CALL-ARGUMENTS", 0, false},
    {XS_SET_ALGEBRA, "SET-ALGEBRA", 0, false},
    {XS_SORTED_RESULT, "SORTED-RESULT", 0, false},
    {XS_SOURCE_READ, "SOURCE-READ", 0, false},
    {XS_INPUT, "INPUT", 0, false},
    {XS_SET, "SET", 0, false},
    {XS_END_MARKER, "END-MARKER", 0, false},
    {XS_READ_DEFINITION, "FORM-WORK-42", 0, false},
    {XS_VALUES_TO_TEXTS, "CODE-43", 0, false},
    {XS_WRITE_PAGE, "FORM-WORK-45", 0, false},
    {XS_SET_NUMBERED_ENTRY, "FORM-WORK-46", 0, false},
    {XS_EVALUATE_COORDINATES, "FORM-WORK-47", 0, false},
    {XS_STORE_FORM, "STORE-FORM", 0, false},
    {XS_ERASE_OBJECT, "ERASE-OBJECT", 0, false},
    {XS_NEXT, "NEXT", 0, false},
    {XS_PREVIOUS, "PREVIOUS", 0, false},
    {XS_TOP, "TOP", 0, false},
    {XS_BOTTOM, "BOTTOM", 0, false},
    {XS_RUN_EDITOR, "CODE-54", 0, false},
    {XS_OUTPUT_FILE, "OUTPUT-FILE", 0, false},
    {XS_TRANSACTION, "TRANSACTION", 0, false},
    {XS_END_TRANSACTION, "ENDTRANSACTION", 0, false},
    {XS_QUIT_TRANSACTION, "QUITTRANSACTION", 0, false},
    {XS_STORE_MENU, "STORE-MENU", 0, false},
    {XS_DISPOSE, "DISPOSE", 0, false},
    {XS_OPEN_QUERY, "OPEN-QUERY", 0, false},
    {XS_CLOSE_QUERY, "CLOSE-QUERY", 0, false},
    {XS_PRINT, "PRINT", 0, false},
    {XS_COMPILE_SKIPPABLE, "CODE-67", 0, false},
    {XS_EDIT, "EDIT", 0, false},
    {XS_WINDOW_WORK, "WINDOW-WORK", 0, false},
    {XS_END_SESSION, "END-SESSION", 0, false},
    {XS_SYSTEM, "SYSTEM", 0, false},
    {XS_CONNECT, "CONNECT", 0, false},
    {XS_DISCONNECT, "DISCONNECT", 0, false},
    {XS_REMOTE_EXEC, "REMOTEEXEC", 0, false},
    {XS_REMOTE_PROC, "REMOTEEXEC-PROCEDURE", 0, false},
    {XS_SERVER_WRAPPER, "SERVER-STATEMENT", 0, false},
    {XS_FORM_STARTUP, "FORM-STARTUP", 1, false},
    {XS_FORM_OPEN, "FORM-OPEN", 1, false},
    {XS_FORM_DISPLAY, "FORM-DISPLAY", 1, false},
    {XS_FORM_CLOSE_CAPTURE, "FORM-103", 1, false},
    {XS_FORM_IN, "FORM-IN", 1, false},
    {XS_FORM_RELEASE, "FORM-RELEASE", 1, false},
    {XS_FORM_SHORT_CHANGE, "FORM-106", 1, false},
    {XS_FORM_KEYS, "FORM-KEYS", 1, false},
    {XS_FORM_MODE, "FORM-MODE", 1, false},
    {XS_CLEARSCREEN, "CLEARSCREEN", 1, false},
    {XS_FORM_SET, "FORM-SET", 1, false},
    {XS_FORM_REPORT, "FORM-REPORT", 1, false},
    {XS_FORM_FIELD_MOVE, "FORM-112", 1, false},
    {XS_KEY_LIST, "KEY-LIST", 1, false},
    {XS_CURSOR_ONE, "CURSOR-ONE", 1, false},
    {XS_CURSOR_TWO, "CURSOR-TWO", 1, false},
    {XS_CURSOR, "CURSOR", 1, false},
    {XS_FORM_CLEARSCREEN, "FORM-CLEARSCREEN", 1, false},
    {XS_FORM_CHANGE, "FORM-118", 1, false},
    {XS_FORM_CLOSE, "FORM-CLOSE", 1, false},
    {XS_WINDOW_STARTUP, "WINDOW-STARTUP", 2, false},
    {XS_DEFINE_HOLDER, "DEFINE-HOLDER", 2, false},
    {XS_FORM_OPEN_LISTED, "FORM-123", 1, false},
    {XS_FORM_ATTRIBUTES, "FORM-SET-ATTRIBUTES", 1, false},
    {XS_CREATE_MEMORY_SET, "CREATE-MEMORY-SET", 0, false},
    {XS_SET_CONNECTOR, "SET-CONNECTOR", 0, false},
    {XS_XML_ROW_ELEMENT, "SET-XML-ROWELEMENT", 0, false},
    {XS_INTERPRETED_ONLY, "CODE-133", 0, true},
    {XS_SET_SEQUENCE, "SET-SEQUENCENUMBER", 0, false},
    {XS_RETURN_VALUE, "RETURN-VALUE", 0, false},
    {XS_TRANSFORM, "TRANSFORM", 0, false},
    {XS_ELSE, "ELSE", 0, true},
    {XS_ENDIF, "ENDIF", 0, true},
    {XS_ENDWHILE, "ENDWHILE", 0, true},
    {XS_CONTINUE, "CONTINUE", 0, true},
    {XS_BREAK, "BREAK", 0, true},
    {XS_PROCEDURE_START, "PROCEDURE-START", 0, true},
    {XS_PROCEDURE_END, "PROCEDURE-END", 0, true},
    {XS_RETURN, "RETURN", 0, true},
    {XS_BYE, "BYE", 0, true},
    {XS_STOP, "STOP", 0, true},
    {XS_WHILE_ALWAYS, "WHILE-ALWAYS", 0, true},
    {XS_FORM_SCROLL, "FORM-SCROLL", 1, false},
    {XS_SCROLL_KEYS, "SCROLL-KEYS", 1, false},
    {XS_FORM_SAVE, "FORM-SAVE", 1, false},
    {XS_FORM_RESTORE, "FORM-RESTORE", 1, false},
    {XS_WHOLE_FORM_ATTRIBUTES, "WHOLE-FORM-ATTRIBUTES", 1, false},
    {XS_LIST_FILL, "FORM-SET-LIST", 1, false},
    {XS_LIST_FILL_2, "FORM-SET-LIST-2", 1, false},
    {XS_DYNAMIC_LIST, "FORM-SET-DYNAMICLIST", 1, false},
    {XS_COLUMN_VALUES, "CODE-169", 0, false},
    {XS_ON, "CODE-170", 0, true},
    {XS_ENDON, "ENDON", 0, true},
    {XS_EXCEPTION, "CODE-172", 0, true},
    {XS_LABEL, "LABEL", 0, true},
    {XS_GOTO, "GOTO", 0, true},
    {XS_GOTO_PREVIOUS, "GOTO-PREVIOUS", 0, true},
    {XS_GOTO_NEXT, "GOTO-NEXT", 0, true},
    {XS_LOCAL_PROCEDURE_NAME, "LOCAL-PROCEDURE-NAME", 0, true},
    {XS_LOCAL_CALL, "LOCAL-CALL", 0, true},
    {XS_PROCEDURE_BEGIN, "PROCEDURE-BEGIN", 0, true},
    {XS_LOCAL_PROCEDURE_END, "LOCAL-PROCEDURE-END", 0, true},
    {XS_LOCAL_PROCEDURE_BEGIN, "LOCAL-PROCEDURE-BEGIN", 0, true},
    {XS_CALL, "CALL", 0, false},
    {XS_WINDOW_OPEN_RECORD, "WINDOW-220", 1, false},
    {XS_WINDOW_CLOSE, "WINDOW-221", 1, false},
    {XS_WINDOW_ACTIVATE, "WINDOW-222", 1, false},
    {XS_WINDOW_DEACTIVATE, "WINDOW-223", 1, false},
    {XS_WINDOW_DISPLAY, "WINDOW-224", 1, false},
    {XS_WINDOW_MOVE, "WINDOW-225", 1, false},
    {XS_WINDOW_CLEARSCREEN, "WINDOW-226", 1, false},
    {XS_WINDOW_SELECT, "WINDOW-227", 1, false},
    {XS_WINDOW_UNUSED, "WINDOW-228", 0, false},
    {XS_SCREEN_CLEARSCREEN, "WINDOW-229", 1, false},
    {XS_SCREEN_RESET, "WINDOW-230", 1, false},
    {XS_WINDOW_CONSOLE, "WINDOW-231", 1, false},
    {XS_WINDOW_OPEN, "WINDOW-232", 1, false},
    {XS_FORM_CLEARSCREEN_LIST, "FORM-238", 0, false},
    {XS_WINDOW_SIZE, "WINDOW-245", 1, false},
    {XS_WINDOW_SCROLL, "WINDOW-246", 1, false},
    {XS_WINDOW_RESOLVE, "WINDOW-248", 1, false},
    {XS_WINDOW_SPARE_LOW, "WINDOW-253", 1, false},
    {XS_WINDOW_SPARE_HIGH, "WINDOW-254", 1, false},
    {XS_WINDOW_SET_SHORT, "WINDOW-255", 1, false},
    {XS_WINDOW_SET, "WINDOW-SET", 1, false},
    {XS_MENU_OPEN, "MENU-OPEN", 1, false},
    {XS_MENU_DISPLAY, "MENU-DISPLAY", 1, false},
    {XS_MENU_IN, "MENU-IN", 1, false},
    {XS_MENU_CHANGE, "MENU-273", 1, false},
    {XS_MENU_CLOSE, "MENU-CLOSE", 1, false},
    {XS_MENU_CLEARSCREEN, "MENU-CLEARSCREEN", 1, false},
    {XS_MENU_ATTRIBUTES, "MENU-SET-ATTRIBUTES", 1, false},
    {XS_MENU_TOOLBAR, "MENU-SET-TOOLBAR", 1, false},
    {XS_INIT_PERUSER, "INITIALIZE-PERUSER", 0, false},};

// Both ends belong to the range, so a single code is written with first equal to last, as in {14,
// 14}.
struct Range {
  int first, last;
};
// The gaps matter. 228 is left out between 220 to 227 and 229 to 232, so it counts as an executor
// code, while 231, the window SET options, is inside. Widening a range over a gap changes the
// class of the codes in it.
constexpr Range kFormClass[] = {{14, 14},   {100, 119}, {123, 124}, {161, 168}, {220, 227}, {229, 232},
                                {245, 246}, {248, 248}, {253, 256}, {270, 277}};
// 133 stands alone because 134, SET SEQUENCENUMBER, is an ordinary executor statement; the next
// control codes begin at 137.
constexpr Range kCompiledControl[] = {{133, 133}, {137, 147}, {170, 176}, {181, 185}};

// N is deduced from the array passed in, so both range tables share this function whatever their
// lengths, and a range added to either one is searched without further change.
template <size_t N>
bool inRanges(const Range (&ranges)[N], int code) {
  // A plain scan that stops at the first range holding the code. The ranges therefore need no
  // particular order, and an overlap would do no more than repeat an answer.
  for (const Range &r : ranges)
    if (code >= r.first && code <= r.last) return true;
  return false;
}

// Binary search over kCodes, which works only while the rows ascend by code. A row put in the
// wrong place could make its own code, or others, come back as not found, and nothing here would
// report it.
const CodeRow *findCode(int code) {
  const CodeRow *end = std::end(kCodes);
  // lower_bound gives the first row whose code is not below the one asked for, which need not be
  // an exact match.
  const CodeRow *it =
      std::lower_bound(std::begin(kCodes), end, code, [](const CodeRow &r, int v) { return r.code < v; });
  // The end test has to come first, since a code above the last row, such as 301, yields end,
  // which must not be read. A code between two rows lands on the next higher one: 128 stops at the
  // row of 129, the codes differ, and the result is null.
  return it != end && it->code == code ? it : nullptr;
}

}  // namespace

// Every code gets a class, even one without a row in kCodes: whatever is neither kept nor in a
// form range is reported as an executor code. A caller that must detect unknown codes can use
// XSCodeName, which gives null for them.
XSClass XSCodeClass(int code) {
  // The kept codes are settled before the ranges are looked at, so their class does not depend on
  // the limits in kFormClass.
  if (code == XS_WINDOW_STARTUP || code == XS_DEFINE_HOLDER) return XS_CLASS_KEPT;
  return inRanges(kFormClass, code) ? XS_CLASS_FORM : XS_CLASS_EXECUTOR;
}

bool XSIsCompiledControl(int code) { return inRanges(kCompiledControl, code); }

// The name is a string constant that lives for the whole run. A code without a row gives null, so
// test the result before printing it.
const char *XSCodeName(int code) {
  const CodeRow *r = findCode(code);
  return r != nullptr ? r->name : nullptr;
}

// Tells whether the second word of a node is the link to the next one. The listed codes are the
// exceptions: in a set evaluation that word holds the first retrieval step, and in KEEP it holds
// the set evaluation. Following either as a link would lead into the wrong chain.
bool XSHasNextWord(int code) {
  switch (code) {
    case XS_LIST:
    case XS_CHANGE:
    case XS_DELETE:
    case XS_FIND:
    case XS_SORT:
    case XS_COMPUTE:
    case XS_LOCATE:
    case XS_OUTPUT:
    case XS_SET_EVAL:
    case XS_KEEP:
    case XS_GROUP:
    case XS_DISTINCT:
    case XS_ORDER:
    case XS_SET_ALGEBRA:
    case XS_SYSTEM:
      return false;
    // Codes not listed above, unknown ones included, count as linked. The filter and retrieval
    // steps come this way, with their next handle at byte 2. A new node that uses its second word
    // for something else must be added to the list.
    default:
      return true;
  }
}

// Gives the class of a code and the failure code that goes with it. Either pointer may be null
// when the caller wants just one of the two.
int16_t CMPStatementClass(int code, int16_t *cls, int16_t *failureCode) {
  XSClass c = XSCodeClass(code);
  if (cls != nullptr) *cls = c;
  if (failureCode != nullptr) {
    // Compile mode outranks the class: code 110 gives XS_FAIL_COMPILE while compiling and
    // XS_FAIL_FORM otherwise, though its class is reported as form both times. The flag is read on
    // each call, so a failure code kept from before a change of mode may no longer match.
    if (CMPFlags().compileMode)
      *failureCode = XS_FAIL_COMPILE;
    else
      *failureCode = c == XS_CLASS_FORM ? XS_FAIL_FORM : c == XS_CLASS_KEPT ? XS_FAIL_KEPT : XS_FAIL_EXECUTOR;
  }
  // The result is 0 for every code, known or not, so it tells the caller nothing about whether the
  // code exists.
  return 0;
}
