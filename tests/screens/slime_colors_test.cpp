/*
 * Checks the slime a glimmet drips: one particle system streams while the spin is toggled on,
 * another throws a burst on landing, and drops that hit the ground become TrailPixel objects from
 * a shared pool. Both heed the game state and take custom colours from the player's profile. SetUp
 * makes the profile, a test may change it, Build then makes the game and the objects, and the
 * first RunFrame starts the components, so toggling and measuring come after that frame.
 */
#include <gtest/gtest.h>

#include "content/layers.h"
#include "platform/core/object_pool.h"
#include "platform/physics/physics.h"
#include "player/trail_pixel.h"
#include "screens/landing_slime_colors.h"
#include "screens/spinning_slime_colors.h"
#include "tests/screens/effects_test_util.h"

namespace qm {
namespace {

constexpr Color kBody{0.5f, 1, 0.2f, 1};

class SlimeColorsTest : public ::testing::Test {
 protected:
  void SetUp() override { test::MakeProfile(engine, false); }

  // A glimmet body with both slime systems as children, over a ground whose top is at
  // y = -0.5012, and the trail pool.
  void Build(GameState state = GameState::Running) {
    game = &test::MakeGame(engine, state);
    Engine::Batch batch(engine);
    pool = &engine.CreateObject("TrailPool").AddComponent<ObjectPool>();
    pool->objTemplate = {"TrailPixel", [](Object& root) {
                           root.AddComponent<SpriteRenderer>();
                           root.AddComponent<TrailPixel>().fadeOutTime = 4;
                         }};
    Object& ground = engine.CreateObject("Ground");
    ground.SetLayer(content::kGroundLayer);
    // Centre -0.6012 plus half the height of 0.2 gives the top at -0.5012; the box runs from x =
    // -1 to 3, so it lies under the glimmet.
    ground.transform().SetPosition({1, -0.6012f, 0});
    ground.AddComponent<BoxCollider2D>(Vec2{4, 0.2f});

    Object& glimmet = engine.CreateObject("Glimmet");
    // This x and the ground's top lie off the 0.01 grid, so that snapping shows in the laid
    // pixels. Gravity scale 0 keeps the body here, 0.0512 above the ground.
    glimmet.transform().SetPosition({1.2345f, -0.45f, 0});
    body = &glimmet.AddComponent<Rigidbody2D>(BodyDef{.gravityScale = 0});

    // Drops start at rest and fall by gravity alone, so they land straight below the emitter, at
    // its x.
    ParticleSystemDef def{
        .maxParticles = 64,
        .startLifetime = 2,
        .startSpeed = 0,
        .gravityModifier = 1,
        .rateOverTime = 30,
        .shape = ParticleShape::Point,
        .collision = {.enabled = true, .collidesWith = LayerBit(content::kGroundLayer)}};
    Object& spin = engine.CreateObject("SpinningSlime", &glimmet);
    spinPs = &spin.AddComponent<ParticleSystem>(def);
    spinning = &spin.AddComponent<SpinningSlimeColors>();
    spinning->trailParticles = pool;

    // No steady stream from the landing system, so the drops counted in it come from ToggleSlime
    // calls.
    def.rateOverTime = 0;
    def.maxParticles = 512;
    Object& land = engine.CreateObject("LandingSlime", &glimmet);
    landPs = &land.AddComponent<ParticleSystem>(def);
    landing = &land.AddComponent<LandingSlimeColors>();
    landing->trailParticles = pool;
    landing->landingVelocityMinTrigger = -1;
  }

  std::vector<TrailPixel*> LaidPixels() const {
    std::vector<TrailPixel*> out;
    for (Object* o : pool->pooledObjs) {
      if (o->activeSelf()) out.push_back(o->GetComponent<TrailPixel>());
    }
    return out;
  }

  Engine engine;
  GameManager* game = nullptr;
  ObjectPool* pool = nullptr;
  Rigidbody2D* body = nullptr;
  ParticleSystem* spinPs = nullptr;
  ParticleSystem* landPs = nullptr;
  SpinningSlimeColors* spinning = nullptr;
  LandingSlimeColors* landing = nullptr;
};

TEST_F(SlimeColorsTest, SpinSlimeStartsSwitchedOffAndFollowsTheToggle) {
  Build();
  engine.RunFrame(test::kFrame);
  EXPECT_EQ(spinning->ps, spinPs);
  EXPECT_FALSE(spinPs->emissionEnabled());
  test::RunFrames(engine, 30);
  EXPECT_EQ(spinPs->particleCount(), 0u);
  spinning->ToggleSlime(true);
  EXPECT_TRUE(spinning->emission.enabled());
  test::RunFrames(engine, 3);
  EXPECT_GT(spinPs->particleCount(), 0u);
  spinning->ToggleSlime(false);
  EXPECT_FALSE(spinPs->emissionEnabled());
}

TEST_F(SlimeColorsTest, SlimeHittingTheGroundLeavesTrailPixelsSnappedDown) {
  Build();
  engine.RunFrame(test::kFrame);
  spinning->ToggleSlime(true);
  test::RunFrames(engine, 60);
  const auto laid = LaidPixels();
  ASSERT_GE(laid.size(), 10u);  // about 30 drops a second, each landing after 0.1 s
  for (TrailPixel* pixel : laid) {
    const Vec3 p = pixel->transform().position();
    EXPECT_FLOAT_EQ(p.x, 1.23f);
    // Rounded down, not to the nearest: -0.5012 becomes -0.51, where rounding to the nearest would
    // give -0.50.
    EXPECT_FLOAT_EQ(p.y, -0.51f);
  }
}

// Trail pixels age only while the run is running, so slime takes none at any other time: after
// the run a still-spinning glimmet would otherwise keep growing the pool.
TEST_F(SlimeColorsTest, SlimeHitsLeavePixelsOnlyWhileTheRunIsRunning) {
  struct Case {
    GameState state;
    bool leaves;
  };
  Build();
  engine.RunFrame(test::kFrame);
  spinning->ToggleSlime(true);
  // Running comes last: the same scene then does leave pixels, which shows that the state alone
  // held them back before.
  for (const Case c : {Case{GameState::Finished, false}, Case{GameState::Paused, false},
                       Case{GameState::Running, true}}) {
    SCOPED_TRACE(GameStateName(c.state));
    game->SetGameState(c.state);
    // Pixels of the case before are put back, so what is found active after the 60 frames was laid
    // in this state.
    for (Object* o : pool->pooledObjs) o->SetActive(false);
    const size_t pooled = pool->pooledObjs.size();
    test::RunFrames(engine, 60);
    EXPECT_GT(spinPs->particleCount(), 0u);
    EXPECT_EQ(!LaidPixels().empty(), c.leaves);
    if (!c.leaves) {
      EXPECT_EQ(pool->pooledObjs.size(), pooled);
    }
  }
}

TEST_F(SlimeColorsTest, LandingThrowsFiveToNineDropsOnlyWhenRunningAndFastEnough) {
  struct Case {
    GameState state;
    float verticalVelocity;
    bool throws;
  };
  const Case cases[] = {
      {GameState::Running, -1.5f, true},   {GameState::Running, -1.0f, true},
      {GameState::Running, -0.99f, false}, {GameState::Running, 0.5f, false},
      {GameState::Paused, -3.0f, false},   {GameState::TapAndPickupTutorialPause, -3.0f, false}};
  Build();
  engine.RunFrame(test::kFrame);
  EXPECT_EQ(landing->rig, body);
  for (const Case& c : cases) {
    game->SetGameState(c.state);
    body->SetVelocity({0.8f, c.verticalVelocity});
    landPs->Clear();
    // The burst comes within the call, as no frame runs before the count. The argument does not
    // decide it: false throws here and true does below.
    landing->ToggleSlime(false);
    if (!c.throws) {
      EXPECT_EQ(landPs->particleCount(), 0u) << c.verticalVelocity;
      continue;
    }
    EXPECT_GE(landPs->particleCount(), 5u) << c.verticalVelocity;
    EXPECT_LE(landPs->particleCount(), 9u) << c.verticalVelocity;
    // The burst sets its own lifetime of 10 in place of the system's 2.
    for (size_t i = 0; i < landPs->particleCount(); ++i)
      EXPECT_EQ(landPs->particle(i).lifetime, 10);
  }
  // Start values outside the range of 5 to 9, so the first burst replaces both. If the five counts
  // are equally likely, 200 bursts miss a given one with a chance of 0.8^200, practically nothing.
  size_t fewest = 100, most = 0;
  game->SetGameState(GameState::Running);
  body->SetVelocity({0, -2});
  for (int i = 0; i < 200; ++i) {
    landPs->Clear();
    landing->ToggleSlime(true);
    fewest = std::min(fewest, landPs->particleCount());
    most = std::max(most, landPs->particleCount());
  }
  EXPECT_EQ(fewest, 5u);
  EXPECT_EQ(most, 9u);
}

TEST_F(SlimeColorsTest, CustomColoursMakeBothSlimesBodyColouredFadingInTheLastQuarter) {
  PlayerProperties::instance->useCustomColors = true;
  PlayerProperties::instance->bodyColor = kBody;
  Build();
  engine.RunFrame(test::kFrame);
  for (ParticleSystem* ps : {spinPs, landPs}) {
    ASSERT_TRUE(ps->def().colorOverLifetimeEnabled);
    const MinMaxGradient& g = ps->colorOverLifetime();
    EXPECT_EQ(g.mode, GradientMode::Gradient);
    test::ExpectColorNear(g.Evaluate(0, 0), kBody);
    // One gradient, so the second argument, the mix, changes nothing. Alpha stays 1 up to 0.75 and
    // then falls evenly: at 0.875 half of the last quarter is gone and alpha is 0.5.
    test::ExpectColorNear(g.Evaluate(0.75f, 0.3f), kBody);
    EXPECT_NEAR(g.Evaluate(0.875f, 0).a, 0.5f, 1e-5f);
    EXPECT_NEAR(g.Evaluate(1, 0).a, 0, 1e-6f);
  }
}

TEST_F(SlimeColorsTest, WithoutCustomColoursTheSystemsKeepTheirOwn) {
  Build();
  engine.RunFrame(test::kFrame);
  EXPECT_FALSE(spinPs->def().colorOverLifetimeEnabled);
  EXPECT_FALSE(landPs->def().colorOverLifetimeEnabled);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST_F(SlimeColorsTest, WarmSlimeAndTrailAllocateNothingPerFrame) {
  Build();
  pool->createOnStart = 300;  // more than are ever alive at once here
  engine.RunFrame(test::kFrame);
  spinning->ToggleSlime(true);
  landing->landingVelocityMinTrigger = 1;  // the resting body counts as a landing
  const auto run = [this](int frames) {
    for (int i = 0; i < frames; ++i) {
      // A burst every 20th frame, so 6 of them in the 120 measured frames.
      if (i % 20 == 0) landing->ToggleSlime(true);
      engine.RunFrame(test::kFrame);
    }
  };
  run(6 * 60);  // every pixel of the pool has been handed out by now
  const size_t pixels = pool->pooledObjs.size();
  const uint64_t before = AllocationCount();
  run(120);
  EXPECT_EQ(AllocationCount(), before);
  EXPECT_EQ(pixels, 300u);
  // Shows that the measured frames had work to do. LaidPixels builds a vector and so allocates,
  // which is why it comes after the count is compared.
  EXPECT_GT(LaidPixels().size(), 100u);
}

}  // namespace
}  // namespace qm
