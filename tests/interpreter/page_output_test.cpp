// Code 45 on hand-built nodes into a file output: the repeated lines of
// the list, cut at the page length, padded with empty lines to it, and 66
// lines without a length.
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "runtime/values/bytes.h"
#include "data_run_fixture.h"
#include "interpreter/executor_dispatch.h"
#include "compiler/nodes/expr_kinds.h"
#include "compiler/nodes/expr_nodes.h"
#include "interpreter/output_settings.h"
#include "interpreter/page_output.h"
#include "runtime/io/text_channel.h"

namespace {

class PageOutputTest : public DataRunTest {
protected:
  void SetUp() override {
    DataRunTest::SetUp();
    reports().clear();
  }
  // The page of the lines {text, repeat}, with a length expression or none.
  std::string page(const std::vector<std::pair<std::string, int16_t>> &lines,
                   TreePoolHandle length) {
    TreePoolHandle list = TR_NULL_HANDLE;
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      std::vector<uint8_t> l(6);
      BYTPut16LE(l.data(),
                 TRAllocCopy(it->first.c_str(), int32_t(it->first.size() + 1)));
      BYTPut16LE(l.data() + 2, uint16_t(it->second));
      BYTPut16LE(l.data() + 4, list);
      list = TRAllocCopy(l.data(), 6);
    }
    std::vector<uint8_t> n(8);
    BYTPut16LE(n.data(), 45);
    BYTPut16LE(n.data() + 2, TR_NULL_HANDLE);
    BYTPut16LE(n.data() + 4, length);
    BYTPut16LE(n.data() + 6, list);
    std::string file = db.path() + "/page.out";
    EXPECT_EQ(XSOpenOutput(file.c_str(), CHN_WRITE, &RTOutputChannel(), true,
                           nullptr),
              0);
    TreePoolHandle out = 0;
    XSExec(TRAllocCopy(n.data(), 8), &out);
    CHNClose(&RTOutputChannel());
    EXPECT_TRUE(reports().empty());
    std::ifstream in(file);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static TreePoolHandle intConst(int16_t value) {
    return NDNewConstant(EK_CONST, VAL_INT, &value, 2, 0);
  }
};

TEST_F(PageOutputTest, LinesCutOrPaddedToThePageLength) {
  struct Case {
    std::vector<std::pair<std::string, int16_t>> lines;
    int16_t length;
    std::string page;
  } cases[] = {
      {{{"a", 2}, {"b", 1}}, 5, "a\na\nb\n\n\n"},
      {{{"a", 2}, {"b", 3}, {"c", 1}}, 4, "a\na\nb\nb\n"},
      {{{"a", 0}, {"b", 1}}, 2, "b\n\n"},
      {{}, 3, "\n\n\n"},
      {{{"a", 1}}, 0, ""},
  };
  for (const Case &c : cases)
    EXPECT_EQ(page(c.lines, intConst(c.length)), c.page) << c.length;
}

TEST_F(PageOutputTest, WithoutALengthAPageHas66Lines) {
  EXPECT_EQ(page({{"x", 1}}, TR_NULL_HANDLE), "x\n" + std::string(65, '\n'));
  // A negative length is the default too.
  std::string full;
  for (int i = 0; i < 66; ++i)
    full += "x\n";
  EXPECT_EQ(page({{"x", 70}}, intConst(-1)), full);
}

} // namespace
