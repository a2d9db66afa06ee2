// The engine: owns every scene object, the clock, the random generator, the services of the
// platform modules, the scene registry and the frame loop.
//
// Sections: Service · Template · Engine (objects, look-ups, scenes, services, time, frame).
//
// The frame, in order (RunFrame):
//   1. services' OnFrameBegin (input: the touch list, pointer notifications)
//   2. as many fixed physics steps as the clock asks: components' onPhysicsStep, services'
//      OnPhysicsStep (the world steps and hands out trigger and collision notifications),
//      routines waiting for the next physics step
//   3. onStart of components that became live since the last frame
//   4. onFrame; routines whose waits are due; delayed calls that are due; onLateFrame
//   5. services' OnBeforeRender (bodies take their drawn poses, between the last two physics
//      steps), OnRender, OnAfterRender (bodies go back to their physics poses); routines waiting
//      for the end of the frame; services' OnEndOfFrame
//   6. objects destroyed during the frame go; an asked-for scene load happens
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/random.h"

namespace qm {

// A platform module's part in the frame. Engine services live as long as the engine; scene
// services (physics world, …) are made on first use and end with their scene.
class Service {
 public:
  virtual ~Service() = default;
  virtual void OnFrameBegin() {}
  virtual void OnPhysicsStep(float /*stepSeconds*/) {}
  virtual void OnBeforeRender() {}  // every service, before any draws: the poses to draw
  virtual void OnRender() {}
  virtual void OnAfterRender() {}  // every service, after all have drawn
  virtual void OnEndOfFrame() {}
  virtual void OnSceneUnload() {}
  virtual void OnSceneLoaded() {}
};

// A named recipe that makes an object tree. build() receives the new root (already named);
// it adds components and children and sets the root's local values.
struct Template {
  std::string name;
  std::function<void(Object& root)> build;
};

using SceneBuilder = std::function<void(Engine&)>;

struct EngineDef {
  uint64_t seed = 1;
  float fixedDeltaTime = 0.02f;          // seconds per physics step
  float maximumDeltaTime = 1.0f / 3.0f;  // seconds; longer frames are cut to this
};

class Engine {
 public:
  explicit Engine(const EngineDef& def = {});
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  ~Engine();

  // ------------------------------------------------------------------ objects
  // A new active object, top-level or under parent (local values zero).
  Object& CreateObject(std::string name, Object* parent = nullptr);
  // Makes the template's tree, under parent at the template's local values, or top-level.
  Object& Instantiate(const Template& recipe, Object* parent = nullptr);
  // The same, then placed at a world position and rotation.
  Object& Instantiate(const Template& recipe, Vec3 position, Quat rotation,
                      Object* parent = nullptr);
  // Deferred to the end of the frame; takes the children with it.
  void Destroy(Object& object);
  // Keeps a top-level object (and its children) through scene loads.
  void MarkSurvivesSceneLoad(Object& object);

  // Components added while a batch is open get onCreate/onEnable only when the outermost
  // batch closes, so a builder's components can find each other in onCreate.
  class Batch {
   public:
    explicit Batch(Engine& e) : engine_(e) { ++engine_.batchDepth_; }
    Batch(const Batch&) = delete;
    Batch& operator=(const Batch&) = delete;
    ~Batch() { engine_.EndBatch(); }

   private:
    Engine& engine_;
  };

  // ------------------------------------------------------------------ look-ups
  template <class T>
  T* FindObjectOfType(bool includeInactive = false) const;
  template <class T>
  void FindObjectsOfType(std::vector<T*>& out, bool includeInactive = false) const;
  // Active objects only, in order of creation.
  Object* FindByName(std::string_view name) const;
  Object* FindWithTag(std::string_view tag) const;
  void FindAllWithTag(std::string_view tag, std::vector<Object*>& out) const;
  const std::vector<Object*>& rootObjects() const { return roots_; }
  size_t objectCount() const { return objects_.size(); }

  // ------------------------------------------------------------------ scenes
  void RegisterScene(std::string name, SceneBuilder builder);
  bool HasScene(std::string_view name) const;
  // Replaces the current scene at the end of this frame; the last request wins.
  // Returns false (and logs) for an unknown name.
  bool LoadScene(std::string_view name);
  // Loads at once; for starting the program and for tests.
  bool LoadSceneNow(std::string_view name);
  const std::string& sceneName() const { return sceneName_; }
  // The scene before the current one ("" for the first): a builder tells a reload from an entry.
  const std::string& previousSceneName() const { return previousSceneName_; }
  int sceneLoads() const { return sceneLoads_; }
  const std::map<std::string, int>& sceneLoadsByName() const { return sceneLoadsByName_; }

  // ------------------------------------------------------------------ services
  template <class T, class... Args>
  T& AddService(Args&&... args);
  template <class T>
  T* GetService() const;
  // Made on first use with T(Engine&); destroyed after the scene's objects when it unloads.
  template <class T>
  T& SceneService();
  template <class T>
  T* FindSceneService() const;

  // ------------------------------------------------------------------ time and chance
  // Game time since start; inside a physics step, the time of that step.
  float time() const { return static_cast<float>(inPhysicsStep_ ? fixedTime_ : time_); }
  double timeAsDouble() const { return inPhysicsStep_ ? fixedTime_ : time_; }
  // This frame's seconds; inside a physics step, the fixed step.
  float deltaTime() const { return inPhysicsStep_ ? fixedDeltaTime_ : deltaTime_; }
  float fixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(float seconds);
  float frameTime() const { return deltaTime_; }
  // How far the frame's time has gone past the last physics step, in steps (0 up to 1).
  float physicsStepFraction() const;
  uint64_t frameCount() const { return frameCount_; }
  uint64_t physicsStepCount() const { return physicsSteps_; }
  bool inPhysicsStep() const { return inPhysicsStep_; }
  Random& random() { return random_; }
  // A paused engine still runs its frames, with no game time: deltaTime is 0, no physics step
  // runs, timed waits and delayed calls hold. unscaledDeltaTime is the frame's own length,
  // paused or not (a pause screen counts with it).
  void SetPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  float unscaledDeltaTime() const { return unscaledDeltaTime_; }
  // The seed the engine was made with, for components that keep a random stream of their own.
  uint64_t seed() const { return seed_; }

  // ------------------------------------------------------------------ the frame
  void RunFrame(float frameSeconds);
  void Quit() { quitRequested_ = true; }
  bool quitRequested() const { return quitRequested_; }

  // Routine and delayed-call plumbing used by Component.
  RoutineId StartRoutine(Component& owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutinesOf(const Component& owner);
  size_t runningRoutines() const;
  void ScheduleInvoke(Component& owner, size_t methodIndex, float delaySeconds);
  void CancelInvokes(const Component& owner, std::string_view method);  // empty = all
  bool HasInvoke(const Component& owner, std::string_view method) const;

 private:
  friend class Object;
  friend class Component;

  struct Invocation {
    Component* owner;
    size_t methodIndex;
    double time;
    uint64_t order;
  };
  struct ServiceSlot {
    std::type_index type;
    std::unique_ptr<Service> service;
  };

  void EndBatch();
  void Register(Component& c);
  void Awaken(Component& c);
  void QueueStart(Component& c);
  void FlushStarts();
  void UpdateActivity(Object& root);
  void ApplyActivity(Object& o, bool active);
  void StopRoutinesOfObject(const Object& o);
  void ResumeRoutines(detail::WaitKind kind);
  void Resume(detail::RoutineState& s);
  void FinishRoutine(detail::RoutineState& s);
  void RunDueInvokes();
  void ProcessDestroyQueue();
  void DestroyTree(Object& o);
  void UnloadScene(bool keepSurvivors);
  void DoLoadScene(const std::string& name);
  void Compact();
  std::vector<Object*>& Scratch();
  template <class Fn>
  void ForEachService(Fn&& fn);

  // Objects, in order of creation; roots in order of creation.
  std::vector<std::unique_ptr<Object>> objects_;
  std::vector<Object*> roots_;
  uint64_t nextObjectId_ = 1;
  std::vector<Component*> components_;  // every registered component, in order of adding
  std::vector<Component*> frameList_, physicsList_, lateList_;
  std::vector<Component*> pendingCreate_;
  std::vector<Component*> startQueue_, startScratch_;
  std::vector<Object*> destroyQueue_;
  std::deque<std::vector<Object*>> scratch_;  // a deque: deeper levels never move shallower ones
  size_t scratchDepth_ = 0;
  int batchDepth_ = 0;
  bool needsCompact_ = false;

  // Routines: states are recycled; `routines_` keeps start order for fair resumption.
  std::deque<detail::RoutineState> routineStore_;
  std::vector<detail::RoutineState*> freeRoutineStates_;
  std::vector<detail::RoutineState*> routines_;
  std::vector<detail::RoutineState*> routineScratch_;
  std::vector<Invocation> invokes_;
  std::vector<Invocation> dueInvokes_;
  uint64_t invokeOrder_ = 0;

  std::vector<ServiceSlot> services_;
  std::vector<ServiceSlot> sceneServices_;

  std::map<std::string, SceneBuilder, std::less<>> scenes_;
  std::string sceneName_;
  std::string previousSceneName_;
  std::string pendingScene_;
  int sceneLoads_ = 0;
  std::map<std::string, int> sceneLoadsByName_;

  Random random_;
  uint64_t seed_ = 1;
  double time_ = 0;
  double fixedTime_ = 0;
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  bool paused_ = false;
  float fixedDeltaTime_;
  float maximumDeltaTime_;
  uint64_t frameCount_ = 0;
  uint64_t physicsSteps_ = 0;
  bool inPhysicsStep_ = false;
  bool quitRequested_ = false;
  bool shuttingDown_ = false;
};

template <class T>
T* Engine::FindObjectOfType(bool includeInactive) const {
  for (Component* c : components_) {
    if (c->dead_) continue;
    if (!includeInactive && !c->object().activeInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) return t;
  }
  return nullptr;
}

template <class T>
void Engine::FindObjectsOfType(std::vector<T*>& out, bool includeInactive) const {
  for (Component* c : components_) {
    if (c->dead_) continue;
    if (!includeInactive && !c->object().activeInHierarchy()) continue;
    if (auto* t = dynamic_cast<T*>(c)) out.push_back(t);
  }
}

template <class T, class... Args>
T& Engine::AddService(Args&&... args) {
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *owned;
  services_.push_back({std::type_index(typeid(T)), std::move(owned)});
  return ref;
}

template <class T>
T* Engine::GetService() const {
  for (const ServiceSlot& s : services_) {
    if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.service.get());
  }
  return nullptr;
}

template <class T>
T& Engine::SceneService() {
  if (T* existing = FindSceneService<T>()) return *existing;
  auto owned = std::make_unique<T>(*this);
  T& ref = *owned;
  sceneServices_.push_back({std::type_index(typeid(T)), std::move(owned)});
  return ref;
}

template <class T>
T* Engine::FindSceneService() const {
  for (const ServiceSlot& s : sceneServices_) {
    if (s.type == std::type_index(typeid(T))) return static_cast<T*>(s.service.get());
  }
  return nullptr;
}

}  // namespace qm
