// 2D physics (bodies, colliders, layers, triggers, contacts, queries) and the small 3D
// overlap service the scene transitions use.
//
// Sections: Types · Rigidbody2D · Collider2D (box, circle, tile map) · Collider3D ·
// PhysicsWorld (the scene service).
//
// One world per scene (`engine.SceneService<PhysicsWorld>()`), stepped at the fixed step.
// Each step: transforms the game moved are pushed to their bodies, the world steps, bodies
// are written back to their transforms, then trigger and collision notifications go to every
// component of both objects (and of the objects of their bodies). Enter and exit always pair:
// a collider that is disabled, or whose object is deactivated or destroyed, ends its overlaps
// with exit notifications at once. Solid contacts need a dynamic body on one side; trigger
// overlaps are reported whenever one side has a body (dynamic or kinematic).
//
// Units: metres (world units), seconds, kilograms, degrees at the interface.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace qm {

class PhysicsWorld;
class Rigidbody2D;
namespace detail {
struct ColliderState;
struct BodyState;
struct PhysicsImpl;
}  // namespace detail

// ---------------------------------------------------------------------------------- Types

inline constexpr int kLayerCount = 32;
inline constexpr uint32_t kAllLayers = 0xFFFFFFFFu;
constexpr uint32_t LayerBit(int layer) { return 1u << static_cast<uint32_t>(layer); }

struct ContactPoint2D {
  Vec2 point;            // world
  Vec2 normal;           // from the other collider towards this one
  float separation = 0;  // negative when penetrating
};

// A solid contact, seen from the object that receives it.
struct Collision2D {
  Collider2D* collider = nullptr;       // the other collider
  Collider2D* otherCollider = nullptr;  // this object's collider in the contact
  Rigidbody2D* rigidbody = nullptr;     // the other collider's body, if it has one
  Object* object = nullptr;             // the other collider's object
  Vec2 relativeVelocity;                // other's velocity minus this one's, at the step end
  std::array<ContactPoint2D, 2> contacts{};
  int contactCount = 0;  // 0 in exit notifications
};

struct RaycastHit2D {
  Collider2D* collider = nullptr;
  Vec2 point;
  Vec2 normal;
  float distance = 0;  // from the ray's origin
};

// ---------------------------------------------------------------------------------- Rigidbody2D

enum class BodyType { Dynamic, Kinematic, Static };

struct BodyDef {
  BodyType type = BodyType::Dynamic;
  float mass = 1;  // kilograms (dynamic bodies)
  float gravityScale = 1;
  bool freezePositionY = false;
  bool freezeRotation = false;
  bool canSleep = false;         // bodies the game drives must never sleep
  float linearDamping = 0;       // 1/s
  float angularDamping = 0.05f;  // 1/s
  bool continuous = false;       // swept collision for fast bodies
  // Drawn between the last two physics steps rather than where the last step left it, so it
  // moves evenly when frames and steps do not line up. Physics and game logic see the stepped
  // position; only the picture moves.
  bool interpolate = false;
};

// The body of its object; colliders on the object and its children (down to the next body)
// belong to it. Without a body a collider is static where its object stands.
class Rigidbody2D : public Component {
 public:
  explicit Rigidbody2D(const BodyDef& def = {});
  ~Rigidbody2D() override;

  BodyType bodyType() const { return def_.type; }
  void SetBodyType(BodyType type);
  Vec2 velocity() const;  // world units per second
  void SetVelocity(Vec2 v);
  float angularVelocity() const;  // degrees per second
  void SetAngularVelocity(float degreesPerSecond);
  // An instantaneous change of momentum at the centre of mass (kg·m/s).
  void AddImpulse(Vec2 impulse);
  float gravityScale() const { return def_.gravityScale; }
  void SetGravityScale(float scale);
  float mass() const { return def_.mass; }
  void SetMass(float kilograms);
  bool freezePositionY() const { return def_.freezePositionY; }
  void SetFreezePositionY(bool freeze);
  bool freezeRotation() const { return def_.freezeRotation; }
  void SetFreezeRotation(bool freeze);
  bool interpolate() const { return def_.interpolate; }
  void SetInterpolate(bool interpolate) { def_.interpolate = interpolate; }
  // The body's world position (its object's, once the body exists).
  Vec2 position() const;
  // Kinematic bodies: arrive at this world position at the end of the next physics step,
  // pushing dynamic bodies on the way. Other bodies are simply placed there.
  void MovePosition(Vec2 worldPosition);

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  friend struct detail::PhysicsImpl;
  BodyDef def_;
  Vec2 velocity_;  // kept while no body exists
  float angularVelocity_ = 0;
  detail::BodyState* state_ = nullptr;
  PhysicsWorld* world_ = nullptr;
};

// ---------------------------------------------------------------------------------- Collider2D

struct ColliderDef {
  bool isTrigger = false;
  Vec2 offset;  // world units in the object's space (scaled with it)
  float friction = 0.4f;
  float bounciness = 0;
  float density = 1;  // kg/m²; only the ratio between a body's colliders matters
};

enum class ColliderShape { Box, Circle, Tilemap };

class Collider2D : public Component {
 public:
  ~Collider2D() override;

  bool isTrigger() const { return def_.isTrigger; }
  // Switching at run time ends the solid contacts (or the overlaps with solid colliders) and
  // starts the new kind at the next step; overlaps with triggers stay as they are.
  void SetTrigger(bool trigger);
  Vec2 offset() const { return def_.offset; }
  void SetOffset(Vec2 offset);
  float friction() const { return def_.friction; }
  void SetFriction(float friction);
  float bounciness() const { return def_.bounciness; }
  void SetBounciness(float bounciness);
  ColliderShape shape() const { return shape_; }

  int layer() const { return object().layer(); }
  const std::string& tag() const { return object().tag(); }
  bool CompareTag(std::string_view tag) const { return object().CompareTag(tag); }
  Rigidbody2D* attachedRigidbody() const;
  // Registered with the world: enabled and on an active object.
  bool simulated() const { return state_ != nullptr; }
  // Whether the world point lies inside this collider (a tile map: inside a solid cell).
  bool OverlapPoint(Vec2 worldPoint) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 protected:
  Collider2D(ColliderShape shape, const ColliderDef& def) : def_(def), shape_(shape) {}
  // Shape data changed: rebuild what the world holds.
  void ShapeChanged();

 private:
  friend class PhysicsWorld;
  friend struct detail::PhysicsImpl;
  struct Carried {  // an overlap kept through a scene load, for the next scene's world
    Collider2D* partner;
    std::weak_ptr<const char> partnerLife;
    bool trigger;
  };
  ColliderDef def_;
  ColliderShape shape_;
  detail::ColliderState* state_ = nullptr;
  PhysicsWorld* world_ = nullptr;
  std::vector<Carried> carried_;
};

class BoxCollider2D : public Collider2D {
 public:
  explicit BoxCollider2D(Vec2 size = {1, 1}, const ColliderDef& def = {});
  Vec2 size() const { return size_; }  // world units before the object's scale
  void SetSize(Vec2 size);

 private:
  Vec2 size_;
};

class CircleCollider2D : public Collider2D {
 public:
  explicit CircleCollider2D(float radius = 0.5f, const ColliderDef& def = {});
  float radius() const { return radius_; }  // world units before the object's scale
  void SetRadius(float radius);

 private:
  float radius_;
};

// The solid cells of a tile map, merged into outlines so that nothing catches on the seams
// between tiles. Cell (0, 0) has its lower-left corner at the object's origin (plus offset);
// x grows to the right, y upwards. Point and circle queries treat the cells as solid area;
// contacts and ray casts meet the outlines.
class TilemapCollider2D : public Collider2D {
 public:
  static constexpr float kDefaultCellSize = 0.16f;  // 16-pixel tiles at 0.01 units per pixel

  explicit TilemapCollider2D(const ColliderDef& def = {});
  // solid has width × height entries, row by row from the bottom row; non-zero = solid.
  // Returns false (and keeps the old cells) when the sizes do not match.
  [[nodiscard]] bool SetCells(int width, int height, const std::vector<uint8_t>& solid);
  void SetCell(int x, int y, bool solid);
  bool IsSolid(int x, int y) const;
  int width() const { return width_; }
  int height() const { return height_; }
  float cellSize() const { return cellSize_; }
  void SetCellSize(float worldUnits);
  // The outlines as closed loops of world-space-before-transform vertices (for tests and
  // debug drawing), counter-clockwise around solid area.
  const std::vector<std::vector<Vec2>>& outlines() const { return outlines_; }

 private:
  friend struct detail::PhysicsImpl;
  void RebuildOutlines();
  int width_ = 0, height_ = 0;
  float cellSize_ = kDefaultCellSize;
  std::vector<uint8_t> cells_;
  std::vector<std::vector<Vec2>> outlines_;
};

// ---------------------------------------------------------------------------------- Collider3D

enum class Shape3D { Sphere, Box };

struct Collider3DDef {
  Shape3D shape = Shape3D::Box;
  Vec3 center;          // in the object's space (scaled with it)
  Vec3 size{1, 1, 1};   // box, before the object's scale
  float radius = 0.5f;  // sphere, before the object's largest scale
  bool isTrigger = false;
  // A trigger with a tag here is only tested against colliders whose object has that tag.
  std::string overlapTag;
};

// A sphere or a box (oriented by its object's rotation). Each physics step every enabled
// trigger is tested against the enabled colliders (and other triggers); onTriggerEnter3D and
// onTriggerExit3D go to the components of both objects for every pair that changed.
class Collider3D : public Component {
 public:
  explicit Collider3D(const Collider3DDef& def = {});
  ~Collider3D() override;

  Shape3D shape() const { return def_.shape; }
  void SetSphere(float radius, Vec3 center = {});
  void SetBox(Vec3 size, Vec3 center = {});
  float radius() const { return def_.radius; }
  void SetRadius(float radius);
  Vec3 size() const { return def_.size; }
  void SetSize(Vec3 size);
  Vec3 center() const { return def_.center; }
  void SetCenter(Vec3 center);
  bool isTrigger() const { return def_.isTrigger; }
  void SetTrigger(bool trigger);
  const std::string& overlapTag() const { return def_.overlapTag; }
  void SetOverlapTag(std::string tag) { def_.overlapTag = std::move(tag); }
  const std::string& tag() const { return object().tag(); }
  bool CompareTag(std::string_view tag) const { return object().CompareTag(tag); }

  // Exact volume test against another collider, at the objects' current transforms.
  bool Overlaps(const Collider3D& other) const;

  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  friend struct detail::PhysicsImpl;
  void SetValue(float& field, float value);
  struct Carried {  // an overlap kept through a scene load, for the next scene's world
    Collider3D* partner;
    std::weak_ptr<const char> partnerLife;
  };
  Collider3DDef def_;
  PhysicsWorld* world_ = nullptr;
  bool registered_ = false;
  std::vector<Carried> carried_;
};

// ---------------------------------------------------------------------------------- PhysicsWorld

// Objects kept through a scene load keep their overlaps with each other: the next scene's
// world takes them over without new enter notifications.
class PhysicsWorld : public Service {
 public:
  static constexpr Vec2 kDefaultGravity{0, -9.81f};
  static constexpr size_t kReservedBodies = 256;  // made with every world
  static constexpr size_t kReservedColliders = 512;

  explicit PhysicsWorld(Engine& engine);
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;
  ~PhysicsWorld() override;

  Engine& engine() const { return engine_; }
  Vec2 gravity() const;  // world units per second²
  void SetGravity(Vec2 gravity);

  // The collision matrix: which layers meet (contacts and trigger overlaps). All by default.
  void SetLayerCollision(int layerA, int layerB, bool collide);
  bool GetLayerCollision(int layerA, int layerB) const;

  // The first collider the ray meets within maxDistance (world units), or nullopt.
  [[nodiscard]] std::optional<RaycastHit2D> Raycast(Vec2 origin, Vec2 direction,
                                                    float maxDistance = 1000.0f,
                                                    uint32_t layerMask = kAllLayers,
                                                    bool includeTriggers = true) const;
  // Every collider overlapping the circle, written to out (cleared first); returns the count.
  size_t OverlapCircleAll(Vec2 center, float radius, std::vector<Collider2D*>& out,
                          uint32_t layerMask = kAllLayers, bool includeTriggers = true) const;
  // Every collider containing the point, written to out (cleared first); returns the count.
  size_t OverlapPoint(Vec2 point, std::vector<Collider2D*>& out, uint32_t layerMask = kAllLayers,
                      bool includeTriggers = true) const;

  // Makes room for this many bodies and colliders up front, so a scene that switches whole
  // stages on and off reaches its high-water mark at build time, not during play.
  void Reserve(size_t bodies, size_t colliders);

  // Brings bodies to where the game has moved their objects since the last step (the step
  // does this itself; queries between steps may ask for it).
  void SyncTransforms();

  // Counts, for tests and the run summary.
  size_t bodyCount() const;
  size_t touchingPairCount() const;  // trigger and solid pairs reported as entered
  size_t overlapPairCount3D() const;

  void OnPhysicsStep(float stepSeconds) override;
  void OnBeforeRender() override;  // interpolating bodies take their drawn positions
  void OnAfterRender() override;   // and go back to where the physics has them
  void OnSceneUnload() override;

 private:
  friend class Rigidbody2D;
  friend class Collider2D;
  friend class TilemapCollider2D;
  friend class Collider3D;
  friend struct detail::PhysicsImpl;
  Engine& engine_;
  std::unique_ptr<detail::PhysicsImpl> impl_;
};

}  // namespace qm
