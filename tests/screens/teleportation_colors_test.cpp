/*
 * Checks the colours of the teleport's beam and trail. Build makes the profile first, then two
 * particle systems with their colouring components, and the first frame puts the colours in. With
 * custom colours on, a particle's colour is a mix between a body gradient and a shell gradient;
 * with them off, the systems keep their own.
 */
#include "screens/teleportation_colors.h"

#include <gtest/gtest.h>

#include "screens/teleportation_trail_colors.h"
#include "tests/screens/effects_test_util.h"

namespace qm {
namespace {

constexpr Color kBody{0.2f, 0.8f, 0.4f, 1};
constexpr Color kShell{0.9f, 0.1f, 0.3f, 1};

class TeleportationColorsTest : public ::testing::Test {
 protected:
  void Build(bool custom) {
    test::MakeProfile(engine, custom, kBody, kShell);
    Engine::Batch batch(engine);
    Object& beam = engine.CreateObject("TeleportBeam");
    beamPs = &beam.AddComponent<ParticleSystem>();
    beam.AddComponent<TeleportationColors>();
    Object& trail = engine.CreateObject("TeleportTrail");
    trailPs = &trail.AddComponent<ParticleSystem>();
    trail.AddComponent<TeleportationTrailColors>();
  }

  Engine engine;
  ParticleSystem* beamPs = nullptr;
  ParticleSystem* trailPs = nullptr;
};

TEST_F(TeleportationColorsTest, CustomColoursMixBodyAndShellPerParticle) {
  Build(true);
  engine.RunFrame(test::kFrame);
  struct Case {
    ParticleSystem* ps;
    float alphaAtThreeQuarters;
  };
  // The two fade differently: at three quarters the beam's alpha is 1 - 0.75 = 0.25, as an even
  // fall over the whole life gives, while the trail still stands at 1 and loses it all in the last
  // quarter.
  for (const Case c : {Case{beamPs, 0.25f}, Case{trailPs, 1.0f}}) {
    ASSERT_TRUE(c.ps->def().colorOverLifetimeEnabled);
    const MinMaxGradient& g = c.ps->colorOverLifetime();
    EXPECT_EQ(g.mode, GradientMode::TwoGradients);
    test::ExpectColorNear(g.Evaluate(0, 0), kBody);   // mix 0: all body
    test::ExpectColorNear(g.Evaluate(0, 1), kShell);  // mix 1: all shell
    // Halfway between the two: (0.55, 0.45, 0.35).
    test::ExpectColorNear(g.Evaluate(0, 0.5f), mathf::Lerp(kBody, kShell, 0.5f));
    EXPECT_NEAR(g.Evaluate(0.75f, 0.5f).a, c.alphaAtThreeQuarters, 1e-5f);
    EXPECT_NEAR(g.Evaluate(1, 0.5f).a, 0, 1e-6f);
  }
}

TEST_F(TeleportationColorsTest, WithoutCustomColoursTheSystemsKeepTheirOwn) {
  Build(false);
  engine.RunFrame(test::kFrame);
  EXPECT_FALSE(beamPs->def().colorOverLifetimeEnabled);
  EXPECT_FALSE(trailPs->def().colorOverLifetimeEnabled);
}

}  // namespace
}  // namespace qm
