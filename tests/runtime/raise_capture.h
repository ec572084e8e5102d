// Test fixture for the run-time containers: a VAK home of its own with a
// small messages file, the error service started on it, and the statement's
// error outcome cleared, so that a test can see which codes were raised.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "errors.h"
#include "options.h"
#include "stmt_context.h"
#include "temp_dir.h"

class RaiseCapture : public ::testing::Test {
 protected:
  TempDir home;
  TempDir work;
  ScopedEnv vak{"VAK", nullptr};
  ScopedEnv lang{"VAKLANG", nullptr};

  RaiseCapture() : vak("VAK", home.path().c_str()), lang("VAKLANG", home.file("none.vak").c_str()) {}

  void SetUp() override {
    home.write("errors.vak",
               "0000ELBError &99 has no message in this installation.\n"
               "4204ELBduplicate &01\n"
               "5001ELBfronts meet\n"
               "5002ELBno page\n"
               "5010ELBnull handle\n"
               "5011ELBstack of &01 full\n"
               "5012ELBbad saved pool\n"
               "6200ELBno buffer\n"
               "9129ELBIF open\n"
               "9133ELBGOTO waits for label &03\n");
    std::string cfg = "work path " + work.path() + "\nerror trace no\n" + extraConfig();
    std::string cfgPath = work.write("config.vak", cfg);
    CNFResetForTests();
    CNFReadConfigFile(cfgPath.c_str(), 1);
    ERRInit("/dev/tty");
    clearOutcome();
  }
  void TearDown() override { CNFResetForTests(); }

  // Further configuration lines for a test's options.
  virtual std::string extraConfig() const { return ""; }

  // Forgets the codes raised so far.
  void clearOutcome() {
    ERRResetArgs();
    TRCurrentContext()->errorCode = 0;
    TRCurrentContext()->severity = 0;
  }
  int lastCode() const { return TRCurrentContext()->errorCode; }
  int raisedCount() const { return ERRStatementErrorCount(); }
};
