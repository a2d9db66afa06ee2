// Objects kept through a scene load keep their overlaps; the others go without notifications.
#include <gtest/gtest.h>

#include "tests/platform/physics/physics_test_util.h"

namespace qm {
namespace {

using test::MakeObject;
using test::PhysicsLog;
using test::Step;

// Builds a scene with two objects marked to survive and one that is not, lets their overlaps
// begin, then loads another scene and checks that the kept 2D and 3D pairs go on silently. Only
// the zone carries a log, so each pair gives one line.
TEST(PhysicsWorld, OverlapsOfKeptObjectsCarryThroughASceneLoad) {
  Engine engine;
  std::vector<std::string> log;
  Object* zone = nullptr;
  Object* marker = nullptr;
  engine.RegisterScene("Start", [&](Engine& e) {
    zone = &MakeObject(e, "zone", {0, 0});
    zone->AddComponent<Rigidbody2D>(test::FloatingBody());
    zone->AddComponent<BoxCollider2D>(Vec2{1, 1}, test::TriggerDef());
    Collider3DDef sweep;
    sweep.shape = Shape3D::Sphere;
    sweep.isTrigger = true;
    zone->AddComponent<Collider3D>(sweep);
    zone->AddComponent<PhysicsLog>(log);
    e.MarkSurvivesSceneLoad(*zone);
    marker = &MakeObject(e, "marker", {0.2f, 0});
    marker->AddComponent<BoxCollider2D>(Vec2{0.1f, 0.1f}, test::TriggerDef());
    marker->AddComponent<Collider3D>();
    e.MarkSurvivesSceneLoad(*marker);
    // Sits clear of the marker, so the zone is the one thing either of them overlaps.
    Object& local = MakeObject(e, "local", {-0.2f, 0});
    local.AddComponent<BoxCollider2D>(Vec2{0.1f, 0.1f}, test::TriggerDef());
  });
  engine.RegisterScene("Menu", [](Engine& e) {
    MakeObject(e, "wall", {5, 5}).AddComponent<BoxCollider2D>();
  });
  ASSERT_TRUE(engine.LoadSceneNow("Start"));
  Step(engine);
  EXPECT_EQ(log, (std::vector<std::string>{"zone enter marker", "zone enter local",
                                           "zone enter3D marker"}));
  log.clear();
  ASSERT_TRUE(engine.LoadScene("Menu"));
  Step(engine, 3);
  EXPECT_TRUE(log.empty()) << "no exit for the unloaded object, no new enter for the kept one";
  PhysicsWorld* world = engine.FindSceneService<PhysicsWorld>();
  ASSERT_NE(world, nullptr);
  // The pair with the unloaded object is gone from the count, though no exit was sent for it.
  EXPECT_EQ(world->touchingPairCount(), 1u);
  EXPECT_EQ(world->overlapPairCount3D(), 1u);
  // Moving the marker away shows that the kept pairs are still live: both must now end with an
  // exit.
  marker->transform().SetPosition({3, 0, 0});
  Step(engine);
  EXPECT_EQ(log, (std::vector<std::string>{"zone exit marker", "zone exit3D marker"}));
}

}  // namespace
}  // namespace qm
