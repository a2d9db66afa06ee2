/*
 * Keeps a tree of scene objects with cached world placement, activity and owned components. A
 * transform setter stores the local value and marks the subtree stale; the next world read
 * refreshes stale ancestors first, then caches its own result. Components look up named methods in
 * their own list but pass delayed calls, routines and start requests to the engine. A new parent
 * or active flag is written to the object before the engine's UpdateActivity is called.
 */
#include "platform/core/object.h"

#include <algorithm>
#include <cassert>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace qm {

// ---------------------------------------------------------------------------------- Transform

static bool BadVec(Vec3 v) { return mathf::IsBad(v.x) || mathf::IsBad(v.y) || mathf::IsBad(v.z); }

void Transform::SetLocalPosition(Vec3 p) {
  if (BadVec(p)) {
    Log::Error("core", "Transform: position is not a finite number on " + owner_->name());
    return;
  }
  localPosition_ = p;
  MarkDirty();
}

void Transform::SetLocalRotation(Quat q) {
  if (mathf::IsBad(q.x) || mathf::IsBad(q.y) || mathf::IsBad(q.z) || mathf::IsBad(q.w)) {
    Log::Error("core", "Transform: rotation is not a finite number on " + owner_->name());
    return;
  }
  localRotation_ = q.Normalized();
  MarkDirty();
}

void Transform::SetLocalScale(Vec3 s) {
  if (BadVec(s)) {
    Log::Error("core", "Transform: scale is not a finite number on " + owner_->name());
    return;
  }
  localScale_ = s;
  MarkDirty();
}

size_t Transform::childCount() const { return owner_->children_.size(); }

Transform& Transform::GetChild(size_t index) const {
  assert(index < owner_->children_.size() && "child index out of range");
  return owner_->children_[index]->transform_;
}

// Scales, rotates, then translates, and repeats that in each parent. It reads local values only,
// so it is correct even while the caches are stale. With scale 2, position (5,0,0) and no
// rotation, (1,0,0) becomes (7,0,0).
Vec3 Transform::TransformPoint(Vec3 local) const {
  const Vec3 inParent = localPosition_ + localRotation_ * Vec3::Scale(localScale_, local);
  const Transform* p = parent();
  return p ? p->TransformPoint(inParent) : inParent;
}

// An axis scaled to zero has no inverse; returning 0 keeps infinity and NaN out of the setters,
// which would reject them.
static float SafeDiv(float a, float b) { return b == 0.0f ? 0.0f : a / b; }

// Undoes TransformPoint in reverse, starting at the topmost ancestor: with scale 2 and position
// (5,0,0), (7,0,0) becomes (2,0,0), then (1,0,0).
Vec3 Transform::InverseTransformPoint(Vec3 world) const {
  const Transform* p = parent();
  const Vec3 inParent = p ? p->InverseTransformPoint(world) : world;
  const Vec3 v = localRotation_.Inverse() * (inParent - localPosition_);
  return {SafeDiv(v.x, localScale_.x), SafeDiv(v.y, localScale_.y), SafeDiv(v.z, localScale_.z)};
}

void Transform::SetPosition(Vec3 world) {
  const Transform* p = parent();
  SetLocalPosition(p ? p->InverseTransformPoint(world) : world);
}

void Transform::SetRotation(Quat world) {
  const Transform* p = parent();
  // World rotation is parent times local, so the parent's inverse must be multiplied on the left.
  SetLocalRotation(p ? p->rotation().Inverse() * world : world);
}

void Transform::MarkDirty() {
  // Stopping here is sound because Refresh cleans the parents before the object itself, so a clean
  // object never sits below a stale one.
  if (dirty_) return;
  dirty_ = true;
  basisDirty_ = true;
  for (Object* child : owner_->children_) child->transform_.MarkDirty();
}

// The same arithmetic as walking the hierarchy on every read, so cached values are exactly
// the ones a fresh walk would give.
void Transform::Refresh() const {
  if (const Transform* p = parent()) {
    world_.rotation = p->rotation() * localRotation_;  // cleans the parent first
    world_.lossyScale = Vec3::Scale(p->lossyScale(), localScale_);
    world_.position = p->TransformPoint(localPosition_);
  } else {
    world_ = {localPosition_, localRotation_, localScale_};
  }
  dirty_ = false;
}

void Transform::RefreshBasis() const {
  // World values must be clean before basisDirty_ is cleared. Otherwise MarkDirty would return
  // early on the next move and leave an outdated basis marked as current.
  if (dirty_) Refresh();
  if (!parent()) {
    // Top-level objects (most sprites): no hierarchy to walk, and often no rotation.
    const Vec3 s = localScale_;
    const Quat q = localRotation_;
    if (q == Quat::Identity()) {
      basis_ = {localPosition_, {s.x, 0, 0}, {0, s.y, 0}};
    } else {
      basis_ = {localPosition_, q * Vec3{s.x, 0, 0}, q * Vec3{0, s.y, 0}};
    }
  } else {
    // Subtracting the origin leaves only the axis: with scale 2 at x = 5, the tip lands at 7 and
    // the x axis is 2 long.
    const Vec3 o = TransformPoint({0, 0, 0});
    basis_ = {o, TransformPoint({1, 0, 0}) - o, TransformPoint({0, 1, 0}) - o};
  }
  basisDirty_ = false;
}

// ---------------------------------------------------------------------------------- Component

Transform& Component::transform() const { return object_->transform_; }
Engine& Component::engine() const { return *object_->engine_; }

bool Component::isActiveAndEnabled() const {
  return enabled_ && !dead_ && object_->activeInHierarchy_;
}

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // The flag is already stored, so a component that is not yet created or sits on an inactive
  // object keeps the setting without its hooks running now.
  if (dead_ || !created_ || !object_->activeInHierarchy_) return;
  if (enabled) {
    onEnable();
    engine().QueueStart(*this);
  } else {
    onDisable();
  }
}

RoutineId Component::StartRoutine(Routine routine) {
  return engine().StartRoutine(*this, std::move(routine));
}
void Component::StopRoutine(RoutineId id) { engine().StopRoutine(id); }
void Component::StopAllRoutines() { engine().StopRoutinesOf(*this); }

void Component::BindMethod(std::string name, std::function<void()> fn) {
  for (NamedMethod& m : methods_) {
    if (m.name == name) {
      // Replacing in place keeps the entry's index, which Invoke hands to the engine for pending
      // calls.
      m.fn = std::move(fn);
      return;
    }
  }
  methods_.push_back({std::move(name), std::move(fn)});
}

bool Component::HasMethod(std::string_view method) const {
  return std::any_of(methods_.begin(), methods_.end(),
                     [&](const NamedMethod& m) { return m.name == method; });
}

bool Component::CallMethod(std::string_view method) {
  for (NamedMethod& m : methods_) {
    if (m.name == method) {
      m.fn();
      return true;
    }
  }
  return false;
}

void Component::Invoke(std::string_view method, float delaySeconds) {
  for (size_t i = 0; i < methods_.size(); ++i) {
    if (methods_[i].name == method) {
      engine().ScheduleInvoke(*this, i, delaySeconds);
      return;
    }
  }
  Log::Error("core", "Trying to Invoke method: " + object_->name() + "." + std::string(method) +
                         " couldn't be called.");
}

void Component::CancelInvoke(std::string_view method) { engine().CancelInvokes(*this, method); }
void Component::CancelInvoke() { engine().CancelInvokes(*this, {}); }
bool Component::IsInvoking(std::string_view method) const {
  return engine().HasInvoke(*this, method);
}

// --------------------------------------------------------------------------------- Object

Object::Object(Engine& engine, std::string name)
    : engine_(&engine),
      id_(engine.nextObjectId_++),
      name_(std::move(name)),
      transform_(*this),
      life_(std::make_shared<const char>('\0')) {}

// life_ is declared last and so is released first: weak tokens expire before the components are
// destroyed.
Object::~Object() = default;

void Object::SetLayer(int layer) {
  if (layer < 0 || layer > 31) {
    Log::Error("core", "Layer " + std::to_string(layer) + " is outside 0..31 on " + name_);
    return;
  }
  layer_ = layer;
}

void Object::SetActive(bool active) {
  // Once destruction is requested, the flag is still recorded but the engine is no longer told.
  if (activeSelf_ == active || destroyRequested_) {
    activeSelf_ = active;
    return;
  }
  activeSelf_ = active;
  engine_->UpdateActivity(*this);
}

// The walk starts at the object itself, so an object counts as its own child; SetParent relies on
// this to refuse self-parenting.
bool Object::IsChildOf(const Object& ancestor) const {
  for (const Object* o = this; o; o = o->parent_) {
    if (o == &ancestor) return true;
  }
  return false;
}

void Object::SetParent(Object* parent, bool worldPositionStays) {
  if (parent == parent_) return;
  if (parent && parent->IsChildOf(*this)) {
    Log::Error("core", "Cannot parent " + name_ + " under its own descendant");
    return;
  }
  // Read before relinking, because stale world values are computed through parent_.
  const Vec3 worldPos = transform_.position();
  const Quat worldRot = transform_.rotation();
  const Vec3 worldScale = transform_.lossyScale();

  if (parent_) {
    std::erase(parent_->children_, this);
  } else {
    std::erase(engine_->roots_, this);
  }
  parent_ = parent;
  if (parent_) {
    parent_->children_.push_back(this);
    // Moving to the top level leaves survives_ as it was; only a new parent overwrites it.
    survives_ = parent_->survives_;
  } else {
    engine_->roots_.push_back(this);
  }
  transform_.MarkDirty();

  if (worldPositionStays) {
    transform_.SetPosition(worldPos);
    transform_.SetRotation(worldRot);
    // World scale 6 under a parent of scale 2 gives local scale 3; a parent axis of 0 gives 0.
    const Vec3 ps = parent_ ? parent_->transform_.lossyScale() : Vec3{1, 1, 1};
    transform_.SetLocalScale(
        {SafeDiv(worldScale.x, ps.x), SafeDiv(worldScale.y, ps.y), SafeDiv(worldScale.z, ps.z)});
  }
  engine_->UpdateActivity(*this);
}

Object* Object::FindChild(std::string_view path) const {
  const size_t slash = path.find('/');
  const std::string_view head = path.substr(0, slash);
  for (Object* child : children_) {
    if (child->name_ == head && !child->destroyRequested_) {
      if (slash == std::string_view::npos) return child;
      // A sibling may share the name, so a failed search below this child moves on to the next
      // one.
      if (Object* found = child->FindChild(path.substr(slash + 1))) return found;
    }
  }
  return nullptr;
}

bool Object::SendMessage(std::string_view method) {
  bool any = false;
  // Index loop: a called method may add components.
  for (size_t i = 0; i < components_.size(); ++i) {
    // Components are held by unique_ptr, so this pointer stays valid if the vector reallocates
    // during the call.
    Component* c = components_[i].get();
    if (!c->dead_ && c->CallMethod(method)) any = true;
  }
  return any;
}

void Object::Attach(std::unique_ptr<Component> c, HookFlags hooks) {
  // Must precede Register: object_ is null until now, and transform() and engine() dereference it.
  c->object_ = this;
  c->hooks_ = hooks;
  Component& ref = *c;
  components_.push_back(std::move(c));
  engine_->Register(ref);
}

}  // namespace qm
