// Trigger pairs: enter and exit once per pair and change, always paired.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/physics/physics_test_util.h"

namespace qm {
namespace {

using test::MakeObject;
using test::PhysicsLog;
using test::Step;

// Drives 2D trigger pairs through the ways they can begin and end, and checks which objects are
// told, in what order and how often. Most tests attach a log to the objects of interest, step the
// engine, compare the log and clear it before the next phase. Pair counts are read beside the log,
// because a pair could stay behind without a notification. The last test checks that stepping
// stops allocating once its buffers have grown.
enum class ZoneDrive { Velocity, Transform, Kinematic };

// A zero-gravity sensor box sweeping right over three static trigger boxes, driven by its
// velocity, or, as the level's zone is, by moving its object every frame, or as a kinematic
// body (which Box2D alone would never pair with static boxes).
class TriggerSweep : public ::testing::TestWithParam<ZoneDrive> {};

TEST_P(TriggerSweep, OneEnterAndOneExitPerBoxInOrder) {
  Engine engine;
  std::vector<std::string> log;
  Object& zone = MakeObject(engine, "zone", {-1, 0});
  BodyDef body = test::FloatingBody();
  if (GetParam() == ZoneDrive::Kinematic) body.type = BodyType::Kinematic;
  Rigidbody2D& rb = zone.AddComponent<Rigidbody2D>(body);
  zone.AddComponent<BoxCollider2D>(Vec2{0.5f, 0.5f}, test::TriggerDef());
  zone.AddComponent<PhysicsLog>(log);
  for (int i = 0; i < 3; ++i) {
    // Zone and box overlap within 0.35 of each other and the boxes are 1.5 apart, so the zone has
    // left one box before it meets the next.
    Object& box = MakeObject(engine, "box" + std::to_string(i), {1.0f + 1.5f * i, 0});
    box.SetTag("StageTrigger");
    box.AddComponent<BoxCollider2D>(Vec2{0.2f, 0.2f}, test::TriggerDef());
    box.AddComponent<PhysicsLog>(log);
  }
  const float speed = 2.0f;  // units per second; 0.04 per step
  if (GetParam() != ZoneDrive::Transform) rb.SetVelocity({speed, 0});
  // 200 steps of 0.04 carry the zone from -1 to 7, past the last exit at 4.35.
  for (int i = 0; i < 200; ++i) {
    // Moves as far per step as the velocity does, so the three drives must give the same log.
    if (GetParam() == ZoneDrive::Transform) zone.transform().Translate({speed * 0.02f, 0, 0});
    Step(engine);
  }
  EXPECT_NEAR(zone.transform().position().y, 0.0f, 1e-5f) << "no gravity on the zone";
  const std::vector<std::string> want = {"zone enter box0", "box0 enter zone", "zone exit box0",
                                         "box0 exit zone",  "zone enter box1", "box1 enter zone",
                                         "zone exit box1",  "box1 exit zone",  "zone enter box2",
                                         "box2 enter zone", "zone exit box2",  "box2 exit zone"};
  EXPECT_EQ(log, want);
}

INSTANTIATE_TEST_SUITE_P(PhysicsWorld, TriggerSweep,
                         ::testing::Values(ZoneDrive::Velocity, ZoneDrive::Transform,
                                           ZoneDrive::Kinematic));

enum class EndBy { DisableCollider, DeactivateObject, DestroyObject, DisableZone };

class TriggerEnd : public ::testing::TestWithParam<EndBy> {};

// Ends one overlap in four ways. Three must send the exit inside the call itself, with no step
// between; destruction waits for the end of the frame. Where the collider still exists, it is then
// switched back on to see the overlap begin anew.
TEST_P(TriggerEnd, EndingAnOverlapSendsTheExitAtOnce) {
  Engine engine;
  std::vector<std::string> log;
  Object& zone = MakeObject(engine, "zone", {0, 0});
  zone.AddComponent<Rigidbody2D>(test::FloatingBody());
  BoxCollider2D& zoneCol = zone.AddComponent<BoxCollider2D>(Vec2{2, 2}, test::TriggerDef());
  zone.AddComponent<PhysicsLog>(log);
  Object& stage = MakeObject(engine, "stage", {0, 0});
  // The marker is a child of the stage, so deactivating or destroying the stage has to reach a
  // collider further down the tree.
  Object& marker = MakeObject(engine, "marker", {0.3f, 0}, &stage);
  BoxCollider2D& markerCol =
      marker.AddComponent<BoxCollider2D>(Vec2{0.2f, 0.2f}, test::TriggerDef());
  // Two steps, so an enter repeated on the second would show up.
  Step(engine, 2);
  ASSERT_EQ(log, (std::vector<std::string>{"zone enter marker"}));
  log.clear();

  switch (GetParam()) {
    case EndBy::DisableCollider:
      markerCol.SetEnabled(false);
      break;
    case EndBy::DeactivateObject:
      stage.SetActive(false);
      break;
    case EndBy::DestroyObject:
      engine.Destroy(stage);
      break;
    case EndBy::DisableZone:
      zoneCol.SetEnabled(false);
      break;
  }
  if (GetParam() == EndBy::DestroyObject) {
    EXPECT_TRUE(log.empty()) << "destruction happens at the end of the frame";
    Step(engine);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"zone exit marker"}));
  log.clear();
  Step(engine, 3);
  EXPECT_TRUE(log.empty()) << "nothing more once the pair has ended";
  EXPECT_EQ(engine.FindSceneService<PhysicsWorld>()->touchingPairCount(), 0u);

  // The destroyed stage took the marker with it, so there is nothing to switch back on and
  // markerCol must not be touched.
  if (GetParam() == EndBy::DestroyObject) return;
  switch (GetParam()) {
    case EndBy::DisableCollider:
      markerCol.SetEnabled(true);
      break;
    case EndBy::DeactivateObject:
      stage.SetActive(true);
      break;
    case EndBy::DisableZone:
      zoneCol.SetEnabled(true);
      break;
    default:
      break;
  }
  Step(engine);
  EXPECT_EQ(log, (std::vector<std::string>{"zone enter marker"}))
      << "back on, the overlap begins again";
}

INSTANTIATE_TEST_SUITE_P(PhysicsWorld, TriggerEnd,
                         ::testing::Values(EndBy::DisableCollider, EndBy::DeactivateObject,
                                           EndBy::DestroyObject, EndBy::DisableZone));

// A hidden glimmet's colliders turn into triggers: it is still inside the level's zone, so the
// zone must not see it leave (that would end the run), while its solid contacts do end.
TEST(PhysicsWorld, SwitchingToTriggerKeepsOverlapsWithTriggersAndEndsSolidContacts) {
  Engine engine;
  std::vector<std::string> log;
  Object& zone = MakeObject(engine, "zone", {0, 0});
  zone.AddComponent<Rigidbody2D>(test::FloatingBody());
  zone.AddComponent<BoxCollider2D>(Vec2{4, 4}, test::TriggerDef());
  zone.AddComponent<PhysicsLog>(log);
  Object& floor = MakeObject(engine, "floor", {0, -0.6f});
  floor.AddComponent<BoxCollider2D>(Vec2{4, 0.2f});
  // The circle's lowest point is at -0.5, level with the top of the floor, so the contact starts
  // almost at once.
  Object& glimmet = MakeObject(engine, "glimmet", {0, -0.4f});
  glimmet.AddComponent<Rigidbody2D>();
  CircleCollider2D& body = glimmet.AddComponent<CircleCollider2D>(0.1f);
  glimmet.AddComponent<PhysicsLog>(log);
  Step(engine, 10);
  // Searched for rather than compared whole, as the floor lies inside the zone too and other
  // entries may be present.
  ASSERT_NE(std::find(log.begin(), log.end(), "zone enter glimmet"), log.end());
  ASSERT_NE(std::find(log.begin(), log.end(), "glimmet hit floor"), log.end());
  log.clear();
  // Nothing holds the body up from here on, but three steps of falling leave it well inside the
  // zone.
  body.SetTrigger(true);
  Step(engine, 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "zone exit glimmet"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "glimmet unhit floor"), 1);
  log.clear();
  // The way back must be as silent for the zone: the overlap never ended, so neither an exit nor
  // an enter is due.
  body.SetTrigger(false);
  Step(engine, 3);
  EXPECT_EQ(std::count(log.begin(), log.end(), "zone exit glimmet"), 0);
  EXPECT_EQ(std::count(log.begin(), log.end(), "zone enter glimmet"), 0);
}

// A handler that takes the oldest stage out when a marker leaves, as the level does.
class RemoveOnExit : public Component {
 public:
  // Shares the caller's list by pointer, so the list must outlive this component and the test can
  // change it between steps.
  explicit RemoveOnExit(std::vector<Object*>& stages) : stages_(&stages) {}
  void onTriggerExit(Collider2D&) override {
    ++exits;
    // Ends the chain: the exit caused by the last deactivation finds no stage left to remove.
    if (stages_->empty()) return;
    Object* oldest = stages_->front();
    // Taken off the list before it is switched off, because deactivating sends another exit to
    // this handler, which must not find the same stage again.
    stages_->erase(stages_->begin());
    oldest->SetActive(false);
  }
  int exits = 0;

 private:
  std::vector<Object*>* stages_;
};

TEST(PhysicsWorld, HandlersMaySwitchCollidersOffWhileNotificationsGoOut) {
  Engine engine;
  std::vector<Object*> stages;
  Object& zone = MakeObject(engine, "zone", {0, 0});
  zone.AddComponent<Rigidbody2D>(test::FloatingBody());
  zone.AddComponent<BoxCollider2D>(Vec2{1, 1}, test::TriggerDef());
  RemoveOnExit& remover = zone.AddComponent<RemoveOnExit>(stages);
  // Two markers inside the zone; the first leaves, the handler deactivates the second stage.
  for (int i = 0; i < 2; ++i) {
    Object& s = MakeObject(engine, "stage" + std::to_string(i), {0.2f * i, 0});
    s.AddComponent<BoxCollider2D>(Vec2{0.1f, 0.1f}, test::TriggerDef());
    stages.push_back(&s);
  }
  Step(engine);
  EXPECT_EQ(engine.FindSceneService<PhysicsWorld>()->touchingPairCount(), 2u);
  stages[0]->transform().SetPosition({5, 0, 0});
  // Takes stage0 off the list by hand, so the handler finds stage1 at the front when stage0
  // leaves.
  stages.erase(stages.begin());
  Step(engine);
  // The natural exit of stage0, then the exit that deactivating stage1 caused.
  EXPECT_EQ(remover.exits, 2);
  EXPECT_EQ(engine.FindSceneService<PhysicsWorld>()->touchingPairCount(), 0u);
}

TEST(PhysicsWorld, TriggersReachTheObjectOfTheirBody) {
  // The body may be added before or after the collider on its child.
  for (const bool bodyFirst : {true, false}) {
    SCOPED_TRACE(bodyFirst ? "body first" : "collider first");
    Engine engine;
    std::vector<std::string> log;
    Object& player = MakeObject(engine, "player", {0, 0});
    if (bodyFirst) player.AddComponent<Rigidbody2D>(test::FloatingBody());
    player.AddComponent<PhysicsLog>(log);
    Object& feet = MakeObject(engine, "feet", {0, -0.1f}, &player);
    CircleCollider2D& feetCol = feet.AddComponent<CircleCollider2D>(0.05f);
    feet.AddComponent<PhysicsLog>(log);
    if (!bodyFirst) player.AddComponent<Rigidbody2D>(test::FloatingBody());
    // Whichever came first, the collider must end up attached to the body on its parent.
    EXPECT_EQ(feetCol.attachedRigidbody(), player.GetComponent<Rigidbody2D>());
    Object& drop = MakeObject(engine, "drop", {0, -0.1f});
    drop.AddComponent<CircleCollider2D>(0.05f, test::TriggerDef());
    Step(engine);
    // The player has no collider of its own and hears of the drop through its body, after the
    // object that owns the collider.
    EXPECT_EQ(log, (std::vector<std::string>{"feet enter drop", "player enter drop"}));
    // The body carries its child collider along.
    player.GetComponent<Rigidbody2D>()->SetVelocity({5, 0});
    // At 0.1 per step, five steps take the feet to 0.5, beyond the 0.1 at which the two circles
    // part.
    Step(engine, 5);
    EXPECT_NEAR(feet.transform().position().x, 0.5f, 1e-4f);
    EXPECT_EQ(log.back(), "player exit drop");
  }
}

TEST(PhysicsWorld, NoAllocationPerStepOnceWarm) {
  Engine engine;
  std::vector<std::string> log;
  log.reserve(4096);
  Object& zone = MakeObject(engine, "zone", {0, 0});
  zone.AddComponent<Rigidbody2D>(test::FloatingBody());
  zone.AddComponent<BoxCollider2D>(Vec2{0.5f, 0.5f}, test::TriggerDef());
  for (int i = 0; i < 20; ++i) {
    // Spaced so that the moving zone keeps entering and leaving boxes during the measured steps; a
    // still scene would not exercise the pair changes.
    Object& t = MakeObject(engine, "t", {0.3f * i, 0});
    t.AddComponent<BoxCollider2D>(Vec2{0.1f, 0.1f}, test::TriggerDef());
    Object& b = MakeObject(engine, "b", {0.3f * i, 1});
    b.AddComponent<Rigidbody2D>();
    b.AddComponent<CircleCollider2D>(0.05f);
  }
  Object& floor = MakeObject(engine, "floor", {-1, -0.5f});
  floor.AddComponent<BoxCollider2D>(Vec2{20, 0.2f});
  Step(engine, 100);  // warm: bodies land, buffers grow
  // Read after the warm-up, so allocations made while buffers grow are left out of the difference.
  const uint64_t before = AllocationCount();
  for (int i = 0; i < 100; ++i) {
    // Covers 3 units over the loop, about ten boxes, while the balls rest on the floor.
    zone.transform().Translate({0.03f, 0, 0});
    Step(engine);
  }
  EXPECT_EQ(AllocationCount() - before, 0u);
}

}  // namespace
}  // namespace qm
