// Form events: the pool of 50 records, the request queues taken newest
// first, their trims, and the reset of the event information.
#include <gtest/gtest.h>

#include <vector>

#include "form_buffer_fixture.h"
#include "forms/events/form_events.h"
#include "interpreter/event_vars.h"

namespace {

// Adds the event pool and a request queue to the form buffer fixture. Teardown checks that no
// record is still in use, so a test that takes a record with FMEventAlloc or FMNextEvent has to
// free it itself.
class FormEventsTest : public FormBufferTest {
 protected:
  void SetUp() override {
    FormBufferTest::SetUp();
    ASSERT_EQ(FMEventPoolInit(), 1);
    queue_ = FMQueueCreate();
    ASSERT_NE(queue_, nullptr);
  }
  void TearDown() override {
    // The clear gives the queued records back to the pool, so it has to come before the count
    // below.
    FMQueueClear(queue_);
    FMQueueFree(queue_);
    EXPECT_EQ(FMEventsInUse(), 0) << "every record went back to the pool";
    FormBufferTest::TearDown();
  }
  PointerList *queue_ = nullptr;
};

TEST_F(FormEventsTest, TheFiftyFirstAllocationFailsUntilOneIsFreed) {
  // All fifty records are held at once, and their pointers kept, because only an exhausted pool
  // shows the failing allocation.
  std::vector<FormEvent *> taken;
  for (int i = 0; i < FM_EVENT_POOL_SIZE; ++i) {
    FormEvent *e = FMEventAlloc();
    ASSERT_NE(e, nullptr) << i;
    EXPECT_EQ(e->inUse, 1);
    EXPECT_EQ(e->type, FM_EVENT_NONE);
    EXPECT_EQ(e->mark, FM_MARK_NONE);
    taken.push_back(e);
  }
  EXPECT_EQ(FMEventAlloc(), nullptr);
  // A request that finds the pool empty is not queued.
  FieldInstance f;
  EXPECT_EQ(FMQueueEnterField(queue_, &f, nullptr, 1, 2), 0);
  EXPECT_EQ(FMQueueMoveTo(queue_, &f, nullptr, 265, 1, 0, 2), 0);
  EXPECT_TRUE(FMQueueEmpty(queue_));
  // With the other 49 still taken, record 17 is the only free one, so the next allocation has to
  // return exactly that pointer.
  EXPECT_EQ(FMEventFree(taken[17]), 1);
  EXPECT_EQ(FMEventFree(taken[17]), 0) << "a free record is ignored";
  EXPECT_EQ(FMEventFree(nullptr), 0);
  EXPECT_EQ(FMEventAlloc(), taken[17]);
  // Record 17 was allocated again just above, so the loop frees each of the fifty once.
  for (FormEvent *e : taken) FMEventFree(e);
}

TEST_F(FormEventsTest, RequestsAreTakenNewestFirst) {
  FieldInstance first, second;
  ASSERT_EQ(FMQueueEnterField(queue_, &first, nullptr, 3, 4), 1);
  ASSERT_EQ(FMQueueMoveTo(queue_, &second, nullptr, 265, 1, 0, FM_MARK_NONE), 1);
  FormEvent *e = FMNextEvent(queue_);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, FM_EVENT_MOVE_TO);
  ASSERT_NE(e->request, nullptr);
  EXPECT_EQ(e->request->field, &second);
  EXPECT_EQ(e->request->key, 265);
  EXPECT_EQ(e->request->second, 1) << "the direction flag";
  // The caller owns an event it has taken, and its request is read before the record goes back to
  // the pool.
  FMEventFree(e);
  e = FMNextEvent(queue_);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, FM_EVENT_ENTER);
  EXPECT_EQ(e->request->field, &first);
  EXPECT_EQ(e->request->first, 3);
  EXPECT_EQ(e->request->second, 4);
  FMEventFree(e);
  EXPECT_TRUE(FMQueueEmpty(queue_));
}

TEST_F(FormEventsTest, TrimmingARequestCutsTheQueueBackToItsMark) {
  FieldInstance f;
  // Each round queues four requests and one newest event, five in all. Mark 2 frees three and
  // leaves two; without a mark only the newest goes, leaving four; a newest event that is no
  // request frees nothing.
  struct Case {
    int16_t mark;
    bool request;  // the newest event is a request
    int freed, left;
  } cases[] = {{2, true, 3, 2}, {FM_MARK_NONE, true, 1, 4}, {2, false, 0, 5}};
  for (const Case &c : cases) {
    // Starting from an empty queue makes the records in use equal to the queue's length in the
    // checks below.
    FMQueueClear(queue_);
    for (int i = 0; i < 4; ++i) ASSERT_EQ(FMQueueEnterField(queue_, &f, nullptr, int16_t(i), 0), 1);
    if (c.request) {
      ASSERT_EQ(FMQueueMoveTo(queue_, &f, nullptr, 265, 0, 0, c.mark), 1);
    } else {
      ASSERT_EQ(FMQueueEvent(queue_, FMEventMake(FM_EVENT_INPUT, nullptr, nullptr, c.mark)), 1);
    }
    EXPECT_EQ(FMQueueTrimRequest(queue_), c.freed) << c.mark;
    EXPECT_EQ(PLCount(queue_), c.left);
    EXPECT_EQ(FMEventsInUse(), c.left);
  }
  // The last case left five events, so the first cut to 1 has something to remove and the second
  // has not.
  EXPECT_TRUE(FMQueueTruncate(queue_, 1));
  EXPECT_FALSE(FMQueueTruncate(queue_, 1));
  EXPECT_EQ(FMQueueClear(queue_), 1);
}

TEST_F(FormEventsTest, AResetEmptiesTheEventTextsAndKeepsTheFirstTwoStateBits) {
  // A reference to the shared information, so the values read after the reset are the live ones.
  FormEventInformation &e = FMEventInformation();
  e.key = 265;
  e.info.eventType = 4;
  e.info.eventName = 12;
  e.info.formNumber = 3;
  e.info.fieldNumber = 7;
  // The reset turns 0xff into 0x03 here, while in state2 it clears the lowest bit, 0x03 becoming
  // 0x02.
  e.info.state = 0xff;
  e.info.state2 = 0x03;
  FMResetEventInformation();
  EXPECT_STREQ(XSEventTypeName(e.info.eventType), "");
  EXPECT_STREQ(XSEventName(e.info.eventName), "");
  EXPECT_EQ(e.key, -1);
  EXPECT_EQ(e.finalKey, -1);
  EXPECT_EQ(e.info.formNumber, 1);
  EXPECT_EQ(e.info.fieldNumber, 0);
  EXPECT_EQ(e.info.occurrence, 1);
  EXPECT_EQ(e.info.state, 0x03);
  EXPECT_EQ(e.info.state2, 0x02);
}

TEST_F(FormEventsTest, TheFieldTableOwnsTheQueueAndACloseDrainsIt) {
  FMAllocFieldTable(1, false, false);
  FormRuntimeState *s = FMLive();
  ASSERT_NE(s->queue, nullptr);
  FieldInstance f;
  ASSERT_EQ(FMQueueEnterField(s->queue, &f, nullptr, 0, 0), 1);
  // Closing with false empties the queue but keeps it for further requests; closing with true
  // removes it as well. The state itself belongs to the fixture, so s can still be read after
  // both.
  FMCloseInstance(false);
  EXPECT_NE(s->queue, nullptr);
  EXPECT_TRUE(FMQueueEmpty(s->queue));
  ASSERT_EQ(FMQueueEnterField(s->queue, &f, nullptr, 0, 0), 1);
  FMCloseInstance(true);
  EXPECT_EQ(s->queue, nullptr);
}

}  // namespace

#include "forms/buffers/buffer_tables.h"
#include "forms_window_fixture.h"

namespace {

// The read of an empty queue: the next key of the output window (window 0
// of the recording terminal here).
class FormEventReadTest : public FormsWindowTest {
 protected:
  void SetUp() override {
    FormsWindowTest::SetUp();
    startRuntime();
    ASSERT_EQ(FMInitBuffers(), 0);
    ASSERT_EQ(FMEventPoolInit(), 1);
    queue_ = FMQueueCreate();
  }
  // The records return to the pool first, then the buffers go, and the window system under them is
  // taken down last.
  void TearDown() override {
    FMQueueClear(queue_);
    FMQueueFree(queue_);
    FMFreeBuffers();
    FormsWindowTest::TearDown();
  }
  PointerList *queue_ = nullptr;
};

TEST_F(FormEventReadTest, AnEmptyQueueReadsTheNextKeyAndTheRedisplayKeyTogglesTheInsertMode) {
  FormRuntimeState *s = FMLive();
  ASSERT_NE(s, nullptr);
  s->windowed = false;
  s->insertMode = 2;
  // Any value other than 17 would do here; it makes the reset visible.
  FMEventInformation().info.eventName = 12;
  // The redisplay key yields no event of its own: it switches the insert mode from 2 to 1, and the
  // same call reads on to 'x'.
  scriptKeys({WMK_REDISPLAY, 'x'});
  FormEvent *e = FMNextEvent(queue_);
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(e->type, FM_EVENT_INPUT);
  EXPECT_EQ(e->mark, FM_MARK_NONE);
  EXPECT_EQ(e->message.key, 'x');
  EXPECT_EQ(FMEventInformation().info.keyCharacter, 'x');
  EXPECT_EQ(FMEventInformation().info.eventName, 17) << "the information was reset";
  EXPECT_EQ(s->insertMode, 1) << "427 toggled it and was passed over";
  FMEventFree(e);
}

}  // namespace
