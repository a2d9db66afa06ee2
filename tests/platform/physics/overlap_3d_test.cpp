// 3D trigger volumes against panels: enter and exit per step, tag filters, oriented boxes.
#include <gtest/gtest.h>

#include "tests/platform/physics/physics_test_util.h"

namespace qm {
namespace {

using test::PhysicsLog;
using test::Step;

// Checks how 3D colliders find and report overlaps as volumes grow, shrink, switch off or turn.
// The first two tests put a trigger volume among panels, step the engine and compare a shared text
// log in exact order, so the order of pairs and of the two sides in a pair both count. The
// parameterised test asks two colliders about each other without a step, which covers the geometry
// apart from notifications.
Collider3D& MakePanel(Engine& e, const std::string& name, Vec3 at,
                      const char* tag = "TransitionPanel") {
  Object& p = e.CreateObject(name);
  p.SetTag(tag);
  p.transform().SetPosition(at);
  p.transform().SetLocalScale({22.5f, 22.5f, 1});  // one game pixel of art at 0.01 units
  Collider3DDef def;
  // Scaled by 22.5 the box is 0.225 wide and high, so its near face lies 0.1125 before its centre.
  def.size = {0.01f, 0.01f, 0.01f};
  return p.AddComponent<Collider3D>(def);
}

TEST(Collider3D, AGrowingSphereEntersPanelsInTurnAndShrinkingLetsThemGo) {
  Engine engine;
  std::vector<std::string> log;
  Object& sweep = engine.CreateObject("sweep");
  sweep.transform().SetPosition({0, 0, 1});
  Collider3DDef def;
  def.shape = Shape3D::Sphere;
  def.radius = 0.01f;
  def.isTrigger = true;
  // The label lies inside the grown sphere as well; this filter keeps it out of the pair count.
  def.overlapTag = "TransitionPanel";
  Collider3D& sphere = sweep.AddComponent<Collider3D>(def);
  sweep.AddComponent<PhysicsLog>(log);
  for (int i = 0; i < 3; ++i) {
    MakePanel(engine, "panel" + std::to_string(i), {0.5f * (i + 1), 0, 1})
        .object()
        .AddComponent<PhysicsLog>(log);
  }
  MakePanel(engine, "label", {0.25f, 0, 1}, "Untagged");  // not a panel: never reported

  // Near faces stand at x = 0.3875, 0.8875 and 1.3875, so the panels enter at i = 8, 18 and 28
  // (radius 0.4, 0.9 and 1.4). Separate steps make the expected order certain.
  for (int i = 1; i <= 40; ++i) {
    sphere.SetRadius(0.05f * i);
    Step(engine);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"sweep enter3D panel0", "panel0 enter3D sweep",
                                           "sweep enter3D panel1", "panel1 enter3D sweep",
                                           "sweep enter3D panel2", "panel2 enter3D sweep"}));
  EXPECT_EQ(engine.FindSceneService<PhysicsWorld>()->overlapPairCount3D(), 3u);
  log.clear();
  // Shrinking clears the farthest face first: panel2 goes at i = 27 with radius 1.35, panel1 at 17
  // and panel0 at 7.
  for (int i = 40; i >= 1; --i) {
    sphere.SetRadius(0.05f * i);
    Step(engine);
  }
  EXPECT_EQ(log, (std::vector<std::string>{"sweep exit3D panel2", "panel2 exit3D sweep",
                                           "sweep exit3D panel1", "panel1 exit3D sweep",
                                           "sweep exit3D panel0", "panel0 exit3D sweep"}));
}

TEST(Collider3D, SwitchingTheSweepOffEndsItsOverlaps) {
  Engine engine;
  std::vector<std::string> log;
  Object& sweep = engine.CreateObject("sweep");
  Collider3DDef def;
  def.size = {10, 10, 1};
  def.isTrigger = true;
  sweep.AddComponent<Collider3D>(def);
  sweep.AddComponent<PhysicsLog>(log);
  MakePanel(engine, "panel", {0, 0, 0});
  Step(engine);
  ASSERT_EQ(log, (std::vector<std::string>{"sweep enter3D panel"}));
  log.clear();
  sweep.SetActive(false);
  Step(engine);
  EXPECT_TRUE(log.empty()) << "an inactive sweep hears nothing; the panel has no log";
  EXPECT_EQ(engine.FindSceneService<PhysicsWorld>()->overlapPairCount3D(), 0u);
  // The pair was dropped while the sweep was off, so it enters again as a new overlap.
  sweep.SetActive(true);
  Step(engine);
  EXPECT_EQ(log, (std::vector<std::string>{"sweep enter3D panel"}));
}

struct VolumeCase {
  const char* name;
  Shape3D shapeA;
  Vec3 sizeA;  // box size, or radius in x for a sphere
  Vec3 eulerA;
  Vec3 at;  // b's position; b is a unit box at a given rotation
  Vec3 eulerB;
  bool overlaps;
};

class Volumes : public ::testing::TestWithParam<VolumeCase> {};

TEST_P(Volumes, ExactTestsOfSpheresAndOrientedBoxes) {
  const VolumeCase& c = GetParam();
  Engine engine;
  Object& a = engine.CreateObject("a");
  a.transform().SetLocalEulerAngles(c.eulerA);
  Collider3DDef da;
  da.shape = c.shapeA;
  da.size = c.sizeA;
  da.radius = c.sizeA.x;
  Collider3D& ca = a.AddComponent<Collider3D>(da);
  Object& b = engine.CreateObject("b");
  b.transform().SetPosition(c.at);
  b.transform().SetLocalEulerAngles(c.eulerB);
  Collider3D& cb = b.AddComponent<Collider3D>();
  // Asked both ways, since the answer must not depend on which collider is the caller.
  EXPECT_EQ(ca.Overlaps(cb), c.overlaps);
  EXPECT_EQ(cb.Overlaps(ca), c.overlaps);
}

// The numbers sit close to the limits. A sphere of radius 0.5 meets a face at 0.49 but not at
// 0.51, and misses the corner (0.4, 0.4), which is 0.566 away though the bounding boxes overlap.
// Turned by 45 degrees, a unit box reaches 0.707 instead of 0.5, enough to close a gap of 1.05 or
// 1.1. The two panel cases differ in rotation alone.
INSTANTIATE_TEST_SUITE_P(
    Collider3D, Volumes,
    ::testing::Values(
        VolumeCase{"spheres_touching_box_face",
                   Shape3D::Sphere,
                   {0.5f, 0, 0},
                   {},
                   {0.99f, 0, 0},
                   {},
                   true},
        VolumeCase{
            "sphere_clear_of_face", Shape3D::Sphere, {0.5f, 0, 0}, {}, {1.01f, 0, 0}, {}, false},
        VolumeCase{
            "sphere_off_the_corner", Shape3D::Sphere, {0.5f, 0, 0}, {}, {0.9f, 0.9f, 0}, {}, false},
        VolumeCase{"sphere_meets_turned_corner",
                   Shape3D::Sphere,
                   {0.5f, 0, 0},
                   {},
                   {1.1f, 0, 0},
                   {0, 0, 45},
                   true},
        VolumeCase{"boxes_apart", Shape3D::Box, {1, 1, 1}, {}, {1.05f, 0, 0}, {}, false},
        VolumeCase{
            "turned_box_reaches", Shape3D::Box, {1, 1, 1}, {}, {1.05f, 0, 0}, {0, 0, 45}, true},
        VolumeCase{"edge_on_panel_misses",
                   Shape3D::Box,
                   {1, 1, 0.01f},
                   {45, 90, 45},
                   {0.8f, -0.8f, 0},
                   {},
                   false},
        VolumeCase{"flat_panel_hits", Shape3D::Box, {1, 1, 0.01f}, {}, {0.8f, -0.8f, 0}, {}, true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qm
