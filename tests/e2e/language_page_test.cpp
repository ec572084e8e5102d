// The examples of docs/language.md run through the real vakdbagent on a
// database made by the real vakinit. Every fenced block marked "vak" is a
// transcript: a line "> statement" is sent as a command, the lines after it
// up to the next statement are what the command gives, as vakclient prints
// them (its output lines, then "error N: message" or "warning N: message"
// for a statement that did not succeed). The blocks run in the page's order
// in one session, so that an example may use what an earlier one defined.
#include <string>
#include <vector>

#include "document_fixture.h"

namespace {

// One transcript block of the page: its first line's number and its lines.
struct Block {
  int line = 0;
  std::vector<std::string> lines;
};

// Every block that opens with "```vak" and ends with "```".
std::vector<Block> transcripts(const std::string &page) {
  std::vector<Block> blocks;
  std::vector<std::string> lines = TextLines(page);
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i] != "```vak") continue;
    Block b;
    b.line = int(i) + 2;
    for (++i; i < lines.size() && lines[i] != "```"; ++i) b.lines.push_back(lines[i]);
    blocks.push_back(b);
  }
  return blocks;
}

class LanguagePageTest : public DocumentAgentTest {
 protected:
  // What vakclient prints for one statement.
  std::vector<std::string> transcriptOf(ProtoClient &c, const std::string &statement) {
    std::vector<std::string> out = {"> " + statement};
    Outcome o = run(c, statement);
    out.insert(out.end(), o.lines.begin(), o.lines.end());
    if (o.code != 0) {
      bool failed = o.last.size() >= 4 && o.last[2] == 0 && o.last[3] == 0;
      out.push_back(std::string(failed ? "error " : "warning ") + std::to_string(o.code) + ": " + lastErrorText(c));
    }
    return out;
  }
};

TEST_F(LanguagePageTest, EveryExampleGivesTheOutputThePageShows) {
  std::string page = TempDir::read(std::string(VAK_TEST_SOURCE_DIR) + "/docs/language.md");
  ASSERT_FALSE(page.empty());
  std::vector<Block> blocks = transcripts(page);
  ASSERT_GE(blocks.size(), 10u) << "the page's examples were not found";
  auto c = start();
  expectSessionStarted(*c);
  for (const Block &b : blocks) {
    std::vector<std::string> got;
    for (const std::string &line : b.lines) {
      if (line.rfind("> ", 0) != 0) continue;
      std::vector<std::string> one = transcriptOf(*c, line.substr(2));
      got.insert(got.end(), one.begin(), one.end());
    }
    ASSERT_FALSE(b.lines.empty() || b.lines[0].rfind("> ", 0) != 0) << "docs/language.md:" << b.line;
    EXPECT_EQ(got, b.lines) << "the example at docs/language.md:" << b.line << "\n" << serverLog();
  }
  endSession(*c);
}

}  // namespace
