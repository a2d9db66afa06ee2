// Particle systems in real scenes: bursts, rate, emission switch, emit with a lifetime,
// colour over lifetime, collisions with physics colliders, and no allocation once warm.
#include <cmath>

#include "platform/physics/physics.h"
#include "tests/platform/render/render_test_util.h"

namespace qm {
namespace {

using test::RenderScene;

// Places the object before adding the system, so that a system which plays on awake has the right
// origin from its first particle. The returned reference belongs to the scene's engine.
ParticleSystem& AddSystem(RenderScene& s, ParticleSystemDef def, Vec3 at = {0, 0, 0}) {
  Object& o = s.engine.CreateObject("particles");
  o.transform().SetPosition(at);
  return o.AddComponent<ParticleSystem>(def);
}

TEST(ParticleSystem, BurstsRateAndEmissionSwitch) {
  RenderScene s;
  // The burst at 0.25 s lives 0.55 s and is gone by 0.80. The next cycle repeats it at 1.25. The
  // checks at 0.5, 0.9 and 1.4 s fall clear of those moments.
  auto& burst = AddSystem(s, {.duration = 1,
                              .looping = true,
                              .startLifetime = FloatRange(0.55f),
                              .rateOverTime = 0,
                              .bursts = {{0.25f, 7}}});
  // 20 per second over 0.5 s makes 10, give or take one at a frame boundary. The lifetime of 100 s
  // means no particle expires during the test, so the count changes only by emission.
  auto& rate = AddSystem(s, {.startLifetime = FloatRange(100.0f), .rateOverTime = 20});
  for (int i = 0; i < 5; ++i) s.engine.RunFrame(0.1f);  // 0.5 s
  EXPECT_EQ(burst.particleCount(), 7u);
  EXPECT_NEAR(double(rate.particleCount()), 10.0, 1.0);
  for (int i = 0; i < 4; ++i) s.engine.RunFrame(0.1f);  // 0.9 s: the burst's particles ran out
  EXPECT_EQ(burst.particleCount(), 0u);
  for (int i = 0; i < 5; ++i) s.engine.RunFrame(0.1f);  // the next cycle bursts again
  EXPECT_EQ(burst.particleCount(), 7u);
  rate.SetEmissionEnabled(false);
  const size_t before = rate.particleCount();
  for (int i = 0; i < 10; ++i) s.engine.RunFrame(0.1f);
  EXPECT_EQ(rate.particleCount(), before);
  rate.Stop();
  EXPECT_FALSE(rate.isPlaying());
}

TEST(ParticleSystem, EmitGivesEachParticleTheLifetime) {
  RenderScene s;
  // The system does not play by itself, so its rate of 50 adds nothing and Emit is the only
  // source. The default lifetime of 1 s differs from the 10 s passed to Emit, which shows which
  // one is used.
  auto& ps =
      AddSystem(s, {.playOnAwake = false, .startLifetime = FloatRange(1.0f), .rateOverTime = 50});
  ps.Emit(9, 10.0f);
  EXPECT_EQ(ps.particleCount(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(ps.particle(i).lifetime, 10.0f);
  for (int i = 0; i < 95; ++i) s.engine.RunFrame(0.1f);  // 9.5 s: alive, and nothing more made
  EXPECT_EQ(ps.particleCount(), 9u);
  // Brings the total to 10.1 s, just past the lifetime. Particles go on ageing although the system
  // was never started.
  for (int i = 0; i < 6; ++i) s.engine.RunFrame(0.1f);
  EXPECT_EQ(ps.particleCount(), 0u);
}

TEST(ParticleSystem, MaxParticlesCapsEmission) {
  RenderScene s;
  auto& ps = AddSystem(s, {.maxParticles = 10, .playOnAwake = false});
  // The 15 particles beyond the limit are dropped.
  ps.Emit(25);
  EXPECT_EQ(ps.particleCount(), 10u);
}

TEST(Gradient, EvaluatesColourAndAlphaKeys) {
  // The slime's gradient: constant colour (two keys at 0), opaque until 0.75, then fading.
  const Color body(0.5f, 1, 0.2f);
  // The two colour keys share time 0, which makes a span of no length. It must give the plain
  // colour at every time and not divide by zero.
  const Gradient g({{body, 0}, {body, 0}}, {{1, 0}, {1, 0.75f}, {0, 1}});
  const struct {
    float t, alpha;
  } cases[] = {{0, 1}, {0.5f, 1}, {0.75f, 1}, {0.875f, 0.5f}, {1, 0}, {2, 0}};
  // 0.875 is halfway between the alpha keys at 0.75 and 1, hence 0.5. A time of 2 lies past the
  // last key and holds its value.
  for (const auto& c : cases) {
    const Color v = g.Evaluate(c.t);
    EXPECT_NEAR(v.a, c.alpha, 1e-5f) << c.t;
    EXPECT_EQ(v.r, body.r);
    EXPECT_EQ(v.g, body.g);
  }
  // A random mix of two is fixed per particle: mix 0 is A, 1 is B, between blends.
  const MinMaxGradient two(Gradient::Constant(Color(1, 0, 0)), Gradient::Constant(Color(0, 0, 1)));
  EXPECT_EQ(two.Evaluate(0.3f, 0).r, 1.0f);
  EXPECT_EQ(two.Evaluate(0.3f, 1).b, 1.0f);
  // The second argument weighs B: at 0.25, three quarters of A's red remain.
  EXPECT_NEAR(two.Evaluate(0.3f, 0.25f).r, 0.75f, 1e-6f);
}

TEST(ParticleSystem, CollisionsReportIntersectionPoints) {
  RenderScene s;
  Object& ground = s.engine.CreateObject("ground");
  // The box is 0.2 high around -0.5, so its top is at -0.4, the height expected for every hit.
  ground.transform().SetPosition({0, -0.5f, 0});
  ground.SetLayer(3);
  ground.AddComponent<BoxCollider2D>(Vec2{4, 0.2f});
  Object& other = s.engine.CreateObject("elsewhere");
  other.transform().SetPosition({0, -0.3f, 0});
  other.SetLayer(4);  // not in the mask: particles pass through it
  other.AddComponent<BoxCollider2D>(Vec2{4, 0.05f});
  // No start speed and a point shape leave gravity as the only motion. The particles fall together
  // at x 1.2345 and reach the ground in the same frame.
  auto& ps = AddSystem(s,
                       {.playOnAwake = false,
                        .startLifetime = FloatRange(10.0f),
                        .startSpeed = FloatRange(0.0f),
                        .gravityModifier = 1,
                        .shape = ParticleShape::Point,
                        .collision = {.enabled = true, .collidesWith = 1u << 3}},
                       {1.2345f, 0, 0});
  std::vector<Object*> hits;
  ps.SetCollisionListener([&](Object& o) { hits.push_back(&o); });
  s.engine.RunFrame(1.0f / 60);
  ps.Emit(3);
  std::vector<ParticleCollisionEvent> events;
  size_t eventCount = 0;
  // Stops at the first frame that reports anything, so events and hits both describe that one
  // frame.
  for (int i = 0; i < 60 && eventCount == 0; ++i) {
    s.engine.RunFrame(1.0f / 60);
    eventCount = ps.GetCollisionEvents(&ground, events);
  }
  ASSERT_EQ(eventCount, 3u);
  // The listener is called once for the object struck, although three particles hit it; the
  // individual hits are in the events.
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(hits[0], &ground);
  for (const ParticleCollisionEvent& e : events) {
    EXPECT_NEAR(e.intersection.x, 1.2345f, 1e-4f);
    EXPECT_NEAR(e.intersection.y, -0.4f, 1e-3f);
    EXPECT_EQ(e.other, &ground);
    EXPECT_LT(e.velocity.y, 0);
  }
  EXPECT_EQ(ps.particleCount(), 0u);  // a hit costs the whole lifetime by default
}

// Runs a busy scene until its buffers have grown to size, then requires a further 120 frames to
// allocate nothing. Figures, two particle systems, collisions and a hue shift all take part.
TEST(ParticleSystem, NoAllocationOnceWarm) {
  RenderScene s(400, 180, 2400, 1080);
  for (int i = 0; i < 200; ++i) {
    s.Glimmet("g", {float(i % 20) * 0.2f - 2.0f, float(i / 20) * 0.18f - 0.9f, 0});
  }
  auto& ps =
      AddSystem(s, {.maxParticles = 500,
                    .startLifetime = FloatRange(1, 2),
                    .startSpeed = FloatRange(0.5f),
                    .rateOverTime = 300,
                    .bursts = {{0.5f, 50}},
                    .colorOverLifetimeEnabled = true,
                    .colorOverLifetime = MinMaxGradient(Gradient::Constant(Color(1, 0, 0)),
                                                        Gradient::Constant(Color(0, 1, 0)))});
  // A second system that rains on a collider: hits, events and the listener, every frame.
  Object& ground = s.engine.CreateObject("ground");
  // The top is at -0.75, so rain from 0.5 falls 1.25 units and must arrive within its 3 s of life.
  ground.transform().SetPosition({0, -0.8f, 0});
  ground.AddComponent<BoxCollider2D>(Vec2{4, 0.1f});
  auto& rain = AddSystem(s,
                         {.maxParticles = 200,
                          .startLifetime = FloatRange(3.0f),
                          .startSpeed = FloatRange(0.0f),
                          .gravityModifier = 1,
                          .rateOverTime = 120,
                          .shape = ParticleShape::Line,
                          .radius = 1.5f,
                          .collision = {.enabled = true}},
                         {0, 0.5f, 0});
  rain.transform().SetRotation(Quat::Euler(0, 90, 0));  // the line's facing along +x
  size_t hits = 0;
  rain.SetCollisionListener([&hits](Object&) { ++hits; });
  s.engine.CreateObject("volume").AddComponent<PostProcessVolume>().colorAdjustments()->hueShift =
      -40;
  for (int i = 0; i < 120; ++i) s.Render();
  // Asserted before measuring: without hits in the warm-up, the collision path would not have been
  // exercised at all.
  ASSERT_GT(hits, 0u);
  // Read after the warm-up, so that first-time growth is left out and only the frames in the next
  // loop count.
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 120; ++i) s.Render();
  EXPECT_EQ(AllocationCount() - before, 0u);
  // Guards against an empty success: the system must still hold many particles after the measured
  // frames.
  EXPECT_GT(ps.particleCount(), 100u);
}

}  // namespace
}  // namespace qm
