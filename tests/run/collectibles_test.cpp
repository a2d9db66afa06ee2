/*
 * Takes one drop through pickup, flight to the power bar, disappearance and return, and checks
 * what the game manager pays and counts. The scene has no gravity, so bodies stay where they are
 * put: the player and the pickup line wait five units away, and a test moves them onto the drop at
 * the origin to cause a touch. Each test first runs a few frames and then sets the state to
 * Running, since the manager would otherwise still be starting.
 */
#include "run/collectibles.h"

#include <gtest/gtest.h>

#include "platform/physics/physics.h"
#include "player/player.h"
#include "player/power_bar.h"
#include "run/game_manager.h"

namespace qm {
namespace {

constexpr float kStep = 0.02f;

struct DropScene {
  Engine engine;
  GameManager* game = nullptr;
  Player* player = nullptr;
  Collectibles* drop = nullptr;
  Object* glimmet = nullptr;
  Object* line = nullptr;

  DropScene() {
    engine.SceneService<PhysicsWorld>().SetGravity({0, 0});
    // The batch stays open until the constructor ends, so the fields set below are in place when
    // it closes.
    Engine::Batch batch(engine);
    game = &engine.CreateObject("GameManager").AddComponent<GameManager>();
    Object& bar = engine.CreateObject("PowerBar");
    bar.transform().SetPosition({0.3f, 0, 0});
    glimmet = &Toucher("Player", {5, 0});
    player = &glimmet->AddComponent<Player>();
    player->m_PowerBar = &bar.AddComponent<PowerBar>();
    line = &Toucher("CollectablesPickupLine", {5, 1});
    Object& stage = engine.CreateObject("Stage");
    Object& d = engine.CreateObject("WaterDrop", &stage);
    d.transform().SetLocalPosition({0, 0, 0});
    d.AddComponent<CircleCollider2D>(0.05f, ColliderDef{.isTrigger = true});
    drop = &d.AddComponent<Collectibles>();
    drop->points = 10;
    drop->power = 3;
    drop->DestroyDistance = 0.05f;
  }
  // The tag doubles as the object's name. The body is what makes it touch the drop, which has only
  // a trigger.
  Object& Toucher(const char* tag, Vec2 at) {
    Object& o = engine.CreateObject(tag);
    o.SetTag(tag);
    o.transform().SetPosition(Vec3(at));
    o.AddComponent<Rigidbody2D>(BodyDef{.gravityScale = 0});
    o.AddComponent<CircleCollider2D>(0.05f);
    return o;
  }
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kStep) engine.RunFrame(kStep);
  }
};

TEST(Collectibles, PaysOnceWhenTouchedTwiceInAStepAndComesBackTwoSecondsAfterArriving) {
  DropScene s;
  s.Run(0.1f);
  s.game->SetGameState(GameState::Running);
  const Vec3 start = s.drop->StartPos;
  s.glimmet->transform().SetPosition({0, 0, 0});
  // Two circles of radius 0.05 touch within 0.1, so at 0.02 the line overlaps the drop in the same
  // step as the player.
  s.line->transform().SetPosition({0, 0.02f, 0});
  s.engine.RunFrame(kStep);
  EXPECT_TRUE(s.drop->Collected);
  EXPECT_EQ(s.game->score, 10);
  EXPECT_EQ(s.game->dropsCollected(), 1);

  // 0.3 units at 1.5 a second: it arrives after about 0.2 s and goes away.
  int frames = 0;
  // The cap ends the loop after two seconds if the drop never arrives.
  while (s.drop->object().activeSelf() && frames < 100) {
    s.engine.RunFrame(kStep);
    ++frames;
  }
  EXPECT_NEAR(frames * kStep, 0.2f, 0.05f);
  EXPECT_FALSE(s.drop->object().activeSelf());
  EXPECT_EQ(s.drop->transform().localPosition(), start);
  // Moved away, or the drop would be collected again as soon as it returns.
  s.glimmet->transform().SetPosition({5, 0, 0});
  s.line->transform().SetPosition({5, 1, 0});
  // The two runs bracket the return: still gone after 1.9 s, back by 2.1 s.
  s.Run(1.9f);
  EXPECT_FALSE(s.drop->object().activeSelf());
  s.Run(0.2f);
  EXPECT_TRUE(s.drop->object().activeSelf());
  EXPECT_FALSE(s.drop->Collected);
  EXPECT_EQ(s.drop->transform().localPosition(), start);
  EXPECT_EQ(s.game->score, 10);
}

TEST(Collectibles, StaysDuringHyperSpeedAndPaysNothingAfterGameOver) {
  DropScene s;
  s.Run(0.1f);
  s.game->SetGameState(GameState::Running);
  s.player->hyperspeedActive = true;
  s.player->hyperSpeedEndTime = s.engine.time() + 10;  // not over within this test
  s.glimmet->transform().SetPosition({0, 0, 0});
  s.engine.RunFrame(kStep);
  EXPECT_FALSE(s.drop->Collected);
  s.player->hyperspeedActive = false;
  s.game->FinishGame();
  // The player already overlaps the drop, so it has to leave and come back for a new touch to
  // begin.
  s.glimmet->transform().SetPosition({5, 0, 0});
  s.engine.RunFrame(kStep);
  s.glimmet->transform().SetPosition({0, 0, 0});
  s.engine.RunFrame(kStep);
  // After the end the drop still counts as taken, only the points stay away.
  EXPECT_TRUE(s.drop->Collected);
  EXPECT_EQ(s.game->score, 0);
}

TEST(Collectibles, OnlyPickupsCountAsCollectedDropsNotOtherPopups) {
  DropScene s;
  s.Run(0.1f);
  s.game->SetGameState(GameState::Running);
  s.game->PointsGainedOnScreen(1000, {0, 0, 0});  // the end of a hyper speed
  EXPECT_EQ(s.game->dropsCollected(), 0);
  s.glimmet->transform().SetPosition({0, 0, 0});
  s.engine.RunFrame(kStep);
  EXPECT_EQ(s.game->dropsCollected(), 1);
}

}  // namespace
}  // namespace qm
