// Bodies: gravity, impulses and mass, constraints, kinematic moves, solid contacts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "tests/platform/physics/physics_test_util.h"

namespace qm {
namespace {

using test::MakeObject;
using test::PhysicsLog;
using test::Step;

// The box is centred on y and 0.2 high, so with y = 0 its top is at 0.1; the resting heights in
// the tests below are worked out from that. It gets no Rigidbody2D, so it stays put under whatever
// lands on it.
Object& MakeFloor(Engine& e, float y = 0) {
  Object& floor = MakeObject(e, "floor", {0, y});
  floor.AddComponent<BoxCollider2D>(Vec2{10, 0.2f});
  return floor;
}

TEST(Rigidbody2D, FallsUnderTheWorldsGravityAndItsScale) {
  struct Case {
    Vec2 gravity;
    float scale;
  };
  for (const Case c : {Case{{0, -9.81f}, 1}, Case{{0, -9.81f}, 0.5f}, Case{{0, -2}, 1}}) {
    Engine engine;
    Object& o = MakeObject(engine, "ball", {0, 0});
    BodyDef def;
    def.gravityScale = c.scale;
    Rigidbody2D& rb = o.AddComponent<Rigidbody2D>(def);
    o.AddComponent<CircleCollider2D>(0.1f);
    // Set after the body exists, so the world's gravity has to reach bodies already made.
    engine.SceneService<PhysicsWorld>().SetGravity(c.gravity);
    // Fifty steps of 0.02 s. For gravity -9.81 at scale 0.5 the velocity ends at -4.905. The
    // formula gives a fall of 2.4525 and one Euler update per step gives about 2.50, well within
    // the tolerance of 0.294.
    Step(engine, 50);  // one second
    EXPECT_NEAR(rb.velocity().y, c.gravity.y * c.scale, 1e-3f);
    // Semi-implicit Euler: the fall is a little more than g t² / 2.
    EXPECT_NEAR(o.transform().position().y, 0.5f * c.gravity.y * c.scale,
                0.03f * std::fabs(c.gravity.y));
  }
}

TEST(Rigidbody2D, ImpulseChangesVelocityByImpulseOverMass) {
  for (float mass : {0.5f, 1.0f, 2.0f}) {
    Engine engine;
    Object& o = MakeObject(engine, "glimmet", {0, 0});
    BodyDef def;
    def.gravityScale = 0;
    def.mass = mass;
    Rigidbody2D& rb = o.AddComponent<Rigidbody2D>(def);
    o.AddComponent<CircleCollider2D>(0.08f);
    rb.AddImpulse({0, 0.3f});
    // Read without a step in between: the impulse acts at once. Mass 0.5 gives 0.6, mass 2 gives
    // 0.15.
    EXPECT_NEAR(rb.velocity().y, 0.3f / mass, 1e-5f);
    // The collider was added after the body, and the mass must still be the one from the
    // definition, not one derived from the shape.
    EXPECT_FLOAT_EQ(rb.mass(), mass);
  }
}

TEST(Rigidbody2D, FrozenYHoldsHeightAndFrozenRotationHoldsAngle) {
  Engine engine;
  Object& o = MakeObject(engine, "hidden", {0, 1});
  Rigidbody2D& rb = o.AddComponent<Rigidbody2D>();
  o.AddComponent<BoxCollider2D>(Vec2{0.1f, 0.1f});
  // Both freezes are set on a body that already exists and has the default gravity, so without
  // them it would fall and turn during the steps.
  rb.SetFreezePositionY(true);
  rb.SetFreezeRotation(true);
  rb.SetVelocity({1, 0});
  rb.SetAngularVelocity(90);
  Step(engine, 25);
  EXPECT_FLOAT_EQ(o.transform().position().y, 1.0f);
  // Freezing Y leaves X free: 1 unit per second for 25 steps of 0.02 s is 0.5.
  EXPECT_NEAR(o.transform().position().x, 0.5f, 1e-3f);
  EXPECT_NEAR(o.transform().rotation().z, 0.0f, 1e-6f);
  rb.SetFreezePositionY(false);
  Step(engine, 10);
  EXPECT_LT(o.transform().position().y, 0.95f) << "free again, it falls";
}

TEST(Rigidbody2D, KinematicMovePositionArrivesAfterOneStepAndPushes) {
  Engine engine;
  Object& pusher = MakeObject(engine, "pusher", {0, 0});
  BodyDef def;
  def.type = BodyType::Kinematic;
  Rigidbody2D& rb = pusher.AddComponent<Rigidbody2D>(def);
  pusher.AddComponent<BoxCollider2D>(Vec2{0.2f, 0.2f});
  // The ball's near edge is at 0.25 and the pusher's front starts at 0.1, so they meet when the
  // pusher's centre reaches 0.15, at i = 5. The last move puts the front at 0.4, past the ball's
  // starting place.
  Object& ball = MakeObject(engine, "ball", {0.3f, 0});
  ball.AddComponent<Rigidbody2D>(test::FloatingBody());
  ball.AddComponent<CircleCollider2D>(0.05f);
  for (int i = 1; i <= 10; ++i) {
    // The target holds for one step, so a new one is given before each.
    rb.MovePosition({0.03f * i, 0});
    Step(engine);
    EXPECT_NEAR(pusher.transform().position().x, 0.03f * i, 1e-5f);
    EXPECT_NEAR(rb.velocity().x, 0.0f, 1e-5f) << "a move leaves no velocity behind";
  }
  EXPECT_GT(ball.transform().position().x, 0.3f) << "the kinematic body pushed the ball";
}

TEST(Rigidbody2D, MovedTransformsCarryTheirBodies) {
  Engine engine;
  Object& stage = MakeObject(engine, "stage", {0, 0});
  // MakeObject takes world positions, even with a parent: the marker stands at 0.5, which is also
  // its offset from the stage at 0.
  Object& marker = MakeObject(engine, "marker", {0.5f, 0}, &stage);
  marker.AddComponent<BoxCollider2D>(Vec2{0.1f, 0.1f}, test::TriggerDef());
  // Placed where the marker will be once the stage has moved to 3: 3 + 0.5 = 3.5.
  Object& probe = MakeObject(engine, "probe", {3.5f, 0});
  probe.AddComponent<Rigidbody2D>(test::FloatingBody());
  probe.AddComponent<CircleCollider2D>(0.05f, test::TriggerDef());
  std::vector<std::string> log;
  probe.AddComponent<PhysicsLog>(log);
  Step(engine);
  // Still three units apart, so an entry logged here would be a false one.
  EXPECT_TRUE(log.empty());
  stage.transform().SetPosition({3, 0, 0});  // the parent moves; the static marker follows
  Step(engine);
  EXPECT_EQ(log, (std::vector<std::string>{"probe enter marker"}));
  std::vector<Collider2D*> hits;
  // The query counts triggers too: the marker and the probe itself.
  EXPECT_EQ(engine.SceneService<PhysicsWorld>().OverlapPoint({3.5f, 0}, hits), 2u);
}

// A collider two levels below its body: moving, turning or scaling the object between them
// carries the collider along, as it carries the drawn picture.
TEST(Rigidbody2D, ColliderFollowsAParentMovedBetweenItAndItsBody) {
  struct Case {
    const char* what;
    Vec3 localPosition;
    Vec3 localEuler;
    Vec3 localScale;
    Vec2 expected;  // where the collider's centre lands
  };
  // The button sits 0.5 to the right of the camera at (1, 0). Raising the camera by 0.4 puts it at
  // (1.5, 0.4), turning by 90 degrees swings the offset up to (1, 0.5), and doubling x stretches
  // it to (2, 0).
  for (const Case c : {Case{"moved", {0, 0.4f, 0}, {}, {1, 1, 1}, {1.5f, 0.4f}},
                       Case{"turned", {}, {0, 0, 90}, {1, 1, 1}, {1, 0.5f}},
                       Case{"scaled", {}, {}, {2, 1, 1}, {2, 0}}}) {
    SCOPED_TRACE(c.what);
    Engine engine;
    Object& view = MakeObject(engine, "view", {1, 0});
    view.AddComponent<Rigidbody2D>(test::FloatingBody());
    Object& camera = MakeObject(engine, "camera", {1, 0}, &view);
    Object& button = MakeObject(engine, "button", {1.5f, 0}, &camera);
    button.AddComponent<BoxCollider2D>(Vec2{0.1f, 0.1f});
    Step(engine);
    PhysicsWorld& world = engine.SceneService<PhysicsWorld>();
    std::vector<Collider2D*> hits;
    // Shows that the collider starts at its old place; otherwise the later miss there would prove
    // nothing.
    ASSERT_EQ(world.OverlapPoint({1.5f, 0}, hits), 1u);
    // The camera's local position starts at zero, as it shares the view's place, so the empty
    // vectors in the cases leave that part unchanged.
    camera.transform().SetLocalPosition(c.localPosition);
    camera.transform().SetLocalEulerAngles(c.localEuler);
    camera.transform().SetLocalScale(c.localScale);
    Step(engine);
    // The transform and the physics query are checked against the same expected point, so neither
    // can drift from the other.
    const Vec3 drawn = button.transform().position();
    EXPECT_NEAR(drawn.x, c.expected.x, 1e-5f);
    EXPECT_NEAR(drawn.y, c.expected.y, 1e-5f);
    EXPECT_EQ(world.OverlapPoint(c.expected, hits), 1u) << "not where it is drawn";
    // The old place must be empty as well. A case that ended where it began would have to be hit
    // there, hence the condition.
    if (c.expected != Vec2{1.5f, 0}) {
      EXPECT_EQ(world.OverlapPoint({1.5f, 0}, hits), 0u);
    }
  }
}

TEST(Collision2D, LandingReportsContactsWithTheNormalTowardsTheReceiver) {
  Engine engine;
  std::vector<std::string> log;
  Object& floor = MakeFloor(engine);
  floor.AddComponent<PhysicsLog>(log);
  Object& box = MakeObject(engine, "box", {0, 0.5f});
  Rigidbody2D& rb = box.AddComponent<Rigidbody2D>();
  box.AddComponent<BoxCollider2D>(Vec2{0.2f, 0.2f});
  PhysicsLog& boxLog = box.AddComponent<PhysicsLog>(log);
  // One second covers the fall of 0.3 from the box's lower edge to the floor's top, and the
  // settling after it.
  Step(engine, 50);
  // Each side is told once, not at every step of contact, and the floor's report comes first.
  ASSERT_EQ(log, (std::vector<std::string>{"floor hit box", "box hit floor"}));
  // Seen from the box: object and collider are the other party, otherCollider is the box's own.
  const Collision2D& hit = boxLog.lastHit;
  EXPECT_EQ(hit.object, &floor);
  EXPECT_EQ(hit.collider, floor.GetComponent<Collider2D>());
  EXPECT_EQ(hit.otherCollider, box.GetComponent<Collider2D>());
  ASSERT_GE(hit.contactCount, 1);
  EXPECT_NEAR(hit.contacts[0].normal.y, 1.0f, 1e-4f) << "from the floor up into the box";
  // The contact lies at the floor's top, 0.1.
  EXPECT_NEAR(hit.contacts[0].point.y, 0.1f, 0.02f);
  // This is the other party's velocity minus the receiver's: the floor's zero minus a downward
  // speed is positive.
  EXPECT_GT(hit.relativeVelocity.y, 1.0f) << "the floor approached the falling box";
  EXPECT_NEAR(box.transform().position().y, 0.2f, 0.02f) << "resting on the floor";

  log.clear();
  // Throws the box upwards, so three steps are enough to part the two and end the contact.
  rb.AddImpulse({0, 2});
  Step(engine, 3);
  EXPECT_EQ(log, (std::vector<std::string>{"floor unhit box", "box unhit floor"}));
}

TEST(Collider2D, TriggersFallThroughAndSolidsStandAgain) {
  Engine engine;
  MakeFloor(engine);
  Object& glimmet = MakeObject(engine, "glimmet", {0, 0.3f});
  glimmet.AddComponent<Rigidbody2D>();
  // The circle reaches 0.08 below the centre and the box only 0.05, so the object stands on the
  // circle, at 0.1 + 0.08 = 0.18.
  CircleCollider2D& a = glimmet.AddComponent<CircleCollider2D>(0.08f);
  BoxCollider2D& b = glimmet.AddComponent<BoxCollider2D>(Vec2{0.1f, 0.1f});
  Step(engine, 50);
  const float standing = glimmet.transform().position().y;
  EXPECT_NEAR(standing, 0.18f, 0.02f);

  // Both have to become triggers. If the box stayed solid it would catch the object at 0.15, only
  // 0.03 lower, which the check for a drop of more than 0.1 would reveal.
  a.SetTrigger(true);
  b.SetTrigger(true);
  Step(engine, 10);
  EXPECT_LT(glimmet.transform().position().y, standing - 0.1f) << "hidden, it falls through";

  // Lifted above the floor and solid again, it lands and stays.
  glimmet.transform().SetPosition({0, 0.4f, 0});
  // Clears the speed gained in the fall, so the second landing starts from rest. The object was
  // lifted before its colliders turn solid, so they do so clear of the floor.
  glimmet.GetComponent<Rigidbody2D>()->SetVelocity({});
  a.SetTrigger(false);
  b.SetTrigger(false);
  Step(engine, 60);
  EXPECT_NEAR(glimmet.transform().position().y, standing, 0.01f);
}

TEST(PhysicsWorld, CollisionMatrixSeparatesLayers) {
  Engine engine;
  PhysicsWorld& world = engine.SceneService<PhysicsWorld>();
  Object& floor = MakeFloor(engine);
  // The floor gets its layer after its collider and the ghost before, so both orders are covered.
  floor.SetLayer(8);
  Object& ghost = MakeObject(engine, "ghost", {0, 0.3f});
  ghost.SetLayer(9);
  ghost.AddComponent<Rigidbody2D>();
  ghost.AddComponent<CircleCollider2D>(0.05f);
  std::vector<std::string> log;
  ghost.AddComponent<PhysicsLog>(log);
  world.SetLayerCollision(8, 9, false);
  // Set as (8, 9) and read as (9, 8): the matrix is symmetric. The next line shows that other
  // pairs keep their setting.
  EXPECT_FALSE(world.GetLayerCollision(9, 8));
  EXPECT_TRUE(world.GetLayerCollision(8, 8));
  Step(engine, 30);
  EXPECT_LT(ghost.transform().position().y, -0.5f);
  // A separated pair must not merely pass through; it must not report contacts either.
  EXPECT_TRUE(log.empty());
  // Back on; a layer change takes effect too.
  world.SetLayerCollision(8, 9, true);
  ghost.transform().SetPosition({0, 0.3f, 0});
  ghost.GetComponent<Rigidbody2D>()->SetVelocity({});
  Step(engine, 40);
  // The floor's top at 0.1 plus the radius of 0.05.
  EXPECT_NEAR(ghost.transform().position().y, 0.15f, 0.02f);
  // The pair (8, 10) is switched off while nothing is on layer 10. The resting ghost then changes
  // layer and must lose its support, although its contact with the floor already exists.
  world.SetLayerCollision(8, 10, false);
  ghost.SetLayer(10);
  Step(engine, 30);
  EXPECT_LT(ghost.transform().position().y, -0.3f);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Where an object stands while the frame is drawn.
class DrawnPositions : public Service {
 public:
  // Keeps a reference, so the object must live as long as frames are drawn.
  explicit DrawnPositions(const Object& o) : object_(o) {}
  // Runs inside RunFrame, so it sees the position used for drawing; code after RunFrame sees the
  // physics position again.
  void OnRender() override { seen.push_back(object_.transform().position().x); }
  std::vector<float> seen;

 private:
  const Object& object_;
};

// Steps at 50 Hz under frames at 60 Hz: an interpolating body is drawn advancing evenly, while
// physics and what the game reads between frames stay on the step.
TEST(Rigidbody2D, InterpolatingBodyIsDrawnAdvancingEvenlyAndSteppedOtherwise) {
  for (const bool interpolate : {false, true}) {
    SCOPED_TRACE(interpolate ? "interpolating" : "stepped");
    Engine engine;
    Object& o = test::MakeObject(engine, "view", {0, 0});
    BodyDef def = test::FloatingBody();
    def.interpolate = interpolate;
    Rigidbody2D& rb = o.AddComponent<Rigidbody2D>(def);
    auto& drawn = engine.AddService<DrawnPositions>(o);
    constexpr float kSpeed = 0.8f;  // world units per second
    rb.SetVelocity({kSpeed, 0});
    // About two seconds: 121 frames of 1/60 s against steps of 0.02 s, so some frames contain no
    // step.
    for (int i = 0; i < 121; ++i) {
      engine.RunFrame(1.0f / 60);
      // Between frames the object is where the physics has it.
      EXPECT_FLOAT_EQ(o.transform().position().x, rb.position().x);
    }
    // The largest gap between a frame's advance and the even one, 0.8 / 60 = 0.0133.
    float worst = 0;
    for (size_t i = 3; i < drawn.seen.size(); ++i) {  // once a step lies behind the picture
      worst = std::max(worst, std::fabs(drawn.seen[i] - drawn.seen[i - 1] - kSpeed / 60));
    }
    if (interpolate) {
      EXPECT_LT(worst, 0.001f) << "a tenth of an art pixel";
    } else {
      // A step moves the body 0.8 × 0.02 = 0.016. Frames with a step are off by only 0.0027, but a
      // frame without one is off by the full 0.0133, which passes this bound.
      EXPECT_GT(worst, 0.005f);  // one frame in six stands still
    }
    // Measured by the steps actually taken, since frame time left over for the next step has not
    // moved the body yet.
    EXPECT_NEAR(rb.position().x, kSpeed * float(engine.physicsStepCount()) * 0.02f, 1e-4f);
  }
}

// A body the game puts somewhere is drawn there, not interpolated from its old place.
TEST(Rigidbody2D, InterpolatingBodyMovedByTheGameIsDrawnWhereItWasPut) {
  Engine engine;
  Object& o = test::MakeObject(engine, "glimmet", {0, 0});
  BodyDef def = test::FloatingBody();
  def.interpolate = true;
  Rigidbody2D& rb = o.AddComponent<Rigidbody2D>(def);
  auto& drawn = engine.AddService<DrawnPositions>(o);
  rb.SetVelocity({1, 0});
  for (int i = 0; i < 10; ++i) engine.RunFrame(1.0f / 60);
  // The body has travelled less than 0.2 by now, so a picture blended from its old place would
  // fall visibly short of 5.
  o.transform().SetPosition({5, 0, 0});
  engine.RunFrame(1.0f / 60);
  // The tolerance is one step's travel, 1 × 0.02, because the frame may or may not contain a step.
  EXPECT_NEAR(drawn.seen.back(), 5, 0.02f);
  engine.RunFrame(1.0f / 60);
  // The frame after the jump must carry on from the new place at the body's speed, with no late
  // pull back towards the old one.
  EXPECT_NEAR(drawn.seen.back(), 5 + 1.0f / 60, 0.02f);
}

}  // namespace
}  // namespace qm
