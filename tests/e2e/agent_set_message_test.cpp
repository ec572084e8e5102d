// The messages of refused SET statements, through the real vakdbagent:
// the server log shows the word that names no option.
#include <string>

#include "data_fixture.h"

namespace {

using SetMessageTest = DataAgentTest;

TEST_F(SetMessageTest, AnUnknownOptionWordIsNamedInItsMessage) {
  auto c = start();
  expectSessionStarted(*c);
  EXPECT_EQ(run(*c, "SET NOSUCH ON").code, 4805);
  endSession(*c);
  std::string log = serverLog();
  EXPECT_NE(log.find("EE [Vak Agent, ] The word names no option, or the option does not apply to this object: NOSUCH.\n"),
            std::string::npos)
      << log;
}

}  // namespace
