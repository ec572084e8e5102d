// The definitions file (database file 99) of a database made in the test's
// folder: the definition records of forms, displays and menus in sub-file 1
// with indexes 21, 22 and 23, the window records of sub-file 3 with indexes
// 24 and 25, and the readers the forms and window run times use.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "dictionary/definitions/fd_records.h"
#include "dictionary/formdefs/fd_definitions.h"
#include "dictionary/formdefs/fd_windows.h"
#include "dictionary_fixture.h"
#include "runtime/memory/tree_pool.h"
#include "runtime/values/bytes.h"

namespace {

// Object ids carry 1 in the high word and the object's number in the low word. The numbers here
// begin just above 66536, the id of the built-in back screen, so no test object collides with it.
constexpr int32_t kF1 = 65536 + 1001, kF2 = 65536 + 1002, kD1 = 65536 + 1003, kM1 = 65536 + 1004;

// The helpers build records in memory, store them through the same calls the product code offers,
// and read the raw sub-files and indexes back. A test can thus check a call's return code and also
// what it left in the file.
class DefinitionFileTest : public DictionaryTest {
 protected:
  // The base class comes first because db.path() belongs to the database it sets up. The
  // definitions file has to exist before a test writes to it, and the node pool before FDLoadForm
  // is called.
  void SetUp() override {
    DictionaryTest::SetUp();
    ASSERT_EQ(MKTWriteDefinitions(db.path()), 0);
    ASSERT_EQ(TRInitPool(), 0);  // the run-time nodes of a loaded form
  }

  // A record of the object: the header of a form or menu (member = id), a
  // display header (member 0) or a display member placing a form.
  static std::vector<uint8_t> record(int kind, int32_t id, const char *name, int32_t member, const char *memberName,
                                     bool longFormat) {
    // The buffer has the long size for both formats, and the bytes not set stay zero. The format
    // word alone marks a record as short; the writer then stores just its first 80 bytes.
    std::vector<uint8_t> r(FD_LONG_RECORD, 0);
    BYTPut32LE(r.data() + DR_ID, uint32_t(id));
    FDPadName(name, reinterpret_cast<char *>(r.data() + DR_NAME), 0);
    r[DR_KIND] = uint8_t(kind);
    BYTPut32LE(r.data() + DR_MEMBER, uint32_t(member));
    FDPadName(memberName, reinterpret_cast<char *>(r.data() + DR_MEMBER_NAME), 0);
    BYTPut16LE(r.data() + DR_FORMAT, longFormat ? FD_FORMAT_LONG : FD_FORMAT_SHORT);
    return r;
  }
  static std::vector<uint8_t> member(int32_t display, const char *name, int32_t form, const char *formName, int row,
                                     int column, int down, int across, bool longFormat = false) {
    // The record's id and name are those of the display, while the member id and name are those of
    // the placed form. Row and column give the place, down and across how often the form is
    // repeated in each direction.
    std::vector<uint8_t> r = record(14, display, name, form, formName, longFormat);
    BYTPut16LE(r.data() + DR_ROW, uint16_t(row));
    BYTPut16LE(r.data() + DR_COLUMN, uint16_t(column));
    BYTPut16LE(r.data() + DR_REPEAT1, uint16_t(down));
    BYTPut16LE(r.data() + DR_REPEAT2, uint16_t(across));
    r[DR_ARRANGE] = 'C';
    return r;
  }
  // All records passed in must belong to one object, since the file is opened for the id of the
  // first, and there must be at least one. Writing stops at the first failure, but the file is
  // closed in either case. An error from opening or writing wins over one from closing.
  static int16_t write(const std::vector<std::vector<uint8_t>> &records) {
    FDDefinitionFile f;
    int32_t id = int32_t(BYTGet32LE(records[0].data() + DR_ID));
    int16_t rc = FDOpenFile(2, nullptr, &id, &f);
    for (size_t i = 0; rc == 0 && i < records.size(); ++i) rc = FDWriteRecord(records[i].data(), &f);
    int16_t closed = FDCloseFile(true, &f);
    return rc ? rc : closed;
  }
  // Every record of sub-file 1 in file order.
  static std::vector<std::vector<uint8_t>> all() {
    std::vector<std::vector<uint8_t>> out;
    ESFILE f;
    EXPECT_EQ(EIOOpen("vak0099", FD_DEFINITION_SUBFILE, 0, &f), 0);
    uint8_t b[FD_WINDOW_ROOM];
    // EIONext takes the room in n and returns the record's length in it, so n has to be set back
    // before the next call. Otherwise a short record would limit the room for the one after it.
    int n = sizeof b;
    RecordAddress at;
    while (EIONext(&f, &at, b, &n) == 0) {
      out.emplace_back(b, b + n);
      n = sizeof b;
    }
    EIOClose(&f);
    return out;
  }
  // The entries of an index of file 99 as {key bytes, address block}.
  static std::vector<std::string> keys(int index, int length) {
    std::vector<std::string> out;
    BTHandle h;
    // Bounds of all zero and all 0xFF bytes enclose every key of this length. The entry's address
    // is put behind the key bytes, so a comparison of two results also notices an entry that
    // points to another record.
    std::vector<uint8_t> low(size_t(length), 0), high(size_t(length), 0xFF);
    BTKey lo, hi;
    lo.value = ValueDescriptor{17, 1, 0, int16_t(length), low.data()};
    hi.value = ValueDescriptor{17, 1, 0, int16_t(length), high.data()};
    EXPECT_EQ(BTOpen("vak0099", index, lo.value, 0, &h), 0);
    BTCursor c;
    for (int16_t rc = BTFind(&h, lo, BT_OP_RANGE, &hi, &c); rc == 0; rc = BTFindNext(&h, BT_OP_RANGE, &hi, &c))
      out.push_back(std::string(reinterpret_cast<const char *>(c.entry.value.data), size_t(length)) + "@" +
                    std::to_string(c.entry.address.TblockNum) + "." + std::to_string(c.entry.address.TOffset));
    BTClose(&h);
    return out;
  }
  // The message of the code with the arguments the call pushed.
  static std::string message(int code) {
    // This has to follow the call under test directly, because the text is completed from
    // arguments that call left behind. The tests use clearOutcome beforehand to drop those of
    // earlier failures.
    ERRRaise(code);
    return ERRLastMessage();
  }
  // A compiled header of rows × columns for the form.
  static void compiled(int32_t id, int rows, int columns) {
    // In the header the columns come before the rows, at offsets 6 and 8, the reverse of the
    // parameter order.
    std::vector<uint8_t> h(40, 0);
    BYTPut32LE(h.data(), uint32_t(id));
    BYTPut16LE(h.data() + 6, uint16_t(columns));
    BYTPut16LE(h.data() + 8, uint16_t(rows));
    ASSERT_EQ(FDStoreCompiled(id, h.data(), int(h.size()), {}), 0);
  }
  static std::vector<uint8_t> window(int32_t id, const char *name, bool longFormat) {
    // Zero filling leaves the three text lengths at 0 until FDSetWindowTexts is used. Style, class
    // and position are set for the long format alone, because a short record ends before them.
    std::vector<uint8_t> r(FD_WINDOW_ROOM, 0);
    r[WR_ORIGIN] = 2;
    BYTPut16LE(r.data() + WR_TAG, 7);
    BYTPut16LE(r.data() + WR_HEIGHT, 6);
    BYTPut16LE(r.data() + WR_WIDTH, 30);
    r[WR_FOREGROUND] = 4;
    std::memcpy(r.data() + WR_BORDER_CHARS, "+-+|+-+|", 8);
    BYTPut16LE(r.data() + WR_SHORT_MARK, longFormat ? 0 : 1);
    FDPadName(name, reinterpret_cast<char *>(r.data() + WR_NAME), 0);
    BYTPut16LE(r.data() + WR_NAME_LENGTH, uint16_t(std::strlen(name)));
    BYTPut32LE(r.data() + WR_ID, uint32_t(id));
    BYTPut16LE(r.data() + WR_FORMAT, longFormat ? FD_FORMAT_LONG : FD_FORMAT_SHORT);
    if (longFormat) {
      BYTPut16LE(r.data() + WR_STYLE, 0x41);
      r[WR_CLASS] = 3;
      BYTPut32LE(r.data() + WR_POSITION1, 1234);
    }
    return r;
  }
  // Works like write() for a single window: the file is closed even after a failure, and the first
  // error is the one returned.
  static int16_t writeWindow(const std::vector<uint8_t> &r) {
    FDWindowFile f;
    int32_t id = int32_t(BYTGet32LE(r.data() + WR_ID));
    int16_t rc = FDOpenWindowFile(2, nullptr, &id, &f);
    if (rc == 0) rc = FDWriteWindow(r.data(), &f);
    int16_t closed = FDCloseWindowFile(true, &f);
    return rc ? rc : closed;
  }
  static std::vector<std::vector<uint8_t>> windows() {
    std::vector<std::vector<uint8_t>> out;
    ESFILE f;
    EXPECT_EQ(EIOOpen("vak0099", FD_WINDOW_SUBFILE, 0, &f), 0);
    // The buffer is larger than FD_WINDOW_ROOM, so a record stored too long would show its real
    // length here.
    uint8_t b[1200];
    int n = sizeof b;
    RecordAddress at;
    while (EIONext(&f, &at, b, &n) == 0) {
      out.emplace_back(b, b + n);
      n = sizeof b;
    }
    EIOClose(&f);
    return out;
  }
};

TEST_F(DefinitionFileTest, RecordsOfBothFormatsAreWrittenWithTheirKeys) {
  std::vector<uint8_t> form = record(11, kF1, "F1", kF1, "F1", true);
  form[DR_VALUE_FLAG] = 1;
  BYTPut16LE(form.data() + DR_WIDTH, 40);
  std::vector<uint8_t> shortForm = record(11, kF2, "F2", kF2, "F2", false);
  ASSERT_EQ(write({form}), 0);
  ASSERT_EQ(write({shortForm}), 0);
  std::vector<std::vector<uint8_t>> stored = all();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0], form);
  // The older format stops after offset 79.
  EXPECT_EQ(stored[1], std::vector<uint8_t>(shortForm.begin(), shortForm.begin() + 80));
  // Key 21 the id, key 22 the padded name, key 23 id and member id.
  std::vector<std::string> byId = keys(FD_ID_INDEX, 4), byMember = keys(FD_MEMBER_INDEX, 8);
  ASSERT_EQ(byId.size(), 2u);
  // The id is stored little-endian: 65536 + 1001 is 0x000103E9, giving E9 03 01 00. The length is
  // passed to the string because the key contains a zero byte.
  EXPECT_EQ(byId[0].substr(0, 4), std::string("\xE9\x03\x01\x00", 4));
  ASSERT_EQ(byMember.size(), 2u);
  // A form is its own member, so key 23 holds the same id twice.
  EXPECT_EQ(byMember[1].substr(0, 8), std::string("\xEA\x03\x01\x00\xEA\x03\x01\x00", 8));
  EXPECT_EQ(keys(FD_NAME_INDEX, 18).size(), 2u);
  // Found by its name in any case.
  int32_t id = 0;
  EXPECT_EQ(FDFormId("f1", &id), 0);
  EXPECT_EQ(id, kF1);
  EXPECT_EQ(FDFormId("F2", &id), 0);
  EXPECT_EQ(id, kF2);
}

TEST_F(DefinitionFileTest, ASecondRecordOfTheSameIdAndMemberChangesNothing) {
  ASSERT_EQ(write({record(14, kD1, "D1", 0, "D1", true), member(kD1, "D1", kF1, "F1", 1, 1, 1, 1, true)}), 0);
  std::vector<std::vector<uint8_t>> before = all();
  std::vector<std::string> k21 = keys(21, 4), k22 = keys(22, 18), k23 = keys(23, 8);
  // The id alone may repeat, as the header and member above show, but the pair of id and member
  // may not. The new record has another place and other repeats, so an overwrite would be visible.
  // Comparing all three indexes makes sure that no entry is left from the refused write.
  EXPECT_EQ(write({member(kD1, "D1", kF1, "F1", 5, 5, 2, 2, true)}), 2501);
  EXPECT_EQ(all(), before);
  EXPECT_EQ(keys(21, 4), k21);
  EXPECT_EQ(keys(22, 18), k22);
  EXPECT_EQ(keys(23, 8), k23);
}

TEST_F(DefinitionFileTest, DeletingRemovesEveryRecordOfTheId) {
  ASSERT_EQ(write({record(11, kF1, "F1", kF1, "F1", true)}), 0);
  // The second member places F2, which has no record of its own: writing a display does not
  // require its forms to exist.
  ASSERT_EQ(write({record(14, kD1, "D1", 0, "D1", true), member(kD1, "D1", kF1, "F1", 1, 1, 1, 1, true),
                   member(kD1, "D1", kF2, "F2", 4, 1, 1, 1, true)}),
            0);
  ASSERT_EQ(FDDeleteDefinition("D1", 2, kD1), 0);
  // Three records shared the id of D1. The form it placed stays, with one entry in each index.
  std::vector<std::vector<uint8_t>> left = all();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(BYTGet32LE(left[0].data() + DR_ID), uint32_t(kF1));
  EXPECT_EQ(keys(21, 4).size(), 1u);
  EXPECT_EQ(keys(22, 18).size(), 1u);
  EXPECT_EQ(keys(23, 8).size(), 1u);
  clearOutcome();
  EXPECT_EQ(FDDeleteDefinition("D1", 2, kD1), 7208);
  EXPECT_EQ(message(7208), "The definitions file has no record for the object, or its index 21 failed.");
}

TEST_F(DefinitionFileTest, RenamingAFormRenamesTheDisplaysThatPlaceIt) {
  ASSERT_EQ(write({record(11, kF1, "F1", kF1, "F1", true)}), 0);
  ASSERT_EQ(write({record(11, kF2, "F2", kF2, "F2", true)}), 0);
  ASSERT_EQ(write({member(kD1, "D1", kF1, "F1", 1, 1, 1, 1), member(kD1, "D1", kF2, "F2", 3, 1, 1, 1)}), 0);
  // A taken form name is refused and nothing changes.
  std::vector<std::vector<uint8_t>> before = all();
  // The new name differs from F2 in case alone and still counts as taken.
  EXPECT_EQ(FDRenameDefinition("F1", 2, "f2", 2, kF1, 11), 2501);
  EXPECT_EQ(all(), before);
  int32_t id = 0;
  EXPECT_EQ(FDFormId("F1", &id), 0);
  // The form's own record holds the name twice, as name and as member name, and both change. The
  // display's member that places F1 gets the new member name, while the one placing F2 keeps its
  // own. The checks by position rely on the records keeping their order in the file.
  ASSERT_EQ(FDRenameDefinition("F1", 2, "F9", 2, kF1, 11), 0);
  std::vector<std::vector<uint8_t>> after = all();
  ASSERT_EQ(after.size(), 4u);
  auto name = [](const std::vector<uint8_t> &r, int at) { return std::string(r.begin() + at, r.begin() + at + 18); };
  EXPECT_EQ(name(after[0], DR_NAME), "F9                ");
  EXPECT_EQ(name(after[0], DR_MEMBER_NAME), "F9                ");
  EXPECT_EQ(name(after[2], DR_MEMBER_NAME), "F9                ");
  EXPECT_EQ(name(after[3], DR_MEMBER_NAME), "F2                ");
  EXPECT_EQ(FDFormId("F9", &id), 0);
  EXPECT_EQ(id, kF1);
  EXPECT_EQ(FDFormId("F1", &id), 7207);
  // A display may take a name held already (by the form F2 here).
  ASSERT_EQ(FDRenameDefinition("D1", 2, "F2", 2, kD1, 14), 0);
  after = all();
  EXPECT_EQ(name(after[2], DR_NAME), "F2                ");
  EXPECT_EQ(name(after[3], DR_NAME), "F2                ");
  // The id decides which records are renamed. D1 no longer exists as a name by now, but the 7208
  // comes from an id without records.
  EXPECT_EQ(FDRenameDefinition("D1", 2, "D2", 2, 65536 + 1999, 14), 7208);
}

TEST_F(DefinitionFileTest, TheSizeOfAFormOrDisplay) {
  std::vector<uint8_t> wide = record(11, kF1, "F1", kF1, "F1", true);
  BYTPut16LE(wide.data() + DR_WIDTH, 40);
  BYTPut16LE(wide.data() + DR_HEIGHT, 12);
  BYTPut32LE(wide.data() + DR_POSITION1, 104);
  BYTPut32LE(wide.data() + DR_POSITION2, 108);
  ASSERT_EQ(write({wide}), 0);
  int16_t rows = 0, columns = 0;
  int found = 0;
  int32_t a = 0, b = 0;
  // A format-45 form gives its size from its own record, so no compiled header is needed here. The
  // last two results arrive in swapped order: a receives DR_POSITION2 and b DR_POSITION1.
  ASSERT_EQ(FDFormInfo("F1", nullptr, &rows, &columns, &found, &a, &b), 0);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(rows, 12);
  EXPECT_EQ(columns, 40);
  EXPECT_EQ(a, 108);
  EXPECT_EQ(b, 104);
  // The same found by id.
  ASSERT_EQ(FDFormInfo(nullptr, &kF1, &rows, &columns, &found, nullptr, nullptr), 0);
  EXPECT_EQ(rows, 12);

  // A format-40 display: each placed form's compiled size, repeated; the
  // largest extent of each kind is kept.
  compiled(kF2, 3, 10);
  compiled(kM1, 2, 30);
  ASSERT_EQ(write({member(kD1, "D1", kF2, "F2", 2, 5, 2, 1), member(kD1, "D1", kM1, "M1", 1, 1, 1, 2)}), 0);
  ASSERT_EQ(FDFormInfo("D1", nullptr, &rows, &columns, &found, &a, &b), 0);
  // F2 starts at row 2 and is repeated twice down with 3 rows each, so it ends at row 7. M1 ends
  // at row 2, so 7 is kept.
  EXPECT_EQ(rows, 2 + 2 * 3 - 1);
  // M1 starts at column 1 and is repeated twice across with 30 columns each, so it ends at column
  // 60. F2 ends at 5 + 10 - 1 = 14. The two results therefore come from different members.
  EXPECT_EQ(columns, 1 + 2 * 30 - 1);
  EXPECT_EQ(a, FD_NOT_GIVEN);
  EXPECT_EQ(b, FD_NOT_GIVEN);
  // A format-40 form takes its compiled size.
  ASSERT_EQ(write({record(11, kF2, "F2", kF2, "F2", false)}), 0);
  ASSERT_EQ(FDFormInfo("F2", nullptr, &rows, &columns, &found, nullptr, nullptr), 0);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(columns, 10);
}

TEST_F(DefinitionFileTest, TheSizeRefusals) {
  // The presets differ from what the calls would set, so an untouched size and a cleared found
  // flag can be told apart. A blank name is no error: it returns 0 with found at 0.
  int16_t rows = -5, columns = -5;
  int found = 1;
  EXPECT_EQ(FDFormInfo("      ", nullptr, &rows, &columns, &found, nullptr, nullptr), 0);
  EXPECT_EQ(found, 0);
  EXPECT_EQ(rows, -5);
  clearOutcome();
  EXPECT_EQ(FDFormInfo("Nope", nullptr, &rows, &columns, &found, nullptr, nullptr), 7206);
  EXPECT_EQ(found, 0);
  // Raised once, by FDFormInfo itself, with the name.
  EXPECT_EQ(lastRaised(), 7206);
  EXPECT_EQ(std::string(ERRLastMessage()), "No form or display Nope is defined.");
  ASSERT_EQ(write({record(19, kM1, "M1", kM1, "M1", true)}), 0);
  // M1 exists, but a menu has no size, which gets its own code instead of the one for an unknown
  // name.
  EXPECT_EQ(FDFormInfo("M1", nullptr, &rows, &columns, &found, nullptr, nullptr), 4054);
  // Two ids under one name.
  compiled(kF1, 2, 2);
  ASSERT_EQ(write({member(kD1, "D1", kF1, "F1", 1, 1, 1, 1)}), 0);
  // Display names need not be unique, so this write succeeds. The lookup by name then cannot
  // choose between two ids and gives 7869.
  ASSERT_EQ(write({member(kD1 + 1, "D1", kF1, "F1", 1, 1, 1, 1)}), 0);
  EXPECT_EQ(FDFormInfo("D1", nullptr, &rows, &columns, &found, nullptr, nullptr), 7869);
  // A format-45 display of members only gives no size.
  ASSERT_EQ(write({member(kD1 + 2, "D3", kF1, "F1", 1, 1, 1, 1, true)}), 0);
  EXPECT_EQ(FDFormInfo("D3", nullptr, &rows, &columns, &found, nullptr, nullptr), 7213);
  // An id without records.
  int32_t none = 65536 + 1999;
  // A failed search by id gives 7208, where a failed search by name gave 7206.
  EXPECT_EQ(FDFormInfo(nullptr, &none, &rows, &columns, &found, nullptr, nullptr), 7208);
  EXPECT_EQ(found, 0);
}

TEST_F(DefinitionFileTest, TheIdOfANamedForm) {
  int32_t id = 0;
  clearOutcome();
  EXPECT_EQ(FDFormId(nullptr, &id), 7207);
  EXPECT_EQ(FDFormId("", &id), 7207);
  // A null, an empty and an unknown name share one code. The unknown name comes last because the
  // message checked next has to contain it.
  EXPECT_EQ(FDFormId("Nope", &id), 7207);
  EXPECT_EQ(message(7207), "No form Nope is defined, or no form name was given.");
}

TEST_F(DefinitionFileTest, LoadingAFormGivesItsNodes) {
  std::vector<uint8_t> f1 = record(11, kF1, "F1", kF1, "F1", true);
  f1[DR_VALUE_FLAG] = 1;
  BYTPut16LE(f1.data() + DR_VALUE_SIZE, 7);
  BYTPut16LE(f1.data() + DR_WIDTH, uint16_t(-1));
  ASSERT_EQ(write({f1}), 0);
  std::vector<uint8_t> f2 = record(11, kF2, "F2", kF2, "F2", false);
  BYTPut16LE(f2.data() + DR_VALUE_SIZE, 5);
  ASSERT_EQ(write({f2}), 0);
  FDRuntimeForm form;
  form.name = "F1";
  ASSERT_EQ(FDLoadForm(&form, nullptr), 0);
  EXPECT_EQ(form.id, kF1);
  EXPECT_EQ(form.count, 1);
  EXPECT_EQ(form.valueSize, 7);
  // The nodes live in the tree pool and are linked by handles. A handle is turned into a pointer
  // before each use, and TR_NULL_HANDLE ends the chain.
  auto *n = static_cast<uint8_t *>(TRHandleToPtr(form.first));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(BYTGet32LE(n + FN_ID), uint32_t(kF1));
  // Bit 0x8000 marks a node made from a long-format record, which is why the unsigned getter is
  // used. The low part is 1 for a form loaded by itself.
  EXPECT_EQ(BYTGetU16LE(n + FN_FLAGS), 0x8001);
  // Not framed, format 45 and no width: row and column 0.
  EXPECT_EQ(BYTGet16LE(n + FN_ROW), 0);
  EXPECT_EQ(BYTGet16LE(n + FN_COLUMN), 0);
  EXPECT_EQ(BYTGet16LE(n + FN_REPEAT1), 1);
  EXPECT_EQ(BYTGet16LE(n + FN_WIDTH), -1);
  EXPECT_EQ(n[FN_BYTE0], 1);
  EXPECT_EQ(BYTGet16LE(n + FN_NEXT), TR_NULL_HANDLE);
  // A framed output window gives 1 and 1.
  DDHooks().outputFramed = [] { return true; };
  // The same structure is loaded again, this time by id, and the node pointer has to be fetched
  // anew from its first handle.
  ASSERT_EQ(FDLoadForm(&form, &kF1), 0);
  n = static_cast<uint8_t *>(TRHandleToPtr(form.first));
  EXPECT_EQ(BYTGet16LE(n + FN_ROW), 1);
  // The hook is global and would otherwise frame the loads that follow, in this test and in later
  // ones.
  DDHooks().outputFramed = nullptr;

  // A display: its header makes no node, each member one, the value size
  // the sum of size × repeats.
  std::vector<uint8_t> m1 = member(kD1, "D1", kF1, "F1", 2, 3, 2, 1), m2 = member(kD1, "D1", kF2, "F2", 9, 1, 1, 3);
  BYTPut16LE(m2.data() + DR_ORDER, 4);
  ASSERT_EQ(write({m1, m2}), 0);
  FDRuntimeForm display;
  display.name = "d1";
  ASSERT_EQ(FDLoadForm(&display, nullptr), 0);
  EXPECT_EQ(display.id, kD1);
  EXPECT_EQ(display.count, 2);
  // The value sizes come from the records of the placed forms, since the members leave theirs at
  // 0. F1 gives 7 * 2 = 14 and F2 gives 5 * 3 = 15, together 29.
  EXPECT_EQ(display.valueSize, 7 * 2 * 1 + 5 * 1 * 3);
  n = static_cast<uint8_t *>(TRHandleToPtr(display.first));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(BYTGet32LE(n + FN_ID), uint32_t(kF1));
  EXPECT_EQ(BYTGet16LE(n + FN_VALUE_SIZE), 7);
  EXPECT_EQ(BYTGet16LE(n + FN_ROW), 2);
  EXPECT_EQ(BYTGet16LE(n + FN_COLUMN), 3);
  EXPECT_EQ(n[FN_ARRANGE], 'C');
  EXPECT_EQ(BYTGet16LE(n + FN_FLAGS), 0);
  auto *second = static_cast<uint8_t *>(TRHandleToPtr(BYTGet16LE(n + FN_NEXT)));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(BYTGet32LE(second + FN_ID), uint32_t(kF2));
  // For a member the low part of the flags is its DR_ORDER, here 4. Bit 0x8000 is absent because
  // the member has the short format.
  EXPECT_EQ(BYTGet16LE(second + FN_FLAGS), 4);
  EXPECT_EQ(BYTGet16LE(second + FN_REPEAT2), 3);
  EXPECT_EQ(BYTGet16LE(second + FN_NEXT), TR_NULL_HANDLE);

  ASSERT_EQ(write({record(14, kD1 + 1, "D2", 0, "D2", true), member(kD1 + 1, "D2", kF1, "F1", 1, 1, 1, 1, true)}),
            0);
  FDRuntimeForm withHeader;
  withHeader.name = "D2";
  ASSERT_EQ(FDLoadForm(&withHeader, nullptr), 0);
  // Two records were written under this id, but the header adds no node.
  EXPECT_EQ(withHeader.count, 1);
  n = static_cast<uint8_t *>(TRHandleToPtr(withHeader.first));
  EXPECT_EQ(BYTGetU16LE(n + FN_FLAGS), 0x8000);
  EXPECT_EQ(n[FN_BYTE0], 1);  // copied from F1's header

  FDRuntimeForm missing;
  missing.name = "Nope";
  EXPECT_EQ(FDLoadForm(&missing, nullptr), 7207);
}

TEST_F(DefinitionFileTest, AMemberWhoseFormHasNoHeaderIsRefused) {
  std::vector<uint8_t> m = member(kD1, "D1", kF1, "F1", 1, 1, 1, 1);
  clearOutcome();
  // The lookup uses the id in the record passed in. Nothing has been stored at this point, so it
  // fails with the code for an id without records.
  EXPECT_EQ(FDReadHeaderById(m.data()), 7208);
  // The member itself can be written without its form; the missing header is noticed when the
  // display is loaded.
  ASSERT_EQ(write({m}), 0);
  FDRuntimeForm display;
  display.name = "D1";
  EXPECT_EQ(FDLoadForm(&display, nullptr), 7208);
}

TEST_F(DefinitionFileTest, AnEightyByteRecordReadsAsTheOlderFormat) {
  ASSERT_EQ(write({record(11, kF1, "F1", kF1, "F1", false)}), 0);
  FDRuntimeForm form;
  ASSERT_EQ(FDLoadForm(&form, &kF1), 0);
  auto *n = static_cast<uint8_t *>(TRHandleToPtr(form.first));
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(BYTGet16LE(n + FN_FLAGS), 1);  // no 0x8000
  // A short-format form starts at row 1 even without a frame, where the long-format F1 without a
  // width started at 0. The fields checked below are not part of the 80 stored bytes and must read
  // as zero, not as leftovers.
  EXPECT_EQ(BYTGet16LE(n + FN_ROW), 1);
  EXPECT_EQ(BYTGet32LE(n + FN_EXTENT1), 0u);
  EXPECT_EQ(BYTGet16LE(n + FN_WIDTH), 0);
  EXPECT_EQ(BYTGet32LE(n + FN_POSITION1), 0u);
  // Its size is its compiled one; without compiled records there is none.
  int16_t rows = 0, columns = 0;
  int found = 0;
  EXPECT_EQ(FDFormInfo("F1", nullptr, &rows, &columns, &found, nullptr, nullptr), 7208);
  // The stored definition is the same before and after this call. Adding the compiled header alone
  // turns the 7208 into a size of 4 by 20.
  compiled(kF1, 4, 20);
  ASSERT_EQ(FDFormInfo("F1", nullptr, &rows, &columns, &found, nullptr, nullptr), 0);
  EXPECT_EQ(rows, 4);
  EXPECT_EQ(columns, 20);
}

TEST_F(DefinitionFileTest, WindowRecordsOfBothFormats) {
  ASSERT_EQ(writeWindow(window(kF1, "W1", false)), 0);
  std::vector<uint8_t> w2 = window(kF2, "W2", true);
  // With three empty texts and false as the last argument the record still grows by one byte, to
  // 221.
  FDSetWindowTexts(w2.data(), "", "", "", false);
  ASSERT_EQ(writeWindow(w2), 0);
  std::vector<uint8_t> w3 = window(kD1, "W3", true);
  FDSetWindowTexts(w3.data(), "Title", "ab", "xyz", true);
  ASSERT_EQ(writeWindow(w3), 0);
  std::vector<std::vector<uint8_t>> stored = windows();
  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].size(), 88u);
  EXPECT_EQ(stored[1].size(), 221u);
  // Each text is stored with its NUL: Title takes 5 + 1, ab 2 + 1 and xyz 3 + 1, so the record has
  // 233 bytes. The stored text lengths include the NUL as well.
  EXPECT_EQ(stored[2].size(), 220u + 6 + 3 + 4);
  EXPECT_EQ(std::string(stored[2].begin() + WR_TEXTS, stored[2].begin() + WR_TEXTS + 13),
            std::string("Title\0ab\0xyz\0", 13));
  EXPECT_EQ(BYTGet16LE(stored[2].data() + WR_TEXT1_LENGTH), 6);
  EXPECT_EQ(BYTGet16LE(stored[2].data() + WR_TEXT2_LENGTH), 3);
  EXPECT_EQ(BYTGet16LE(stored[2].data() + WR_TEXT3_LENGTH), 4);
  // A second window of one id is refused.
  EXPECT_EQ(writeWindow(window(kF1, "W9", false)), 2501);
  EXPECT_EQ(windows().size(), 3u);

  // Read back by name in any case and by id; a short record has no texts.
  uint8_t r[FD_WINDOW_ROOM];
  // The buffer is not initialised, so the text length of 0 checked below has to be set by the
  // reader: the 88 stored bytes of a short record end before it.
  ASSERT_EQ(FDReadWindow("w1", nullptr, r), 0);
  EXPECT_EQ(BYTGet32LE(r + WR_ID), uint32_t(kF1));
  EXPECT_EQ(BYTGet16LE(r + WR_TEXT2_LENGTH), 0);
  ASSERT_EQ(FDReadWindow(nullptr, &kD1, r), 0);
  EXPECT_EQ(std::memcmp(r, stored[2].data(), stored[2].size()), 0);
  int32_t id = 0;
  ASSERT_EQ(FDWindowId("W2", &id), 0);
  EXPECT_EQ(id, kF2);
  clearOutcome();
  EXPECT_EQ(FDReadWindow("Nope", nullptr, r), 7205);
  EXPECT_EQ(message(7205), "The window Nope is not defined.");
  int32_t none = 65536 + 1999;
  // By id the failure is 7208, by name it is 7205.
  EXPECT_EQ(FDReadWindow(nullptr, &none, r), 7208);
}

TEST_F(DefinitionFileTest, ALongShortRecordReadsWithoutTexts) {
  // A record of 200 bytes (shorter than 220) whose text lengths would say otherwise.
  std::vector<uint8_t> w = window(kF1, "W1", true);
  BYTPut16LE(w.data() + WR_TEXT2_LENGTH, 9);
  // The record is added with the low-level calls because FDWriteWindow would choose the length
  // itself, and this case needs 200 bytes in the long format.
  ESFILE f;
  ASSERT_EQ(EIOOpen("vak0099", FD_WINDOW_SUBFILE, 2, &f), 0);
  RecordAddress at;
  ASSERT_EQ(EIOAdd(&f, &at, w.data(), 200), 0);
  EIOClose(&f);
  BTHandle h;
  uint8_t key[4];
  BYTPut32LE(key, uint32_t(kF1));
  BTKey k = FDIdKey(key);
  // EIOAdd filled in the address of the new record, and the index entry has to carry it for the
  // reader to find the record. No name entry is made, so this window can be read by its id but not
  // by its name.
  k.address = at;
  ASSERT_EQ(BTOpen("vak0099", FD_WINDOW_ID_INDEX, k.value, 2, &h), 0);
  ASSERT_EQ(BTAdd(&h, k, 1), 0);
  BTClose(&h);
  uint8_t r[FD_WINDOW_ROOM];
  ASSERT_EQ(FDReadWindow(nullptr, &kF1, r), 0);
  EXPECT_EQ(BYTGet16LE(r + WR_TEXT2_LENGTH), 0);
  EXPECT_EQ(BYTGet16LE(r + WR_HEIGHT), 6);
}

TEST_F(DefinitionFileTest, TheLongestWindowRecordIsReadBackWhole) {
  std::string t1(256, 'a'), t2(256, 'b'), t3(256, 'c');
  std::vector<uint8_t> w = window(kF1, "W1", true);
  FDSetWindowTexts(w.data(), t1, t2, t3, true);
  // Each text of 256 characters takes 257 bytes with its NUL. The sum is 991, one byte less than
  // FD_WINDOW_ROOM.
  EXPECT_EQ(FDWindowLength(w.data()), 220 + 3 * 257);
  ASSERT_EQ(writeWindow(w), 0);
  uint8_t r[FD_WINDOW_ROOM];
  ASSERT_EQ(FDReadWindow("W1", nullptr, r), 0);
  EXPECT_EQ(std::memcmp(r, w.data(), size_t(FDWindowLength(w.data()))), 0);
  // Longer texts are cut, the third first, so that the record fits.
  std::vector<uint8_t> cut = window(kF2, "W2", true);
  FDSetWindowTexts(cut.data(), std::string(300, 'a'), std::string(300, 'b'), std::string(300, 'c'), true);
  // The first two texts take 301 bytes each with their NUL. Of the 992 bytes that leaves 992 - 220
  // - 602 = 170 for the third, so it alone is shortened and the record fills the room exactly.
  EXPECT_EQ(FDWindowLength(cut.data()), FD_WINDOW_ROOM);
  EXPECT_EQ(BYTGet16LE(cut.data() + WR_TEXT1_LENGTH), 301);
  EXPECT_EQ(BYTGet16LE(cut.data() + WR_TEXT2_LENGTH), 301);
  EXPECT_EQ(BYTGet16LE(cut.data() + WR_TEXT3_LENGTH), 992 - 220 - 602);
  EXPECT_EQ(cut[FD_WINDOW_ROOM - 3], 0);  // text 3 keeps its NUL
}

TEST_F(DefinitionFileTest, TheBackScreenNeedsNoFile) {
  // The file is closed before it is removed, so that later reads cannot be served by a handle that
  // is still open.
  ASSERT_EQ(XFCloseByName("vak0099"), 0);
  std::filesystem::remove(db.file("vak0099"));
  uint8_t r[FD_WINDOW_ROOM];
  ASSERT_EQ(FDReadWindow("backscreen", nullptr, r), 0);
  EXPECT_EQ(BYTGet32LE(r + WR_ID), 66536u);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(r + WR_NAME), 18), "BACKSCREEN        ");
  EXPECT_EQ(BYTGet16LE(r + WR_NAME_LENGTH), 10);
  int32_t id = FD_BACKSCREEN_ID;
  ASSERT_EQ(FDReadWindow(nullptr, &id, r), 0);
  EXPECT_EQ(BYTGet16LE(r + WR_NAME_LENGTH), 10);
  FDRuntimeWindow w;
  ASSERT_EQ(FDLoadWindow("BackScreen", &w), 0);
  EXPECT_EQ(w.id, FD_BACKSCREEN_ID);
  // An ordinary window still needs the file. The check asks for some error and leaves the code
  // open.
  EXPECT_NE(FDReadWindow("W1", nullptr, r), 0);
}

TEST_F(DefinitionFileTest, LoadingAWindowCopiesItsDefinition) {
  // One window of each format is stored, so that the loads below show what is copied for the long
  // format and what stays 0 for the short one.
  std::vector<uint8_t> w1 = window(kF1, "W1", true);
  FDSetWindowTexts(w1.data(), "T", "", "", false);
  w1[WR_FLAGS] = 3;
  ASSERT_EQ(writeWindow(w1), 0);
  ASSERT_EQ(writeWindow(window(kF2, "W2", false)), 0);
  FDRuntimeWindow w;
  ASSERT_EQ(FDLoadWindow("W1", &w), 0);
  EXPECT_EQ(w.id, kF1);
  EXPECT_EQ(w.format, FD_FORMAT_LONG);
  EXPECT_EQ(BYTGet16LE(w.definition + WR_TAG), 7);
  EXPECT_EQ(BYTGet16LE(w.definition + WR_WIDTH), 30);
  EXPECT_EQ(w.definition[WR_FOREGROUND], 4);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(w.definition + WR_BORDER_CHARS), 8), "+-+|+-+|");
  EXPECT_EQ(BYTGet16LE(w.definition + WR_STYLE), 0x41);
  EXPECT_EQ(BYTGet32LE(w.definition + WR_POSITION1), 1234u);
  EXPECT_EQ(w.definition[WR_FLAGS], 3);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(w.definition + WR_TEXTS), 2), std::string("T\0", 2));
  // Not copied: the origin and time.
  EXPECT_EQ(w.definition[WR_ORIGIN], 0);

  FDRuntimeWindow old;
  ASSERT_EQ(FDLoadWindowById(kF2, &old), 0);
  EXPECT_EQ(old.format, FD_FORMAT_SHORT);
  EXPECT_EQ(old.id, kF2);
  EXPECT_EQ(BYTGet16LE(old.definition + WR_HEIGHT), 6);
  // The style is not part of a short record and stays 0, while the height just above it is copied.
  EXPECT_EQ(BYTGet16LE(old.definition + WR_STYLE), 0);
  // A record of another kind takes only the id.
  FDRuntimeWindow other;
  // W2 has the short format, so the load would have changed the format if it had copied the
  // definition. That it still reads as long shows that the value the structure started with was
  // left alone.
  other.kind = 221;
  ASSERT_EQ(FDLoadWindowById(kF2, &other), 0);
  EXPECT_EQ(other.id, kF2);
  EXPECT_EQ(BYTGet16LE(other.definition + WR_HEIGHT), 0);
  EXPECT_EQ(other.format, FD_FORMAT_LONG);
}

TEST_F(DefinitionFileTest, DeletingAndRenamingWindows) {
  ASSERT_EQ(writeWindow(window(kF1, "W1", false)), 0);
  ASSERT_EQ(writeWindow(window(kF2, "W2", false)), 0);
  std::vector<std::vector<uint8_t>> before = windows();
  std::vector<std::string> names = keys(FD_WINDOW_NAME_INDEX, 18);
  // Window names are unique regardless of case, so w2 is refused because of W2. The index entries
  // are compared too, since a rename has to replace the name key.
  EXPECT_EQ(FDRenameWindow("W1", 2, "w2", 2, kF1), 2501);
  EXPECT_EQ(windows(), before);
  EXPECT_EQ(keys(FD_WINDOW_NAME_INDEX, 18), names);
  // The name length is passed beside the name. It grows from 2 to 4 here, and the length stored in
  // the record has to follow.
  ASSERT_EQ(FDRenameWindow("W1", 2, "Wide", 4, kF1), 0);
  uint8_t r[FD_WINDOW_ROOM];
  ASSERT_EQ(FDReadWindow("WIDE", nullptr, r), 0);
  EXPECT_EQ(std::string(reinterpret_cast<char *>(r + WR_NAME), 18), "Wide              ");
  EXPECT_EQ(BYTGet16LE(r + WR_NAME_LENGTH), 4);
  EXPECT_EQ(FDReadWindow("W1", nullptr, r), 7205);
  ASSERT_EQ(FDDeleteWindow("Wide", 4, kF1), 0);
  EXPECT_EQ(windows().size(), 1u);
  EXPECT_EQ(keys(FD_WINDOW_NAME_INDEX, 18).size(), 1u);
  EXPECT_EQ(keys(FD_WINDOW_ID_INDEX, 4).size(), 1u);
  // Deleting and renaming both look for the records by id, so after the deletion both give 7208
  // and not the 7205 of an unknown name.
  EXPECT_EQ(FDDeleteWindow("Wide", 4, kF1), 7208);
  EXPECT_EQ(FDRenameWindow("Wide", 4, "W3", 2, kF1), 7208);
}

}  // namespace
