#include <gtest/gtest.h>

#include "platform/core/core.h"
#include "tests/platform/core/recorder.h"

namespace qm::test {
namespace {

using Lines = std::vector<std::string>;

struct Runner : Component {
  Journal* journal = nullptr;
  Routine Waits() {
    journal->Add("begin");
    co_await NextFrame{};
    journal->Add("next frame " + std::to_string(engine().frameCount()));
    co_await NextPhysicsStep{};
    journal->Add("physics " + std::to_string(engine().physicsStepCount()));
    co_await EndOfFrame{};
    journal->Add("end of frame " + std::to_string(engine().frameCount()));
    co_await WaitForSeconds{3.0f / 64};
    journal->Add("seconds at frame " + std::to_string(engine().frameCount()));
  }
  Routine Inner() {
    journal->Add("inner begin");
    co_await NextFrame{};
    journal->Add("inner end");
  }
  Routine Outer() {
    co_await Inner();
    journal->Add("outer after inner");
  }
  Routine Forever() {
    for (;;) {
      journal->Add("tick");
      co_await NextFrame{};
    }
  }
};

TEST(Routine, WaitsResumeInTheirPhases) {
  // Binary fractions keep the clock exact: frames of 1/64 s, physics steps of 1/32 s.
  Journal j;
  Engine engine(EngineDef{.fixedDeltaTime = 1.0f / 32});
  constexpr float kFrame = 1.0f / 64;
  Runner& r = engine.CreateObject("r").AddComponent<Runner>();
  r.journal = &j;
  r.StartRoutine(r.Waits());
  EXPECT_EQ(j.Take(), (Lines{"begin"}));  // runs at once up to its first wait
  engine.RunFrame(kFrame);                // frame 1, no physics step yet
  EXPECT_EQ(j.Take(), (Lines{"next frame 1"}));
  engine.RunFrame(kFrame);  // frame 2 reaches the first physics step, then its end
  EXPECT_EQ(j.Take(), (Lines{"physics 1", "end of frame 2"}));
  engine.RunFrame(kFrame);
  engine.RunFrame(kFrame);  // 4/64 s: one frame short of 2/64 + 3/64
  EXPECT_TRUE(j.lines.empty());
  engine.RunFrame(kFrame);
  EXPECT_EQ(j.Take(), (Lines{"seconds at frame 5"}));
  EXPECT_EQ(engine.runningRoutines(), 0u);
}

TEST(Routine, AwaitingARoutineRunsItFirst) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  Runner& r = engine.CreateObject("r").AddComponent<Runner>();
  r.journal = &j;
  r.StartRoutine(r.Outer());
  EXPECT_EQ(j.Take(), (Lines{"inner begin"}));
  engine.RunFrame(0.01f);
  EXPECT_EQ(j.Take(), (Lines{"inner end", "outer after inner"}));
}

TEST(Routine, StartedDuringAFrameWaitsForTheNextFrame) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  struct Starter : Runner {
    bool once = true;
    void onFrame() override {
      if (std::exchange(once, false)) StartRoutine(Forever());
    }
  };
  Starter& s = engine.CreateObject("s").AddComponent<Starter>();
  s.journal = &j;
  engine.RunFrame(0.01f);
  EXPECT_EQ(j.Take(), (Lines{"tick"}));
  engine.RunFrame(0.01f);
  EXPECT_EQ(j.Take(), (Lines{"tick"}));
}

TEST(Routine, DeactivationStopsItAndReactivationDoesNotResumeIt) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  Object& o = engine.CreateObject("r");
  Runner& r = o.AddComponent<Runner>();
  r.journal = &j;
  r.StartRoutine(r.Forever());
  engine.RunFrame(0.01f);
  EXPECT_EQ(j.Take(), (Lines{"tick", "tick"}));
  o.SetActive(false);
  EXPECT_EQ(engine.runningRoutines(), 0u);
  o.SetActive(true);
  engine.RunFrame(0.01f);
  EXPECT_TRUE(j.lines.empty());
  // Starting on an inactive object is refused with a warning.
  o.SetActive(false);
  Log::Clear();
  r.StartRoutine(r.Forever());
  EXPECT_TRUE(j.lines.empty());
  EXPECT_EQ(Log::Count(LogLevel::Warning), 1u);
}

TEST(Routine, DeactivatingItsOwnObjectFromInsideEndsIt) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  struct SelfStopper : Component {
    Journal* journal = nullptr;
    Routine Run() {
      co_await NextFrame{};
      object().SetActive(false);
      journal->Add("after deactivation");  // the rest of this step still runs, like a call
      co_await NextFrame{};
      journal->Add("never");
    }
  };
  Object& o = engine.CreateObject("o");
  SelfStopper& s = o.AddComponent<SelfStopper>();
  s.journal = &j;
  s.StartRoutine(s.Run());
  engine.RunFrame(0.01f);
  engine.RunFrame(0.01f);
  EXPECT_EQ(j.Take(), (Lines{"after deactivation"}));
  EXPECT_EQ(engine.runningRoutines(), 0u);
}

TEST(Routine, StopRoutineByIdAndResumingAllocatesNothing) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  Runner& r = engine.CreateObject("r").AddComponent<Runner>();
  r.journal = &j;
  j.lines.reserve(1000);
  const RoutineId id = r.StartRoutine(r.Forever());
  engine.RunFrame(0.01f);
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 100; ++i) engine.RunFrame(0.01f);
  // "tick" fits the small-string buffer, so the journal itself does not allocate either.
  EXPECT_EQ(AllocationCount() - before, 0u);
  r.StopRoutine(id);
  r.StopRoutine(id);  // a second stop is harmless
  const size_t ticks = j.lines.size();
  engine.RunFrame(0.01f);
  EXPECT_EQ(j.lines.size(), ticks);
}

struct Delayed : Component {
  Journal* journal = nullptr;
  Delayed() {
    BindMethod("Restart",
               [this] { journal->Add("Restart at " + std::to_string(engine().frameCount())); });
  }
};

TEST(DelayedCall, RunsAfterDeactivationButNotAfterDestruction) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  Object& a = engine.CreateObject("a");
  Delayed& da = a.AddComponent<Delayed>();
  da.journal = &j;
  Object& b = engine.CreateObject("b");
  Delayed& db = b.AddComponent<Delayed>();
  db.journal = &j;
  da.Invoke("Restart", 0.035f);
  db.Invoke("Restart", 0.035f);
  EXPECT_TRUE(da.IsInvoking("Restart"));
  a.SetActive(false);
  engine.Destroy(b);
  for (int i = 0; i < 3; ++i) engine.RunFrame(0.01f);
  EXPECT_TRUE(j.lines.empty());
  engine.RunFrame(0.01f);
  EXPECT_EQ(j.Take(), (Lines{"Restart at 4"}));
  EXPECT_FALSE(da.IsInvoking("Restart"));
}

TEST(DelayedCall, CancelByNameAndUnknownNameIsAnError) {
  Journal j;  // outlives the engine, whose teardown still writes to it
  Engine engine;
  Delayed& d = engine.CreateObject("a").AddComponent<Delayed>();
  d.journal = &j;
  d.Invoke("Restart", 0.01f);
  d.CancelInvoke("Restart");
  engine.RunFrame(0.05f);
  EXPECT_TRUE(j.lines.empty());
  Log::Clear();
  d.Invoke("Nope", 0.0f);
  EXPECT_TRUE(
      Log::Contains(LogLevel::Error, "Trying to Invoke method: a.Nope couldn't be called."));
}

}  // namespace
}  // namespace qm::test
