// 2,000 objects with three small components each, doing a little work per frame and per
// physics step, plus 200 running routines: the cost of the engine's own frame loop.
#include <benchmark/benchmark.h>

#include "platform/core/core.h"

namespace qm {
namespace {

struct Spinner : Component {
  float angle = 0;
  void onFrame() override {
    // Scaled by the frame's time, so the turn is 90 degrees per second: 1.5 degrees for a frame of
    // 1/60 s.
    angle += 90.0f * engine().deltaTime();
    transform().SetLocalRotation(Quat::Euler(0, 0, angle));
  }
};

struct Drifter : Component {
  Vec3 velocity{0.1f, 0, 0};
  void onPhysicsStep() override {
    transform().SetLocalPosition(transform().localPosition() + velocity * engine().deltaTime());
  }
};

struct Counter : Component {
  int frames = 0;
  void onLateFrame() override { ++frames; }
};

// Blink never returns, so a routine started on it stays alive for the whole benchmark. Each round
// waits 0.05 s, three frames at 1/60 s, and then for the next frame, so both kinds of wait are
// part of the measured cost.
struct Blinker : Component {
  int blinks = 0;
  Routine Blink() {
    for (;;) {
      ++blinks;
      co_await WaitForSeconds{0.05f};
      co_await NextFrame{};
    }
  }
};

void BM_EngineFrame(benchmark::State& state) {
  Engine engine;
  for (int i = 0; i < 2000; ++i) {
    Object& o = engine.CreateObject("object");
    o.AddComponent<Spinner>();
    o.AddComponent<Drifter>();
    o.AddComponent<Counter>();
  }
  for (int i = 0; i < 200; ++i) {
    Blinker& b = engine.CreateObject("blinker").AddComponent<Blinker>();
    b.StartRoutine(b.Blink());
  }
  for (int i = 0; i < 120; ++i) engine.RunFrame(1.0f / 60);  // warm-up
  // Read after the warm-up, so what the set-up and the first 120 frames allocate stays out of the
  // average.
  const uint64_t allocationsBefore = AllocationCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    engine.RunFrame(1.0f / 60);
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(AllocationCount() - allocationsBefore) / static_cast<double>(frames);
  // Read after the timed loop: 200 here means that no routine has ended on the way.
  state.counters["routines"] = static_cast<double>(engine.runningRoutines());
  state.SetLabel("2000 objects x 3 components + 200 routines");
}
BENCHMARK(BM_EngineFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
