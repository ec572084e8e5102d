// The document scan (code 29) over hand-built plans: lines as members with
// their byte positions as addresses, a line read again by its address,
// padded and cut lines, a document joined as a second item under the join
// modes, the break flag, and the channels closed by the release.
#include <dirent.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "runtime/os/break_flag.h"
#include "runtime/errors/errors.h"
#include "interpreter/output_settings.h"
#include "set_fixture.h"
#include "interpreter/sets/document_scan.h"

namespace {

// The helpers build a set evaluation by hand: setEval makes the items, describe gives an item its
// document path, docStep adds the plan step that reads it. All of this has to be in place before
// XSSetPrepare or runAll sees the evaluation.
class DocumentScanTest : public SetTest {
 protected:
  void TearDown() override {
    // One test raises the break flag, and no set owns it: left raised, it could end the scans of
    // the tests that follow.
    RTSetBreakFlag(0);
    SetTest::TearDown();
  }

  // A document item's descriptor chained on the set evaluation.
  static void describe(TreePoolHandle eval, int item, const std::string &path) {
    DocPathRecord d;
    d.item = int16_t(item);
    d.directory = 1;
    d.path = path;
    // The new record takes the old head as its successor and then becomes the head itself, so the
    // records stand in reverse order of the calls. The item number in the record ties it to its
    // item.
    d.next = TreePoolHandle(NDWord(eval, SetEvalNode::kDocPaths));
    TreePoolHandle h = NDNew(d);
    BYTPut16LE(NDPeek(eval, SetEvalNode::kSize) + SetEvalNode::kDocPaths, h);
  }
  // The step carries the item number in firstSlot; a null handle as the condition lets every line
  // through.
  static TreePoolHandle docStep(TreePoolHandle eval, int item, TreePoolHandle condition = TR_NULL_HANDLE) {
    RetrievalStep d;
    d.code = XS_DOCUMENT_STEP;
    d.firstSlot = int16_t(item);
    d.predicate = condition;
    d.setEval = eval;
    return step(eval, NDNew(d));
  }
  // A one-item plan over a document of the lines.
  TreePoolHandle document(const std::vector<std::string> &lines, int16_t file = -2, int16_t length = 0) {
    std::string text;
    // Each line gets its line feed, the last one too, so a line's position is the sum of the
    // lengths before it plus one for each.
    for (const std::string &l : lines) text += l + "\n";
    TreePoolHandle eval = setEval({{file, length}});
    describe(eval, 0, db.write("doc.txt", text));
    docStep(eval, 0);
    return eval;
  }
  // The lines of the current member's item, without trailing blanks.
  static std::string line(TreePoolHandle root, int item, int room) {
    // The buffer is padded text without a terminator, so the caller gives the room. After the
    // trimming, an empty line and a line of blanks both come out as "".
    std::string t(reinterpret_cast<const char *>(XSRecordBuffer(root, item)), size_t(room));
    while (!t.empty() && t.back() == ' ') t.pop_back();
    return t;
  }
  // The open descriptors of this process that name the path.
  static int openOn(const std::string &path) {
    int n = 0;
    DIR *d = opendir("/proc/self/fd");
    if (!d) return -1;
    while (dirent *e = readdir(d)) {
      char link[PATH_MAX] = {};
      std::string at = std::string("/proc/self/fd/") + e->d_name;
      // readlink writes no terminator; its result k gives the length. The path must be spelled as
      // the system reports it, absolute and with links resolved, or nothing matches.
      ssize_t k = readlink(at.c_str(), link, sizeof link - 1);
      if (k > 0 && std::string(link, size_t(k)) == path) ++n;
    }
    closedir(d);
    return n;
  }
};

TEST_F(DocumentScanTest, EveryLineIsAMemberAddressedByItsPosition) {
  TreePoolHandle root = XSSetPrepare(document({"first", "", "third"}), nullptr);
  ASSERT_NE(root, TR_NULL_HANDLE);
  XSRequestAll(root);
  ASSERT_EQ(XSSetOpen(root), 0);
  std::vector<int32_t> at;
  std::vector<std::string> text;
  while (XSSetRunOnce(root)) {
    // In the item's entry, byte 1 holds the presence mark and the four bytes from 4 on the line's
    // address, low byte first.
    const uint8_t *item = XSMemberItem(root, 0);
    EXPECT_EQ(item[1], XS_ITEM_PRESENT);
    EXPECT_EQ(BYTGet16LE(item + 8), 0);
    at.push_back(int32_t(BYTGet32LE(item + 4)));
    text.push_back(line(root, 0, 256));
    // The state byte stands just before the text. An empty line is a value too, not a null.
    EXPECT_EQ(XSRecordBuffer(root, 0)[-1], VAL_STATE_VALUE);
  }
  // "first" and its line feed take bytes 0 to 5, the empty line is the single byte 6, and "third"
  // starts at 7.
  EXPECT_EQ(at, (std::vector<int32_t>{0, 6, 7}));
  EXPECT_EQ(text, v({"first", "", "third"}));
  // A member's line is read again by its address; an empty one holds one
  // blank.
  SetView view;
  ASSERT_TRUE(view.load(root));
  // The addresses are out of file order, so reading on from the last position would give the wrong
  // lines.
  for (auto [address, expected] : std::vector<std::pair<int32_t, std::string>>{{7, "third"}, {0, "first"}, {6, " "}}) {
    BYTPut32LE(view.item(0) + 4, uint32_t(address));
    view.item(0)[1] = XS_ITEM_PRESENT;
    // With the read mark off, the fetch has to get the line anew for the address just stored.
    view.read[0] = XS_FLAG_OFF;
    ASSERT_EQ(XSFetchMemberRecords(root), 0);
    const char *t = nullptr;
    int n = 0;
    ASSERT_TRUE(XSDocLine(root, 0, &t, &n));
    EXPECT_EQ(std::string(t, size_t(n)), expected) << address;
    EXPECT_EQ(line(root, 0, 256), expected == " " ? "" : expected);
  }
  XSSetRelease(root);
}

TEST_F(DocumentScanTest, PaddedLinesAndLinesAsLongAsTheRoom) {
  // A length of 0 leaves the room to this setting, so the -2 cases have five characters, while the
  // -3 case brings its own eight.
  XSSettings().documentLineLength = 5;
  // "abcde" fills the five characters exactly and is kept whole, yet the cut error is expected as
  // well. "abcdefghij" loses "fghij", and the next member is "k", not the rest of the cut line.
  struct Case {
    int16_t file, length;
    std::vector<std::string> lines;
    std::vector<std::string> expected;
    int raised;
  } cases[] = {
      {-3, 8, {"ab", "abcdefgh"}, {"ab", "abcdefgh"}, 0},
      {-2, 0, {"abcd", "abcde"}, {"abcd", "abcde"}, XS_ERR_LINE_CUT},
      {-2, 0, {"abcdefghij", "k"}, {"abcde", "k"}, XS_ERR_LINE_CUT},
  };
  for (const Case &k : cases) {
    // Two cases in a row expect the same error, so a code left from the first would hide a missing
    // one in the second.
    ctx()->errorCode = 0;
    SetRunParts run;
    TreePoolHandle root = XSSetPrepare(document(k.lines, k.file, k.length), &run);
    ASSERT_NE(root, TR_NULL_HANDLE);
    XSRequestAll(root);
    ASSERT_EQ(XSSetOpen(root), 0);
    SetView view;
    ASSERT_TRUE(view.load(root));
    std::vector<std::string> got;
    while (XSSetRunOnce(root)) {
      std::string full(reinterpret_cast<const char *>(XSRecordBuffer(root, 0)), size_t(view.bufferLength(0)));
      // The search covers the whole buffer, padding included: the room behind a short line must
      // not be filled with zero bytes.
      EXPECT_EQ(full.find('\0'), std::string::npos);
      got.push_back(line(root, 0, view.bufferLength(0)));
    }
    XSSetRelease(root);
    EXPECT_EQ(got, k.expected) << k.file;
    EXPECT_EQ(ctx()->errorCode, k.raised) << k.file;
  }
}

TEST_F(DocumentScanTest, AnEmptyDocumentJoinedAsTheSecondItem) {
  std::string empty = db.write("empty.txt", "");
  // No line can be paired with a department. The normal join therefore has no members, while the
  // other two modes keep each department with "-" in the document's place.
  const std::tuple<uint8_t, std::vector<std::string>> cases[] = {
      {ND_JOIN_NORMAL, {}},
      {ND_JOIN_COMPLETE, v({"A,-", "B,-", "C,-"})},
      {ND_JOIN_UNRELATED, v({"A,-", "B,-", "C,-"})},
  };
  for (const auto &[mode, expected] : cases) {
    TreePoolHandle eval = setEval({{kDept, kDeptLength}, {-2, 0}}, mode);
    describe(eval, 1, empty);
    scan(eval, 0);
    docStep(eval, 1);
    EXPECT_EQ(runAll(eval), expected) << int(mode);
  }
  // With lines, join mode 3 keeps no combination: every one has a line.
  TreePoolHandle eval = setEval({{kDept, kDeptLength}, {-2, 0}}, ND_JOIN_UNRELATED);
  describe(eval, 1, db.write("one.txt", "x\n"));
  scan(eval, 0);
  docStep(eval, 1);
  // The step has no condition, so "x" pairs with A, B and C alike and none is left over.
  EXPECT_EQ(runAll(eval), v({}));
}

TEST_F(DocumentScanTest, TheBreakFlagEndsTheSetWhileTheConditionIsFalse) {
  TreePoolHandle eval = setEval({{-2, 0}});
  describe(eval, 0, db.write("doc.txt", "a\nb\nc\n"));
  // No line meets 1 = 2, so a single run would pass over a, b and c in search of a member; the
  // flag has to be noticed within that search.
  docStep(eval, 0, binary(EK_EQUAL, intConst(1), intConst(2)));
  TreePoolHandle root = XSSetPrepare(eval, nullptr);
  XSRequestAll(root);
  ASSERT_EQ(XSSetOpen(root), 0);
  RTSetBreakFlag(1);
  EXPECT_FALSE(XSSetRunOnce(root));
  EXPECT_EQ(XSSetState(root), 2);
  XSSetRelease(root);
}

TEST_F(DocumentScanTest, AMissingFileIsRaisedWithItsName) {
  TreePoolHandle eval = setEval({{-2, 0}});
  describe(eval, 0, db.path() + "/none.txt");
  docStep(eval, 0);
  ctx()->errorCode = 0;
  EXPECT_EQ(runAll(eval), v({}));
  // An empty document gives no members either; the error code is what tells the missing file
  // apart.
  EXPECT_EQ(ctx()->errorCode, EC_NO_SUCH_FILE);
}

TEST_F(DocumentScanTest, TheReleaseClosesEveryDocumentChannel) {
  std::string path = db.write("doc.txt", "a\nb\n");
  TreePoolHandle eval = setEval({{-2, 0}, {-2, 0}});
  describe(eval, 0, path);
  describe(eval, 1, path);
  docStep(eval, 0);
  docStep(eval, 1);
  TreePoolHandle root = XSSetPrepare(eval, nullptr);
  XSRequestAll(root);
  ASSERT_EQ(XSSetOpen(root), 0);
  ASSERT_TRUE(XSSetRunOnce(root));
  // Both items name the same file, yet each holds a descriptor of its own.
  EXPECT_EQ(openOn(path), 2);
  XSSetRelease(root);
  // openOn returns -1 when it cannot list the descriptors, so 0 also shows that the count was
  // really taken.
  EXPECT_EQ(openOn(path), 0);
}

}  // namespace
