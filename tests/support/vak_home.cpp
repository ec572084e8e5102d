// Test fixture base of a VAK home of the test's own.
#include "vak_home.h"

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/memory/stmt_context.h"

// The environment is set while members are constructed, home before the variables that use its
// path; messages, options and error service follow when a test calls for them. The destructor puts
// back the hook table copied at construction.
VakHomeTest::VakHomeTest() : vak("VAK", home.path().c_str()), lang("VAKLANG", home.file("none.vak").c_str()) {}

VakHomeTest::~VakHomeTest() { RTHooks() = savedHooks_; }

void VakHomeTest::writeMessages(const std::string &lines) { home.write("errors.vak", lines); }

void VakHomeTest::copyBuildMessages() {
  writeMessages(TempDir::read(std::string(VAK_TEST_HOME_DIR) + "/errors.vak"));
}

void VakHomeTest::configure(const std::string &extra, bool trace) {
  std::string cfg = "work path " + work.path() + "\nerror trace " + (trace ? "yes" : "no") + "\n" + extra;
  std::string cfgPath = work.write("config.vak", cfg);
  // The reset comes first so that options from an earlier configuration do not carry over into
  // this one.
  CNFResetForTests();
  CNFReadConfigFile(cfgPath.c_str(), 1);
}

void VakHomeTest::startErrors() { ERRInit("/dev/tty"); }

void VakHomeTest::clearOutcome() {
  ERRResetArgs();
  TRCurrentContext()->errorCode = 0;
  TRCurrentContext()->severity = 0;
}

int VakHomeTest::lastRaised() { return TRCurrentContext()->errorCode; }
