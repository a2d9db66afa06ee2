// Ray casts and overlaps against layer masks, with and without triggers.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/platform/physics/physics_test_util.h"

namespace qm {
namespace {

using test::MakeObject;

// Three walls to the right of the origin at x = 1, 2, 3 on layers 1, 2, 3; the middle one
// is a trigger. A circle overlap at x = 2 reaches all three (radius 1.05).
class QueryScene {
 public:
  QueryScene() {
    for (int i = 0; i < 3; ++i) {
      Object& w = MakeObject(engine, "wall" + std::to_string(i + 1), {1.0f + i, 0});
      w.SetLayer(i + 1);
      ColliderDef def;
      def.isTrigger = i == 1;
      w.AddComponent<BoxCollider2D>(Vec2{0.1f, 1}, def);
    }
  }
  PhysicsWorld& world() { return engine.SceneService<PhysicsWorld>(); }
  Engine engine;
};

std::string Name(const Collider2D* c) { return c ? c->object().name() : "none"; }

struct RayCase {
  uint32_t mask;
  bool triggers;
  const char* first;  // expected first hit
  float distance;
};

TEST(PhysicsWorld, RaycastReturnsTheFirstHitTheMaskAllows) {
  QueryScene scene;
  const RayCase cases[] = {
      {kAllLayers, true, "wall1", 0.95f},
      {LayerBit(2) | LayerBit(3), true, "wall2", 1.95f},
      {LayerBit(2) | LayerBit(3), false, "wall3", 2.95f},
      {LayerBit(3), true, "wall3", 2.95f},
      {LayerBit(0) | LayerBit(4), true, "none", 0},
  };
  for (const RayCase& c : cases) {
    auto hit = scene.world().Raycast({0, 0}, {1, 0}, 10, c.mask, c.triggers);
    SCOPED_TRACE(c.first);
    EXPECT_EQ(Name(hit ? hit->collider : nullptr), c.first);
    if (!hit) continue;
    EXPECT_NEAR(hit->distance, c.distance, 1e-4f);
    EXPECT_NEAR(hit->point.x, c.distance, 1e-4f);
    EXPECT_NEAR(hit->normal.x, -1.0f, 1e-4f);
  }
  EXPECT_FALSE(scene.world().Raycast({0, 0}, {1, 0}, 0.5f)) << "too short";
  EXPECT_FALSE(scene.world().Raycast({0, 0}, {-1, 0}, 10)) << "wrong way";
  EXPECT_FALSE(scene.world().Raycast({0, 0}, {0, 0}, 10)) << "no direction";
  // Far from the origin a tiny distance does not move the end point at all in floats.
  EXPECT_FALSE(scene.world().Raycast({100, 0}, {1, 0}, 1e-6f)) << "shorter than a float step";
}

#if QM_ASSERTS
// A NaN in a query is a caller's mistake: it stops where it is made, with the mistake named.
TEST(PhysicsWorldDeathTest, QueriesWithNaNStopWithTheMistakeNamed) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  QueryScene scene;
  std::vector<Collider2D*> hits;
  EXPECT_DEATH((void)scene.world().Raycast({NAN, 0}, {1, 0}, 10), "Raycast with a NaN");
  EXPECT_DEATH(scene.world().OverlapCircleAll({0, 0}, NAN, hits), "OverlapCircleAll with a NaN");
  EXPECT_DEATH(scene.world().SetLayerCollision(32, 0, false), "SetLayerCollision takes layers");
}
#endif

TEST(PhysicsWorld, OverlapsFindEverythingTheMaskAllowsAndNothingElse) {
  QueryScene scene;
  struct Case {
    uint32_t mask;
    bool triggers;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {kAllLayers, true, {"wall1", "wall2", "wall3"}},
      {kAllLayers, false, {"wall1", "wall3"}},
      {LayerBit(1) | LayerBit(2), true, {"wall1", "wall2"}},
      {LayerBit(5), true, {}},
  };
  std::vector<Collider2D*> hits;
  for (const Case& c : cases) {
    scene.world().OverlapCircleAll({2, 0.9f}, 1.05f, hits, c.mask, c.triggers);
    std::vector<std::string> names;
    for (Collider2D* h : hits) names.push_back(Name(h));
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, c.want);
  }
  // Just out of reach of the outer walls: only the middle one.
  scene.world().OverlapCircleAll({2, 0}, 0.9f, hits);
  ASSERT_EQ(hits.size(), 1u);
  EXPECT_EQ(Name(hits[0]), "wall2");
  EXPECT_EQ(scene.world().OverlapPoint({3.04f, 0.49f}, hits), 1u);
  EXPECT_EQ(scene.world().OverlapPoint({3.06f, 0.49f}, hits), 0u);
  EXPECT_EQ(scene.world().OverlapPoint({2, 0}, hits, kAllLayers, false), 0u);
}

TEST(PhysicsWorld, QueriesSkipDisabledCollidersAndInactiveObjects) {
  QueryScene scene;
  std::vector<Collider2D*> hits;
  Object* wall1 = scene.engine.FindByName("wall1");
  wall1->GetComponent<Collider2D>()->SetEnabled(false);
  EXPECT_EQ(Name(scene.world().Raycast({0, 0}, {1, 0})->collider), "wall2");
  scene.engine.FindByName("wall2")->SetActive(false);
  EXPECT_EQ(Name(scene.world().Raycast({0, 0}, {1, 0})->collider), "wall3");
  EXPECT_EQ(scene.world().OverlapCircleAll({2, 0}, 1.1f, hits), 1u);
  wall1->GetComponent<Collider2D>()->SetEnabled(true);
  EXPECT_EQ(Name(scene.world().Raycast({0, 0}, {1, 0})->collider), "wall1");
}

TEST(PhysicsWorld, CircleOverlapUsesTheTrueShapeOfRotatedAndScaledBoxes) {
  Engine engine;
  Object& box = MakeObject(engine, "box", {0, 0});
  box.transform().SetLocalEulerAngles({0, 0, 45});
  box.transform().SetLocalScale({2, 2, 1});
  box.AddComponent<BoxCollider2D>(Vec2{0.5f, 0.5f});  // 1 x 1 after scale, a diamond
  PhysicsWorld& world = engine.SceneService<PhysicsWorld>();
  std::vector<Collider2D*> hits;
  const float corner = std::sqrt(0.5f);  // the diamond's tip on the x axis
  EXPECT_EQ(world.OverlapCircleAll({corner + 0.09f, 0}, 0.1f, hits), 1u);
  EXPECT_EQ(world.OverlapCircleAll({corner + 0.11f, 0}, 0.1f, hits), 0u);
  // Inside the bounding square, outside the diamond.
  EXPECT_EQ(world.OverlapPoint({0.6f, 0.6f}, hits), 0u);
  EXPECT_EQ(world.OverlapPoint({0.6f, 0.0f}, hits), 1u);
}

}  // namespace
}  // namespace qm
