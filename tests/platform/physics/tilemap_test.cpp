// Tile-map outlines and the seamless floor they give.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/physics/physics_test_util.h"

namespace qm {
namespace {

using test::MakeObject;
using test::Step;

// Checks how a grid of solid cells becomes outline loops, and what those outlines mean for moving
// bodies and queries. The outline tests compare corner counts and signed areas, so merging, holes
// and winding are all covered. The rolling test slides a ball over a merged floor and over
// separate boxes, and sets limits for the merged one alone. The last test probes points, circles
// and rays around a gap.
float SignedArea(const std::vector<Vec2>& loop) {
  float a = 0;
  for (size_t i = 0; i < loop.size(); ++i) {
    // The modulo joins the last corner to the first. For the unit square (0,0), (1,0), (1,1),
    // (0,1) the terms are 0, 1, 1, 0, which halve to 1; the reverse order gives -1.
    const Vec2 p = loop[i], q = loop[(i + 1) % loop.size()];
    a += p.x * q.y - q.x * p.y;
  }
  return a * 0.5f;
}

struct OutlineCase {
  const char* name;
  int width, height;
  std::vector<uint8_t> cells;  // bottom row first
  std::vector<int> corners;    // corners of each loop, in order of loops found
  std::vector<float> areas;    // signed, in cells: positive around solid, negative around holes
};

class TilemapOutlines : public ::testing::TestWithParam<OutlineCase> {};

TEST_P(TilemapOutlines, MergeCellsIntoLoopsAroundSolidArea) {
  const OutlineCase& c = GetParam();
  Engine engine;
  Object& map = engine.CreateObject("map");
  auto& tm = map.AddComponent<TilemapCollider2D>();
  // With cells of size 1 the areas come out as cell counts.
  tm.SetCellSize(1.0f);
  ASSERT_TRUE(tm.SetCells(c.width, c.height, c.cells));
  // Stops here on a mismatch, as the loop below indexes the outlines by the expected count.
  ASSERT_EQ(tm.outlines().size(), c.corners.size());
  for (size_t i = 0; i < c.corners.size(); ++i) {
    EXPECT_EQ(tm.outlines()[i].size(), static_cast<size_t>(c.corners[i])) << "loop " << i;
    EXPECT_FLOAT_EQ(SignedArea(tm.outlines()[i]), c.areas[i]) << "loop " << i;
  }
}

// The floor's 200 cells must leave four corners, with none at the seams. The ring gives 9 for its
// outside and -1 for its hole, 8 solid cells in sum. Diagonal cells share just a point and stay
// two loops.
INSTANTIATE_TEST_SUITE_P(
    TilemapCollider2D, TilemapOutlines,
    ::testing::Values(OutlineCase{"floor", 200, 1, std::vector<uint8_t>(200, 1), {4}, {200}},
                      OutlineCase{"step", 3, 2, {1, 1, 1, 0, 0, 1}, {6}, {4}},
                      OutlineCase{"ring", 3, 3, {1, 1, 1, 1, 0, 1, 1, 1, 1}, {4, 4}, {9, -1}},
                      OutlineCase{"diagonal", 2, 2, {1, 0, 0, 1}, {4, 4}, {1, 1}},
                      OutlineCase{"two blocks", 5, 1, {1, 1, 0, 1, 1}, {4, 4}, {2, 2}},
                      OutlineCase{"empty", 4, 2, std::vector<uint8_t>(8, 0), {}, {}}),
    [](const auto& info) {
      // GoogleTest takes no spaces in parameter names, so "two blocks" becomes "two_blocks".
      std::string n = info.param.name;
      for (char& ch : n) ch = ch == ' ' ? '_' : ch;
      return n;
    });

TEST(TilemapCollider2D, RejectsCellsThatDoNotMatchTheSize) {
  Engine engine;
  auto& tm = engine.CreateObject("map").AddComponent<TilemapCollider2D>();
  ASSERT_TRUE(tm.SetCells(2, 1, {1, 1}));
  // Six cells are needed and two are given, so the call must fail and leave the earlier grid
  // whole.
  EXPECT_FALSE(tm.SetCells(3, 2, {1, 1}));
  EXPECT_EQ(tm.width(), 2);
  EXPECT_TRUE(tm.IsSolid(1, 0)) << "the old cells stay";
  EXPECT_FLOAT_EQ(tm.cellSize(), 0.16f);
}

struct Roll {
  bool stayedOnFloor = true;
  float worstSpeedError = 0;  // fraction of the start speed
  float travelled = 0;
};

// A circle sliding right at a constant speed across a floor 200 tiles long.
Roll RollAcross(bool merged) {
  Engine engine;
  constexpr int kTiles = 200;
  constexpr float kCell = TilemapCollider2D::kDefaultCellSize;
  if (merged) {
    // The grid grows right and up from its object, so this puts the floor's top at y = 0, level
    // with the separate boxes in the other branch.
    Object& map = MakeObject(engine, "map", {0, -kCell});
    std::vector<uint8_t> cells(kTiles, 1);
    (void)map.AddComponent<TilemapCollider2D>().SetCells(kTiles, 1, cells);
  } else {
    for (int i = 0; i < kTiles; ++i) {
      Object& tile = MakeObject(engine, "tile", {kCell * (i + 0.5f), -kCell * 0.5f});
      tile.AddComponent<BoxCollider2D>(Vec2{kCell, kCell});
    }
  }
  Object& ball = MakeObject(engine, "ball", {0.2f, 0.08f});
  BodyDef def;
  def.angularDamping = 0;
  // Without spin or friction a smooth floor has no way to slow the ball, so a change of speed
  // points to a catch on a seam.
  def.freezeRotation = true;
  Rigidbody2D& rb = ball.AddComponent<Rigidbody2D>(def);
  ColliderDef slick;
  slick.friction = 0;
  ball.AddComponent<CircleCollider2D>(0.08f, slick);
  Step(engine, 20);  // settle
  // Measured after settling, so that a small gap or sink left by the solver does not count as
  // leaving the floor.
  const float rest = ball.transform().position().y;
  const float speed = 1.5f;
  rb.SetVelocity({speed, 0});
  const float startX = ball.transform().position().x;
  Roll roll;
  // The floor is 32 long and the run ends at 31.7, before the ball can drop off. The step limit
  // ends the loop if the ball gets stuck.
  for (int step = 0; step < 2000 && ball.transform().position().x < kTiles * kCell - 0.3f; ++step) {
    Step(engine);
    roll.travelled = ball.transform().position().x - startX;
    // Keeps the maximum, so a short snag still shows after the speed recovers.
    roll.worstSpeedError =
        std::max(roll.worstSpeedError, std::fabs(rb.velocity().x - speed) / speed);
    if (std::fabs(ball.transform().position().y - rest) > 0.005f) roll.stayedOnFloor = false;
  }
  return roll;
}

TEST(TilemapCollider2D, ABodyCrossesTwoHundredTilesWithoutCatchingOnSeams) {
  const Roll merged = RollAcross(true);
  EXPECT_GT(merged.travelled, 31.0f);
  EXPECT_TRUE(merged.stayedOnFloor);
  EXPECT_LT(merged.worstSpeedError, 0.01f);
  // The same floor of separate boxes is allowed to snag; recorded for comparison.
  const Roll boxes = RollAcross(false);
  RecordProperty("separateBoxesWorstSpeedError", std::to_string(boxes.worstSpeedError));
  RecordProperty("separateBoxesStayedOnFloor", boxes.stayedOnFloor ? "yes" : "no");
}

TEST(TilemapCollider2D, QueriesSeeCellsAsSolidAndRaysMeetTheOutline) {
  Engine engine;
  Object& map = MakeObject(engine, "map", {1, 0});
  auto& tm = map.AddComponent<TilemapCollider2D>();
  // Two cells high, four wide, with a gap in the top row.
  ASSERT_TRUE(tm.SetCells(4, 2, {1, 1, 1, 1, 1, 0, 1, 1}));
  PhysicsWorld& world = engine.SceneService<PhysicsWorld>();
  std::vector<Collider2D*> hits;
  EXPECT_EQ(world.OverlapPoint({1.08f, 0.08f}, hits), 1u) << "deep inside a cell";
  // The gap spans x 1.16 to 1.32 and y 0.16 to 0.32. This is its centre, 0.08 from the walls, so a
  // point misses and a circle of 0.1 reaches them.
  EXPECT_EQ(world.OverlapPoint({1.24f, 0.24f}, hits), 0u) << "in the gap";
  EXPECT_EQ(world.OverlapCircleAll({1.24f, 0.24f}, 0.1f, hits), 1u) << "reaching a wall";
  EXPECT_EQ(world.OverlapCircleAll({1.0f, 0.5f}, 0.1f, hits), 0u) << "above";
  EXPECT_TRUE(tm.OverlapPoint({1.5f, 0.3f}));

  // From inside the ground, straight up: the top of the ground.
  auto up = world.Raycast({1.56f, 0.1f}, {0, 1}, 1.28f);
  ASSERT_TRUE(up.has_value());
  // The ray passes the seam between the two rows at 0.16 without a hit, since that seam is not
  // part of the outline.
  EXPECT_NEAR(up->point.y, 0.32f, 1e-4f);
  // From above, straight down into the gap: its floor.
  auto down = world.Raycast({1.24f, 1}, {0, -1}, 2);
  ASSERT_TRUE(down.has_value());
  EXPECT_NEAR(down->point.y, 0.16f, 1e-4f);
  EXPECT_NEAR(down->normal.y, 1.0f, 1e-4f);
  EXPECT_NEAR(down->distance, 0.84f, 1e-4f);
  EXPECT_EQ(down->collider, &tm);
}

}  // namespace
}  // namespace qm
