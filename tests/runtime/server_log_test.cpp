// The server log: line layout, severity tags, prefix, formatting, the
// newline rule and the file's place.
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>

#include <sys/stat.h>

#include "server_log_fixture.h"

TEST_F(ServerLogTest, LineHasTimeStampTagPrefixAndText) {
  // The clock is read on both sides of the call, so the stamp can be checked against a range
  // instead of an exact second.
  std::time_t before = std::time(nullptr);
  NETLog(-3, 1, "%s\n", "hello");
  std::time_t after = std::time(nullptr);
  std::string text = logText();
  std::smatch m;
  // The match covers the whole log, so a second line or stray text fails it. The first group is
  // the time stamp parsed below.
  ASSERT_TRUE(std::regex_match(text, m, std::regex(R"((\d{8} \d{2}:\d{2}:\d{2}) I  \[Vak\] hello\n)"))) << text;
  std::tm tm{};
  ASSERT_NE(strptime(m[1].str().c_str(), "%Y%m%d %H:%M:%S", &tm), nullptr);
  // -1 lets mktime work out whether daylight saving applies. The 0 from initialisation would mean
  // standard time and could put the result an hour off.
  tm.tm_isdst = -1;
  std::time_t stamped = std::mktime(&tm);
  EXPECT_GE(stamped, before - 1);
  EXPECT_LE(stamped, after + 1);
}

TEST_F(ServerLogTest, SeverityTags) {
  // Types -1 to -6 have tags of their own; 0 and 3 stand for values outside that range, which are
  // still logged, under the unknown tag.
  const struct {
    int type;
    const char *tag;
  } cases[] = {{-1, "E  "}, {-2, "W  "}, {-3, "I  "}, {-4, "EE "}, {-5, "WE "}, {-6, "IE "}, {0, "?? "}, {3, "?? "}};
  for (const auto &c : cases) NETLog(c.type, 0, "x", nullptr);
  std::vector<std::string> e = entries();
  // A fatal check, because the loop below uses the entry's index to look up its case.
  ASSERT_EQ(e.size(), std::size(cases));
  for (size_t i = 0; i < e.size(); ++i) EXPECT_EQ(e[i], std::string(cases[i].tag) + "[Vak] x") << cases[i].type;
}

TEST_F(ServerLogTest, EachEntryEndsWithExactlyOneNewline) {
  NETLog(-1, 0, "no newline", nullptr);
  NETLog(-1, 0, "one\n", nullptr);
  NETLog(-1, 0, "two\n\n", nullptr);
  // An empty message still makes an entry, holding just the tag and prefix.
  NETLog(-1, 0, "", nullptr);
  EXPECT_EQ(entries(), (std::vector<std::string>{"E  [Vak] no newline", "E  [Vak] one", "E  [Vak] two", "E  [Vak] "}));
  std::string text = logText();
  EXPECT_EQ(text.find("\n\n"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
}

TEST_F(ServerLogTest, Prefixes) {
  // The prefix stays in force until it is set again and replaces the default whole, closing blank
  // included; an empty one leaves the text directly after the tag.
  NETSetLogPrefix("[Vak Client, /home/u] ");
  NETLog(-3, 0, "a", nullptr);
  NETSetLogPrefix("");
  NETLog(-3, 0, "c", nullptr);
  EXPECT_EQ(entries(), (std::vector<std::string>{"I  [Vak Client, /home/u] a", "I  c"}));
}

TEST(ServerLogFormat, ArgumentKinds) {
  int32_t pid = 4711, neg = -12;
  // Kind 1 takes arg as a string; kinds 2 and 3 take it as the address of an int32_t, even where
  // the format says %ld or %s. Kinds 0 and 7 return the format untouched, so %% stays doubled
  // there, while kind 2 turns it into one % without using up the argument.
  const struct {
    int kind;
    const char *format;
    const void *arg;
    const char *expected;
  } cases[] = {
      {1, "Server name %s not found.\n", "x25", "Server name x25 not found.\n"},
      {1, "Machine name '%s' not found.", "", "Machine name '' not found."},
      {2, "Process ID=%ld has started.", &pid, "Process ID=4711 has started."},
      {3, "String length=%d.\n", &neg, "String length=-12.\n"},
      {2, "[%5d]", &pid, "[ 4711]"},
      {2, "100%% of %d", &pid, "100% of 4711"},
      {2, "%d and %d", &pid, "4711 and %d"},  // only the first conversion takes the argument
      {2, "as text %s", &pid, "as text 4711"},
      {0, "kept as it is: %d %s %%", nullptr, "kept as it is: %d %s %%"},
      {7, "%s", "ignored", "%s"},
      {1, "trailing %", "t", "trailing %"},
  };
  for (const auto &c : cases) EXPECT_EQ(NETFormat(c.kind, c.format, c.arg), c.expected) << c.format;
}

TEST_F(ServerLogTest, LogErrnoAddsSystemText) {
  errno = ENOENT;
  NETLogErrno("Read failed. Errno=%d");
  // The caller's errno must survive the logging, so that it can still be examined afterwards.
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(entries(), (std::vector<std::string>{"E  [Vak] Read failed. Errno=2 Msg=No such file or directory"}));
}

TEST_F(ServerLogTest, MessagesByClassAndTrimmed) {
  // Classes 1 to 4 map to the double-letter tags, with 3 and 4 sharing EE, whereas -2 gives the
  // same tag as it does in NETLog.
  const struct {
    int cls;
    const char *tag;
  } cases[] = {{1, "IE "}, {2, "WE "}, {3, "EE "}, {4, "EE "}, {-2, "W  "}, {9, "?? "}};
  for (const auto &c : cases) NETLogMessage(" \t\nError 2010: no such record.\n\n ", c.cls);
  NETLogMessage(" \n\t ", 3);  // nothing left: nothing written
  NETLogMessage(nullptr, 3);
  std::vector<std::string> e = entries();
  // The count also proves that the blank message and the null one wrote nothing.
  ASSERT_EQ(e.size(), std::size(cases));
  for (size_t i = 0; i < e.size(); ++i)
    EXPECT_EQ(e[i], std::string(cases[i].tag) + "[Vak] Error 2010: no such record.") << cases[i].cls;
}

TEST(ServerLogPlace, WithoutVakTheLogIsInTheCurrentDirectory) {
  TempDir dir;
  ScopedEnv vak("VAK", nullptr);
  ScopedChdir cd(dir.path());
  NETLog(-3, 0, "here", nullptr);
  EXPECT_NE(TempDir::read(dir.file("vaksvlog.vak")).find("I  [Vak] here\n"), std::string::npos);
}

TEST(ServerLogPlace, UnwritableLogLosesTheLineSilently) {
  TempDir dir;
  // VAK names a directory that was not created, so the log cannot be opened there.
  ScopedEnv vak("VAK", dir.file("missing").c_str());
  // The failed open sets errno itself; finding EINTR afterwards shows that NETLog restores the
  // earlier value.
  errno = EINTR;
  NETLog(-1, 0, "lost", nullptr);
  EXPECT_EQ(errno, EINTR);
}

TEST_F(ServerLogTest, LogFileIsAppendedAndGroupShared) {
  NETLog(-3, 0, "first", nullptr);
  NETLog(-3, 0, "second", nullptr);
  EXPECT_EQ(entries().size(), 2u);
  struct stat st {};
  ASSERT_EQ(::stat(home_.file("vaksvlog.vak").c_str(), &st), 0);
  // The mask 0007 picks the permission bits for other users, all of which must be clear.
  EXPECT_EQ(st.st_mode & 0007, 0u);
}
