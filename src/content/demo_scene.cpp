/*
 * Fills a small arena with bouncing squares and has a pool hand out short-lived sparks. Drifters
 * move in the physics step and need nothing from each other; the sparker takes a spark from the
 * pool at a fixed interval, and the spark's own routine switches it off again.
 */
#include "content/demo_scene.h"

#include "content/layer_matrix.h"
#include "content/survivors.h"
#include "platform/core/core.h"
#include "platform/core/object_pool.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"

namespace qm::content {
namespace {

// Scene numbers.
constexpr int kDrifters = 64;
constexpr float kArenaHalfWidth = 2.0f;   // world units
constexpr float kArenaHalfHeight = 0.9f;  // world units
constexpr float kMaxSpeed = 1.5f;         // world units per second
constexpr float kSparkInterval = 0.25f;   // seconds between pooled sparks
constexpr float kSparkLife = 0.6f;        // seconds a spark stays out
constexpr float kDrifterPixels = 4;       // game pixels a side
constexpr Color kBackground{0.10f, 0.09f, 0.15f, 1};
constexpr Color kDrifterColor{0.75f, 0.80f, 0.86f, 1};

class Drifter : public Component {
 public:
  Vec2 velocity;
  void onStart() override {
    Random& r = engine().random();
    velocity = {r.Range(-kMaxSpeed, kMaxSpeed), r.Range(-kMaxSpeed, kMaxSpeed)};
    transform().SetLocalPosition({r.Range(-kArenaHalfWidth, kArenaHalfWidth),
                                  r.Range(-kArenaHalfHeight, kArenaHalfHeight), 0});
  }
  void onPhysicsStep() override {
    Vec3 p = transform().localPosition() + Vec3(velocity * engine().deltaTime());
    // The speed is turned round first and the position then clamped to the edge. At x 2.02 the
    // drifter is put at 2.0 with its x speed reversed; the test is strict, so standing on the edge
    // does not turn it again.
    if (std::fabs(p.x) > kArenaHalfWidth) velocity.x = -velocity.x;
    if (std::fabs(p.y) > kArenaHalfHeight) velocity.y = -velocity.y;
    p.x = mathf::Clamp(p.x, -kArenaHalfWidth, kArenaHalfWidth);
    p.y = mathf::Clamp(p.y, -kArenaHalfHeight, kArenaHalfHeight);
    transform().SetLocalPosition(p);
  }
};

class Spark : public Component {
 public:
  Routine Fade() {
    co_await WaitForSeconds{kSparkLife};
    object().SetActive(false);  // back to the pool
  }
  // Started on enable rather than at start, so a reused spark gets its full time again.
  void onEnable() override { StartRoutine(Fade()); }
};

class Sparker : public Component {
 public:
  ObjectPool* pool = nullptr;
  Routine Emit() {
    for (;;) {
      // Waiting first means the first spark comes after 0.25 seconds, not at once.
      co_await WaitForSeconds{kSparkInterval};
      Object& spark = pool->GetObject();
      spark.transform().SetLocalPosition({engine().random().Range(-1.0f, 1.0f), 0, 0});
    }
  }
  void onStart() override { StartRoutine(Emit()); }
};

}  // namespace

void BuildDemoScene(Engine& engine) {
  EnsureSurvivors(engine);
  ApplyLayerMatrix(engine.SceneService<PhysicsWorld>());
  Object& camera = engine.CreateObject("Main Camera");
  camera.SetTag("MainCamera");
  camera.transform().SetLocalPosition({0, 0, -10});
  camera.AddComponent<Camera>(CameraDef{.backgroundColor = kBackground});
  const Renderer* renderer = engine.GetService<Renderer>();
  for (int i = 0; i < kDrifters; ++i) {
    Object& drifter = engine.CreateObject("Drifter");
    drifter.AddComponent<Drifter>();
    // Without a renderer the drifters still move, only with no picture.
    if (!renderer) continue;
    // The sprite is a single white pixel, so the scale is also the square's side in game pixels.
    drifter.transform().SetLocalScale({kDrifterPixels, kDrifterPixels, 1});
    drifter.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = &renderer->whitePixel(), .color = kDrifterColor});
  }
  Object& sparks = engine.CreateObject("Sparks");
  ObjectPool& pool = sparks.AddComponent<ObjectPool>();
  pool.objTemplate = Template{"Spark", [](Object& root) { root.AddComponent<Spark>(); }};
  // Sparks last 0.6 seconds and come every 0.25, so about three are out at once and four cover
  // them.
  pool.createOnStart = 4;
  pool.CreateInParent = true;
  // The pool must be set before the sparker's routine first wakes, as Emit uses it without a null
  // check.
  sparks.AddComponent<Sparker>().pool = &pool;
}

}  // namespace qm::content
