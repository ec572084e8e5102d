// Test fixtures of the lexer: a running program whose source is the memory
// file "$$memfile$$" (or a program file of the test's own), an output
// channel into a file that catches the echo, and the codes the error
// service reported, in order. LexerTest stands alone; DictionaryLexerTest
// adds the dictionary of tests/dictionary/dictionary_fixture.h.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "runtime/values/bytes.h"
#include "compiler/compiler_hooks.h"
#include "compiler/compiler_switches.h"
#include "dictionary/definitions/constant_descriptor.h"
#include "dictionary/dict_objects.h"
#include "dictionary/dictionary_hooks.h"
#include "dictionary_fixture.h"
#include "dictionary/changes/dependencies.h"
#include "dictionary/dict_types.h"
#include "runtime/errors/errors.h"
#include "compiler/lexer/lexer.h"
#include "compiler/nodes/compiler_flags.h"
#include "dictionary/objects/object_cache.h"
#include "compiler/names/local_names.h"
#include "compiler/program_context.h"
#include "storage/records/record_address.h"
#include "runtime/start/runtime_hooks.h"
#include "runtime/memory/stmt_context.h"
#include "runtime/os/string_utils.h"
#include "runtime/io/text_channel.h"
#include "vak_home.h"

// One token as the parser receives it.
struct Tok {
  int token;
  std::string text;
  int32_t number;
  bool operator==(const Tok &o) const { return token == o.token && text == o.text && number == o.number; }
};
inline std::ostream &operator<<(std::ostream &out, const Tok &t) {
  return out << "{" << t.token << " \"" << t.text << "\" " << t.number << "}";
}

// The program, its source and output channels, and the reported codes.
class LexerDriver {
 public:
  ProgramContext program;
  TextChannel source;
  TextChannel output;
  std::string outputPath;

  static std::vector<int> &codes() {
    static std::vector<int> list;
    return list;
  }

  void start(const std::string &folder) {
    codes().clear();
    RTHooks().messageOutput = [](const char *, int) { codes().push_back(ERRArgBuffer().code); };
    outputPath = folder + "/echo.out";
    EXPECT_EQ(CHNOpen(outputPath.c_str(), CHN_WRITE, &output), 0);
    static TextChannel *current = nullptr;
    current = &output;
    CMPHooks().outputChannel = [] { return current; };
    RTRunner() = RunnerState();
    CMPResetFlags();
    CMPResetSwitches();
    CMPNames().deferral = false;
    PRSInitPrompts();
    std::snprintf(program.name, sizeof program.name, "%s", "prog");
    std::snprintf(program.path, sizeof program.path, "%s", "$$memfile$$");
    RTRunner().current = &program;
    TRCurrentContext()->lineNumber = 0;
    DEPNotes() = DEPNoteRecord();
  }

  void stop() {
    RTRunner().current = &program;
    PRSFreeArguments();
    RTRunner().current = nullptr;
    for (char *&a : program.arguments) a = nullptr;
    SYMFreeTree(&program.localNames);
    SYMFreeTree(&program.localProcedures);
    if (source.stream || source.kind == CHN_MEMFILE) CHNClose(&source);
    CHNClose(&output);
    CHNDelete("$$memfile$$");
    CMPHooks() = CompilerHooks();
    RTHooks().messageOutput = nullptr;
    RTHooks().currentPrompt = nullptr;
    DDHooks().directoryError = nullptr;
    RTRunner() = RunnerState();
    CMPResetFlags();
    CMPResetSwitches();
  }

  // The lines become the memory file, read by the program.
  void memorySource(const std::vector<std::string> &lines) {
    CHNDelete("$$memfile$$");
    TextChannel w;
    ASSERT_EQ(CHNOpen("$$memfile$$", CHN_WRITE, &w), 0);
    for (const std::string &line : lines) CHNWriteLine(&w, line.c_str());
    CHNClose(&w);
    ASSERT_EQ(CHNOpen("$$memfile$$", CHN_READ, &source), 0);
    program.source = &source;
  }

  // The text becomes the program file path, read by the program.
  void fileSource(const std::string &path, const std::string &text) {
    std::ofstream(path, std::ios::binary) << text;
    std::snprintf(program.path, sizeof program.path, "%s", path.c_str());
    ASSERT_EQ(CHNOpen(path.c_str(), CHN_READ, &source), 0);
    program.source = &source;
  }

  // Gives argument n the text (owned by the program from now on).
  void argument(int n, const char *text) { program.arguments[n] = UTStrDup(text); }

  // One statement: reset, then tokens up to and with END_OF_STATEMENT or
  // the end of the text.
  static std::vector<Tok> statement(int textBlock = 0) {
    PRSResetStatement(textBlock);
    std::vector<Tok> tokens;
    for (int i = 0; i < 1000; ++i) {
      int t = yylex();
      tokens.push_back({t, PRSTokenText(), t == NUMBER || t == BANG_NUMBER || t == AT_NUMBER || t > 260 ? yylval.number : 0});
      if (t == END_OF_STATEMENT || t == END_OF_TEXT) break;
    }
    return tokens;
  }
  // The token numbers of one statement.
  static std::vector<int> tokens(int textBlock = 0) {
    std::vector<int> out;
    for (const Tok &t : statement(textBlock)) out.push_back(t.token);
    return out;
  }

  std::string echoed() {
    CHNFlush(&output);
    std::ifstream in(outputPath, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

class LexerTest : public VakHomeTest {
 protected:
  LexerDriver lx;
  void SetUp() override {
    copyBuildMessages();
    configure();
    startErrors();
    clearOutcome();
    lx.start(work.path());
  }
  void TearDown() override {
    lx.stop();
    CNFResetForTests();
  }
  std::vector<int> &codes() { return LexerDriver::codes(); }
};

class DictionaryLexerTest : public DictionaryTest {
 protected:
  LexerDriver lx;
  void SetUp() override {
    DictionaryTest::SetUp();
    ASSERT_EQ(TRInitPool(), 0);
    lx.start(work.path());
  }
  void TearDown() override {
    lx.stop();
    DictionaryTest::TearDown();
  }
  std::vector<int> &codes() { return LexerDriver::codes(); }

  // A named constant with its value text and type byte.
  DictObject *constant(const char *name, const char *value, int type, int32_t number) {
    DictObject *o = nullptr;
    DescriptorSlot *s = nullptr;
    EXPECT_EQ(DIRAddObject(name, DD_KIND_CONSTANT, root(), DD_LOOKUP_ENTER_NEW, &o, &s, nullptr), 0);
    if (!o) return nullptr;
    o->owner = root()->id;
    RecordAddress text;
    EXPECT_EQ(DDAddAuxRecord(s, &text, reinterpret_cast<const uint8_t *>(value), int(std::strlen(value)) + 1), 0);
    s->record[DD_CONST_ORIGIN] = 2;
    s->record[DD_CONST_TYPE] = uint8_t(type);
    BYTPut32LE(s->record + DD_CONST_VALUE, uint32_t(number));
    RAPut(s->record + DD_CONST_TEXT, text);
    EXPECT_EQ(DIRWriteObject(o, s), 0);
    return o;
  }
};
