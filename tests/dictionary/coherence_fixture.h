// Fixture of the tests of two agents on one dictionary: the template root
// directory and change log of the dictionary fixture, the multi-user layer
// installed with "multiuser create" yes, and agents (forked processes,
// mu_fixture.h) that start the layer and the dictionary as the session
// runner does.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "dictionary_fixture.h"
#include "dictionary_writer.h"
#include "mu_fixture.h"
#include "dictionary/changes/statement_capture.h"
#include "storage/multiuser/transaction.h"

class CoherenceTest : public DictionaryTest {
 protected:
  CoherenceTest() { startAtSetUp = false; }
  void SetUp() override {
    DictionaryTest::SetUp();
    ASSERT_EQ(MKTWriteChangeLog(db.path()), 0);
    ASSERT_EQ(BIOTerm(), 0);
    configure("multiuser create yes\ntimeout 5\n");
    MUInstall();
    MUTransactionInstall();
    MUReadOptions();
  }
  void TearDown() override {
    MUTransactionUninstall();
    MUCloseLockFiles();
    EIOSetEngine(nullptr);
    RTHooks().eioSetLockPath = nullptr;
    DictionaryTest::TearDown();
  }

  // The agent's start: the multi-user layer, then the dictionary with the
  // multi-user-create flag as the session runner sets it.
  static int startAgent() {
    int rc = MUStartup();
    MUSetLockTimeout(5);
    if (rc) return rc;
    DIRApplyMultiUserCreate(true);
    return DIRStartup(20, 60, 2);
  }
  // Inside an open update transaction, under the exclusive lock: the entity
  // set Emp with the fields Name (indexed) and Age, logged by the statement
  // "create Emp". The transaction stays open.
  static int createEmp() {
    MUBegin(MU_UPDATE_TRANSACTION);
    int16_t rc = DIRLockExclusive(nullptr);
    if (rc) return int(rc);
    DictObject *set = nullptr;
    rc = DWEntitySet("Emp", root(), {DWField("Name", "char    ", 20, "yes   "), DWField("Age", "int     ")}, 10,
                     &set);
    if (rc) return int(rc);
    DIRCaptureReset();
    for (const char *p = "create Emp"; *p; ++p) DIRCaptureAppend(*p, 0);
    rc = DIRLogChange(set, root(), DD_CHANGE_CREATED);
    DIRReleaseExclusive();
    return int(rc);
  }
  static int releaseShared() {
    DIRReleaseShared();
    return 0;
  }
  static DictObject *find(const char *name, DictObject *owner = nullptr) {
    int16_t code = 0;
    return DIRFindByName(name, owner ? owner : root(), &code);
  }
  static int idOf(const char *name, const char *owner = nullptr) {
    DictObject *o = owner ? find(owner) : nullptr;
    if (owner && !o) return -1;
    DictObject *x = find(name, o);
    return x ? x->id : -1;
  }
  static int raisedNow() { return TRCurrentContext()->errorCode; }
};
