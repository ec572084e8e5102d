// Two agents on one dictionary: forked processes with the multi-user layer
// and the multi-user-create flag, each with its own caches, kept coherent
// through the dictionary lock and the change log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "dictionary/changes/change_log.h"
#include "dictionary/definitions/creators.h"
#include "coherence_fixture.h"
#include "dictionary/changes/statement_capture.h"
#include "storage/multiuser/transaction.h"

namespace {

DictObject *held = nullptr;  // an object an agent keeps between its steps

TEST_F(CoherenceTest, CreateRenameAndEraseReachTheOtherAgent) {
  std::vector<Agent::Step> a = {
      startAgent,
      // 1: inside an open update transaction, an entity set with two fields.
      createEmp,
      [] { return idOf("Emp"); },
      [] { return idOf("Name", "Emp"); },
      [] { return idOf("Age", "Emp"); },
      // 5: the abort of the transaction.
      [] { return int(MUAbort()); },
      // 6: a rename through the dictionary core.
      [] { return int(DIRRenameObject(DD_KIND_ENTITY_SET, find("Emp"), "Staff", 0, root())); },
      // 7: erasing it, logged as change kind 2.
      [] {
        DictObject *staff = find("Staff");
        int16_t rc = DIRLockExclusive(staff);
        if (rc == 0) rc = DIRDeleteObject(staff);
        if (rc == 0) rc = DIRLogChange(staff, root(), DD_CHANGE_ERASED);
        DIRReleaseExclusive();
        return int(rc);
      },
      [] { return int(DIRShutdown()); },
  };
  std::vector<Agent::Step> b = {
      startAgent,
      [] { return int(DIRLockShared()); },
      [] { return int(DIRRefreshFromLog()); },
      [] { return idOf("Emp"); },
      [] { return idOf("Name", "Emp"); },
      [] { return idOf("Age", "Emp"); },
      [] {
        DIRReleaseShared();
        held = find("Emp");
        return 0;
      },
      // 7: after the rename: the old name a renamed-away placeholder.
      [] {
        for (const DictObject &o : DIRRootEntry()->objects)
          if (std::string(o.name) == "Emp") return o.state * 1000 + o.id;
        return -1;
      },
      [] { return idOf("Staff"); },
      // 9: about to change the object that was erased meanwhile.
      [] {
        DIRReleaseShared();
        held = find("Staff");
        return held ? 0 : -1;
      },
      [] {
        int rc = DIRLockExclusive(held);
        DIRReleaseExclusive();
        return rc;
      },
      [] { return int(held->state); },
      // 12: a rename of it is refused and gives the lock back.
      [] {
        int rc = DIRRenameObject(DD_KIND_ENTITY_SET, held, "Other", 0, root());
        return rc * 10 + DIRTable().lockState;
      },
  };
  Agent agentA(a), agentB(b);
  ASSERT_EQ(agentA.run(0), 0);
  ASSERT_EQ(agentB.run(0), 0);
  ASSERT_EQ(agentA.run(1), 0);
  int emp = agentA.run(2), name = agentA.run(3), age = agentA.run(4);
  EXPECT_EQ(emp, (1 << 16) | 2);
  EXPECT_GT(name, emp);
  // While A's transaction is open, B learns of the change from the lock.
  EXPECT_EQ(agentB.run(1), 3043);
  EXPECT_EQ(agentB.run(2), 0);
  EXPECT_EQ(agentB.run(3), emp);
  EXPECT_EQ(agentB.run(4), name);
  EXPECT_EQ(agentB.run(5), age);
  EXPECT_EQ(agentB.run(6), 0);
  // The abort leaves the dictionary's writes in place.
  EXPECT_EQ(agentA.run(5), 0);
  EXPECT_EQ(agentA.run(2), emp);
  // Renamed in A: B has the old name as a placeholder and the new one with the same id.
  EXPECT_EQ(agentA.run(6), 0);
  EXPECT_EQ(agentB.run(1), 3043);
  EXPECT_EQ(agentB.run(2), 0);
  EXPECT_EQ(agentB.run(7), DD_RENAMED * 1000);
  EXPECT_EQ(agentB.run(8), emp);
  EXPECT_EQ(agentB.run(9), 0);
  // Erased in A: B's exclusive lock refreshes and finds its object gone.
  EXPECT_EQ(agentA.run(7), 0);
  EXPECT_EQ(agentB.run(10), 7780);
  EXPECT_EQ(agentB.run(11), DD_ERASED);
  EXPECT_EQ(agentB.run(12), 77800);
  EXPECT_EQ(agentA.run(8), 0);

  // What A wrote is on disk: a fresh agent sees the set as erased and the
  // data file with its index, and the log holds the six records.
  std::vector<Agent::Step> c = {
      startAgent,
      [] { return find("Staff") ? 1 : 0; },
      [] {
        BTHandle h;
        int rc = BTOpen("vak0100", 20, ValueDescriptor{VAL_CHAR, VAL_STATE_VALUE, 0, 20, nullptr}, 0, &h);
        BTClose(&h);
        return rc;
      },
      [] {
        ESFILE es;
        if (EIOOpen("vak0087", 0, 0, &es)) return -1;
        RecordAddress at;
        uint8_t buffer[CR_BUFFER_SIZE];
        int length = sizeof buffer, n = 0;
        while (EIONext(&es, &at, buffer, &length) == 0) ++n, length = sizeof buffer;
        EIOClose(&es);
        return n;
      },
  };
  Agent agentC(c);
  ASSERT_EQ(agentC.run(0), 0);
  EXPECT_EQ(agentC.run(1), 0);
  EXPECT_EQ(agentC.run(2), 0);
  EXPECT_EQ(agentC.run(3), 6);
}

TEST_F(CoherenceTest, ARecordOfADirectoryNotOpenIsSkipped) {
  std::vector<Agent::Step> a = {
      startAgent,
      [] {
        int16_t rc = DIRLockExclusive(nullptr);
        DictObject *link = nullptr;
        DescriptorSlot *slot = nullptr;
        if (rc == 0) rc = DIRCreate("Sales", 6, root(), 0, 0, &link, &slot, 0, 1);
        int16_t file = 0;
        if (rc == 0) rc = DIRFileNumber(link, &file);
        if (rc == 0) rc = DIROpen(link, file, 2);
        DirEntry *sales = rc ? nullptr : DDFindDirectory("Sales", 5, &rc);
        DictObject *v = nullptr;
        if (sales) rc = DWVariable("Quota", "int     ", 0, sales->own, &v);
        if (rc == 0) rc = DIRLogChange(v, nullptr, DD_CHANGE_CREATED);
        DIRReleaseExclusive();
        return int(rc);
      },
  };
  std::vector<Agent::Step> b = {
      startAgent,
      [] { return int(DIRLockShared()); },
      [] {
        TRCurrentContext()->errorCode = 0;
        int rc = DIRRefreshFromLog();
        DIRReleaseShared();
        return rc * 10000 + raisedNow();
      },
      [] { return int(DIRTable().cachedSequence); },
  };
  Agent agentA(a), agentB(b);
  ASSERT_EQ(agentA.run(0), 0);
  ASSERT_EQ(agentB.run(0), 0);
  ASSERT_EQ(agentA.run(1), 0);
  EXPECT_EQ(agentB.run(1), 3043);
  EXPECT_EQ(agentB.run(2), 0);
  EXPECT_EQ(agentB.run(3), 2);
}

TEST_F(CoherenceTest, WithoutTheFlagNothingIsLockedOrLogged) {
  std::vector<Agent::Step> a = {
      [] {
        int rc = startAgent();
        DIRApplyMultiUserCreate(false);
        DIRSetCompilingDisabled(0);
        return rc;
      },
      [] {
        DictObject *set = nullptr;
        int16_t rc = DWEntitySet("Emp", root(), {DWField("A", "char    ", 3)}, 10, &set);
        if (rc == 0) rc = DIRRenameObject(DD_KIND_ENTITY_SET, set, "Staff", 0, root());
        return int(rc);
      },
      [] {
        int16_t rc = DIRReadSystemRecord();
        return rc ? -rc : DIRRootEntry()->header.changeLogSequence;
      },
      [] { return idOf("Staff"); },
  };
  std::vector<Agent::Step> b = {
      startAgent,
      [] { return int(DIRLockShared()); },
      releaseShared,
  };
  Agent agentA(a), agentB(b);
  ASSERT_EQ(agentA.run(0), 0);
  ASSERT_EQ(agentB.run(0), 0);
  // B holds the shared lock: a writer that locked would wait for it.
  ASSERT_EQ(agentB.run(1), 0);
  EXPECT_EQ(agentA.run(1, 3000), 0);
  EXPECT_EQ(agentA.run(2), 1);
  EXPECT_GT(agentA.run(3), 0);
  EXPECT_EQ(agentB.run(2), 0);
  // B has nothing to refresh.
  EXPECT_EQ(agentB.run(1), 0);
}

}  // namespace
