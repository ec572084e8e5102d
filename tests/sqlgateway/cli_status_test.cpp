// The client library's status and error texts: the normalised last code,
// the library's own texts, and the text asked of the agent.
#include <cstring>

#include "cli_fixture.h"

namespace {
using After = ScriptedPeer::After;
}  // namespace

TEST_F(CLITest, StatusNormalisesTheLastCode) {
  // The end of the rows, 9259, comes out as -9259 whichever sign it was set with, and any other
  // code as its absolute value. Class 1 does not survive a code other than 0 (-2010 with 1 gives
  // 2010 with 0), while class 2 is kept.
  const struct {
    int16_t code, cls;
    int16_t status, statusClass;
  } cases[] = {
      {-9259, 1, -9259, 0}, {9259, 0, -9259, 0}, {-2010, 1, 2010, 0}, {0, 1, 0, 1}, {7902, 2, 7902, 2},
  };
  for (const auto &c : cases) {
    // Without a connection the code goes to the process-wide status, which CLIStatus and
    // CLIStatusClass read.
    CLISetStatus(nullptr, c.code, c.cls);
    EXPECT_EQ(CLIStatus(), c.status) << c.code;
    EXPECT_EQ(CLIStatusClass(), c.statusClass) << c.code;
    EXPECT_EQ(CLIStatus(), c.status) << "a second reading of " << c.code;
  }
}

TEST_F(CLITest, TheLibrarysOwnTexts) {
  // The position gives the code: entry i belongs to 9255 + i, so "Connect to server failed." at
  // position 5 is 9260. The entries without words hold their places and cannot be dropped.
  const char *const texts[] = {
      "Connection acknowledgement failed.",
      "Server internal error. No Opcode.",
      "Out of memory.",
      "Server internal error. Unequal host variable count.",
      "",
      "Connect to server failed.",
      "Write to server failed.",
      "Read from server failed.",
      "Unknown logical database name in connect.",
      "Message creation failure. Probably out of memory.",
      "Out of memory.",
      "API request outside transaction.",
      "Database path name not found.",
      "The VAK Engine has not initialized properly.",
      "The SYSTEM command is not supported by VAK Server.",
      "",
      "",
      "",
      "",
      "",
      "The VAK Engine failed to start.",
  };
  for (int code = 9255; code <= 9275; ++code) {
    CLISetStatus(nullptr, int16_t(code), 0);
    char buffer[100];
    ASSERT_EQ(CLIErrorText(nullptr, buffer, sizeof buffer), buffer) << code;
    EXPECT_STREQ(buffer, texts[code - 9255]) << code;
  }
  // The codes just outside both ends of the table give a null pointer, not an empty text.
  EXPECT_EQ(CLILibraryText(9254), nullptr);
  EXPECT_EQ(CLILibraryText(9276), nullptr);
}

TEST_F(CLITest, ErrorTextsOfTheConnectionsStatus) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // The agent's text for 2010, with its NUL.
  peer.reply(Concat(Concat(pair(0, 1), i16(17)), TextBytes(std::string("Deadlock on row.") + '\0')));
  char buffer[100];

  CLISetStatus(connection, 9261, 1);
  // Ten bytes hold nine characters and the NUL, so the text is cut after "Write to ".
  char small[10];
  ASSERT_EQ(CLIErrorText(connection, small, sizeof small), small);
  EXPECT_STREQ(small, "Write to ");
  EXPECT_EQ(connection->statusClass, 0);
  EXPECT_EQ(CLILastClass(), 0);

  CLISetStatus(connection, 9270, 0);
  ASSERT_EQ(CLIErrorText(connection, buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(peer.requests().size(), 1u) << "a library code is not asked of the agent";

  // Code 0 means there is no error to describe: the result is null and the buffer is not returned.
  CLISetStatus(connection, 0, 1);
  EXPECT_EQ(CLIErrorText(connection, buffer, sizeof buffer), nullptr);

  CLISetStatus(connection, 2010, 0);
  ASSERT_EQ(CLIErrorText(connection, buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "Deadlock on row.");
  EXPECT_EQ(connection->statusCode, 2010) << "the reply's code is not the connection's status";
  std::vector<Bytes> r = peer.requests(2);
  ASSERT_EQ(r.size(), 2u);
  // The request is the opcode 15 alone and does not carry the code, so the agent answers from what
  // it knows of its last error.
  EXPECT_EQ(r[1], MakeBytes({0, 0, 0, 6, 0, 0x0F}));

  // Without a connection, a code the library has no text for is 9260.
  CLISetStatus(nullptr, 2010, 0);
  ASSERT_EQ(CLIErrorText(nullptr, buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "Connect to server failed.");
  // The lookup without a connection added no request to the two sent before.
  EXPECT_EQ(peer.requests().size(), 2u);
}

TEST_F(CLITest, TheAgentsTextIsCutToTheBuffer) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // The length 13 is "Server error" and its NUL. The buffer of 7 takes six characters and a NUL of
  // its own, which gives "Server".
  peer.reply(Concat(Concat(pair(0, 1), i16(13)), TextBytes(std::string("Server error") + '\0')));
  peer.silent(After::Close);
  // A negative code outside the library's own range is asked of the agent as well.
  CLISetStatus(connection, -5, 0);
  char buffer[7];
  ASSERT_EQ(CLIErrorText(connection, buffer, sizeof buffer), buffer);
  EXPECT_STREQ(buffer, "Server");
  CLISetStatus(connection, 1234, 0);
  EXPECT_STREQ(CLIErrorTextOf(connection), "");  // the peer closes instead of answering
  // The failed read replaces the 1234 being looked up, so a caller who still needs the original
  // code must save it before asking for the text.
  EXPECT_EQ(connection->statusCode, CLI_READ_FAILED);
}

TEST_F(CLITest, AShortTextReplyGives9264AndAnEmptyText) {
  ScriptedPeer peer;
  ASSERT_NE(connect(peer), nullptr);
  // The reply announces 40 bytes of text but its frame ends after 5. None of the partial text is
  // handed out, and the failure replaces the 2010 as the connection's status.
  peer.reply(Concat(Concat(pair(0, 1), i16(40)), TextBytes("short")));
  CLISetStatus(connection, 2010, 0);
  EXPECT_STREQ(CLIErrorTextOf(connection), "");
  EXPECT_EQ(connection->statusCode, CLI_MESSAGE_FAILED);
  EXPECT_EQ(connection->statusClass, 0);
}
