/*
 * Checks that an event's listener list can change while it is being raised, and that subscriptions
 * undo themselves. Removal takes effect at once, even within the current raise, while an addition
 * waits for the next one. A Subscription and its event may go away in either order.
 */
#include "platform/core/event.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Event, ListenerMayRemoveItselfAndAnotherDuringRaise) {
  Event<int> e;
  std::vector<std::string> calls;
  // Declared before the first listener, which captures it by reference and sees the id assigned
  // below.
  uint64_t second = 0;
  const uint64_t first = e.Add([&](int v) {
    calls.push_back("first " + std::to_string(v));
    e.Remove(second);  // not yet called in this raise: skipped
  });
  second = e.Add([&](int v) { calls.push_back("second " + std::to_string(v)); });
  uint64_t self = 0;
  self = e.Add([&](int v) {
    calls.push_back("third " + std::to_string(v));
    e.Remove(self);
  });
  e.Raise(1);
  e.Raise(2);
  EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "third 1", "first 2"}));
  e.Remove(first);
  EXPECT_EQ(e.size(), 0u);
}

TEST(Event, ListenerAddedDuringRaiseWaitsForTheNextRaise) {
  Event<> e;
  int late = 0;
  e.Add([&] { e.Add([&] { ++late; }); });
  e.Raise();
  EXPECT_EQ(late, 0);
  // Runs the listener added by the first raise and adds another, which waits in turn, so late is
  // 1.
  e.Raise();
  EXPECT_EQ(late, 1);
}

TEST(Event, SubscriptionRemovesOnDestructionAndMayOutliveTheEvent) {
  int calls = 0;
  Subscription outliving;
  {
    Event<float> e;
    {
      Subscription s = e.Subscribe([&](float) { ++calls; });
      e.Raise(1.0f);
    }
    e.Raise(2.0f);
    EXPECT_EQ(calls, 1);
    outliving = e.Subscribe([&](float) { ++calls; });
    EXPECT_TRUE(outliving.active());
  }
  EXPECT_FALSE(outliving.active());
  outliving.Reset();  // the event is gone; nothing to touch
}

}  // namespace
}  // namespace qm
