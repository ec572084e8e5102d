// CREATE, ERASE and RENAME of forms, menus, displays and windows through
// the real vakdbagent, from definition records the client adds to the
// installation's form sets; what they leave in database file 99 is read
// with the dictionary's readers after the agent ended; and what a second
// agent on the same database sees of another agent's CREATE, ERASE and
// RENAME.
#include <cstring>
#include <string>
#include <vector>

#include "create_fixture.h"
#include "dictionary/definitions/fd_records.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/formdefs/fd_windows.h"

namespace {

// Drives the agent with statement text and checks the answer codes first and the stored records
// second. The static helpers only build statements; makeF1 and the tests send them in lists and
// compare one code per statement, in order. A definition record has to be added before the CREATE
// that reads it. Tests that look into the dictionary themselves first send ENDTRANSACTION and end
// the session, then use find, keysOf or the dictionary's readers. Ids noted before an ERASE are
// the only handle on what should be gone afterwards.
class CreateFormsTest : public CreateTest {
 protected:
  // tracedSession hands this path to the agent and statementLines reads it back, so both have to
  // take it from here.
  std::string statementsPath() const { return root_.path() + "/statements.log"; }
  // A session whose statements run by the run times are noted in the file.
  std::unique_ptr<ProtoClient> tracedSession() {
    // The variable is part of the environment the agent is started with, so tracing covers the
    // session from its beginning and cannot be switched on for a session already running.
    auto c = start(environment(home_.c_str(), {"VAK_TEST_STATEMENTS=" + statementsPath()}));
    expectSessionStarted(*c);
    return c;
  }
  // key(form) has to be the same key as in the form's own ADD, since that is what ties the field
  // to its form. The texts go between quotes unescaped, so a name holding a quote would break the
  // statement. extra is appended as it stands, for further assignments.
  static std::string formField(const char *form, int sn, const char *name, int row, int col, int length,
                               const char *control = "V", const char *extra = "") {
    return "ADD formfields LET SN = " + std::to_string(sn) + " FFSDirName = \"" + key(form) + "\" fieldname = \"" +
           name + "\" length = " + std::to_string(length) + " row = " + std::to_string(row) +
           " col = " + std::to_string(col) + " DataType = \"A\" CtlLetter = \"" + control + "\" " + extra;
  }
  // Length and position are fixed, so two fields made for one menu would share row 1, column 1.
  static std::string menuField(const char *menu, int sn, const char *name) {
    return "ADD formfields LET SN = " + std::to_string(sn) + " FFSDirName = \"" + key(menu) + "\" fieldname = \"" +
           name + "\" length = 8 row = 1 col = 1 DataType = \"A\" CtlLetter = \"M\"";
  }
  // The display is given by its key but the placed form by its plain name. OrderNum is fixed at 1,
  // which suits displays with a single member.
  static std::string placed(const char *display, const char *form, int down, const char *extra = "") {
    return "ADD displayforms LET DFSDirName = \"" + key(display) + "\" FormName = \"" + form +
           "\" OrderNum = 1 row = 2 col = 3 Arrange = \"C\" RepDown = " + std::to_string(down) +
           " RepAcross = 1 " + extra;
  }
  // F1 with the fields name (10) and city (8), made through the session.
  void makeF1(ProtoClient &c) {
    // The transaction is left open: a caller that wants F1 settled has to send ENDTRANSACTION
    // itself. Failures are only noted, so the calling test goes on after them.
    EXPECT_EQ(codes(c, {"ADD forms LET UniqueFormDirName = \"" + key("F1") + "\"",
                        formField("F1", 1, "name", 1, 1, 10), formField("F1", 2, "city", 2, 1, 8),
                        "CREATE FORM F1 IN VAK"}),
              (std::vector<int>{0, 0, 0, 0}))
        << serverLog();
  }
  // The keys of the object's records in the file 99 of the root.
  struct Keys {
    // Both numbers count index entries; the records behind them are not read.
    int compiled = 0, definitions = 0;
  };
  // Takes an id rather than a name so that it also works after ERASE, when the name leads nowhere.
  // An ASSERT that fails in the lambda leaves only the lambda; the counts reached so far are still
  // returned and the test is marked as failed.
  Keys keysOf(int32_t id) {
    Keys k;
    writeDictionary([&](DictObject *) {
      FDRecords r;
      ASSERT_EQ(FDOpenById(0, id, &r), 0);
      // The first and last keys the open filled in for this id bound the scan, so entries of other
      // objects are not counted.
      BTKey low = FDKeyOf(r.first), high = FDKeyOf(r.last);
      BTCursor cursor;
      for (int16_t rc = BTFind(&r.index, low, BT_OP_RANGE, &high, &cursor); rc == 0;
           rc = BTFindNext(&r.index, BT_OP_RANGE, &high, &cursor))
        ++k.compiled;
      FDCloseById(false, &r);
      FDDefinitionFile f;
      ASSERT_EQ(FDOpenFile(0, nullptr, &id, &f), 0);
      // The definition file is searched by the id key alone, so a header and its members made
      // under one id would each add one.
      for (int16_t rc = BTFind(&f.byId, FDIdKey(f.idKey), 44, nullptr, &cursor); rc == 0;
           rc = BTFindNext(&f.byId, 44, nullptr, &cursor))
        ++k.definitions;
      FDCloseFile(false, &f);
    });
    return k;
  }
  // Reads the file as it stands at the call, so a test can take copies between statements and
  // compare them.
  std::string statementLines() const { return TempDir::read(statementsPath()); }
};

TEST_F(CreateFormsTest, TheFourKindsAreCreatedFromTheirDefinitions) {
  auto c = session();
  makeF1(*c);
  EXPECT_EQ(codes(*c, {"ADD menus LET UniqueMenuDirName = \"" + key("M1") + "\" MnuVal60 = 3 MnuText = \"Main\"",
                       menuField("M1", 1, "quit"), "CREATE MENU M1 IN VAK",
                       "ADD displays LET UniqueDispDirName = \"" + key("D1") + "\"", placed("D1", "F1", 2),
                       "CREATE DISPLAY D1 IN VAK",
                       "ADD windows LET UniqueWinDirName = \"" + key("W1") + "\" WinHght = 6 WinWdth = 30",
                       "CREATE WINDOW W1 IN VAK"}),
            (std::vector<int>(8, 0)))
      << serverLog();
  // A second CREATE is refused with the same code for all four kinds, within the transaction that
  // made them.
  EXPECT_EQ(codes(*c, {"CREATE FORM F1 IN VAK", "CREATE MENU M1 IN VAK", "CREATE DISPLAY D1 IN VAK",
                       "CREATE WINDOW W1 IN VAK"}),
            (std::vector<int>(4, 7854)));
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  Found f1 = find("F1"), m1 = find("M1"), d1 = find("D1"), w1 = find("W1");
  EXPECT_EQ(f1.kind, DD_KIND_FORM);
  EXPECT_EQ(m1.kind, DD_KIND_MENU);
  EXPECT_EQ(d1.kind, DD_KIND_DISPLAY);
  EXPECT_EQ(w1.kind, DD_KIND_WINDOW);
  Found name = find("name");
  EXPECT_EQ(name.kind, DD_KIND_VARIABLE);
  // The field became a variable that is found by its bare name; subkind and owner are what mark it
  // as belonging to F1.
  EXPECT_EQ(name.subkind, DD_KIND_FORM);
  EXPECT_EQ(name.owner, f1.id);
  // Header and two fields compiled, one header definition; D1 one member.
  EXPECT_EQ(keysOf(f1.id).compiled, 3);
  EXPECT_EQ(keysOf(f1.id).definitions, 1);
  EXPECT_EQ(keysOf(d1.id).definitions, 1);
  writeDictionary([&](DictObject *) {
    uint8_t record[FD_WINDOW_ROOM];
    // The window is looked up by name with no id; the id inside the record has to be the one the
    // dictionary gave W1.
    ASSERT_EQ(FDReadWindow("W1", nullptr, record), 0);
    EXPECT_EQ(int32_t(BYTGet32LE(record + WR_ID)), w1.id);
    EXPECT_EQ(BYTGet16LE(record + WR_HEIGHT), 6);
    int16_t rows = 0, columns = 0;
    int found = 0;
    ASSERT_EQ(FDFormInfo("D1", nullptr, &rows, &columns, &found, nullptr, nullptr), 0);
    // Placed at row 2, column 3, twice down: F1 is 2 rows of 10 columns.
    EXPECT_EQ(rows, 2 + 2 * 2 - 1);
    // The last row is 2 + 4 - 1 = 5, because two copies of two rows are stacked. The last column
    // is 3 + 10 - 1 = 12: there is one copy across, and name with its 10 columns is the wider
    // field.
    EXPECT_EQ(columns, 3 + 10 - 1);
  });
}

TEST_F(CreateFormsTest, RefusedDefinitionsLeaveNoObject) {
  auto c = session();
  makeF1(*c);
  // The ADDs all succeed, even the second field called same and the placement of a form that does
  // not exist. The definitions are judged at CREATE, with 7854 for the repeated name and 7868 for
  // the missing form.
  EXPECT_EQ(codes(*c, {"ADD forms LET UniqueFormDirName = \"" + key("F2") + "\"",
                       formField("F2", 1, "same", 1, 1, 4), formField("F2", 2, "same", 2, 1, 4),
                       "CREATE FORM F2 IN VAK",
                       "ADD displays LET UniqueDispDirName = \"" + key("D2") + "\"", placed("D2", "Nope", 1),
                       "CREATE DISPLAY D2 IN VAK"}),
            (std::vector<int>{0, 0, 0, 7854, 0, 0, 7868}))
      << serverLog();
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  // Neither F2 nor the variable of its first field nor D2 is left.
  EXPECT_EQ(find("F2").kind, 0);
  EXPECT_EQ(find("same").kind, 0);
  EXPECT_EQ(find("D2").kind, 0);
  // F1 was made in the same transaction, so this shows that a refusal takes back only its own
  // object.
  EXPECT_EQ(find("F1").kind, DD_KIND_FORM);
}

TEST_F(CreateFormsTest, AFieldVariableTakesValuesAndStaysWithItsForm) {
  auto c = session();
  makeF1(*c);
  Outcome o = run(*c, "LET name = \"Bob\"");
  EXPECT_EQ(o.code, 0) << serverLog();
  o = run(*c, "OUTPUT name");
  EXPECT_EQ(o.code, 0);
  // Guards the access to the first line below, which would be undefined on an empty list.
  ASSERT_FALSE(o.lines.empty());
  EXPECT_EQ(o.lines[0].substr(0, 3), "Bob");
  // The variable belongs to F1, so it cannot be erased on its own; the owner check at the end
  // shows it still has its form.
  EXPECT_EQ(run(*c, "ERASE VARIABLE name").code, 7783);
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  Found name = find("name");
  EXPECT_EQ(name.kind, DD_KIND_VARIABLE);
  EXPECT_EQ(name.owner, find("F1").id);
}

TEST_F(CreateFormsTest, EraseRemovesTheRecordsOfFormsAndWindows) {
  auto c = session();
  makeF1(*c);
  EXPECT_EQ(codes(*c, {"ADD windows LET UniqueWinDirName = \"" + key("W1") + "\" WinHght = 6 WinWdth = 30",
                       "CREATE WINDOW W1 IN VAK", "ENDTRANSACTION"}),
            (std::vector<int>{0, 0, 0}));
  endSession(*c);
  // The ids are taken now because find can no longer supply them after the ERASE.
  Found f1 = find("F1"), w1 = find("W1");
  ASSERT_EQ(f1.kind, DD_KIND_FORM);
  // Without this check the zero counts at the end would also pass if the records had never been
  // written.
  ASSERT_EQ(keysOf(f1.id).compiled, 3);
  c = session();
  EXPECT_EQ(codes(*c, {"ERASE FORM F1", "ERASE WINDOW W1", "ENDTRANSACTION"}), (std::vector<int>{0, 0, 0}))
      << serverLog();
  endSession(*c);
  EXPECT_EQ(find("F1").kind, 0);
  EXPECT_EQ(find("name").kind, 0);
  EXPECT_EQ(find("city").kind, 0);
  EXPECT_EQ(find("W1").kind, 0);
  Keys k = keysOf(f1.id);
  EXPECT_EQ(k.compiled, 0);
  EXPECT_EQ(k.definitions, 0);
  writeDictionary([&](DictObject *) {
    uint8_t record[FD_WINDOW_ROOM];
    // The two ways to ask for a window fail with different codes: 7205 by name, 7208 by id.
    EXPECT_EQ(FDReadWindow("W1", nullptr, record), 7205);
    EXPECT_EQ(FDReadWindow(nullptr, &w1.id, record), 7208);
  });
}

TEST_F(CreateFormsTest, RenameMovesTheRecordsAndRefusesATakenWindowName) {
  auto c = session();
  makeF1(*c);
  EXPECT_EQ(codes(*c, {"ADD displays LET UniqueDispDirName = \"" + key("D1") + "\"", placed("D1", "F1", 2),
                       "CREATE DISPLAY D1 IN VAK",
                       "ADD windows LET UniqueWinDirName = \"" + key("W1") + "\" WinHght = 6 WinWdth = 30",
                       "CREATE WINDOW W1 IN VAK", "RENAME FORM F1 AS F9", "ENDTRANSACTION"}),
            (std::vector<int>(7, 0)))
      << serverLog();
  endSession(*c);
  Found f9 = find("F9"), d1 = find("D1"), w1 = find("W1");
  EXPECT_EQ(find("F1").kind, 0);
  ASSERT_EQ(f9.kind, DD_KIND_FORM);
  writeDictionary([&](DictObject *) {
    int32_t id = 0;
    EXPECT_EQ(FDFormId("F9", &id), 0);
    EXPECT_EQ(id, f9.id);
    // The old name has to be gone from the form definitions too, not just from the dictionary.
    EXPECT_EQ(FDFormId("F1", &id), 7207);
    // D1's member record names F9 now, F9's header its new name.
    char file[AR_NAME_SIZE];
    ASSERT_EQ(FDFileName(&d1.id, file), 0);
    ESFILE f;
    ASSERT_EQ(EIOOpen(file, FD_DEFINITION_SUBFILE, 0, &f), 0);
    uint8_t b[FD_WINDOW_ROOM];
    int n = sizeof b;
    RecordAddress at;
    int members = 0;
    // Walks the whole definition subfile, so a record still standing under F1 would be met here
    // and fail the comparison in the else branch.
    while (EIONext(&f, &at, b, &n) == 0) {
      // The length is passed by address, so it is set back to the full room before the next read.
      n = sizeof b;
      // Names are stored as 18 bytes filled with blanks and without an end mark, so the length is
      // given explicitly: D1 is compared with 16 blanks behind it.
      std::string name(reinterpret_cast<char *>(b) + DR_NAME, 18),
          member(reinterpret_cast<char *>(b) + DR_MEMBER_NAME, 18);
      if (name == "D1                ") {
        EXPECT_EQ(member, "F9                ");
        ++members;
      } else {
        EXPECT_EQ(name, "F9                ");
      }
    }
    EIOClose(&f);
    // Makes sure the member comparison above ran exactly once; with no record of D1 it would have
    // been skipped silently.
    EXPECT_EQ(members, 1);
    // A window record left behind under the name W2 takes that name.
    uint8_t w[FD_WINDOW_ROOM];
    ASSERT_EQ(FDReadWindow("W1", nullptr, w), 0);
    FDPadName("W2", reinterpret_cast<char *>(w + WR_NAME), 0);
    // An id other than W1's makes the copied record count as another window's, not as W1 under a
    // second name.
    int32_t stale = w1.id + 1000;
    BYTPut32LE(w + WR_ID, uint32_t(stale));
    FDWindowFile windows;
    ASSERT_EQ(FDOpenWindowFile(2, nullptr, &stale, &windows), 0);
    EXPECT_EQ(FDWriteWindow(w, &windows), 0);
    EXPECT_EQ(FDCloseWindowFile(true, &windows), 0);
  });
  c = session();
  // The dictionary has no W2, so only the planted window record can cause this refusal.
  EXPECT_EQ(run(*c, "RENAME WINDOW W1 AS W2").code, 2501) << serverLog();
  EXPECT_EQ(run(*c, "ENDTRANSACTION").code, 0);
  endSession(*c);
  EXPECT_EQ(find("W1").kind, DD_KIND_WINDOW);
  EXPECT_EQ(find("W2").kind, 0);
  writeDictionary([&](DictObject *) {
    uint8_t w[FD_WINDOW_ROOM];
    // The refused RENAME must leave W1's own record in place, with name and id unchanged.
    ASSERT_EQ(FDReadWindow("W1", nullptr, w), 0);
    EXPECT_EQ(int32_t(BYTGet32LE(w + WR_ID)), w1.id);
  });
}

TEST_F(CreateFormsTest, CreateAndEraseReleaseTheFormsRunTimeCopy) {
  auto c = tracedSession();
  makeF1(*c);
  EXPECT_EQ(codes(*c, {"ADD menus LET UniqueMenuDirName = \"" + key("M1") + "\" MnuVal60 = 3 MnuText = \"Main\"",
                       menuField("M1", 1, "quit"), "CREATE MENU M1 IN VAK",
                       "ADD displays LET UniqueDispDirName = \"" + key("D1") + "\"", placed("D1", "F1", 1),
                       "CREATE DISPLAY D1 IN VAK"}),
            (std::vector<int>(6, 0)))
      << serverLog();
  // The copies are taken between statements because the file keeps growing; each count below
  // includes the earlier ones.
  std::string created = statementLines();
  EXPECT_EQ(run(*c, "ERASE DISPLAY D1").code, 0) << serverLog();
  std::string afterDisplay = statementLines();
  EXPECT_EQ(codes(*c, {"ERASE MENU M1", "ERASE FORM F1", "ENDTRANSACTION"}), (std::vector<int>{0, 0, 0}))
      << serverLog();
  endSession(*c);
  auto count = [](const std::string &text) {
    int n = 0;
    // Searching on from at + 1 finds each further match, and the line end in the pattern keeps a
    // longer number from matching.
    for (size_t at = text.find("forms 105\n"); at != std::string::npos; at = text.find("forms 105\n", at + 1)) ++n;
    return n;
  };
  EXPECT_EQ(count(created), 3) << created;  // F1, M1 and D1 created
  EXPECT_EQ(count(afterDisplay), 4) << afterDisplay;
  // Three from the CREATEs, one from ERASE DISPLAY, then one each for the menu and the form: 3 + 1
  // + 2 = 6.
  EXPECT_EQ(count(statementLines()), 6) << statementLines();
}

// Two agents on one database: A reads the definition files before B
// changes them and must see every change B made (B's records grow the
// change log and file 99 past the ends A last knew), never a block error
// or the definition of an object that is gone.
TEST_F(CreateFormsTest, AnotherAgentSeesTheFormsCreatedErasedAndRenamed) {
  auto a = session();
  auto b = session();
  struct Step {
    const char *statement;
    int code;
  };
  // Runs the steps in A and ends A's transaction after each round, so no round is answered inside
  // a transaction begun before B's latest changes.
  auto expect = [&](const std::vector<Step> &steps, const char *when) {
    for (const Step &s : steps) {
      Outcome o = run(*a, s.statement);
      EXPECT_EQ(o.code, s.code) << when << ": " << s.statement << " " << (o.code ? lastErrorText(*a) : "");
    }
    EXPECT_EQ(run(*a, "ENDTRANSACTION").code, 0);
  };
  // This round has to come before B creates anything: it makes A look for the objects while they
  // do not exist, so a stale answer would show up in the next round.
  expect({{"FORM OPEN F1 1", 4008}, {"WINDOW OPEN ('W1') AT CENTER", 7205}}, "before");
  makeF1(*b);
  EXPECT_EQ(codes(*b, {"ADD displays LET UniqueDispDirName = \"" + key("D1") + "\"", placed("D1", "F1", 2),
                       "CREATE DISPLAY D1 IN VAK",
                       "ADD windows LET UniqueWinDirName = \"" + key("W1") + "\" WinHght = 6 WinWdth = 30",
                       "CREATE WINDOW W1 IN VAK", "ENDTRANSACTION"}),
            (std::vector<int>(6, 0)))
      << serverLog();
  expect({{"FORM OPEN F1 1", 0},
          {"FORM CLOSE", 0},
          {"FORM OPEN D1 1", 0},
          {"FORM CLOSE", 0},
          {"WINDOW OPEN ('W1') AT CENTER", 0},
          {"WINDOW CLOSE ('W1')", 0}},
         "created");
  EXPECT_EQ(codes(*b, {"RENAME FORM F1 AS F9", "ERASE WINDOW W1", "ENDTRANSACTION"}), (std::vector<int>{0, 0, 0}))
      << serverLog();
  // A form named directly and one named by a text in parentheses fail with different codes, 4008
  // and 3516, so both ways are tried. D1 still opens because its member record followed the RENAME
  // to F9.
  expect({{"FORM OPEN F1 1", 4008},
          {"FORM OPEN ('F1') 1", 3516},
          {"FORM OPEN F9 1", 0},
          {"FORM CLOSE", 0},
          {"FORM OPEN D1 1", 0},
          {"FORM CLOSE", 0},
          {"WINDOW OPEN ('W1') AT CENTER", 7205}},
         "renamed");
  EXPECT_EQ(codes(*b, {"ERASE DISPLAY D1", "ERASE FORM F9", "ENDTRANSACTION"}), (std::vector<int>{0, 0, 0}))
      << serverLog();
  expect({{"FORM OPEN F9 1", 4008}, {"FORM OPEN ('F9') 1", 3516}, {"FORM OPEN ('D1') 1", 3516}}, "erased");
  endSession(*a);
  endSession(*b);
}

}  // namespace
