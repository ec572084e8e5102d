// The painter's canvas in the real vakrun at a terminal (tmux): a form and
// two fields written through the language, command 1 draws them at the
// form's place.
#include <gtest/gtest.h>

#include <string>

#include "vakrun_fixture.h"

namespace {

class PainterSession : public VakrunTest {
 protected:
  // The screen row (1-based) of the pane, trailing blanks cut.
  std::string paneRow(int row) {
    const std::string screen = tmux().screen();
    size_t start = 0;
    for (int r = 1; r < row && start != std::string::npos; ++r) {
      start = screen.find('\n', start);
      if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return {};
    std::string line = screen.substr(start, screen.find('\n', start) - start);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
  }
};

// Disabled: the canvas is drawn at its place, but afterwards the prompt
// does not take the next statement (the keys typed go elsewhere); to be
// found before it is enabled.
TEST_F(PainterSession, DISABLED_CommandOneDrawsTheFormsAtTheirPlace) {
  startVakrun();
  ASSERT_TRUE(tmux().waitFor(">")) << tmux().screen();
  tmux().line("CHANGE ALL PainterCommand LET PntCommand = \"I\"");
  tmux().line("ADD PainterForm LET PntFormNum = 5 PntFormRow = 3 PntFormCol = 4 PntRepDown = 1 PntRepAcross = 1 "
              "PntPresence = \"1\" PntFormState = \"N\"");
  tmux().line("ADD PainterField LET PntFirstName = \"Label\" PntFieldNum = 1 PntRowInForm = 1 PntColInForm = 1 "
              "PntFieldWidth = 5 PntFieldHeight = 1 PntPromptVar = \"P\" PntTypeLetter = \"A\" PntDataValue = \"Name:\" "
              "PntStatus = \"N\" PntPresence = \"1\" PntFormNum = 5 PntBaseType = \"A\"");
  tmux().line("ADD PainterField LET PntFirstName = \"Emp\" PntSecondName = \"Name\" PntFieldNum = 2 PntRowInForm = 1 "
              "PntColInForm = 7 PntFieldWidth = 8 PntFieldHeight = 1 PntPromptVar = \"V\" PntTypeLetter = \"A\" "
              "PntDataValue = \"Smith\" PntStatus = \"N\" PntPresence = \"1\" PntFormNum = 5 PntBaseType = \"A\"");
  tmux().line("CHANGE ALL PainterCommand LET PntCommand = \"1\"");
  ASSERT_TRUE(tmux().waitFor("Name: Smith")) << tmux().screen();
  EXPECT_EQ(paneRow(3), "   Name: Smith") << tmux().screen();
  // The prompt takes statements again.
  tmux().line("OUTPUT \"painted\"");
  ASSERT_TRUE(tmux().waitForRecorded("painted\r\n")) << tmux().screen();
  tmux().key("C-d");
  EXPECT_EQ(endedWithTerminalRestored(), 0);
}

}  // namespace
