// The scanner and the source reader over a client command in the memory
// file and over a program file: statement ends, continuation, strings and
// their escapes, numbers, operators, CASE at the end of a line, '#'
// substitutions, directives, the echo, pending statements and HALT.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dictionary/dictionary_hooks.h"
#include "compiler/lexer/keywords.h"
#include "lexer_fixture.h"
#include "compiler/nodes/compiler_flags.h"
#include "dictionary/changes/statement_capture.h"
#include "dictionary/directory/dm_directives.h"
#include "dictionary/objects/object_cache.h"

namespace {

using Toks = std::vector<Tok>;
constexpr int EOS = END_OF_STATEMENT;

TEST_F(LexerTest, TokensOfOneLineCommands) {
  struct Case {
    const char *line;
    Toks expected;
  } cases[] = {
      {"list x % list ) 'never scanned", {{321, "list", 0}, {WORD, "x", 0}, {EOS, "", 0}}},
      {"3.5", {{NUMBER, "3.5", 3}, {EOS, "", 0}}},
      {".", {{NUMBER, ".", 0}, {EOS, "", 0}}},
      {"1.2.3", {{NUMBER, "1.2", 1}, {NUMBER, ".3", 0}, {EOS, "", 0}}},
      {"2abc 3.5x", {{STRING, "2abc", 0}, {STRING, "3.5x", 0}, {EOS, "", 0}}},
      {"2024-01-31",
       {{NUMBER, "2024", 2024}, {'-', "-", 0}, {NUMBER, "01", 1}, {'-', "-", 0}, {NUMBER, "31", 31}, {EOS, "", 0}}},
      {"99999999999", {{NUMBER, "99999999999", 2147483647}, {EOS, "", 0}}},
      {"a**b", {{WORD, "a", 0}, {'^', "*", 0}, {WORD, "b", 0}, {EOS, "", 0}}},
      {"x->y", {{WORD, "x", 0}, {ARROW, "-", 0}, {WORD, "y", 0}, {EOS, "", 0}}},
      {"<< >> <= >=", {{BLOCK_OPEN, "<", 0}, {BLOCK_CLOSE, ">", 0}, {'<', "<", 0}, {'=', "=", 0}, {'>', ">", 0},
                       {'=', "=", 0}, {EOS, "", 0}}},
      {"!12 ! @7 @", {{BANG_NUMBER, "!12", 12}, {'!', "!", 0}, {AT_NUMBER, "@7", 7}, {'@', "@", 0}, {EOS, "", 0}}},
      {"\"it's\" 'say \"hi\"'", {{STRING, "it's", 0}, {STRING, "say \"hi\"", 0}, {EOS, "", 0}}},
      {"'A\\41\\4x\\n'", {{STRING, "AA\x04xn", 0}, {EOS, "", 0}}},
      {"'tab\\9'", {{STRING, "tab\t", 0}, {EOS, "", 0}}},
      {"ADD Sel count", {{286, "ADD", 0}, {WORD, "Sel", 0}, {360, "count", 101}, {EOS, "", 0}}},
      {"loop: x", {{LABEL, "loop", 0}, {WORD, "x", 0}, {EOS, "", 0}}},
      {"x loop: y", {{WORD, "x", 0}, {WORD, "loop", 0}, {':', ":", 0}, {WORD, "y", 0}, {EOS, "", 0}}},
  };
  for (const Case &c : cases) {
    lx.memorySource({c.line});
    EXPECT_EQ(LexerDriver::statement(), c.expected) << c.line;
  }
  EXPECT_TRUE(codes().empty());
}

TEST_F(LexerTest, LineEndsAndContinuations) {
  // A backslash at the end of a line outside quotes joins the next line;
  // after '%' the rest of its line is a comment; the next statement starts
  // on the next line.
  lx.memorySource({"list a \\", "b % c \\", "find"});
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{321, WORD, WORD, EOS}));
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{333, EOS}));
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{END_OF_TEXT}));
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{END_OF_TEXT}));
}

TEST_F(LexerTest, StringsThatReachTheLineEnd) {
  // 4000, and the string is still delivered, then the end of the statement.
  lx.memorySource({"list 'abc", "find"});
  Toks got = LexerDriver::statement();
  EXPECT_EQ(got, (Toks{{321, "list", 0}, {STRING, "abc", 0}, {EOS, "", 0}}));
  EXPECT_EQ(codes(), std::vector<int>{4000});
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{333, EOS}));
  // A backslash and a blank, or a backslash at the line end, continue the
  // string at the start of the next line with nothing appended.
  codes().clear();
  lx.memorySource({"'ab\\ dropped", "cd\\", "ef'"});
  EXPECT_EQ(LexerDriver::statement(), (Toks{{STRING, "abcdef", 0}, {EOS, "", 0}}));
  EXPECT_TRUE(codes().empty());
}

TEST_F(LexerTest, EscapesWithHexEscapesOff) {
  CMPSwitches().hexEscapes = false;
  // The backslash stays and cannot escape the closing quote.
  lx.memorySource({"'a\\' '\\41'"});
  EXPECT_EQ(LexerDriver::statement(), (Toks{{STRING, "a\\", 0}, {STRING, "\\41", 0}, {EOS, "", 0}}));
}

TEST_F(LexerTest, TheRestOfAStatementThatStoppedEarlyIsDroppedWhole) {
  // The statement stops after its first token (as after an error); what is
  // left of it goes, with every line a continuation joins to it, and the
  // next statement is "find".
  struct Case {
    std::vector<std::string> lines;
    bool hexEscapes;
  } cases[] = {
      {{"list a \\", "b \\", "c", "find"}, true},
      {{"list a % b \\", "find"}, true},
      {{"list 'a \\ b", "c' \\", "d", "find"}, true},        // a string continued, then the statement
      {{"list 'a\\", "b' d", "find"}, true},                   // a backslash at the end of a string's line
      {{"list \"it's \\\" \\", "b", "find"}, true},          // an escaped quote and a quote of the other kind
      {{"list 'a\\' \\", "b' c", "find"}, true},              // the quote escaped: the string goes on
      {{"list 'a\\' \\", "b", "find"}, false},                // without hex escapes it ends the string
      {{"list 'a % \\' \\", "b", "find"}, true},              // '%' inside a string is no comment
      {{"list 'abc", "find"}, true},                            // a string that reaches the line end
  };
  for (const Case &c : cases) {
    CMPSwitches().hexEscapes = c.hexEscapes;
    lx.memorySource(c.lines);
    PRSResetStatement(0);
    EXPECT_EQ(yylex(), 321) << c.lines[0];
    PRSDropStatementRest(0);
    EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{333, EOS})) << c.lines[0];
  }
  // In a text block a backslash is text: only the line is dropped.
  lx.memorySource({"list a \\", "find"});
  PRSResetStatement(0);
  EXPECT_EQ(yylex(), 321);
  PRSDropStatementRest(1);
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{333, EOS}));
}

TEST_F(LexerTest, AStatementLineTheSourceHasMovedAwayFromIsDroppedAlone) {
  // After a jump (a seek) the continuation is not the statement's.
  lx.fileSource(std::string(work.path()) + "/jump.vak", "list a \\\nfind\n");
  PRSResetStatement(0);
  EXPECT_EQ(yylex(), 321);
  ASSERT_EQ(CHNSeek(&lx.source, 0), 0);
  PRSDropStatementRest(0);
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{321, WORD, 333, EOS}));
}

TEST_F(LexerTest, BareWordWarning) {
  lx.memorySource({"2abc"});
  LexerDriver::statement();
  EXPECT_TRUE(codes().empty());
  CMPSwitches().bareWordWarning = true;
  lx.memorySource({"2abc 25"});
  EXPECT_EQ(LexerDriver::statement(), (Toks{{STRING, "2abc", 0}, {NUMBER, "25", 25}, {EOS, "", 0}}));
  EXPECT_EQ(codes(), std::vector<int>{4409});
}

TEST_F(LexerTest, CaseAloneAtALineEnd) {
  // "case", an empty line and a line beginning with "when" are one
  // statement beginning with CASE_AT_END.
  lx.fileSource(std::string(work.path()) + "/case.vak", "case\n\nwhen x = 1\nlist\n");
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{CASE_AT_END, KW_CASE, WORD, '=', NUMBER, EOS}));
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{321, EOS}));
  // A comment crossed counts as a line end; "case x" stays the keyword.
  lx.memorySource({"case % comment", "when", "case x"});
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{CASE_AT_END, CASE_AT_END, KW_CASE, WORD, EOS}));
}

TEST_F(LexerTest, BracketsKeepTheParenthesisDepth) {
  lx.memorySource({"( a (: b :) c ) d"});
  PRSResetStatement(0);
  std::vector<std::pair<int, int>> got;
  for (int t = yylex(); t != EOS; t = yylex()) got.push_back({t, PRSLexer().parenDepth});
  EXPECT_EQ(got, (std::vector<std::pair<int, int>>{
                     {'(', 1}, {WORD, 1}, {'[', 1}, {WORD, 1}, {']', 1}, {WORD, 1}, {')', 1}, {WORD, 0}}));
}

TEST_F(LexerTest, TooLongTokens) {
  // The memory file cuts the long line into continued pieces of 254
  // characters; the string goes on across them.
  std::string longText(40000, 'a');
  lx.memorySource({"'" + longText + "' x"});
  Toks got = LexerDriver::statement();
  ASSERT_EQ(got.size(), 3u);
  EXPECT_EQ(got[0].token, STRING);
  EXPECT_EQ(got[0].text, std::string(PRS_TOKEN_ROOM - 1, 'a'));
  EXPECT_EQ(got[1], (Tok{WORD, "x", 0}));
  EXPECT_EQ(codes(), std::vector<int>{4002});
}

TEST_F(LexerTest, ArgumentAndNameSubstitutions) {
  lx.argument(1, "abc");
  lx.argument(2, "two words");
  struct Case {
    const char *line;
    Toks expected;
    std::vector<int> codes;
  } cases[] = {
      {"list #<1>", {{321, "list", 0}, {WORD, "abc", 0}, {EOS, "", 0}}, {}},
      {"'x#<2>y'", {{STRING, "xtwo wordsy", 0}, {EOS, "", 0}}, {}},
      {"#1", {{WORD, "abc", 0}, {EOS, "", 0}}, {4050}},
      {"a#<3>b", {{WORD, "ab", 0}, {EOS, "", 0}}, {}},          // never given: nothing
      {"a#<nosuch>b", {{WORD, "ab", 0}, {EOS, "", 0}}, {}},     // a name the session does not know
      {"#<12>", {{'#', "#", 0}, {'<', "<", 0}, {NUMBER, "12", 12}, {'>', ">", 0}, {EOS, "", 0}}, {}},
      {"'a\\#<1>'", {{STRING, "a#<1>", 0}, {EOS, "", 0}}, {}},  // the character after a backslash
  };
  for (const Case &c : cases) {
    codes().clear();
    lx.memorySource({c.line});
    EXPECT_EQ(LexerDriver::statement(), c.expected) << c.line;
    EXPECT_EQ(codes(), c.codes) << c.line;
  }
}

TEST_F(LexerTest, NamedParametersOfTheSession) {
  static char text[] = "me";
  DDNameNode *node = DDInternName("who", 3, true);
  ASSERT_NE(node, nullptr);
  node->value = text;
  lx.memorySource({"list #<WHO> '#<who>'"});
  EXPECT_EQ(LexerDriver::statement(), (Toks{{321, "list", 0}, {WORD, "me", 0}, {STRING, "me", 0}, {EOS, "", 0}}));
  DDFreeInternedNames();
}

TEST_F(LexerTest, SubstitutionsNestToThreeLevels) {
  lx.argument(1, "#<2>");
  lx.argument(2, "#<3>");
  lx.argument(3, "x#<4>");
  lx.argument(4, "deep");
  lx.memorySource({"#<1>"});
  // The third substituted text may not substitute again: its '#' stays.
  EXPECT_EQ(LexerDriver::statement(),
            (Toks{{WORD, "x", 0}, {'#', "#", 0}, {'<', "<", 0}, {NUMBER, "4", 4}, {'>', ">", 0}, {EOS, "", 0}}));
  EXPECT_EQ(codes(), std::vector<int>{4004});
  // Substituted text inside a string is not scanned again.
  codes().clear();
  lx.memorySource({"'<#<1>>'"});
  EXPECT_EQ(LexerDriver::statement(), (Toks{{STRING, "<#<2>>", 0}, {EOS, "", 0}}));
}

TEST_F(LexerTest, SubstitutionsInCompileMode) {
  lx.argument(1, "abc");
  CMPFlags().compileMode = true;
  lx.memorySource({"#<1>"});
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{'#', '<', NUMBER, '>', EOS}));
  EXPECT_EQ(codes(), std::vector<int>{4037});
  codes().clear();
  lx.memorySource({"#<someone>"});
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{EOS}));
  EXPECT_EQ(codes(), std::vector<int>{4051});
}

TEST_F(LexerTest, DirectiveLinesReadAsEmptyLines) {
  lx.memorySource({"@setdm 12 descending", "@setdlog 7", "@chkdm", "@syser", "@dumpdir", "@other text", "list"});
  for (int i = 0; i < 6; ++i) EXPECT_EQ(LexerDriver::tokens(), std::vector<int>{EOS}) << i;
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{321, EOS}));
  // No user is logged in: the directives that change the system record or
  // set the override are refused.
  EXPECT_EQ(codes(), (std::vector<int>{9985, 9985, 9985}));
  EXPECT_FALSE(DIRSysOverride());
  EXPECT_TRUE(PRSLexer().directoryDump);
  EXPECT_EQ(TRCurrentContext()->lineNumber, 7);
}

TEST_F(LexerTest, LineEcho) {
  lx.program.echoLines = 1;
  lx.fileSource(std::string(work.path()) + "/prog.vak", "list a\nfind b % the rest\n");
  LexerDriver::statement();
  LexerDriver::statement();
  EXPECT_EQ(lx.echoed(), "prog[1] list a\nprog[2] find b % the rest\n");
}

TEST_F(LexerTest, StatementEcho) {
  // Each statement line as it is read, with the rest of a line after '%'.
  lx.program.echoStatements = 1;
  lx.fileSource(std::string(work.path()) + "/prog.vak", "list 'a' \\\n  x % the rest\nfind\n");
  LexerDriver::statement();
  LexerDriver::statement();
  EXPECT_EQ(lx.echoed(), "prog[1] list 'a' \\\n  x % the rest\nprog[3] find\n");
}

TEST_F(LexerTest, TheValuesOfLoginAreEchoedAsOneMask) {
  lx.program.echoStatements = 1;
  lx.fileSource(std::string(work.path()) + "/prog.vak", "login \"fred\" \"Pw9\"\nlogin\t\"fred\"\n");
  LexerDriver::statement();
  LexerDriver::statement();
  EXPECT_EQ(lx.echoed(), "prog[1] login ****\nprog[2] login\t****\n");
}

TEST_F(LexerTest, SkippedSourceIsNeitherEchoedNorCaptured) {
  lx.program.echoLines = 1;
  lx.program.echoStatements = 1;
  RTRunner().skipping = true;
  lx.fileSource(std::string(work.path()) + "/skip.vak", "find a\nlist b\n");
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{333, WORD, EOS}));
  EXPECT_EQ(DIRCaptureBuffer(), "");
  // The position where a statement's first line begins is kept.
  RTRunner().skipping = false;
  PRSResetStatement(0);
  EXPECT_EQ(PRSLexer().statementStart, 7);
  while (yylex() != EOS) {
  }
  EXPECT_EQ(DIRCaptureBuffer(), std::string("list b\0", 7));
  EXPECT_EQ(lx.echoed(), "prog[2] list b\nprog[2] list b\n");
}

TEST_F(LexerTest, PendingStatementsAndHalt) {
  // A pending statement is read before the next source line.
  lx.memorySource({"find"});
  RTRunner().pending = "list";
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{321, EOS}));
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{333, EOS}));
  // While the halt flag is set an empty line makes RETURN the next statement.
  RTRunner().halt = true;
  CHNClose(&lx.source);
  lx.fileSource(std::string(work.path()) + "/halt.vak", "\nfind\n");
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{EOS}));
  EXPECT_EQ(LexerDriver::statement(), (Toks{{282, "RETURN", 0}, {EOS, "", 0}}));
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{333, EOS}));
  EXPECT_STREQ(PRSCurrentPrompt(), ">> ");
  RTRunner().halt = false;
  EXPECT_STREQ(RTHooks().currentPrompt(), "> ");
}

TEST_F(LexerTest, TheConsoleOnTheMemoryFileEndsWithItsLines) {
  // Opening the memory file again would give empty lines for ever.
  lx.program.console = 1;
  lx.memorySource({"list"});
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{321, EOS}));
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{END_OF_TEXT}));
}

TEST_F(LexerTest, ErrorRoutines) {
  lx.memorySource({"Emp"});
  PRSResetStatement(0);
  yylex();
  struct Case {
    int16_t given, reported;
  } cases[] = {{3003, 4007}, {3006, 4009}, {3010, 3010}};
  for (const Case &c : cases) {
    codes().clear();
    EXPECT_EQ(PRSDirectoryError(c.given), c.reported);
    EXPECT_EQ(codes(), std::vector<int>{c.reported});
  }
  codes().clear();
  EXPECT_EQ(PRSInternalError("yacc stack overflow"), 4003);
  EXPECT_EQ(codes(), std::vector<int>{4003});
  // The dictionary reports failed lookups of directory objects through it.
  EXPECT_EQ(DDHooks().directoryError, &PRSDirectoryError);
}

TEST_F(LexerTest, StatementMarksOfTheFirstKeyword) {
  struct Case {
    const char *line;
    bool sqlStyle, localEvaluation;
  } cases[] = {
      {"selectivity x", true, false}, {"update x", true, false},  {"insert x", true, false},
      {"delete x from y", true, false}, {"delete x", false, false}, {"find x from y", false, false},
      {"let x = 1", false, true},      {"while x", false, true},   {"if x", false, true},
      {"elseif x", false, true},       {"case x", false, true},    {"list if", false, false},
  };
  for (const Case &c : cases) {
    lx.memorySource({c.line});
    LexerDriver::statement();
    EXPECT_EQ(PRSLexer().sqlStyle, c.sqlStyle) << c.line;
    EXPECT_EQ(PRSLexer().localEvaluation, c.localEvaluation) << c.line;
  }
}

TEST_F(LexerTest, ProgramCallArguments) {
  lx.memorySource({"p a 'b c' 3 d e f g h i j k  l", "list"});
  PRSResetStatement(0);
  PRSSetKeywordMode(0);
  int first = yylex();
  ASSERT_EQ(first, WORD);
  first = yylex();  // the token after the program's name
  char *args[10];
  int16_t count = 0;
  bool excess = true;
  ASSERT_EQ(PRSReadArguments(args, first, 0, &count, &excess), 0);
  const char *expected[10] = {"j k l", "a", "b c", "3", "d", "e", "f", "g", "h", "i"};
  for (int i = 0; i < 10; ++i) {
    ASSERT_NE(args[i], nullptr) << i;
    EXPECT_STREQ(args[i], expected[i]) << i;
    lx.program.arguments[i] = args[i];
  }
  EXPECT_EQ(count, 12);
  EXPECT_FALSE(excess);
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{321, EOS}));
}

TEST_F(LexerTest, ProgramCallArgumentsBeyondTheRoomOfArgumentZero) {
  // Nine words, then a rest of 61 words of five characters: argument 0
  // takes 42 of them (251 characters); the rest is consumed, never run.
  std::string line = "1 2 3 4 5 6 7 8 9";
  for (int i = 0; i < 61; ++i) line += " w" + std::to_string(1000 + i);
  line += " list";
  lx.fileSource(std::string(work.path()) + "/call.vak", line + "\nfind\n");
  PRSResetStatement(0);
  PRSSetKeywordMode(0);
  char *args[10];
  int16_t count = 0;
  bool excess = false;
  ASSERT_EQ(PRSReadArguments(args, yylex(), 0, &count, &excess), 0);
  for (int i = 0; i < 10; ++i) lx.program.arguments[i] = args[i];
  EXPECT_TRUE(excess);
  ASSERT_NE(args[0], nullptr);
  EXPECT_EQ(std::string(args[0]).size(), 42u * 6 - 1);
  EXPECT_EQ(std::string(args[0]).substr(0, 11), "w1000 w1001");
  EXPECT_EQ(count, 9 + 42);
  EXPECT_EQ(LexerDriver::tokens(), (std::vector<int>{333, EOS}));
}

TEST_F(LexerTest, TextBlocksKeepKeywordsAndBackslashesAsText) {
  lx.memorySource({"list \\ find"});
  EXPECT_EQ(LexerDriver::statement(1), (Toks{{WORD, "list", 0}, {STRING, "\\", 0}, {WORD, "find", 0}, {EOS, "", 0}}));
  // Block mode off and on again within a statement.
  lx.memorySource({"list \\ find \\", "x"});
  PRSResetStatement(0);
  PRSSetBlockMode(0);
  EXPECT_EQ(yylex(), WORD);
  EXPECT_EQ(yylex(), STRING);
  PRSSetBlockMode(1);
  EXPECT_EQ(yylex(), 333);
  EXPECT_EQ(yylex(), WORD);  // the backslash joined the next line
  EXPECT_STREQ(PRSTokenText(), "x");
}

class CaptureTest : public LexerTest {
 protected:
  void SetUp() override {
    LexerTest::SetUp();
    CNFSetValue(OPT_MULTIUSER_CREATE, "yes");
  }
};

TEST_F(CaptureTest, StatementsHandedToTheCapture) {
  struct Case {
    const char *line;
    int serverMode;
    const char *captured;  // NULs written as '|'; blanks folded outside quoted strings
  } cases[] = {
      {"! list", 1, "! list|"},
      {"Emp  x % note", 1, "Emp x |"},
      {"erase  'a  b'   x", 1, "erase 'a  b' x|"},
      {"12 x", 1, "12 x|"},
      {"erase x", 1, "erase x|"},
      {"create$$ 'a  b'", 1, "create$$ 'a  b'|"},
      {"list x", 1, ""},
      {"let x = 1", 1, ""},
      {"find x", 2, "find x|"},
      {"sorted x", 3, "sorted x|"},
      {"let x = 1", 2, ""},
      {"list x", 2, "list x|"},
  };
  for (const Case &c : cases) {
    CMPSwitches().serverModeInterpret = int16_t(c.serverMode);
    lx.memorySource({c.line});
    LexerDriver::statement();
    std::string got = DIRCaptureBuffer();
    for (char &ch : got)
      if (ch == 0) ch = '|';
    EXPECT_EQ(got, c.captured) << c.line;
  }
}

class ServerCaptureTest : public LexerTest {};

TEST_F(ServerCaptureTest, WithoutMultiuserCreateOnlyServerStatements) {
  lx.memorySource({"find x"});
  LexerDriver::statement();
  EXPECT_EQ(DIRCaptureBuffer(), std::string("find x\0", 7));
  lx.memorySource({"let x = 1"});
  LexerDriver::statement();
  EXPECT_EQ(DIRCaptureBuffer(), "");
  lx.memorySource({"erase x"});
  LexerDriver::statement();
  EXPECT_EQ(DIRCaptureBuffer(), "");
}

}  // namespace

namespace {

// "! create$$ 16 text in directory": the kind number 16 has its own token,
// and only an IN that opens no list ends the set text; other statements
// keep both as they are.
TEST_F(LexerTest, TheSetTextOfANamedSetEndsAtItsLastIn) {
  const int where = PRSKeywordLookup("where", 5);
  struct Case {
    const char *line;
    std::vector<int> expected;
  } cases[] = {
      {"! create$$ 16 x where a in (1) in d",
       {'!', KW_CREATE, SET_TEXT_KIND, WORD, where, WORD, KW_IN, '(', NUMBER, ')', SET_TEXT_IN, WORD, EOS}},
      {"! create$$ 16 x in  d", {'!', KW_CREATE, SET_TEXT_KIND, WORD, SET_TEXT_IN, WORD, EOS}},
      {"! create$$ 4 x in d", {'!', KW_CREATE, NUMBER, WORD, KW_IN, WORD, EOS}},
      {"create 16 x in d", {KW_CREATE, NUMBER, WORD, KW_IN, WORD, EOS}},
  };
  for (const Case &c : cases) {
    lx.memorySource({c.line});
    EXPECT_EQ(LexerDriver::tokens(), c.expected) << c.line;
  }
}

}  // namespace
