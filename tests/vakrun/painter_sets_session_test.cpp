// The painter's sets through the language in the real vakrun at a terminal
// (tmux): refused before command I, initialised by writing the command
// record, the action table listed, the capacities reported, a field image
// added and listed back; the tables sized by the two options of config.vak
// and the canvas by the pane; a painter record kept when the transaction
// that added it is taken back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vakrun_fixture.h"

namespace {

class PainterSetsSession : public VakrunTest {
 protected:
  // The lines vakrun wrote between two markers, without line ends.
  std::vector<std::string> linesBetween(const std::string &from, const std::string &to) {
    const std::string out = vakrunOutput();
    size_t a = out.find(from + "\r\n");
    size_t b = a == std::string::npos ? a : out.find(to, a);
    std::vector<std::string> lines;
    if (b == std::string::npos) return lines;
    std::string part = out.substr(a + from.size() + 2, b - a - from.size() - 2);
    size_t start = 0;
    for (size_t end; (end = part.find('\n', start)) != std::string::npos; start = end + 1) {
      std::string line = part.substr(start, end - start);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }
  // The blank-separated words of the lines, without the listing's heading
  // (its names start with Pnt) and blank lines.
  static std::vector<std::string> wordsOf(const std::vector<std::string> &lines) {
    std::vector<std::string> words;
    for (const std::string &line : lines) {
      if (line.find("Pnt") != std::string::npos) continue;
      std::string word;
      for (char c : line + " ") {
        if (c != ' ') word += c;
        else if (!word.empty()) words.push_back(word), word.clear();
      }
    }
    return words;
  }
  static std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    while (!s.empty() && s.front() == ' ') s.erase(s.begin());
    return s;
  }
};

TEST_F(PainterSetsSession, TheLanguageReadsAndWritesThePainterSets) {
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  // Before command I the painter's field set does not open.
  tmux().line("FIND PainterField");
  ASSERT_TRUE(tmux().waitFor("The painter is not initialised")) << tmux().screen();
  ASSERT_TRUE(tmux().waitFor("Press <Return> to continue")) << tmux().screen();
  tmux().key("Enter");
  tmux().line("CHANGE ALL PainterCommand LET PntCommand = \"I\"");
  tmux().line("OUTPUT \"listing\"");
  tmux().line("LIST ALL PainterAction FORMAT PntActionText");
  tmux().line("OUTPUT \"listed\"");
  ASSERT_TRUE(tmux().waitForRecorded("listed\r\n")) << tmux().screen();
  int rows = 0;
  for (const std::string &line : linesBetween("listing", "OUTPUT \"listed\"")) {
    const std::string t = trimmed(line);
    if (!t.empty() && t.back() == '.') ++rows;
  }
  EXPECT_EQ(rows, 72) << vakrunOutput();
  // Command d reports the capacities of the default options.
  tmux().line("CHANGE ALL PainterCommand LET PntCommand = \"d\"");
  tmux().line("LIST ALL PainterCommand FORMAT PntCommand PntFieldNum PntFormNum");
  tmux().line("OUTPUT \"capacities listed\"");
  ASSERT_TRUE(tmux().waitForRecorded("capacities listed\r\n")) << tmux().screen();
  // The listing's heading, a blank line, then the one record: the command
  // letter back at 0, field number 201 and form number 5.
  EXPECT_EQ(wordsOf(linesBetween("FORMAT PntCommand PntFieldNum PntFormNum", "> OUTPUT")),
            (std::vector<std::string>{"0", "201", "5"}))
      << vakrunOutput();
  // A field image added through the language comes back.
  tmux().line("ADD PainterField LET PntFirstName = \"Emp\" PntSecondName = \"Salary\" PntFieldNum = 7 PntRowInForm = 2 "
              "PntColInForm = 3 PntFieldWidth = 9 PntFieldHeight = 1 PntPromptVar = \"V\" PntTypeLetter = \"A\" "
              "PntDataValue = \"hello\" PntStatus = \"N\" PntPresence = \"1\" PntFormNum = 0 PntCanvasRow = 2 PntCanvasCol = 3 "
              "PntBaseType = \"A\"");
  tmux().line("LIST ALL PainterField FORMAT PntFirstName PntSecondName PntFieldNum PntFieldWidth PntDataValue PntStatus");
  tmux().line("OUTPUT \"fields listed\"");
  ASSERT_TRUE(tmux().waitForRecorded("fields listed\r\n")) << tmux().screen();
  EXPECT_EQ(wordsOf(linesBetween("PntCanvasCol = 3 PntBaseType = \"A\"", "> OUTPUT")),
            (std::vector<std::string>{"Emp", "Salary", "7", "9", "hello", "N"}))
      << vakrunOutput();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// The two options of the start folder's config.vak size the tables, and
// the canvas is the pane's 80 x 24.
TEST_F(PainterSetsSession, TheOptionsAndTheTerminalSizeTheSets) {
  writeFile(start_ + "/config.vak", "database path " + db_ + "\nbanner no\nmaximum form fields 30\nmaximum forms 2\n");
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().line("CHANGE ALL PainterCommand LET PntCommand = \"I\"");
  tmux().line("LIST ALL PainterSettings FORMAT PntCanvasRow PntCanvasCol PntCanvasWidth PntCanvasHeight");
  tmux().line("CHANGE ALL PainterCommand LET PntCommand = \"d\"");
  tmux().line("LIST ALL PainterCommand FORMAT PntCommand PntFieldNum PntFormNum");
  tmux().line("OUTPUT \"all listed\"");
  ASSERT_TRUE(tmux().waitForRecorded("all listed\r\n")) << tmux().screen();
  EXPECT_EQ(wordsOf(linesBetween("PntCanvasWidth PntCanvasHeight", "> CHANGE ALL")),
            (std::vector<std::string>{"1", "1", "80", "24"}))
      << vakrunOutput();
  EXPECT_EQ(wordsOf(linesBetween("FORMAT PntCommand PntFieldNum PntFormNum", "> OUTPUT")),
            (std::vector<std::string>{"0", "31", "2"}))
      << vakrunOutput();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

// Nothing of the painter's sets is written to the database: taking the
// transaction back undoes the Emp record deleted in it but not the
// painter field added in it.
TEST_F(PainterSetsSession, QuitTransactionLeavesThePainterRecords) {
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().line("CHANGE ALL PainterCommand LET PntCommand = \"I\"");
  tmux().line("ENDTRANSACTION");
  tmux().line("TRANSACTION");
  tmux().line("ADD PainterField LET PntFirstName = \"Kept\" PntFieldNum = 3 PntFieldWidth = 4 PntFieldHeight = 1 "
              "PntPromptVar = \"P\" PntTypeLetter = \"A\" PntStatus = \"N\" PntPresence = \"1\" PntFormNum = 0");
  tmux().line("DELETE ALL Emp");
  tmux().line("QUITTRANSACTION");
  tmux().line("OUTPUT \"after\"");
  tmux().line("LIST ALL PainterField FORMAT PntFirstName PntFieldNum");
  tmux().line("FIND Emp");
  tmux().line("OUTPUT \"all listed\"");
  ASSERT_TRUE(tmux().waitForRecorded("all listed\r\n")) << tmux().screen();
  EXPECT_EQ(wordsOf(linesBetween("FORMAT PntFirstName PntFieldNum", "> FIND")), (std::vector<std::string>{"Kept", "3"}))
      << vakrunOutput();
  // The fixture's three Emp records are back.
  EXPECT_EQ(wordsOf(linesBetween("> FIND Emp", "> OUTPUT")), (std::vector<std::string>{"3", "selected."}))
      << vakrunOutput();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

}  // namespace
