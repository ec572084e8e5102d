// Test fixture for the run-time containers and the node contract: a VAK home of its own with a
// small messages file, the error service started on it, and the statement's
// error outcome cleared, so that a test can see which codes were raised.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "runtime/errors/errors.h"
#include "runtime/start/options.h"
#include "runtime/memory/stmt_context.h"
#include "vak_home.h"

class RaiseCapture : public VakHomeTest {
 protected:
  void SetUp() override {
    writeMessages(
        "0000ELBError &99 has no message in this installation.\n"
        "4204ELBduplicate &01\n"
        "5001ELBfronts meet\n"
        "5002ELBno page\n"
        "5010ELBnull handle\n"
        "5011ELBstack of &01 full\n"
        "5012ELBbad saved pool\n"
        "5013ELBbad node\n"
        "6200ELBno buffer\n"
        "9129ELBIF open\n"
        "9133ELBGOTO waits for label &03\n");
    configure(extraConfig());
    startErrors();
    clearOutcome();
  }
  void TearDown() override { CNFResetForTests(); }

  // Further configuration lines for a test's options.
  virtual std::string extraConfig() const { return ""; }

  int lastCode() const { return lastRaised(); }
  int raisedCount() const { return ERRStatementErrorCount(); }
};
