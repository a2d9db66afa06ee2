// 500 dynamic bodies falling onto a tile-map floor and bumping into each other, and 300 static
// triggers swept by a moving zone: the cost of one physics step with its notifications.
#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace qm {
namespace {

// Tallies the notifications its object receives; it sits on the moving zone, so enters rises as
// the zone meets triggers.
struct Counts : Component {
  int enters = 0, exits = 0, hits = 0;
  void onTriggerEnter(Collider2D&) override { ++enters; }
  void onTriggerExit(Collider2D&) override { ++exits; }
  void onCollisionEnter(const Collision2D&) override { ++hits; }
};

void BM_PhysicsStep(benchmark::State& state) {
  Engine engine;
  Object& floor = engine.CreateObject("floor");
  floor.transform().SetPosition({-1, -0.16f, 0});
  // Two rows of 400 cells, stored one after the other, so index 400 + x is column x of the second
  // row. Clearing x = 0, 7, 14 and so on up to 399 makes 58 gaps.
  std::vector<uint8_t> cells(400 * 2, 1);
  for (int x = 0; x < 400; x += 7) cells[400 + x] = 0;  // a bumpy top row
  (void)floor.AddComponent<TilemapCollider2D>().SetCells(400, 2, cells);
  for (int i = 0; i < 500; ++i) {
    Object& o = engine.CreateObject("body");
    // Five rows of 100 bodies: body 250 is column 50 of row 2, at x = 6.0 and y = 0.6.
    o.transform().SetPosition({0.12f * (i % 100), 0.3f + 0.15f * (i / 100), 0});
    o.AddComponent<Rigidbody2D>();
    if (i % 2) {
      o.AddComponent<CircleCollider2D>(0.05f);
    } else {
      o.AddComponent<BoxCollider2D>(Vec2{0.08f, 0.08f});
    }
  }
  for (int i = 0; i < 300; ++i) {
    Object& t = engine.CreateObject("trigger");
    t.SetTag("StageTrigger");
    // The triggers run from x = 0 to 59.8, cycling through the heights 2.0, 2.1 and 2.2.
    t.transform().SetPosition({0.2f * i, 2.0f + 0.1f * (i % 3), 0});
    ColliderDef def;
    def.isTrigger = true;
    t.AddComponent<BoxCollider2D>(Vec2{0.1f, 0.1f}, def);
  }
  Object& zone = engine.CreateObject("zone");
  zone.transform().SetPosition({0, 2, 0});
  BodyDef body;
  // Without gravity the zone does not fall away from the triggers' heights.
  body.gravityScale = 0;
  zone.AddComponent<Rigidbody2D>(body);
  ColliderDef zoneDef;
  zoneDef.isTrigger = true;
  zone.AddComponent<BoxCollider2D>(Vec2{4, 1}, zoneDef);
  Counts& counts = zone.AddComponent<Counts>();

  const float dt = engine.fixedDeltaTime();
  // Each frame lasts one fixed step, and the per-step figures below count one step per frame.
  for (int i = 0; i < 200; ++i) engine.RunFrame(dt);  // warm: bodies settle, buffers grow
  uint64_t steps = 0, allocs = 0;
  double seconds = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const uint64_t before = AllocationCount();
    for (int i = 0; i < 1000; ++i) {
      zone.transform().Translate({0.06f, 0, 0});  // 3 units per second across the triggers
      // Past the last trigger at 59.8 the zone jumps back to the start. At 0.06 a step a sweep
      // takes about 1,000 steps, roughly one iteration.
      if (zone.transform().position().x > 60) zone.transform().SetPosition({0, 2, 0});
      engine.RunFrame(dt);
    }
    allocs += AllocationCount() - before;
    seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    steps += 1000;
  }
  // An iteration lasting 2 s would give 2,000,000 / 1,000 = 2,000 microseconds per step.
  state.counters["us_per_step"] = seconds * 1e6 / static_cast<double>(steps);
  state.counters["allocs_per_step"] = static_cast<double>(allocs) / static_cast<double>(steps);
  // Includes the enters of the warm-up, as the tally is not reset before the timed loop.
  state.counters["zone_enters"] = counts.enters;
  state.SetLabel("500 bodies + 300 triggers, 1000 steps per iteration");
}
BENCHMARK(BM_PhysicsStep)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
