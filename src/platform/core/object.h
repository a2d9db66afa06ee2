// Scene objects and components.
//
// Sections: Transform · Component (hooks, routines, delayed calls, named methods) ·
// Object (hierarchy, activity, components) · Ref and Instance (weak references).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/routine.h"

namespace qm {

class Engine;
class Object;
class Component;
// Types of other platform modules that appear in hook signatures.
class Collider2D;
struct Collision2D;
class Collider3D;
struct PointerEvent;

// ---------------------------------------------------------------------------------- Transform

// Position, rotation and scale of an object relative to its parent. World values are kept
// until this object or one above it moves or is reparented, so reading them every frame costs
// a walk up the hierarchy only after a change.
class Transform {
 public:
  explicit Transform(Object& owner) : owner_(&owner) {}

  Object& object() const { return *owner_; }

  Vec3 localPosition() const { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  Quat localRotation() const { return localRotation_; }
  void SetLocalRotation(Quat q);
  Vec3 localScale() const { return localScale_; }
  void SetLocalScale(Vec3 s);
  Vec3 localEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(Vec3 degrees) {
    SetLocalRotation(Quat::Euler(degrees.x, degrees.y, degrees.z));
  }

  // World space. Setting a world value under a scaled or rotated parent works.
  Vec3 position() const {
    if (dirty_) Refresh();
    return world_.position;
  }
  void SetPosition(Vec3 world);
  Quat rotation() const {
    if (dirty_) Refresh();
    return world_.rotation;
  }
  void SetRotation(Quat world);
  Vec3 eulerAngles() const { return rotation().EulerAngles(); }
  // The product of the scales up the hierarchy (exact when no parent is rotated).
  Vec3 lossyScale() const {
    if (dirty_) Refresh();
    return world_.lossyScale;
  }
  void Translate(Vec3 worldDelta) { SetPosition(position() + worldDelta); }

  // Where the local origin and the tips of the local x and y unit vectors land in the world
  // (axes as differences from the origin): what a flat sprite needs to be drawn.
  struct Basis {
    Vec3 origin, x, y;
  };
  const Basis& worldBasis() const {
    if (basisDirty_) RefreshBasis();
    return basis_;
  }

  Vec3 TransformPoint(Vec3 local) const;
  Vec3 InverseTransformPoint(Vec3 world) const;
  Vec3 TransformDirection(Vec3 local) const { return rotation() * local; }

  Transform* parent() const;
  size_t childCount() const;
  Transform& GetChild(size_t index) const;

 private:
  friend class Object;
  friend class Engine;
  struct World {
    Vec3 position;
    Quat rotation;
    Vec3 lossyScale{1, 1, 1};
  };
  // This object's and every descendant's world values are out of date. A dirty object's
  // descendants are all dirty, so the walk stops at the first one already marked.
  void MarkDirty();
  void Refresh() const;
  void RefreshBasis() const;

  Object* owner_;
  Vec3 localPosition_{};
  Quat localRotation_{};
  Vec3 localScale_{1, 1, 1};
  mutable World world_;
  mutable Basis basis_;
  mutable bool dirty_ = true;
  mutable bool basisDirty_ = true;  // never clean while dirty_ is set
};

// ---------------------------------------------------------------------------------- Component

// Which hooks a component type overrides; the engine only calls those.
struct HookFlags {
  bool frame = false;
  bool physicsStep = false;
  bool lateFrame = false;
};

class Component {
 public:
  Component() = default;
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;
  virtual ~Component() = default;

  Object& object() const { return *object_; }
  Transform& transform() const;
  Engine& engine() const;

  bool enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its object is active in the hierarchy, and not destroyed.
  bool isActiveAndEnabled() const;

  // Lifecycle hooks, in the order the engine calls them. Override what you need.
  virtual void onCreate() {}       // once, when the object is first active
  virtual void onEnable() {}       // on every change to active-and-enabled
  virtual void onStart() {}        // once, before the component's first frame
  virtual void onPhysicsStep() {}  // every fixed step, before the world steps
  virtual void onFrame() {}        // every frame
  virtual void onLateFrame() {}    // every frame, after all frame callbacks and routines
  virtual void onDisable() {}      // on every change away from active-and-enabled
  virtual void onDestroy() {}      // once, when destroyed (only if onCreate ran)

  // Physics notifications, delivered after each world step.
  virtual void onTriggerEnter(Collider2D& /*other*/) {}
  virtual void onTriggerExit(Collider2D& /*other*/) {}
  virtual void onCollisionEnter(const Collision2D& /*collision*/) {}
  virtual void onCollisionExit(const Collision2D& /*collision*/) {}
  virtual void onTriggerEnter3D(Collider3D& /*other*/) {}
  virtual void onTriggerExit3D(Collider3D& /*other*/) {}

  // Pointer notifications on the object under the pointer.
  virtual void onPointerDown(const PointerEvent& /*e*/) {}
  virtual void onPointerUp(const PointerEvent& /*e*/) {}
  virtual void onPointerClick(const PointerEvent& /*e*/) {}
  virtual void onPointerEnter(const PointerEvent& /*e*/) {}
  virtual void onPointerExit(const PointerEvent& /*e*/) {}
  virtual void onInitializePotentialDrag(const PointerEvent& /*e*/) {}
  virtual void onBeginDrag(const PointerEvent& /*e*/) {}
  virtual void onDrag(const PointerEvent& /*e*/) {}
  virtual void onEndDrag(const PointerEvent& /*e*/) {}

  // Timed routines. A routine started on an inactive object does not run (warning).
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

  // Delayed calls by name: runs the bound method after delaySeconds of game time, even when
  // the object was deactivated meanwhile; never after this component was destroyed.
  void Invoke(std::string_view method, float delaySeconds);
  void CancelInvoke(std::string_view method);
  void CancelInvoke();
  bool IsInvoking(std::string_view method) const;

  // Named methods, for delayed calls, animation events and button bindings in scene data.
  // Returns false when no method of that name is bound.
  bool CallMethod(std::string_view method);
  bool HasMethod(std::string_view method) const;

  bool created() const { return created_; }
  bool started() const { return started_; }

 protected:
  void BindMethod(std::string name, std::function<void()> fn);

 private:
  friend class Object;
  friend class Engine;
  struct NamedMethod {
    std::string name;
    std::function<void()> fn;
  };

  Object* object_ = nullptr;
  std::vector<NamedMethod> methods_;
  HookFlags hooks_;
  bool enabled_ = true;
  bool created_ = false;
  bool started_ = false;
  bool startQueued_ = false;
  bool pendingCreate_ = false;  // added while a batch is being built
  bool dead_ = false;
};

// --------------------------------------------------------------------------------- Object

class Object {
 public:
  Object(Engine& engine, std::string name);
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  ~Object();

  Engine& engine() const { return *engine_; }
  uint64_t id() const { return id_; }

  const std::string& name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  const std::string& tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int layer() const { return layer_; }
  void SetLayer(int layer);

  bool activeSelf() const { return activeSelf_; }
  // False when this object or any parent is inactive, or it was destroyed.
  bool activeInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);

  Transform& transform() { return transform_; }
  const Transform& transform() const { return transform_; }

  Object* parent() const { return parent_; }
  const std::vector<Object*>& children() const { return children_; }
  // Room for children to come (pooled pieces parented here in play), so adding them never
  // allocates once the scene is warm.
  void ReserveChildren(size_t count) { children_.reserve(count); }
  // worldPositionStays keeps the world position, rotation and scale (as far as possible).
  void SetParent(Object* parent, bool worldPositionStays = true);
  bool IsChildOf(const Object& ancestor) const;
  // A direct child by name, or a path "a/b/c" of names.
  Object* FindChild(std::string_view path) const;

  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  // This object and its descendants, depth first; inactive ones only when asked.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& components() const { return components_; }

  // Calls the named method on every component of this object that binds it.
  // Returns true when at least one did.
  bool SendMessage(std::string_view method);

  // Destruction was asked for (it happens at the end of the frame) or is done.
  bool destroyed() const { return destroyRequested_; }
  bool survivesSceneLoad() const { return survives_; }
  std::weak_ptr<const char> lifeToken() const { return life_; }

 private:
  friend class Engine;
  friend class Component;
  friend class Transform;

  static constexpr HookFlags kNoHooks{};
  template <class T>
  static constexpr HookFlags HooksOf() {
    HookFlags f;
    f.frame = !std::is_same_v<decltype(&T::onFrame), void (Component::*)()>;
    f.physicsStep = !std::is_same_v<decltype(&T::onPhysicsStep), void (Component::*)()>;
    f.lateFrame = !std::is_same_v<decltype(&T::onLateFrame), void (Component::*)()>;
    return f;
  }
  void Attach(std::unique_ptr<Component> c, HookFlags hooks);

  Engine* engine_;
  uint64_t id_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = false;  // set when the object joins the scene
  bool destroyRequested_ = false;
  bool survives_ = false;
  Transform transform_;
  Object* parent_ = nullptr;
  std::vector<Object*> children_;
  std::vector<std::unique_ptr<Component>> components_;
  std::shared_ptr<const char> life_;
};

inline Transform* Transform::parent() const {
  return owner_->parent_ ? &owner_->parent_->transform_ : nullptr;
}

template <class T, class... Args>
T& Object::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent needs a Component type");
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *owned;
  Attach(std::move(owned), HooksOf<T>());
  return ref;
}

template <class T>
T* Object::GetComponent() const {
  for (const auto& c : components_) {
    if (c->dead_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
void Object::GetComponents(std::vector<T*>& out) const {
  for (const auto& c : components_) {
    if (c->dead_) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
}

template <class T>
T* Object::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return nullptr;
  if (T* t = GetComponent<T>()) return t;
  for (Object* child : children_) {
    if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
  }
  return nullptr;
}

template <class T>
void Object::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !activeInHierarchy_) return;
  GetComponents<T>(out);
  for (Object* child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Object::GetComponentInParent() const {
  for (const Object* o = this; o; o = o->parent_) {
    if (T* t = o->GetComponent<T>()) return t;
  }
  return nullptr;
}

// ---------------------------------------------------------------------- Ref and Instance

// A weak reference to a component: empty once the component's object is destroyed.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(T* target) { Set(target); }  // NOLINT: converting on purpose, like a pointer
  void Set(T* target) {
    ptr_ = target;
    token_ = target ? static_cast<const Component*>(target)->object().lifeToken()
                    : std::weak_ptr<const char>{};
  }
  void Reset() { Set(nullptr); }
  T* get() const { return token_.expired() ? nullptr : ptr_; }
  T* operator->() const { return get(); }
  T& operator*() const { return *get(); }
  explicit operator bool() const { return get() != nullptr; }
  bool operator==(const T* other) const { return get() == other; }

 private:
  T* ptr_ = nullptr;
  std::weak_ptr<const char> token_;
};

// The holder of a class's static `instance`: absent once its object is destroyed, so the next
// scene's manager can take the place of the last one.
template <class T>
class Instance : public Ref<T> {
 public:
  using Ref<T>::Ref;
  Instance& operator=(T* target) {
    this->Set(target);
    return *this;
  }

  // The single-instance rule, called on creation: a live instance other than self keeps its
  // place and self's object is destroyed (false); otherwise self becomes the instance (true).
  // An instance whose destruction is already asked for counts as gone.
  [[nodiscard]] bool Claim(T& self) {
    T* other = this->get();
    if (other && other != &self && !other->object().destroyed()) {
      self.engine().Destroy(self.object());
      return false;
    }
    this->Set(&self);
    return true;
  }
};

}  // namespace qm
