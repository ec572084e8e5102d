// The key typed at a terminal is not echoed: vakinit turns echo off while it
// reads the key and back on afterwards.
#include "pty_typist.h"
#include "vakinit_fixture.h"

namespace {

TEST_F(VakinitTest, TypedKeyIsNotEchoed) {
  PtyTypist terminal;
  ASSERT_TRUE(terminal.open());
  // Types the key once the terminal no longer echoes.
  terminal.type("abcdefgh\n");
  InitRun r = run({db_}, "", "", "", terminal.slave());
  EXPECT_TRUE(terminal.finish());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(terminal.shown().find("abcdefgh"), std::string::npos) << terminal.shown();
  EXPECT_TRUE(terminal.echoes());
  EXPECT_EQ(keyField(TempDir::read(dbFile("vak0099"))), ScrambledAbcdefgh());
}

}  // namespace
