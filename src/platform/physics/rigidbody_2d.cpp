/*
 * Lets game code set up and drive a 2D body whether or not a Box2D body exists at the moment. A
 * non-null state_ means there is one: getters then read from it, and setters pass the new value on
 * besides storing it in def_ or velocity_. Without it, the stored values and the transform answer
 * instead. Enabling asks the scene's physics world to add the body, and disabling or destroying
 * asks it to remove the body. Setters refuse non-finite numbers with a logged error and keep the
 * old value.
 */
#include "platform/core/log.h"
#include "platform/physics/detail/physics_impl.h"

namespace qm {
namespace {

bool Finite(Vec2 v) { return !mathf::IsBad(v.x) && !mathf::IsBad(v.y); }

bool CheckFinite(bool ok, const char* what) {
  if (!ok) Log::Error("physics", std::string("Rigidbody2D: ") + what + " must be finite");
  return ok;
}

}  // namespace

Rigidbody2D::Rigidbody2D(const BodyDef& def) : def_(def) {
  // Written as a negated comparison so that NaN fails it as well as zero and negatives.
  // Construction falls back to 1, whereas SetMass refuses and keeps the old mass.
  if (!(def_.mass > 0) || mathf::IsBad(def_.mass)) def_.mass = 1;
  if (mathf::IsBad(def_.gravityScale)) def_.gravityScale = 1;
}

Rigidbody2D::~Rigidbody2D() = default;

void Rigidbody2D::onEnable() {
  PhysicsWorld& world = engine().SceneService<PhysicsWorld>();
  world_ = &world;
  world.impl_->AddBody(*this);
}

void Rigidbody2D::onDisable() {
  if (world_ && state_) world_->impl_->RemoveBody(*this);
}

void Rigidbody2D::onDestroy() { onDisable(); }

void Rigidbody2D::SetBodyType(BodyType type) {
  def_.type = type;
  if (state_) world_->impl_->ApplyBodyDef(*state_);
}

Vec2 Rigidbody2D::velocity() const {
  return state_ ? detail::FromB2(state_->body->GetLinearVelocity()) : velocity_;
}

void Rigidbody2D::SetVelocity(Vec2 v) {
  if (!CheckFinite(Finite(v), "velocity")) return;
  velocity_ = v;
  if (state_) state_->body->SetLinearVelocity(detail::ToB2(v));
}

float Rigidbody2D::angularVelocity() const {
  // Box2D works in radians, this class in degrees: 180 here is about 3.14 in the body.
  return state_ ? state_->body->GetAngularVelocity() * mathf::kRad2Deg : angularVelocity_;
}

void Rigidbody2D::SetAngularVelocity(float degreesPerSecond) {
  if (!CheckFinite(!mathf::IsBad(degreesPerSecond), "angular velocity")) return;
  angularVelocity_ = degreesPerSecond;
  if (state_) state_->body->SetAngularVelocity(degreesPerSecond * mathf::kDeg2Rad);
}

void Rigidbody2D::AddImpulse(Vec2 impulse) {
  if (!CheckFinite(Finite(impulse), "impulse")) return;
  if (state_) {
    state_->body->ApplyLinearImpulseToCenter(detail::ToB2(impulse), true);
  } else if (def_.type == BodyType::Dynamic) {
    // With no body to push, the impulse goes straight into the stored velocity: 6 on a mass of 2
    // adds 3.
    velocity_ += impulse / def_.mass;
  }
}

void Rigidbody2D::SetGravityScale(float scale) {
  if (!CheckFinite(!mathf::IsBad(scale), "gravity scale")) return;
  def_.gravityScale = scale;
  if (state_) {
    state_->body->SetGravityScale(scale);
    // A sleeping body is not simulated and would hang still under its new gravity until something
    // woke it.
    state_->body->SetAwake(true);
  }
}

void Rigidbody2D::SetMass(float kilograms) {
  if (!(kilograms > 0) || mathf::IsBad(kilograms)) {
    Log::Error("physics", "Rigidbody2D: mass must be a positive number");
    return;
  }
  def_.mass = kilograms;
  if (state_) world_->impl_->ApplyMass(*state_);
}

void Rigidbody2D::SetFreezePositionY(bool freeze) {
  def_.freezePositionY = freeze;
  if (state_) world_->impl_->ApplyBodyDef(*state_);
}

void Rigidbody2D::SetFreezeRotation(bool freeze) {
  def_.freezeRotation = freeze;
  if (state_) world_->impl_->ApplyBodyDef(*state_);
}

Vec2 Rigidbody2D::position() const {
  return state_ ? detail::FromB2(state_->body->GetPosition())
                : object().transform().position().xy();
}

void Rigidbody2D::MovePosition(Vec2 p) {
  if (!CheckFinite(Finite(p), "position")) return;
  if (state_ && def_.type == BodyType::Kinematic) {
    // A kinematic body only records the target here; in other cases the transform is moved at once
    // and keeps its z.
    state_->hasMoveTarget = true;
    state_->moveTarget = p;
    return;
  }
  Transform& t = object().transform();
  t.SetPosition({p.x, p.y, t.position().z});
}

}  // namespace qm
