// The program-dependency index: entries written under the exclusive
// dictionary lock only, once per used object, never for objects of the
// session directory, nothing while compiling is disabled; a new recording
// drops the old entries.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "dictionary/changes/dependencies.h"
#include "dictionary_fixture.h"
#include "dictionary/definitions/creators.h"
#include "dictionary/directory/directory.h"
#include "runtime/memory/stmt_context.h"

namespace {

using Entries = std::vector<std::pair<int32_t, int>>;

// Checks which uses of dictionary objects end up in the dependency index. Each test begins a
// recording for an object's id, notes the objects used, flushes, and reads the entries back
// through entriesOf() as pairs of used id and mode. Whether a flush writes anything depends on two
// shared settings: the lock state in the directory table, which the fixture sets to 1, and the
// switch that disables compiling. The last test watches the listing lines instead of the entries.
Entries entriesOf(int32_t id) {
  Entries found;
  // The lambda captures nothing and gets the result vector through the context pointer. It returns
  // true after each entry so that the walk goes on to the next.
  auto visit = [](int32_t used, int mode, void *context) {
    static_cast<Entries *>(context)->push_back({used, mode});
    return true;
  };
  EXPECT_EQ(DEPEntries(id, visit, &found), 0);
  return found;
}

// The index is opened after the dictionary has started and closed before it shuts down. Lock state
// 1 stands for the exclusive lock, set directly in the table without taking a real one.
class DependencyTest : public DictionaryTest {
 protected:
  void SetUp() override {
    DictionaryTest::SetUp();
    ASSERT_EQ(DEPOpen(), 0);
    DIRTable().lockState = 1;
  }
  void TearDown() override {
    DIRTable().lockState = 0;
    DEPClose();
    DictionaryTest::TearDown();
  }
};

TEST_F(DependencyTest, AProgramRecordsEachUsedObjectOnce) {
  DictObject *program = make("Payroll", DD_KIND_DOCUMENT);
  DictObject *emp = make("Emp", DD_KIND_ENTITY_SET);
  DictObject *dept = make("Dept", DD_KIND_ENTITY_SET);
  ASSERT_TRUE(program && emp && dept);
  // An id in the session directory's range would be left out like the 42 below, and the test would
  // fail for the wrong reason.
  ASSERT_GT(emp->id, DEP_SESSION_IDS);

  ASSERT_EQ(DEPBeginProgram(program->id, DEP_MODE_PROGRAM), 0);
  DEPNoteObject(emp);
  DEPNoteObject(emp);      // looked up twice: one entry
  DEPNoteObject(program);  // the program itself: none
  DEPNoteId(dept->id);
  DEPNoteId(42);           // an object of the session directory: none
  ASSERT_EQ(DEPFlush(), 0);
  EXPECT_FALSE(DEPRecording());
  Entries expected{{emp->id, DEP_MODE_PROGRAM}, {dept->id, DEP_MODE_PROGRAM}};
  // Entries come back in ascending order of the used id, whatever the order of noting, so the
  // expected pair is put in that order.
  if (dept->id < emp->id) std::swap(expected[0], expected[1]);
  EXPECT_EQ(entriesOf(program->id), expected);

  // A new compilation starts afresh.
  ASSERT_EQ(DEPBeginProgram(program->id, DEP_MODE_PROGRAM), 0);
  // Only dept is noted this time; the entry for emp must be gone after the flush.
  DEPNoteObject(dept);
  ASSERT_EQ(DEPFlush(), 0);
  EXPECT_EQ(entriesOf(program->id), (Entries{{dept->id, DEP_MODE_PROGRAM}}));
}

TEST_F(DependencyTest, NothingIsWrittenWithoutTheLockOrWithCompilingDisabled) {
  DictObject *program = make("Payroll", DD_KIND_DOCUMENT);
  DictObject *emp = make("Emp", DD_KIND_ENTITY_SET);
  ASSERT_TRUE(program && emp);
  struct Case {
    int lockState;
    uint8_t disabled;
  };
  // No lock, a lock state other than the exclusive one, and the exclusive lock with compiling
  // disabled. Begin and flush still return 0 in these cases; the recording just leaves no entries.
  for (Case c : {Case{0, 0}, Case{2, 0}, Case{1, 1}}) {
    DIRTable().lockState = int16_t(c.lockState);
    DIRSetCompilingDisabled(c.disabled);
    ASSERT_EQ(DEPBeginProgram(program->id, DEP_MODE_PROGRAM), 0);
    DEPNoteObject(emp);
    ASSERT_EQ(DEPFlush(), 0);
    EXPECT_TRUE(entriesOf(program->id).empty()) << c.lockState << " " << int(c.disabled);
  }
  // The switch is turned back here, while TearDown resets the lock state.
  DIRSetCompilingDisabled(0);
}

TEST_F(DependencyTest, ADefinitionKeepsItsEntriesApartFromAProgramsRecording) {
  DictObject *form = make("Entry", DD_KIND_FORM);
  DictObject *emp = make("Emp", DD_KIND_ENTITY_SET);
  ASSERT_TRUE(form && emp);
  ASSERT_EQ(DEPBeginProgram(form->id, DEP_MODE_DEFINITION), 0);
  DEPNoteId(emp->id);
  ASSERT_EQ(DEPFlush(), 0);
  EXPECT_EQ(entriesOf(form->id), (Entries{{emp->id, DEP_MODE_DEFINITION}}));
  // A program's recording under the same key keeps the definition's entries.
  ASSERT_EQ(DEPBeginProgram(form->id, DEP_MODE_PROGRAM), 0);
  // This recording notes nothing, so the flush has only old entries to drop, and it may drop those
  // of its own mode only.
  ASSERT_EQ(DEPFlush(), 0);
  EXPECT_EQ(entriesOf(form->id), (Entries{{emp->id, DEP_MODE_DEFINITION}}));
}

TEST_F(DependencyTest, AProgramNeverCompiledHasStatusOne) {
  DictObject *program = make("Payroll", DD_KIND_DOCUMENT);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(DEPCheckProgram(program, 0), DEP_NOT_COMPILED);
}

}  // namespace

namespace {

// Creating a variable starts a recording of its own and must also end it. Were it still running,
// the lookup of emp afterwards would be noted as a use by the variable. Compiling is enabled, so
// the missing entry cannot come from that switch.
TEST_F(DependencyTest, ANewVariableEndsTheRecordingItStarts) {
  DictObject *emp = make("Emp", DD_KIND_ENTITY_SET);
  ASSERT_TRUE(emp);
  DIRSetCompilingDisabled(0);
  DictObject *v = nullptr;
  VariableSpec spec;
  spec.name = "Counter";
  spec.length = 10;
  ASSERT_EQ(FCCreateVariable(spec, DIRRootObject(), &v), 0);
  ASSERT_TRUE(v);
  EXPECT_FALSE(DEPRecording());
  // A lookup after it is no use of the variable's.
  DEPNoteObject(emp);
  EXPECT_TRUE(entriesOf(v->id).empty());
}

}  // namespace

namespace {

// Each column is padded and cut to its width, which makes 51 characters with the blanks before
// them and fits the buffer.
std::string text(const std::string &name, const std::string &kind, const std::string &directory) {
  char out[64];
  std::snprintf(out, sizeof out, " %-18.18s %-12.12s %-18.18s", name.c_str(), kind.c_str(), directory.c_str());
  return out;
}

TEST_F(DependencyTest, OptionIListsEachUseWhileAProgramCompiles) {
  DictObject *program = make("Payroll", DD_KIND_DOCUMENT);
  DictObject *emp = make("Emp", DD_KIND_ENTITY_SET);
  ASSERT_TRUE(program && emp);
  // Static, so that the lambda without captures can reach it; cleared because it outlives a single
  // run of the test.
  static std::vector<std::string> lines;
  lines.clear();
  DEPSetListingWriter([](const char *line, void *) { lines.push_back(line); }, nullptr);
  const std::string root = DIRRootObject()->name;
  ASSERT_EQ(DEPBeginProgram(program->id, DEP_MODE_PROGRAM), 0);
  TRCurrentContext()->lineNumber = 7;
  DEPNoteObject(emp);  // option i off: no line
  DEPSetOptions(true, true);
  // The same object was noted before with the option off, yet it gets its line now: listing goes
  // by use, not by new entry.
  DEPNoteObject(emp);
  DEPSetOptions(true, false);
  ASSERT_EQ(DEPFlush(), 0);
  DEPSetListingWriter(nullptr, nullptr);
  std::string expected = "P " + text("Payroll", "Document", root) + text(root, "Directory", root) +
                         text("Emp", "EntitySet", root) + text(root, "Directory", root) + "     7\n";
  EXPECT_EQ(lines, std::vector<std::string>{expected});
}

}  // namespace
