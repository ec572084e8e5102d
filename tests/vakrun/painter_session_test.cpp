// The painter's canvas at a real terminal (tmux): a program of the
// language in the dictionary initialises the painter, adds the canvas
// (form 999), a form and two fields through the painter's sets, shows the
// canvas (command 1) and takes input on it (command c), which keys end;
// then command 8 reads one key, whose name the program lists from the
// command record. The canvas is compared with a golden grid: the prompt's
// lines under it are cleared.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vakrun_fixture.h"

namespace {

class PainterSession : public VakrunTest {
 protected:
  static std::string field(int number, int column, int width, const char *kind, const char *value) {
    return "ADD PainterField LET PntFirstName = \"Emp\" PntSecondName = \"F" + std::to_string(number) +
           "\" PntFieldNum = " + std::to_string(number) + " PntRowInForm = 1 PntColInForm = " + std::to_string(column) +
           " PntFieldWidth = " + std::to_string(width) + " PntFieldHeight = 1 PntPromptVar = \"" + kind +
           "\" PntTypeLetter = \"A\" PntDataValue = \"" + value +
           "\" PntStatus = \" \" PntPresence = \"1\" PntFormNum = 1 PntBaseType = \"A\"";
  }
};

TEST_F(PainterSession, TheCanvasTakesKeysAndCommandEightNamesTheKey) {
  documents({{"paint",
              {
                  "CHANGE ALL PainterCommand LET PntCommand = \"I\"",
                  "ADD PainterForm LET PntFormNum = 999 PntFormRow = 1 PntFormCol = 1 PntRepDown = 1 PntRepAcross = 1 "
                  "PntPresence = \"1\" PntFormState = \"N\"",
                  "ADD PainterForm LET PntFormNum = 1 PntFormRow = 3 PntFormCol = 4 PntRepDown = 1 PntRepAcross = 1 "
                  "PntPresence = \"1\" PntFormState = \"N\"",
                  field(1, 1, 5, "P", "Name:"),
                  field(2, 7, 8, "V", "Smith"),
                  "CHANGE ALL PainterCommand LET PntCommand = \"1\"",
                  "CHANGE ALL PainterCommand LET PntCommand = \"c\"",
                  "OUTPUT \"input ended\"",
                  "CHANGE ALL PainterCommand LET PntCommand = \"8\"",
                  "LIST ALL PainterCommand FORMAT PntName",
                  "OUTPUT \"listed\"",
              }}});
  // The prompt's lines first: the canvas goes over them.
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  // One line at a time, each after the prompt is back: a line typed ahead
  // is echoed by the terminal before vakrun writes its prompt.
  const std::string a24 = "AAAAAAAAAAAAAAAAAAAAAAAA";
  for (int i = 1; i <= 6; ++i) {
    tmux().line("OUTPUT \"" + a24 + "\"");
    ASSERT_TRUE(tmux().waitForScreen([&](const std::string &screen) {
      int seen = 0;
      for (size_t at = screen.find(a24); at != std::string::npos; at = screen.find(a24, at + 1)) ++seen;
      size_t end = screen.find_last_not_of('\n');  // the prompt is the last line
      return seen == 2 * i && end != std::string::npos && end >= 1 && screen.compare(end - 1, 2, "\n>") == 0;
    })) << tmux().screen();
  }
  tmux().line("paint");
  // The input of c: the screen shows the canvas alone.
  ASSERT_TRUE(tmux().waitForScreen([](const std::string &screen) {
    return screen.find("Smith") != std::string::npos && screen.find("paint") == std::string::npos;
  })) << tmux().screen();
  expectGolden("painter/session_canvas.txt");
  // Input on the canvas: the variable field takes the typed keys, then
  // RETURN ends the input.
  tmux().type("xy");
  ASSERT_TRUE(tmux().waitFor("   Name: XY\n")) << tmux().screen();  // upper case: no case letter given
  tmux().key("Enter");
  ASSERT_TRUE(tmux().waitForRecorded("input ended")) << tmux().screen();
  // Command 8 reads one key.
  tmux().key("F5");
  ASSERT_TRUE(tmux().waitForRecorded("listed\r\n")) << tmux().screen();
  const std::string out = vakrunOutput();
  const size_t listing = out.find("input ended");
  ASSERT_NE(listing, std::string::npos) << out;
  EXPECT_NE(out.find("F5", listing), std::string::npos) << out.substr(listing);
  // Back at the prompt the lines it left are as they were: no cell of the
  // canvas is drawn over them.
  ASSERT_TRUE(tmux().waitFor("listed\n>")) << tmux().screen();
  expectGolden("painter/session_prompt.txt");
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

}  // namespace
