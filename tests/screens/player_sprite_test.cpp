/*
 * Checks where the glimmet's sprite is drawn on the ground and in the air, how its outline follows
 * the frame shown, and how a drop switches itself off. Each test builds the few objects it needs,
 * runs short frames of fixed length and reads the positions, sprites and flags that result. The
 * fixture's scene is made by Build, which a test must call first with the height it wants, as the
 * object pointers are null until then.
 */
#include <gtest/gtest.h>

#include "content/layers.h"
#include "platform/physics/physics.h"
#include "player/grounded_check_2d.h"
#include "screens/drip_particle.h"
#include "screens/player_sprite_correction.h"
#include "screens/player_sprite_outline.h"
#include "tests/screens/effects_test_util.h"

namespace qm {
namespace {

// A glimmet standing on (or above) the ground, with its sprite object as a child.
class PlayerSpriteCorrectionTest : public ::testing::Test {
 protected:
  // The ground's centre is at -0.1 and it is 0.2 high, so its top lies at 0. The feet hang 0.0837
  // below the glimmet: a height of 0.0837 puts them exactly on the ground, and 0.6 leaves them
  // about 0.516 above it.
  void Build(float glimmetY) {
    Engine::Batch batch(engine);
    Object& ground = engine.CreateObject("Ground");
    ground.SetLayer(content::kGroundLayer);
    ground.transform().SetPosition({0, -0.1f, 0});
    ground.AddComponent<BoxCollider2D>(Vec2{4, 0.2f});
    glimmet = &engine.CreateObject("Glimmet");
    glimmet->transform().SetPosition({0.4567f, glimmetY, 0.5f});
    // Without gravity the glimmet stays at the height it was given, so the tests can compare exact
    // positions after several frames.
    glimmet->AddComponent<Rigidbody2D>(BodyDef{.gravityScale = 0});
    Object& feet = engine.CreateObject("GroundCheck", glimmet);
    feet.transform().SetLocalPosition({0, -0.0837f, 0});
    auto& check = glimmet->AddComponent<GroundedCheck2D>();
    check.WhatIsGround = LayerBit(content::kGroundLayer);
    check.GroundCheck = &feet;
    sprite = &engine.CreateObject("Sprite", glimmet);
    sprite->transform().SetLocalPosition({0, 0.03f, 0});
    correction = &sprite->AddComponent<PlayerSpriteCorrection>();
    correction->offsetY = 0.02f;
  }

  Engine engine;
  Object* glimmet = nullptr;
  Object* sprite = nullptr;
  PlayerSpriteCorrection* correction = nullptr;
};

TEST_F(PlayerSpriteCorrectionTest, GroundedSpriteSnapsToThePixelGridWithItsOffset) {
  Build(0.0837f);  // the feet touch the ground's top at y 0
  test::RunFrames(engine, 3);
  // Build never sets this field, so the correction must have found the check on its parent by
  // itself during the frames above.
  ASSERT_NE(correction->GroundCheck, nullptr);
  ASSERT_TRUE(correction->GroundCheck->IsGrounded());
  const Vec3 p = sprite->transform().position();
  // x is not a whole number of pixels and stays that way, as the snapping concerns y alone.
  EXPECT_FLOAT_EQ(p.x, 0.4567f);
  // The glimmet's 0.0837 snaps to the 0.01 grid as 0.08, and offsetY adds 0.02, giving 0.1. The
  // sprite's own local offset of 0.03 plays no part while grounded.
  EXPECT_FLOAT_EQ(p.y, 0.08f + 0.02f);
  EXPECT_FLOAT_EQ(p.z, 0.5f);
}

TEST_F(PlayerSpriteCorrectionTest, InTheAirTheSpriteKeepsItsOffset) {
  Build(0.6f);
  test::RunFrames(engine, 3);
  ASSERT_FALSE(correction->GroundCheck->IsGrounded());
  // In the air the sprite keeps its local offset, 0.6 + 0.03 = 0.63, and neither offsetY nor the
  // snapping applies. After the move it follows in the same way, 0.7 + 0.03 = 0.73.
  EXPECT_FLOAT_EQ(sprite->transform().position().y, 0.63f);
  glimmet->transform().SetPosition({0.5f, 0.7f, 0.5f});
  engine.RunFrame(test::kFrame);
  EXPECT_FLOAT_EQ(sprite->transform().position().y, 0.73f);
}

TEST(PlayerSpriteOutline, ShowsTheOutlineOfTheMainSpritesFrame) {
  SpriteAtlas atlas;
  const Sprite& run0 = test::SolidSprite(atlas, "GlimmetRun_0", 18, 17);
  const Sprite& run1 = test::SolidSprite(atlas, "GlimmetRun_1", 18, 17);
  const Sprite& out0 = test::SolidSprite(atlas, "GlimmetRunOutline_0", 20, 19);
  const Sprite& out1 = test::SolidSprite(atlas, "GlimmetRunOutline_1", 20, 19);
  // A frame with no outline of its own. The outline renderer is then expected to show that very
  // sprite.
  const Sprite& odd = test::SolidSprite(atlas, "Blink", 18, 17);
  Engine engine;
  PlayerSpriteOutline* outline = nullptr;
  SpriteRenderer* main = nullptr;
  SpriteRenderer* ring = nullptr;
  {
    Engine::Batch batch(engine);
    Object& glimmet = engine.CreateObject("Glimmet");
    main = &glimmet.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = &run0});
    Object& o = engine.CreateObject("Outline", &glimmet);
    ring = &o.AddComponent<SpriteRenderer>();
    outline = &o.AddComponent<PlayerSpriteOutline>();
    outline->mainSprite = main;
    outline->thisSprite = ring;
  }
  struct Case {
    const Sprite* frame;
    const Sprite* shown;
  };
  engine.RunFrame(test::kFrame);  // every frame of the folder is looked up before the first
  // Counted after the first frame, which does the lookups. The four changes of frame below must
  // not allocate, as they would happen all the time during a run.
  const uint64_t allocations = AllocationCount();
  // The last case returns to the first frame after the odd one, which shows that a frame without
  // an outline does not upset those that have one.
  for (const Case c :
       {Case{&run0, &out0}, Case{&run1, &out1}, Case{&odd, &odd}, Case{&run0, &out0}}) {
    main->SetSprite(c.frame);
    engine.RunFrame(test::kFrame);
    EXPECT_EQ(ring->sprite(), c.shown) << c.frame->name;
  }
  EXPECT_EQ(AllocationCount(), allocations);
  // The outline copies the main sprite's enabled flag in both directions, with one frame to take
  // it over. Otherwise a ring would stay visible round a hidden glimmet.
  main->SetEnabled(false);  // the glimmet hides
  engine.RunFrame(test::kFrame);
  EXPECT_FALSE(ring->enabled());
  main->SetEnabled(true);
  engine.RunFrame(test::kFrame);
  EXPECT_TRUE(ring->enabled());
}

TEST(DripParticle, SwitchesItselfOffItsLifetimeAfterEachEnable) {
  Engine engine;
  Object& drop = engine.CreateObject("Drip");
  auto& drip = drop.AddComponent<DripParticle>();
  drip.lifetime = 0.5f;
  // 29 frames stop just short of the 0.5 s lifetime, and two more reach 31 frames, about 0.517 s.
  // Checking on both sides avoids frame 30, where rounding would decide.
  test::RunFrames(engine, 29);  // 0.483 s
  EXPECT_TRUE(drop.activeSelf());
  test::RunFrames(engine, 2);
  EXPECT_FALSE(drop.activeSelf());
  test::RunFrames(engine, 60);
  // A second has passed while the drop was off, twice its lifetime. Enabling it must set startTime
  // anew, or it would switch itself off again in its first frame.
  drop.SetActive(true);
  EXPECT_FLOAT_EQ(drip.startTime, engine.time());
  test::RunFrames(engine, 29);
  EXPECT_TRUE(drop.activeSelf());
  test::RunFrames(engine, 2);
  EXPECT_FALSE(drop.activeSelf());
}

}  // namespace
}  // namespace qm
