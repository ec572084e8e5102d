// The output settings block: its defaults, saving and restoring (a stack of
// copies, the output file re-opened in append mode), the reset, and the
// refusals 6005 and 6006.
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "interpreter/output_settings.h"
#include "raise_capture.h"
#include "temp_dir.h"

namespace {

// Checks the global settings block together with the output channel it names. Each test starts
// from a fresh block whose console is a file in the test's own folder, so what reaches the
// "console" can be read back as text. Push and pop work on a chain of copies hanging from `saved`,
// and a pop also switches the output channel. Settings, console name, channel and allocator belong
// to the process, so `TearDown` puts all of them back.
class SettingsTest : public RaiseCapture {
 protected:
  // Values unlike the usual ones, so the defaults test can tell that these two fields come from
  // the options.
  std::string extraConfig() const override { return "timeout 17\ndocument line length 300\n"; }
  void SetUp() override {
    RaiseCapture::SetUp();
    XSSettings() = OutputSettings();
    savedConsole = XSConsoleName();
    // The name has to be in place before the open below, because "$console" is resolved through
    // it.
    std::snprintf(XSConsoleName(), XS_OUTPUT_NAME_ROOM + 1, "%s", work.file("console.out").c_str());
    ASSERT_EQ(XSOpenOutput("$console", CHN_WRITE, &RTOutputChannel(), true, nullptr), 0);
  }
  void TearDown() override {
    while (XSSettings().saved) {
      OutputSettings *s = XSSettings().saved;
      // The link is taken out of the copy before the copy is freed. This empties the chain even
      // when a test stopped between push and pop.
      XSSettings().saved = s->saved;
      std::free(s);
    }
    CHNClose(&RTOutputChannel());
    // Null brings back the normal allocator after the test that installs a refusing one.
    XSSetSettingsAllocator(nullptr);
    XSSettings() = OutputSettings();
    // The console's name is the process's: a later test must not write to
    // this test's folder.
    std::snprintf(XSConsoleName(), XS_OUTPUT_NAME_ROOM + 1, "%s", savedConsole.c_str());
    RaiseCapture::TearDown();
  }
  std::string savedConsole;
};

TEST_F(SettingsTest, DefaultsOfEveryField) {
  // Two fields are moved off their defaults first, so the call has something to undo.
  XSSettings().pageLength = 3;
  XSSettings().delimiter = ';';
  XSSettingsDefaults();
  const OutputSettings &s = XSSettings();
  EXPECT_EQ(s.pageLength, 24);
  EXPECT_EQ(s.pageWidth, 80);
  EXPECT_EQ(s.columnSpacing, 1);
  EXPECT_TRUE(s.headings);
  EXPECT_EQ(s.outputFormat, 31);
  EXPECT_EQ(s.inputFormat, 31);
  // Switches 69, 70, 71, 86, 87, 92, 98 and 99 on.
  for (bool on : {s.informational, s.errors, s.warnings, s.changeHooks, s.requiredCheck, s.escapes, s.derivedFields,
                  s.declaredWidths})
    EXPECT_TRUE(on);
  for (bool off : {s.pagePause, s.showProcessed, s.retryAllowed, s.transactionFlow, s.outputTrim, s.messagesWindow,
                   s.xmlOutput, s.xmlHeader})
    EXPECT_FALSE(off);
  EXPECT_EQ(s.delimiter, ' ');
  EXPECT_EQ(s.enclosing, ' ');
  EXPECT_EQ(s.nullTextLength, 0);
  EXPECT_EQ(s.processedInterval, 1);
  EXPECT_EQ(s.documentFormat, 0);
  EXPECT_EQ(s.lockWait, 17);              // the "timeout" option
  EXPECT_EQ(s.documentLineLength, 300);   // the "document line length" option
  EXPECT_STREQ(XSRowStartTag(), "<row>");
  EXPECT_STREQ(XSRowEndTag(), "</row>");
  // The output name is kept.
  EXPECT_EQ(std::string(s.outputName), work.file("console.out"));
}

TEST_F(SettingsTest, SaveChangeSaveChangeRestoreTwiceGivesTheFirstValue) {
  XSSettings().delimiter = 'a';
  XSSettingsPush();
  XSSettings().delimiter = 'b';
  XSSettingsPush();
  XSSettings().delimiter = 'c';
  // The chain holds 'b' over 'a'. The first pop drops 'c' for 'b', the second gives 'a' and leaves
  // the chain empty.
  XSSettingsPop();
  EXPECT_EQ(XSSettings().delimiter, 'b');
  XSSettingsPop();
  EXPECT_EQ(XSSettings().delimiter, 'a');
  EXPECT_EQ(XSSettings().saved, nullptr);
  EXPECT_EQ(raisedCount(), 0);
  // One pop too many raises 6006 and leaves the current settings as they are.
  XSSettingsPop();
  EXPECT_EQ(lastCode(), 6006);
  EXPECT_EQ(XSSettings().delimiter, 'a');
}

TEST_F(SettingsTest, RestoringReopensTheSavedOutputInAppendMode) {
  std::string file = work.file("report.out");
  ASSERT_EQ(XSOpenOutput(file.c_str(), CHN_WRITE, &RTOutputChannel(), true, nullptr), 0);
  CHNWriteLine(&RTOutputChannel(), "before the save\n");
  XSSettingsPush();
  ASSERT_EQ(XSOpenOutput(work.file("other.out").c_str(), CHN_WRITE, &RTOutputChannel(), true, nullptr), 0);
  CHNWriteLine(&RTOutputChannel(), "elsewhere\n");
  // Must append to report.out: opening it for writing would lose the line written before the save.
  XSSettingsPop();
  EXPECT_EQ(std::string(XSSettings().outputName), file);
  CHNWriteLine(&RTOutputChannel(), "after the restore\n");
  // Closed before the file is read, so that no line is still waiting in the channel.
  CHNClose(&RTOutputChannel());
  EXPECT_EQ(TempDir::read(file), "before the save\nafter the restore\n");
}

TEST_F(SettingsTest, OpeningTheCurrentOutputInAppendModeKeepsIt) {
  std::string file = work.file("report.out");
  ASSERT_EQ(XSOpenOutput(file.c_str(), CHN_WRITE, &RTOutputChannel(), true, nullptr), 0);
  CHNWriteLine(&RTOutputChannel(), "one\n");
  // The file is already the current output; the line "one" must survive the second open.
  ASSERT_EQ(XSOpenOutput(file.c_str(), CHN_APPEND, &RTOutputChannel(), true, nullptr), 0);
  CHNWriteLine(&RTOutputChannel(), "two\n");
  CHNClose(&RTOutputChannel());
  EXPECT_EQ(TempDir::read(file), "one\ntwo\n");
}

TEST_F(SettingsTest, AnOutputThatCannotBeOpenedLeavesTheConsole) {
  std::string bad = work.file("no/such/folder/x.out");
  // The failed open both returns a code and raises one error, and output falls back to the console
  // instead of being left without a channel.
  EXPECT_NE(XSOpenOutput(bad.c_str(), CHN_WRITE, &RTOutputChannel(), true, nullptr), 0);
  EXPECT_EQ(raisedCount(), 1);
  EXPECT_EQ(std::string(XSSettings().outputName), work.file("console.out"));
  CHNWriteLine(&RTOutputChannel(), "still here\n");
  CHNClose(&RTOutputChannel());
  EXPECT_EQ(TempDir::read(work.file("console.out")), "still here\n");
}

TEST_F(SettingsTest, ARefusedCopyIsReportedAndChangesNothing) {
  // Refuses every size, so the push cannot get its copy.
  XSSetSettingsAllocator([](size_t) -> void * { return nullptr; });
  XSSettings().delimiter = 'x';
  XSSettingsPush();
  EXPECT_EQ(lastCode(), 6005);
  // Nothing was chained, so a later pop would not find a half-made copy.
  EXPECT_EQ(XSSettings().saved, nullptr);
  EXPECT_EQ(XSSettings().delimiter, 'x');
}

TEST_F(SettingsTest, ResetGivesTheDefaultsAndTheConsole) {
  XSSettings().pageWidth = 132;
  ASSERT_EQ(XSOpenOutput(work.file("report.out").c_str(), CHN_WRITE, &RTOutputChannel(), true, nullptr), 0);
  // Unlike `XSSettingsDefaults`, which keeps the output name, the reset also takes the output from
  // report.out back to the console.
  XSSettingsReset();
  EXPECT_EQ(XSSettings().pageWidth, 80);
  EXPECT_EQ(std::string(XSSettings().outputName), work.file("console.out"));
}

}  // namespace
