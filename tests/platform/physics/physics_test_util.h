// Small scene pieces shared by the physics tests.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/physics/physics.h"

namespace qm::test {

// Writes every physics notification its object receives as "<object> <what> <other>".
class PhysicsLog : public Component {
 public:
  // Keeps a pointer to the caller's vector, which must outlive this component. Several logs may
  // share one vector, and then its order shows who was told first.
  explicit PhysicsLog(std::vector<std::string>& out) : out_(&out) {}
  void onTriggerEnter(Collider2D& o) override { Add("enter", o.object()); }
  void onTriggerExit(Collider2D& o) override { Add("exit", o.object()); }
  void onCollisionEnter(const Collision2D& c) override {
    Add("hit", *c.object);
    // Keeps the contact details, which the text line leaves out, for a test to inspect; a later
    // hit overwrites them.
    lastHit = c;
  }
  void onCollisionExit(const Collision2D& c) override { Add("unhit", *c.object); }
  void onTriggerEnter3D(Collider3D& o) override { Add("enter3D", o.object()); }
  void onTriggerExit3D(Collider3D& o) override { Add("exit3D", o.object()); }
  Collision2D lastHit;

 private:
  void Add(const char* what, const Object& other) {
    out_->push_back(object().name() + " " + what + " " + other.name());
  }
  std::vector<std::string>* out_;
};

inline ColliderDef TriggerDef() {
  ColliderDef d;
  d.isTrigger = true;
  return d;
}

// A dynamic body that gravity leaves alone.
inline BodyDef FloatingBody() {
  BodyDef d;
  d.gravityScale = 0;
  return d;
}

inline Object& MakeObject(Engine& e, const std::string& name, Vec2 at, Object* parent = nullptr) {
  Object& o = e.CreateObject(name, parent);
  o.transform().SetPosition(Vec3(at));
  return o;
}

// Gives each frame exactly one fixed interval of time, so tests can count in physics steps and
// work out positions as speed times interval times steps.
inline void Step(Engine& e, int steps = 1) {
  for (int i = 0; i < steps; ++i) e.RunFrame(e.fixedDeltaTime());
}

}  // namespace qm::test
