// The screen, form, menu and window statements through the parser: every
// statement form and operand variant against its node dump in
// tests/compiler/golden/forms/ (one file per form: the node's size and
// every field in order), a few nodes byte by byte, the object, attribute,
// key, scroll-limit and position errors with their arguments, the key-name
// table's agent view, DEFINE's painter call and its gates. Set
// VAK_UPDATE_GOLDEN=1 to rewrite the golden files from the dumps.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "compiler/builders/form_builders.h"
#include "compiler/nodes/compiler_flags.h"
#include "compiler/nodes/node_dump.h"
#include "compiler/program_context.h"
#include "dictionary/directory/dir_table.h"
#include "dictionary/directory/directory.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/formdefs/fd_windows.h"
#include "dictionary_writer.h"
#include "parser_fixture.h"
#include "runtime/terminal/key_names.h"
#include "runtime/values/bytes.h"

namespace {

// Sends statement text through the parser and checks what comes out, using a small dictionary that
// is built anew for each test. SetUp creates the objects and their stored definitions, then points
// the two run-time hooks at functions that record the dispatched node and its text dump. compile()
// returns that dump for a good statement, refused() returns the error codes of a bad one, and
// expectGolden() compares a dump with its stored file. The hooks and the dump list are reached
// through static functions, so SetUp must run first and the list is emptied before each statement.
// The tests at the end check the key-name and scroll-key lookups and need no dictionary.
class FormStatementTest : public ParserTest {
 protected:
  // Created in SetUp and read by named(), which writes their ids as names. The menu that named()
  // also lists is not declared here but comes from the base fixture.
  DictObject *form = nullptr, *display = nullptr, *window = nullptr, *field = nullptr, *scrolled = nullptr,
             *people = nullptr;

  // A function-level static, because the hooks are lambdas without a capture and so cannot reach a
  // member of the running test.
  static std::vector<std::string> &dumps() {
    static std::vector<std::string> list;
    return list;
  }

  // The order matters: the objects come first because their ids go into the definition records,
  // and MKTWriteDefinitions runs before the define helpers open the definition files.
  void SetUp() override {
    ParserTest::SetUp();
    form = object("F1", DD_KIND_FORM);
    display = object("D1", DD_KIND_DISPLAY);
    window = object("W1", DD_KIND_WINDOW);
    field = object("Name", DD_KIND_VARIABLE);
    // The document that the golden case FORM SET LIST Name FROM Lines fills its list from.
    EXPECT_EQ(DWDocument("Lines", "lines.txt", root()), 0);
    // The definitions of F1, D1 and W1 that the window statements read.
    ASSERT_EQ(MKTWriteDefinitions(db.path()), 0);
    defineForm(form, 10, 40);
    defineForm(display, 12, 60);
    defineWindow(window);
    // People and Browse both get a field pname, so that FORM SET SCROLL Browse FROM People LET
    // pname = ... finds the same member name on both sides.
    people = withField("People", DD_KIND_ENTITY_SET);
    scrolled = withField("Browse", DD_KIND_FORM);
    // Turns the plain variable Name into a field that belongs to F1. Rate gets no such owner here,
    // and the list fills that name Rate as their target are expected to fail with 4056.
    if (field) {
      field->subkind = DD_KIND_FORM;
      field->owner = form->id;
    }
    // The list outlives the single test object, so entries from an earlier test have to go.
    dumps().clear();
    RTRunner().pending.clear();
    // The second argument of record tells the two routes apart: 1 for a form statement, 0 for a
    // statement handed to the executor. The parameter-mode test relies on this when it expects
    // class 0.
    CMPHooks().runFormStatement = [](TreePoolHandle h) {
      record(h, 1);
      dumps().push_back(NDDumpStatement(h));
      return int16_t(0);
    };
    // Dumps from both routes go into the same list, so compile() and refused() need not know which
    // route a statement takes.
    CMPHooks().executeStatement = [](TreePoolHandle h) {
      record(h, 0);
      dumps().push_back(NDDumpStatement(h));
      return int16_t(0);
    };
  }

  // The header record of a form or display of the given size, in the
  // longer format that holds the size itself.
  static void defineForm(const DictObject *o, int rows, int columns) {
    // Starts from zeros, so every field that is not set below is stored as 0.
    std::vector<uint8_t> r(FD_LONG_RECORD, 0);
    BYTPut32LE(r.data() + DR_ID, uint32_t(o->id));
    FDPadName(o->name, reinterpret_cast<char *>(r.data() + DR_NAME), 0);
    r[DR_KIND] = uint8_t(o->kind);
    // A form names itself as its own member, while a display stores 0: F1 gets its own id here and
    // D1 gets 0.
    BYTPut32LE(r.data() + DR_MEMBER, uint32_t(o->kind == DD_KIND_FORM ? o->id : 0));
    FDPadName(o->name, reinterpret_cast<char *>(r.data() + DR_MEMBER_NAME), 0);
    BYTPut16LE(r.data() + DR_HEIGHT, uint16_t(rows));
    BYTPut16LE(r.data() + DR_WIDTH, uint16_t(columns));
    BYTPut16LE(r.data() + DR_FORMAT, FD_FORMAT_LONG);
    FDDefinitionFile f;
    // A local copy, since the open call takes a pointer to the id and the object is const.
    int32_t id = o->id;
    // A failing ASSERT leaves only this helper, not SetUp, so the test still goes on after the
    // failure has been noted.
    ASSERT_EQ(FDOpenFile(2, nullptr, &id, &f), 0);
    EXPECT_EQ(FDWriteRecord(r.data(), &f), 0);
    EXPECT_EQ(FDCloseFile(true, &f), 0);
  }
  // A window record of the shorter format.
  static void defineWindow(const DictObject *o) {
    // The whole buffer is cleared first, so the parts of the window record that are not filled
    // below are 0.
    std::vector<uint8_t> r(FD_WINDOW_ROOM, 0);
    r[WR_ORIGIN] = 2;
    BYTPut16LE(r.data() + WR_HEIGHT, 6);
    BYTPut16LE(r.data() + WR_WIDTH, 30);
    // This mark and the format value set further down both go with the short layout; keep the two
    // in step when changing the record.
    BYTPut16LE(r.data() + WR_SHORT_MARK, 1);
    FDPadName(o->name, reinterpret_cast<char *>(r.data() + WR_NAME), 0);
    // The length is that of the name itself, without any padding: 2 for W1.
    BYTPut16LE(r.data() + WR_NAME_LENGTH, uint16_t(std::strlen(o->name)));
    BYTPut32LE(r.data() + WR_ID, uint32_t(o->id));
    BYTPut16LE(r.data() + WR_FORMAT, FD_FORMAT_SHORT);
    FDWindowFile f;
    int32_t id = o->id;
    ASSERT_EQ(FDOpenWindowFile(2, nullptr, &id, &f), 0);
    EXPECT_EQ(FDWriteWindow(r.data(), &f), 0);
    EXPECT_EQ(FDCloseWindowFile(true, &f), 0);
  }

  // A set of the given kind with one field, pname char 10: a source set
  // and a form that FORM SET SCROLL ... FROM copies members into.
  DictObject *withField(const char *name, int kind) {
    DictObject *o = nullptr;
    // One field of 10 characters makes a record of 10, so the two tens have to change together.
    EXPECT_EQ(DWEntitySet(name, root(), {DWField("pname", "char    ", 10)}, 10, &o), 0) << name;
    // A source set is finished at this point; only another kind, such as the form Browse, needs
    // the conversion below.
    if (!o || kind == DD_KIND_ENTITY_SET) return o;
    int16_t code = 0;
    // The object was created as an entity set so that it has a real field. Its descriptor is read
    // back because the object has to be written together with it.
    DescriptorSlot *s = DIRReadDescriptor(o, 0, &code);
    EXPECT_NE(s, nullptr) << code;
    if (!s) return nullptr;
    // Only the kind changes, so the object keeps the field pname and becomes a form that has a
    // member of that name.
    o->kind = uint8_t(kind);
    EXPECT_EQ(DIRWriteObject(o, s), 0);
    return o;
  }

  // Adds an object that has a directory entry but no definition record. Forms and windows made
  // this way are refused by the window statements until defineForm or defineWindow has run for
  // them.
  DictObject *object(const char *name, int kind) {
    DictObject *o = nullptr;
    DescriptorSlot *s = nullptr;
    EXPECT_EQ(DIRAddObject(name, kind, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0) << name;
    if (!o) return nullptr;
    // The owner is set after the object has been added, so a second write is needed to store it.
    o->owner = root()->id;
    EXPECT_EQ(DIRWriteObject(o, s), 0);
    return o;
  }

  // The statement's dump as the run time received it ("" when nothing was
  // dispatched), after checking that it compiled without an error.
  std::string compile(const std::string &statement) {
    // Both lists are emptied first, so that whatever is found after the run belongs to this
    // statement alone.
    dumps().clear();
    reports().clear();
    int rc = run({statement});
    EXPECT_EQ(rc, PRS_PARSED) << statement;
    EXPECT_EQ(reportedCodes(), std::vector<int>{}) << statement;
    // If several nodes were dispatched, the last one counts. DEFINE dispatches none and gives the
    // empty string, which its test checks for.
    return dumps().empty() ? "" : dumps().back();
  }

  // The codes a statement reports (and that nothing was dispatched).
  std::vector<int> refused(const std::string &statement) {
    // The parser's return value is not checked here. A refusal is judged by the reported codes, in
    // order, and by the empty dump list.
    dumps().clear();
    reports().clear();
    run({statement});
    EXPECT_TRUE(dumps().empty()) << statement;
    return reportedCodes();
  }

  // The base directory is a macro supplied by the build, so the path does not depend on the
  // directory the test is started from.
  static std::string goldenPath(const std::string &name) {
    return std::string(VAK_TEST_SOURCE_DIR) + "/tests/compiler/golden/forms/" + name + ".txt";
  }
  // The golden text of a form, with the object ids of the fixture's
  // objects written by name ("<F1>"), so the files do not depend on the
  // numbering of the fixture's dictionary.
  std::string named(std::string dump) const {
    // All seven pointers must be set, since each is dereferenced for its id and name.
    for (const DictObject *o : {form, display, window, field, menu, scrolled, people}) {
      std::string id = std::to_string(o->id), mark = std::string("<") + o->name + ">";
      // Searching for the equals sign together with the number keeps a match from starting in the
      // middle of a longer number. After a replacement the search goes on behind the inserted
      // name.
      for (size_t at = 0; (at = dump.find("=" + id, at)) != std::string::npos; at += mark.size() + 1) {
        size_t end = at + 1 + id.size();
        // The number must end here. With id 12, "=12 " becomes "=<F1> ", but "=123" is left alone
        // because a 3 follows. A number at the very end of the dump also counts.
        if (end < dump.size() && dump[end] != ' ' && dump[end] != '\n') continue;
        dump.replace(at + 1, id.size(), mark);
      }
    }
    return dump;
  }
  // The statement itself is the first line of the text, so changing a statement in the table makes
  // its golden file fail even when the node stays the same.
  void expectGolden(const std::string &name, const std::string &statement) {
    // Adds the statement to every failure message below, including those raised inside compile().
    SCOPED_TRACE(statement);
    std::string text = "% " + statement + "\n" + named(compile(statement));
    // It is enough that the variable exists; its value is not looked at. In this mode nothing is
    // compared, so the case passes as long as the statement compiles.
    if (std::getenv("VAK_UPDATE_GOLDEN")) {
      // The temporary stream is closed at the end of this statement, which writes the file out.
      // The directory has to exist already, because opening a stream does not create one.
      std::ofstream(goldenPath(name)) << text;
      return;
    }
    std::ifstream in(goldenPath(name));
    // A missing golden file ends only this case; the calling loop goes on with the next statement.
    ASSERT_TRUE(in) << goldenPath(name);
    std::stringstream golden;
    golden << in.rdbuf();
    EXPECT_EQ(text, golden.str()) << name;
  }
};

// The name is the stem of the golden file. Both tables write into the same directory, so a name
// must be unique across the two of them.
struct GoldenCase {
  const char *name, *statement;
};

// Every statement form of the screen, form and menu table and each operand
// variant.
const GoldenCase kFormForms[] = {
    {"clearscreen", "CLEARSCREEN"},
    {"screen_reset", "SCREEN RESET"},
    {"screen_clearscreen", "SCREEN CLEARSCREEN"},
    {"cursor", "CURSOR 3 (4 + 1)"},
    {"form_clearscreen", "FORM CLEARSCREEN"},
    {"form_clearscreen_fields", "FORM CLEARSCREEN Name Name[2]"},
    {"menu_clearscreen", "MENU CLEARSCREEN"},
    {"form_display", "FORM DISPLAY"},
    {"form_display_options", "FORM DISPLAY 29 IN HEADINGS Name"},
    {"form_display_parenthesised", "FORM DISPLAY 30 (1, , 'x')"},
    {"menu_display", "MENU DISPLAY 12 88"},
    {"form_in", "FORM IN 88"},
    {"menu_in", "MENU IN"},
    {"form_report", "FORM REPORT"},
    {"form_report_pagesize", "FORM REPORT PAGESIZE 20"},
    {"form_save", "FORM SAVE"},
    {"form_restore", "FORM RESTORE"},
    {"form_close", "FORM CLOSE"},
    {"form_close_object", "FORM CLOSE F1"},
    {"form_close_expression", "FORM CLOSE ('F' + '1')"},
    {"menu_close", "MENU CLOSE Main"},
    {"form_open", "FORM OPEN F1"},
    {"form_open_flags", "FORM OPEN F1 5"},
    {"form_select_display", "FORM SELECT D1 2"},
    {"form_open_expression", "FORM OPEN ('F1') 1"},
    {"menu_open", "MENU OPEN Main"},
    {"form_set_attributes", "FORM SET (33 NOT 36 BACKGROUND 3 FOREGROUND 4 FONT 'Mono' VERB 'go' NOT 69) Name"},
    {"form_set_attribute_words",
     "FORM SET (ENTER TRANSMIT 6 RESET REQUIRED TRANSMIT UNDERLINE CURSOR IMMEDIATELY REQUIRED ALWAYS TRANSMIT "
     "27 37 NOT 36) Name"},
    {"form_set_scroll_limits", "FORM SET (SCROLL $MAX 99 $MIN (1 + 1) PAGE 10 LINE 1 FONTSIZE 12) Name"},
    {"form_set_third_word",
     "FORM SET (HEADINGS 'H' OBJECTEVENT 'ev' MOUSEPOINTER 'p' 70 NOT 69 NOT 71 NOT 70) Name"},
    {"form_set_whole_form", "FORM SET (31 BACKGROUND 2) CURSOR"},
    {"form_set_focus", "FORM SET FOCUS Name[3]"},
    {"form_set_object", "FORM SET F1"},
    {"menu_set_attributes", "MENU SET (33) Name"},
    {"menu_set_toolbar", "MENU SET TOOLBAR (36 NOT 33) 'a' 'b'"},
    {"form_set_border", "FORM SET BORDER 2"},
    {"form_set_background", "FORM SET BACKGROUND 8"},
    {"form_set_foreground", "FORM SET FOREGROUND 1"},
    {"form_set_keys", "FORM SET 16 F2 enter HOME 'xy'"},
    {"form_set_keys_not", "FORM SET NOT TRANSMIT F10 F11"},
    {"form_set_keys_add", "FORM SET ADD 36 ('F100')"},
    {"form_set_keys_none", "FORM SET 36"},
    {"form_set_keys_scroll", "FORM SET 80 UP"},
    {"form_set_key_quote", "FORM SET 38 '('"},
    {"form_set_key_range", "FORM SET 38 BY 39"},
    {"form_set_cursor_key", "FORM SET 52 ' '"},
    {"form_set_cursor_one", "FORM SET CURSOR 37"},
    {"form_set_cursor_two", "FORM SET CURSOR 1 2"},
    {"form_set_scroll_pairs", "FORM SET SCROLL F5 ('a') PAGEDOWN RIGHT"},
    {"form_set_scroll_end", "FORM SET SCROLL"},
    {"form_scroll", "FORM SCROLL Name DOWN"},
    {"form_scroll_bare", "FORM SCROLL"},
    {"form_set_messages", "FORM SET MESSAGES ON"},
    {"form_set_functionkeys", "FORM SET FUNCTIONKEYS OFF"},
    {"form_set_save", "FORM SET SAVE ON"},
    {"form_set_in", "FORM SET IN OFF"},
    {"set_cursor", "SET CURSOR ON"},
    {"form_set_scroll_from", "FORM SET SCROLL 5 Browse FROM People LET pname = 'x' COMPUTE 1"},
    {"form_set_scroll_from_bare", "FORM SET SCROLL Browse FROM People LET pname = People.pname"},
    {"form_set_dynamiclist", "FORM SET DYNAMICLIST Name FROM People FORMAT pname"},
    {"form_set_dynamiclist_subscript", "FORM SET DYNAMICLIST Name[Rate] FROM People FORMAT pname (Rate + 1)"},
    {"form_set_list_format", "FORM SET LIST Name FROM ALL Emp FORMAT Rate"},
    {"form_set_list_subscript", "FORM SET LIST Name[2] FROM 10 Emp FORMAT (Rate * 2)"},
    {"form_set_list_document", "FORM SET LIST Name FROM Lines"},
    {"form_set_list_value", "FORM SET LIST Name LIST 'a;b;c'"},
};

// Every form of the window table.
const GoldenCase kWindowForms[] = {
    {"window_close", "WINDOW CLOSE W1"},
    {"window_clearscreen", "WINDOW CLEARSCREEN W1 ACTIVATE"},
    {"window_display", "WINDOW DISPLAY (\"W1\") DEACTIVATE ACTIVATE"},
    {"window_activate", "WINDOW ACTIVATE W1"},
    {"window_deactivate", "WINDOW DEACTIVATE"},
    {"window_open", "WINDOW OPEN W1 AT 2 3 SIZE 10 40 FOR F1 IN W1 ACTIVATE"},
    {"window_open_expression", "WINDOW OPEN ('W1') AT CENTER SIZE MAXIMIZE FOR ('F1') IN ('W0')"},
    {"window_move_top_right", "WINDOW MOVE W1 AT TOP RIGHT"},
    {"window_move_centre", "WINDOW MOVE W1 AT CENTRE"},
    {"window_move_positions", "WINDOW MOVE W1 TO BOTTOM LEFT"},
    {"window_move_row_column", "WINDOW MOVE W1 AT 5 (6 + 1)"},
    {"window_move_no_window", "WINDOW MOVE ('W1') AT 5 6"},
    {"window_size_to", "WINDOW SIZE W1 TO 12 (30)"},
    {"window_size_restore", "WINDOW SIZE W1 RESTORE"},
    {"window_size_maximize", "WINDOW SIZE W1 MAXIMIZE"},
    {"window_scroll_to", "WINDOW SCROLL W1 TO 1 2"},
    {"window_scroll_up", "WINDOW SCROLL W1 UP 3"},
    {"window_scroll_down", "WINDOW SCROLL W1 DOWN"},
    {"window_scroll_left", "WINDOW SCROLL W1 LEFT 2"},
    {"window_scroll_right", "WINDOW SCROLL W1 RIGHT"},
    {"window_scroll_end", "WINDOW SCROLL W1 END"},
    {"window_scroll_name", "WINDOW SCROLL W1 'jumpright'"},
    {"window_scroll_word", "WINDOW SCROLL W1 Home"},
    {"window_set_currentset", "WINDOW SET CURRENTSET W1"},
    {"window_set_focus", "WINDOW SET FOCUS W1"},
    {"window_set_not_currentset", "WINDOW SET NOT CURRENTSET W1"},
    {"window_set_not_focus", "WINDOW SET NOT FOCUS"},
    {"window_set_attributes",
     "WINDOW SET (FUNCTIONKEYS BACKGROUND 2 FOREGROUND 7 BORDER 3 MESSAGES ENTER TRANSMIT ALWAYS TRANSMIT) W1"},
    {"window_set_attribute_texts",
     "WINDOW SET (FONT 'f' FONTSIZE 9 HEADINGS 'Title' STATUSBARTEXT 's' MOUSEPOINTER 'm') W1"},
    {"window_set_attribute_not", "WINDOW SET (NOT 67 NOT 76 48 65 164 180 NOT 180) ('W1')"},
    {"window_set_quote", "WINDOW SET (38 BY 41) W1"},
    {"window_set_keys", "WINDOW SET ADD 16 F3"},
    {"window_set_scroll", "WINDOW SET SCROLL JUMPUP (1)"},
    {"window_set_cursor", "WINDOW SET CURSOR 3 4"},
    {"window_set_in", "WINDOW SET IN ON"},
    {"window_set_output", "WINDOW SET OUTPUT OFF"},
    {"window_set_in_activate", "WINDOW SET IN ACTIVATE ON"},
    {"window_set_output_activate", "WINDOW SET OUTPUT ACTIVATE ON"},
};

// All statements run one after another in a single fixture, so they share one dictionary, and a
// failing case does not stop the ones after it.
TEST_F(FormStatementTest, EveryFormStatementCompilesIntoItsNode) {
  for (const GoldenCase &c : kFormForms) expectGolden(c.name, c.statement);
}

// Uses the same golden directory as the form table, and W1's stored definition from SetUp.
TEST_F(FormStatementTest, EveryWindowStatementCompilesIntoItsNode) {
  for (const GoldenCase &c : kWindowForms) expectGolden(c.name, c.statement);
}

// The stored form, byte by byte, of a form open and its form reference.
TEST_F(FormStatementTest, FormOpenAndItsReferenceByteByByte) {
  // The form name is given as an expression, so the reference node has to point at a further node,
  // which is checked at the end of this test.
  compile("FORM OPEN ('F1') 3");
  ASSERT_EQ(dispatched().size(), 1u);
  const std::vector<uint8_t> &b = dispatched().back().bytes;
  // Guards the reads of bytes 16 and 17 and the range of 20 bytes below.
  ASSERT_GE(b.size(), 20u);
  // Bytes 16 and 17 are copied from the node itself, because they hold a pool handle whose value
  // is not fixed. The comparison therefore says nothing about them, and they are followed
  // separately.
  const uint8_t open[20] = {101, 0, 0xFF, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0xFF, 1, b[16], b[17], 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(b.begin(), b.begin() + 20), std::vector<uint8_t>(open, open + 20));
  // The handle is stored low byte first: bytes 0x34 0x12 give 0x1234.
  TreePoolHandle ref = TreePoolHandle(b[16] | b[17] << 8);
  const uint8_t *r = NDPeek(ref, 24);
  ASSERT_NE(r, nullptr);
  // Bytes 8 and 9 are again a handle and are taken over from the node; the other 22 bytes are
  // fixed.
  const uint8_t expected[24] = {4, 0, 0, 0, 0, 0, 0, 0, r[8], r[9], 0xFF, 1, 0xFF, 1, 0xFF, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 1, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(r, r + 24), std::vector<uint8_t>(expected, expected + 24));
  // The comparison above cannot fail on these two bytes, so the handle is checked here: it must
  // not be null.
  EXPECT_NE(TreePoolHandle(r[8] | r[9] << 8), TR_NULL_HANDLE);
}

TEST_F(FormStatementTest, MenuOpenOfAFormAndFormOpenOfAMenuAreRefused) {
  struct Case {
    const char *statement;
    int code;
    const char *name;
  } cases[] = {
      {"MENU OPEN F1", 4055, "F1"},       {"MENU CLOSE D1", 4055, "D1"}, {"FORM OPEN Main", 4054, "Main"},
      {"FORM CLOSE Main", 4054, "Main"}, {"FORM OPEN W1", 4054, "W1"},
  };
  for (const Case &c : cases) {
    // Comparing with a list of one element also checks that no second error follows the first.
    EXPECT_EQ(refused(c.statement), std::vector<int>{c.code}) << c.statement;
    // Stops the test before the index below would read from an empty list.
    ASSERT_FALSE(reports().empty());
    EXPECT_EQ(reports()[0].arg2, c.name) << c.statement;
  }
  // A display opens as a form (kind 14).
  std::string open = named(compile("FORM OPEN D1"));
  // named() has replaced the id, so this shows that the node refers to D1 itself and not merely to
  // some object.
  EXPECT_NE(open.find("object=<D1>"), std::string::npos) << open;
}

// Each row gives a statement, its single error code and the text reported with it, which is empty
// where the expected report carries none. The text can differ from what was written: CENTER is
// reported as 4, its attribute number.
TEST_F(FormStatementTest, FaultyOperandsReportTheirCodesAndTexts) {
  struct Case {
    const char *statement;
    int code;
    const char *arg2;
  } cases[] = {
      {"FORM SET (SCROLL $AVERAGE 3) Name", 4429, "$AVERAGE"},
      {"FORM SET (SCROLL avg 3) Name", 4429, "avg"},
      {"FORM SET (NOT 68) Name", 4046, "68"},
      {"FORM SET (NOT 27) Name", 4046, "27"},
      {"FORM SET (7) Name", 4046, "7"},
      {"FORM SET (NOT 52) Name", 4046, "52"},
      {"FORM SET (CENTER) Name", 4046, "4"},
      {"FORM SET (57) CURSOR", 4052, ""},
      {"FORM DISPLAY 13", 4045, "13"},
      {"FORM SET 17 F5", 4047, "17"},
      {"FORM SET 38 'Q'", 4048, "Q"},
      {"FORM SET 52 'x'", 4048, "x"},
      {"FORM SET CURSOR 'x'", 4053, ""},
      {"FORM SCROLL Name F5", 4048, "F5"},
      {"FORM SCROLL Name NOSUCHKEY", 4048, "NOSUCHKEY"},
      {"FORM SET BORDER 9", 3605, "9"},
      {"FORM SET BACKGROUND 0", 3605, "0"},
      {"FORM DISPLAY (, , 1)", 4049, ""},
      {"FORM CLEARSCREEN W1", 3604, "W1"},
      {"WINDOW MOVE W1 AT OLDLINE", 7201, "OLDLINE"},
      {"WINDOW MOVE W1 AT WRAP", 7201, "WRAP"},
      {"WINDOW SET (40 BY 39) W1", 7212, "40"},
      {"WINDOW SET (38 BY 65) W1", 7211, "65"},
      {"WINDOW SET (38) W1", 7211, ""},
      {"WINDOW SET (49) W1", 7212, "49"},
      {"WINDOW SCROLL W1 'homes'", 7201, "homes"},
      {"WINDOW CLOSE F1", 7200, "F1"},
      {"WINDOW SET (76) F1", 7200, "F1"},
      {"WINDOW OPEN", 7202, ""},
      {"WINDOW OPEN W1 FOR Main", 7204, "Main"},
      {"WINDOW OPEN W1 IN F1", 7210, "F1"},
      {"FORM SET MESSAGES 'maybe'", 4803, "maybe"},
      {"FORM SET LIST Rate FROM Emp FORMAT Rate", 4056, "Rate"},
      {"FORM SET LIST Name FROM Emp", 4057, "Emp"},
      {"FORM SET DYNAMICLIST Rate FROM People FORMAT pname", 4056, "Rate"},
      {"FORM SET SCROLL 200 Browse FROM People LET pname = 'x'", 4045, "200"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(refused(c.statement), std::vector<int>{c.code}) << c.statement;
    // The code check above does not stop the test, so a statement that reported nothing must not
    // be indexed here; the remaining rows still run.
    if (!reports().empty()) {
      EXPECT_EQ(reports()[0].arg2, c.arg2) << c.statement;
    }
  }
}

// The window statements read the definitions of the window and of the
// form they open it for: an object without one is refused.
TEST_F(FormStatementTest, WindowsAndFormsWithoutTheirDefinitionsAreRefused) {
  // W2 and F3 get directory entries only. F1, D1 and W1 were given definition records in SetUp.
  object("W2", DD_KIND_WINDOW);
  object("F3", DD_KIND_FORM);
  EXPECT_EQ(refused("WINDOW CLOSE W2"), std::vector<int>{7208});
  // W1 has its definition, so this error can only concern the form, and the third argument must
  // name F3.
  EXPECT_EQ(refused("WINDOW OPEN W1 FOR F3"), std::vector<int>{7206});
  ASSERT_FALSE(reports().empty());
  EXPECT_EQ(reports()[0].arg3, "F3");
  // With their definitions both compile, and the window's number is the
  // one its record holds.
  std::string open = named(compile("WINDOW OPEN W1 FOR D1"));
  EXPECT_NE(open.find("window=<W1>"), std::string::npos) << open;
}

// In a request that came with parameters the list's lines go to the
// client: the executor's value list (-5) over the same set and value.
TEST_F(FormStatementTest, ListFillOfARequestWithParametersIsTheExecutorsValueList) {
  // Switches the parser to parameter mode for the one statement below.
  CMPHooks().isParameterMode = [] { return true; };
  std::string dump = named(compile("FORM SET LIST Name[1] FROM 3 Emp FORMAT Rate"));
  // Reset before the first assertion that can leave the test, so the mode does not last longer
  // than the statement it is meant for.
  CMPHooks().isParameterMode = nullptr;
  ASSERT_EQ(dispatched().size(), 1u);
  // Class 0 means that the node came through the executeStatement hook, not through the one for
  // form statements.
  EXPECT_EQ(dispatched().back().cls, 0);
  // Searching backwards from position 0 can match only at the start, so this tests the beginning
  // of the dump.
  EXPECT_EQ(dump.rfind("FORM-LIST-FILL-RUN", 0), 0u) << dump;
  // The blanks on both sides keep a size such as 100 from matching.
  EXPECT_NE(dump.find(" size=10 "), std::string::npos) << dump;
  EXPECT_NE(dump.find("set: "), std::string::npos) << dump;
  EXPECT_NE(dump.find("value: "), std::string::npos) << dump;
  EXPECT_NE(dump.find("count: "), std::string::npos) << dump;
}

TEST_F(FormStatementTest, DefineBuildsThePainterCallAndNothingElse) {
  // DEFINE is refused with 4410 while this is 1, as the next test shows, so it has to be 0 before
  // any painter call can be built.
  DIRTable().compilingDisabled = 0;
  // The directory's name, blank-padded to 18 characters.
  std::string directory = std::string(root()->name) + std::string(18 - std::strlen(root()->name), ' ');
  // The object name is padded to 18 as well: F1 is followed by 16 blanks and NewDisplay by 8.
  // Without a directory the second argument is 18 blanks, and the last letter tells form, display,
  // menu and window apart.
  struct Case {
    std::string statement, command;
  } cases[] = {
      {std::string("FORM DEFINE F1 IN ") + root()->name, "$VAKPainter('F1                ','" + directory + "','F')"},
      {std::string("DISPLAY DEFINE NewDisplay ") + root()->name,
       "$VAKPainter('NewDisplay        ','" + directory + "','D')"},
      {"MENU DEFINE Main", "$VAKPainter('Main              ','                  ','M')"},
      {"WINDOW DEFINE W9", "$VAKPainter('W9                ','                  ','W')"},
  };
  for (const Case &c : cases) {
    // Cleared for each case, so a command left by the previous statement cannot make this one
    // pass.
    RTRunner().pending.clear();
    // An empty result means that the statement compiled without an error and dispatched no node;
    // its only effect is the pending command.
    EXPECT_EQ(compile(c.statement), "") << c.statement;
    EXPECT_EQ(RTRunner().pending, c.command) << c.statement;
    EXPECT_TRUE(dispatched().empty()) << c.statement;
  }
  // A syntax-only session builds the call but sets no pending command.
  RTRunner().pending.clear();
  CMPFlags().parseOnly = true;
  EXPECT_EQ(compile("FORM DEFINE F1"), "");
  // Switched back before the check, so that later statements are parsed and run in the normal way.
  CMPFlags().parseOnly = false;
  EXPECT_EQ(RTRunner().pending, "");
  DIRTable().compilingDisabled = 1;
}

TEST_F(FormStatementTest, DefineIsRefusedWhileCompilingAndWhenDefinitionsAreFixed) {
  DIRTable().compilingDisabled = 0;
  // The other gate is open at this point, so 4449 can come only from compile mode.
  CMPFlags().compileMode = true;
  EXPECT_EQ(refused("FORM DEFINE F1"), std::vector<int>{4449});
  CMPFlags().compileMode = false;
  // Now the gates are the other way round: compile mode is off and the directory alone refuses,
  // with the same code for all four kinds of DEFINE.
  DIRTable().compilingDisabled = 1;
  for (const char *s : {"FORM DEFINE F1", "DISPLAY DEFINE D1", "MENU DEFINE M1", "WINDOW DEFINE W1"})
    EXPECT_EQ(refused(s), std::vector<int>{4410}) << s;
  // SetUp emptied the pending command, so none of the refused statements has set one.
  EXPECT_EQ(RTRunner().pending, "");
}

// The agent's view of the key-name table, row by row as the compiler's
// table gives it: names in ascending byte order with codes and cursor flags.
TEST(KeyNameTable, TheAgentsViewHasTheCompilersRows) {
  struct Row {
    std::string name;
    int code, cursor;
  };
  // Listed by group for easy reading and sorted below. The last number is 1 for the keys that move
  // the cursor and 0 for the others.
  std::vector<Row> expected = {
      {"BUTTON1", 442, 0}, {"BUTTON2", 444, 0},    {"BUTTON3", 443, 0},     {"BUTTON4", 445, 0},
      {"BUTTON5", 447, 0}, {"BUTTON6", 446, 0},    {"CTLTAB", 287, 0},      {"CTLTABBACK", 288, 0},
      {"DOWN", 425, 1},    {"END", 424, 1},        {"HOME", 416, 1},        {"JUMPDOWN", 441, 1},
      {"JUMPLEFT", 436, 1}, {"JUMPRIGHT", 438, 1}, {"JUMPUP", 433, 1},      {"LEFT", 420, 1},
      {"PAGEDOWN", 426, 1}, {"PAGEUP", 418, 1},    {"RIGHT", 422, 1},       {"UP", 417, 1},
      {"ENTER", 423, 0},   {"ESCAPE", 283, 0},     {"RETURN", 286, 0},      {"TABBACK", 384, 0},
      {"TABFORWARD", 265, 0},
  };
  // The function keys lie in two separate runs: F1 to F10 are 385 to 394, and F11 to F100 are 512
  // to 601.
  for (int n = 1; n <= 10; ++n) expected.push_back({"F" + std::to_string(n), 384 + n, 0});
  for (int n = 11; n <= 100; ++n) expected.push_back({"F" + std::to_string(n), 501 + n, 0});
  // Plain string order compares bytes, so F10 and F100 come before F11, and F2 comes after F19.
  std::sort(expected.begin(), expected.end(), [](const Row &a, const Row &b) { return a.name < b.name; });
  // 25 named keys and 100 function keys. A key added to the table must be added here too, and the
  // counts of 125 in these tests changed.
  ASSERT_EQ(expected.size(), 125u);
  // Must hold before the loop, which reads the table at every expected index.
  ASSERT_EQ(KEYNameCount(KEY_VIEW_AGENT), 125);
  const KeyNameRow *rows = KEYNames(KEY_VIEW_AGENT);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rows[i].name, expected[i].name) << i;
    EXPECT_EQ(rows[i].code, expected[i].code) << expected[i].name;
    EXPECT_EQ(rows[i].cursorMovement, expected[i].cursor) << expected[i].name;
    // Each name is found at its own row.
    EXPECT_EQ(CMPKeyLookup(expected[i].name.c_str()), int(i)) << expected[i].name;
  }
  // The row behind the last name has code 0 and closes the table.
  EXPECT_EQ(rows[125].code, 0);
}

TEST(KeyNameTable, LookupIgnoresCaseAndKeepsAnUnknownName) {
  int enter = CMPKeyLookup("ENTER");
  // A listed name gives its row number, so a result below 125 shows that ENTER was found.
  EXPECT_LT(enter, 125);
  EXPECT_EQ(CMPKeyLookup("enter"), enter);
  EXPECT_EQ(CMPKeyLookup("Enter"), enter);
  // F10 and F11 stand on either side of the gap in the codes: 384 + 10 is 394 and 501 + 11 is 512.
  EXPECT_EQ(KEYNames(KEY_VIEW_AGENT)[CMPKeyLookup("f10")].code, 394);
  EXPECT_EQ(KEYNames(KEY_VIEW_AGENT)[CMPKeyLookup("F11")].code, 512);
  // F0 and F101 lie just outside the range of function keys, and the empty name must not match a
  // row either.
  for (const char *unlisted : {"NOSUCHKEY", "WNCLOSE", "F0", "F101", "ABCDEFGHIJKLM", ""})
    EXPECT_EQ(CMPKeyLookup(unlisted), CMP_KEY_UNLISTED) << unlisted;
  // Must come directly before the next check: the kept name is the one from this lookup, not one
  // of those tried in the loop.
  EXPECT_EQ(CMPKeyLookup("xy"), CMP_KEY_UNLISTED);
  EXPECT_STREQ(KEYUnknownName(), "xy");
}

// These kinds are a numbering of their own, separate from the key codes: HOME is 26 here but 416
// in the key-name table. PAGELEFT and PAGERIGHT exist only here. That a longer word is not
// accepted is covered by the refused statement WINDOW SCROLL W1 'homes'.
TEST(ScrollKeyNames, WholeNamesInAnyCase) {
  struct Case {
    const char *name;
    int kind;
  } cases[] = {{"home", 26},    {"HOME", 26},     {"Home", 26},   {"jumpright", 20}, {"JumpLeft", 21},
               {"JUMPDOWN", 19}, {"jumpup", 18},  {"PAGERIGHT", 24}, {"pageleft", 25}, {"PageDown", 23},
               {"pageup", 22}};
  for (const Case &c : cases) EXPECT_EQ(CMPScrollKey(c.name), c.kind) << c.name;
}

}  // namespace
