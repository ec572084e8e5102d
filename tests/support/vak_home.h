// Test fixture base of a VAK home of the test's own: VAK names a fresh
// folder holding the messages file, VAKLANG a language file that does not
// exist (built-in texts), a work folder for the configuration, and the
// error service started on that home. The runtime's hook table is put back
// as the test found it when the test ends, so that hooks a test installs
// (the evaluator's, a terminal's) do not reach the tests after it.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "runtime/start/runtime_hooks.h"
#include "temp_dir.h"

class VakHomeTest : public ::testing::Test {
 protected:
  TempDir home;
  TempDir work;
  ScopedEnv vak{"VAK", nullptr};
  ScopedEnv lang{"VAKLANG", nullptr};

  VakHomeTest();
  ~VakHomeTest() override;

  // Writes the home's messages file with the lines given.
  void writeMessages(const std::string &lines);
  // Copies the messages file of the build's installation home.
  void copyBuildMessages();
  // A fresh option table read from config.vak in the work folder: the work
  // path, "error trace" yes or no, then the extra lines.
  void configure(const std::string &extra = "", bool trace = false);
  // Starts the error service on the home's messages file.
  static void startErrors();
  // Forgets the codes raised so far in the current statement.
  static void clearOutcome();
  // The code last raised in the current statement.
  static int lastRaised();

 private:
  RuntimeHooks savedHooks_ = RTHooks();
};
