// Request tracing: secrets after LOGIN and PASSWORD never reach the server log.
#include <gtest/gtest.h>

#include "vakdbagent/request_trace.h"
#include "temp_dir.h"

namespace {

// Checks that secrets are masked before a text is logged, first on the masking function alone and
// then through the trace call and the log file. The keywords match as whole words in either case
// and keep their spelling, and the rest of the line becomes ****. A backslash before the newline
// extends the masked part to the next line, while USING counts only on the same line as CONNECT.
TEST(MaskSecrets, Cases) {
  struct Case {
    const char *text, *masked;
  } cases[] = {
      {"login fred secret", "login ****"},
      {"LOGIN 'fred' 'secret'", "LOGIN ****"},
      {"  Password 'old' 'new'", "  Password ****"},
      {"print x\nlogin fred pw\nprint y", "print x\nlogin ****\nprint y"},
      {"login fred \\\n  secret\nprint y", "login ****\nprint y"},
      {"if a = 1 login u p", "if a = 1 login ****"},
      {"print loginname passwords", "print loginname passwords"},
      {"select all from people", "select all from people"},
      {"", ""},
      {"CONNECT TO \"pg\" USING (\"shop\", \"postgres\", \"u\", \"pw\", 5432, \"h\")",
       "CONNECT TO \"pg\" USING ****"},
      {"connect to pg using (a, b)\nprint y", "connect to pg using ****\nprint y"},
      {"connect to pg\nusing x", "connect to pg\nusing x"},
      {"print connector using x", "print connector using x"},
  };
  for (const Case &c : cases) EXPECT_EQ(VSVMaskSecrets(c.text), c.masked) << c.text;
}

TEST(RequestTrace, LogsOnlyWhenOnAndMasked) {
  TempDir home;
  // Points the log at the temporary directory, so the test reads only what it wrote itself.
  ScopedEnv vak("VAK", home.path().c_str());
  VSVSetRequestTracingFlag(false);
  VSVTraceText("%s\n", "print 1");
  EXPECT_EQ(TempDir::read(home.file("vaksvlog.vak")), "");
  VSVSetRequestTracingFlag(true);
  VSVTraceText("%s\n", "password 'oldpw' 'newpw'");
  std::string log = TempDir::read(home.file("vaksvlog.vak"));
  // Turned off before the checks, so a failing one cannot leave tracing on.
  VSVSetRequestTracingFlag(false);
  EXPECT_NE(log.find(" I  "), std::string::npos) << log;
  EXPECT_NE(log.find("password ****\n"), std::string::npos) << log;
  EXPECT_EQ(log.find("oldpw"), std::string::npos) << log;
  EXPECT_EQ(log.find("newpw"), std::string::npos) << log;
}

}  // namespace
