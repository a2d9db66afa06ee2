// Sections: construction · objects · activity · lifecycle · routines · delayed calls ·
// destruction · scenes · the frame · routine frame allocator.
#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

#include "platform/core/assert.h"
#include "platform/core/log.h"

namespace qm {

// ------------------------------------------------------------------------------- construction

Engine::Engine(const EngineDef& def)
    : random_(def.seed),
      seed_(def.seed),
      fixedDeltaTime_(def.fixedDeltaTime),
      maximumDeltaTime_(def.maximumDeltaTime) {
  // A step of zero would never move fixedTime_ forward, and the physics loop in RunFrame would not
  // end. Where the assert returns, the engine carries on with 0.02 s, which is 50 steps per second
  // of game time.
  if (!QM_ASSERT(fixedDeltaTime_ > 0.0f && !mathf::IsBad(fixedDeltaTime_),
                 "EngineDef.fixedDeltaTime must be a positive number of seconds")) {
    fixedDeltaTime_ = 0.02f;
  }
  // Delayed calls that fall due together are copied out before they run; room for a burst.
  dueInvokes_.reserve(64);
  invokes_.reserve(64);
}

// Survivors go too. The engine services are cleared last, so onDestroy callbacks and the locals of
// leftover routines can still reach them.
Engine::~Engine() {
  shuttingDown_ = true;
  UnloadScene(/*keepSurvivors=*/false);
  // Routines may still hold frames of components that are gone; drop whatever is left.
  for (detail::RoutineState* s : routines_) {
    if (s->root) s->root.destroy();
    s->root = {};
  }
  routines_.clear();
  services_.clear();
}

// With time_ at 0.05, fixedTime_ at 0.04 and a step of 0.02 this gives 0.5. The clamp matters
// because the slack in RunFrame can leave fixedTime_ a hair past time_, which would give a
// negative fraction.
float Engine::physicsStepFraction() const {
  const double f = (time_ - fixedTime_) / double(fixedDeltaTime_);
  return static_cast<float>(std::clamp(f, 0.0, 1.0));
}

void Engine::SetFixedDeltaTime(float seconds) {
  if (!QM_ASSERT(seconds > 0.0f && !mathf::IsBad(seconds),
                 "SetFixedDeltaTime takes a positive number of seconds")) {
    return;
  }
  fixedDeltaTime_ = seconds;
}

// ------------------------------------------------------------------------------------ objects

Object& Engine::CreateObject(std::string name, Object* parent) {
  // Each object has its own heap allocation, so references and raw pointers to it stay valid when
  // objects_ grows.
  objects_.push_back(std::make_unique<Object>(*this, std::move(name)));
  Object& o = *objects_.back();
  if (parent) {
    o.parent_ = parent;
    // UnloadScene looks at the flag on roots only; children carry it as well, so it is already set
    // if one becomes a root later.
    o.survives_ = parent->survives_;
    parent->children_.push_back(&o);
  } else {
    roots_.push_back(&o);
  }
  o.activeInHierarchy_ = o.activeSelf_ && (!parent || parent->activeInHierarchy_);
  return o;
}

Object& Engine::Instantiate(const Template& recipe, Object* parent) {
  Batch batch(*this);
  Object& root = CreateObject(recipe.name, parent);
  if (recipe.build) recipe.build(root);
  return root;
}

// The outer batch keeps the depth above zero when the inner Instantiate closes its own, so
// onCreate and onEnable run after the position and rotation are set.
Object& Engine::Instantiate(const Template& recipe, Vec3 position, Quat rotation, Object* parent) {
  Batch batch(*this);
  Object& root = Instantiate(recipe, parent);
  root.transform().SetPosition(position);
  root.transform().SetRotation(rotation);
  return root;
}

void Engine::MarkSurvivesSceneLoad(Object& object) {
  // Only roots are tested when a scene unloads, so a child has to leave its parent first or it
  // would be destroyed with it.
  if (object.parent_) object.SetParent(nullptr, true);
  std::vector<Object*>& stack = Scratch();
  stack.push_back(&object);
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->survives_ = true;
    for (Object* c : o->children_) stack.push_back(c);
  }
  --scratchDepth_;
}

Object* Engine::FindByName(std::string_view name) const {
  // A linear scan in which the first created match wins. Objects marked by Destroy can still be
  // active until the end of the frame, hence the separate test.
  for (const auto& o : objects_) {
    if (o->activeInHierarchy_ && !o->destroyRequested_ && o->name_ == name) return o.get();
  }
  return nullptr;
}

Object* Engine::FindWithTag(std::string_view tag) const {
  for (const auto& o : objects_) {
    if (o->activeInHierarchy_ && !o->destroyRequested_ && o->tag_ == tag) return o.get();
  }
  return nullptr;
}

void Engine::FindAllWithTag(std::string_view tag, std::vector<Object*>& out) const {
  for (const auto& o : objects_) {
    if (o->activeInHierarchy_ && !o->destroyRequested_ && o->tag_ == tag) out.push_back(o.get());
  }
}

// A stack of reusable buffers, so nested activity changes never allocate once warm.
std::vector<Object*>& Engine::Scratch() {
  // Each call lends out the next level, and the borrower gives it back by lowering scratchDepth_
  // once, after its last use of the buffer. Levels must be returned in reverse order; an exit that
  // skips the decrement would keep its level taken.
  if (scratchDepth_ == scratch_.size()) scratch_.emplace_back();
  std::vector<Object*>& v = scratch_[scratchDepth_++];
  v.clear();
  return v;
}

// ----------------------------------------------------------------------------------- activity

void Engine::UpdateActivity(Object& root) {
  // Parents before children; an object's children are taken after its own callbacks ran, so
  // a child that an enable callback hangs under a not-yet-active object is reached as well.
  std::vector<Object*>& order = Scratch();
  order.push_back(&root);
  for (size_t i = 0; i < order.size(); ++i) {
    Object& o = *order[i];
    // The parent stands earlier in the list, so its activeInHierarchy_ is already the new value
    // when the child reads it.
    const bool want =
        o.activeSelf_ && !o.destroyRequested_ && (!o.parent_ || o.parent_->activeInHierarchy_);
    if (want != o.activeInHierarchy_) ApplyActivity(o, want);
    // Children are listed even if this object did not change. The push may move the vector's
    // storage, but o refers to the object itself and stays good.
    for (Object* c : o.children_) order.push_back(c);
  }
  --scratchDepth_;
}

void Engine::ApplyActivity(Object& o, bool active) {
  // Set before the callbacks, so they see the new state and a nested change made by one of them
  // can be noticed in the loop.
  o.activeInHierarchy_ = active;
  // Index loop: a callback may add components to this object.
  for (size_t i = 0; i < o.components_.size(); ++i) {
    Component& c = *o.components_[i];
    // Components still waiting for a batch are left to EndBatch, which awakens them once the whole
    // tree is built.
    if (c.dead_ || c.pendingCreate_) continue;
    if (!o.activeInHierarchy_ && active) break;  // a callback deactivated the object again
    if (active) {
      // The first activation runs onCreate even for a disabled component; Awaken then leaves out
      // onEnable. Later activations only repeat onEnable.
      if (!c.created_) {
        Awaken(c);
      } else if (c.enabled_) {
        c.onEnable();
        QueueStart(c);
      }
    } else if (c.created_ && c.enabled_) {
      c.onDisable();
    }
  }
  // Stopped routines do not come back when the object is activated again. Delayed calls are not
  // touched here and still fall due on an inactive object.
  if (!active) StopRoutinesOfObject(o);
}

// ---------------------------------------------------------------------------------- lifecycle

void Engine::Register(Component& c) {
  components_.push_back(&c);
  // Only components with the matching hooks_ flag enter these lists, so the loops in RunFrame
  // never visit the others.
  if (c.hooks_.frame) frameList_.push_back(&c);
  if (c.hooks_.physicsStep) physicsList_.push_back(&c);
  if (c.hooks_.lateFrame) lateList_.push_back(&c);
  // Outside a batch, a component on an inactive object is only registered; ApplyActivity awakens
  // it when the object first becomes active.
  if (batchDepth_ > 0) {
    c.pendingCreate_ = true;
    pendingCreate_.push_back(&c);
  } else if (c.object_->activeInHierarchy_) {
    Awaken(c);
  }
}

void Engine::Awaken(Component& c) {
  // Set before the callback, so a change of activity made inside onCreate cannot create the
  // component a second time.
  c.created_ = true;
  c.onCreate();
  // Tested after onCreate, because that callback may have disabled the component or deactivated
  // its object.
  if (c.enabled_ && !c.dead_ && c.object_->activeInHierarchy_) {
    c.onEnable();
    QueueStart(c);
  }
}

void Engine::EndBatch() {
  // With two nested batches the inner close takes the depth from 2 to 1 and returns; the outer one
  // takes it to 0 and awakens everything.
  if (--batchDepth_ > 0) return;
  // Awakening may build more objects; those join the list and are handled in this loop.
  for (size_t i = 0; i < pendingCreate_.size(); ++i) {
    // A batch opened and closed inside a callback runs this loop itself from the start and clears
    // the list, which ends the outer pass. Components already created are skipped by the test
    // below, so none is awakened twice.
    Component& c = *pendingCreate_[i];
    c.pendingCreate_ = false;
    if (!c.dead_ && !c.created_ && c.object_->activeInHierarchy_) Awaken(c);
  }
  pendingCreate_.clear();
}

void Engine::QueueStart(Component& c) {
  // onStart runs at most once per component, and the queued flag keeps one that is switched off
  // and on again from entering the queue twice.
  if (c.started_ || c.startQueued_) return;
  c.startQueued_ = true;
  startQueue_.push_back(&c);
}

void Engine::FlushStarts() {
  // Starts may queue more starts; run until none are left.
  while (!startQueue_.empty()) {
    startScratch_.swap(startQueue_);
    // The two lists trade places: both keep the room of the largest flush (a scene load), so a
    // stage set activated in play never grows the one that happens to be the queue.
    if (startQueue_.capacity() < startScratch_.capacity())
      startQueue_.reserve(startScratch_.capacity());
    for (Component* c : startScratch_) {
      // Cleared before the tests, so that a component skipped for being inactive can enter the
      // queue again through QueueStart.
      c->startQueued_ = false;
      if (c->dead_ || c->started_) continue;
      if (!c->isActiveAndEnabled()) continue;  // queued again when enabled
      c->started_ = true;
      c->onStart();
    }
    startScratch_.clear();
  }
}

// ----------------------------------------------------------------------------------- routines

RoutineId Engine::StartRoutine(Component& owner, Routine routine) {
  // The handle now belongs to this function: every path from here must either destroy it or store
  // it in a state.
  auto handle = routine.Release();
  if (!handle) return {};
  // Only the object's activity counts; a disabled component on an active object may still start
  // routines.
  if (owner.dead_ || !owner.object_->activeInHierarchy_) {
    Log::Warning("core", "Coroutine couldn't be started because the game object '" +
                             owner.object_->name() + "' is inactive!");
    handle.destroy();
    return {};
  }
  detail::RoutineState* s;
  if (!freeRoutineStates_.empty()) {
    s = freeRoutineStates_.back();
    freeRoutineStates_.pop_back();
  } else {
    s = &routineStore_.emplace_back();
  }
  // Read before the reset below wipes it. If a recycled state had generation 4, the new routine
  // gets 5, and an old RoutineId holding 4 no longer matches in StopRoutine.
  const uint32_t generation = s->generation + 1;
  *s = detail::RoutineState{};
  s->generation = generation;
  s->inUse = true;
  s->root = handle;
  s->resume = handle;
  s->engine = this;
  s->owner = &owner;
  s->ownerObject = owner.object_;
  handle.promise().state = s;
  routines_.push_back(s);
  // Made before the first run, because a routine that ends without waiting has already given its
  // state back when Resume returns. The id is then simply stale.
  const RoutineId id{s, generation};
  Resume(*s);  // runs until its first wait, as a call would
  return id;
}

void Engine::Resume(detail::RoutineState& s) {
  s.wait = detail::WaitKind::None;
  // While this is set FinishRoutine leaves the frame alone, since a coroutine must not be
  // destroyed while it is executing. A routine that stops itself is therefore cleaned up at the
  // end of this method.
  s.running = true;
  s.resume.resume();
  s.running = false;
  // A frame wait begun in frame 10 is stamped 10, so ResumeRoutines passes over it for the rest of
  // that frame and resumes it in frame 11.
  s.waitFrame = frameCount_;
  if (s.done || s.stopped) FinishRoutine(s);
}

void Engine::FinishRoutine(detail::RoutineState& s) {
  if (s.running) return;  // finished by Resume once the routine yields
  if (s.root) s.root.destroy();
  s.root = {};
  s.resume = {};
  s.inUse = false;
  s.owner = nullptr;
  s.ownerObject = nullptr;
  s.wait = detail::WaitKind::None;
  // Erasing in place keeps the others in start order, which is the order they are resumed in.
  std::erase(routines_, &s);
  freeRoutineStates_.push_back(&s);
}

void Engine::StopRoutine(RoutineId id) {
  // The state pointer in an old id stays valid because routineStore_ never shrinks; inUse and the
  // generation tell whether it still means the same routine.
  if (!id.state || !id.state->inUse || id.state->generation != id.generation) return;
  id.state->stopped = true;
  FinishRoutine(*id.state);
}

void Engine::StopRoutinesOf(const Component& owner) {
  for (size_t i = routines_.size(); i-- > 0;) {
    // Destroying a routine frame runs the destructors of its locals, and those could stop further
    // routines and shorten the list past i.
    if (i >= routines_.size()) continue;
    detail::RoutineState* s = routines_[i];
    if (s->owner == &owner && !s->stopped) {
      s->stopped = true;
      FinishRoutine(*s);
    }
  }
}

void Engine::StopRoutinesOfObject(const Object& o) {
  for (size_t i = routines_.size(); i-- > 0;) {
    if (i >= routines_.size()) continue;
    detail::RoutineState* s = routines_[i];
    if (s->ownerObject == &o && !s->stopped) {
      s->stopped = true;
      FinishRoutine(*s);
    }
  }
}

size_t Engine::runningRoutines() const { return routines_.size(); }

void Engine::ResumeRoutines(detail::WaitKind kind) {
  // Resume in start order; routines started now first run at their own start.
  routineScratch_.assign(routines_.begin(), routines_.end());
  for (detail::RoutineState* s : routineScratch_) {
    // A routine earlier in the copy may have stopped this one, leaving its state unused.
    if (!s->inUse || s->stopped || s->done || s->running) continue;
    if (kind == detail::WaitKind::Frame) {
      // A wait begun during this frame ends in a later one.
      if (s->waitFrame >= frameCount_) continue;
      // The per-frame pass serves timed waits too: a wakeTime of 1.5 holds at time_ 1.48 and is
      // let through from 1.5 on.
      if (s->wait == detail::WaitKind::Seconds) {
        if (s->wakeTime > time_) continue;
      } else if (s->wait != detail::WaitKind::Frame) {
        continue;
      }
    } else if (s->wait != kind) {
      continue;
    }
    Resume(*s);
  }
  routineScratch_.clear();
}

// Inside a physics step this is the step's own time, while ResumeRoutines compares wake times with
// the frame's time_.
double detail::RoutineNow(const Engine& engine) { return engine.timeAsDouble(); }

// ------------------------------------------------------------------------------ delayed calls

void Engine::ScheduleInvoke(Component& owner, size_t methodIndex, float delaySeconds) {
  // Bad and negative delays both become zero. Such a call runs at the next RunDueInvokes, which is
  // still this frame if it was scheduled from onFrame.
  if (mathf::IsBad(delaySeconds)) delaySeconds = 0;
  invokes_.push_back(
      {&owner, methodIndex, timeAsDouble() + std::max(0.0f, delaySeconds), invokeOrder_++});
}

void Engine::CancelInvokes(const Component& owner, std::string_view method) {
  std::erase_if(invokes_, [&](const Invocation& inv) {
    return inv.owner == &owner &&
           (method.empty() || owner.methods_[inv.methodIndex].name == method);
  });
}

bool Engine::HasInvoke(const Component& owner, std::string_view method) const {
  // The stored index is looked up in the owner's methods_ to compare names; an empty name matches
  // any call of that owner.
  return std::any_of(invokes_.begin(), invokes_.end(), [&](const Invocation& inv) {
    return inv.owner == &owner &&
           (method.empty() || owner.methods_[inv.methodIndex].name == method);
  });
}

void Engine::RunDueInvokes() {
  if (invokes_.empty()) return;
  dueInvokes_.clear();
  for (const Invocation& inv : invokes_) {
    if (inv.time <= time_) dueInvokes_.push_back(inv);
  }
  if (dueInvokes_.empty()) return;
  // Due calls leave invokes_ before any of them runs, so a call may schedule others freely. One it
  // schedules with no delay waits for the next frame.
  std::erase_if(invokes_, [&](const Invocation& inv) { return inv.time <= time_; });
  // Calls due at the same time run in the order they were scheduled: due times 1.0 (order 7), 1.0
  // (order 3) and 0.9 run as 0.9, order 3, order 7.
  std::sort(dueInvokes_.begin(), dueInvokes_.end(), [](const Invocation& a, const Invocation& b) {
    return a.time != b.time ? a.time < b.time : a.order < b.order;
  });
  for (const Invocation& inv : dueInvokes_) {
    // A call made earlier in this loop may have destroyed the component.
    if (inv.owner->dead_) continue;
    inv.owner->methods_[inv.methodIndex].fn();
  }
  dueInvokes_.clear();
}

// -------------------------------------------------------------------------------- destruction

void Engine::Destroy(Object& object) {
  // Also covers a child of a tree that is already marked: it goes with its parent and needs no
  // entry of its own.
  if (object.destroyRequested_) return;
  destroyQueue_.push_back(&object);
  // Mark the tree now so look-ups stop finding it; callbacks run at the end of the frame.
  std::vector<Object*>& stack = Scratch();
  stack.push_back(&object);
  while (!stack.empty()) {
    Object* o = stack.back();
    stack.pop_back();
    o->destroyRequested_ = true;
    for (Object* c : o->children_) stack.push_back(c);
  }
  --scratchDepth_;
}

void Engine::DestroyTree(Object& root) {
  std::vector<Object*>& order = Scratch();
  order.push_back(&root);
  for (size_t i = 0; i < order.size(); ++i) {
    for (Object* c : order[i]->children_) order.push_back(c);
  }
  // The whole tree is switched off and its routines stopped before the first onDestroy, so no
  // onDestroy callback finds part of the tree still active.
  for (Object* o : order) {
    o->destroyRequested_ = true;
    if (o->activeInHierarchy_) {
      o->activeInHierarchy_ = false;
      for (auto& c : o->components_) {
        if (!c->dead_ && c->created_ && c->enabled_) c->onDisable();
      }
    }
    StopRoutinesOfObject(*o);
  }
  for (Object* o : order) {
    for (auto& c : o->components_) {
      if (c->dead_) continue;
      // onDestroy pairs with onCreate, so a component that was never awakened gets neither.
      if (c->created_) c->onDestroy();
      c->dead_ = true;
      // Comes after onDestroy, so calls scheduled from that callback are dropped as well.
      CancelInvokes(*c, {});
      StopRoutinesOf(*c);
    }
  }
  // The root is unlinked only after the callbacks, which can still reach its parent.
  if (root.parent_) {
    std::erase(root.parent_->children_, &root);
    root.parent_ = nullptr;
    root.transform_.MarkDirty();
  } else {
    std::erase(roots_, &root);
  }
  // An empty life_ marks the object as gone. Its memory stays until Compact, because the component
  // lists and destroyQueue_ may still hold pointers into it.
  for (Object* o : order) o->life_.reset();
  needsCompact_ = true;
  --scratchDepth_;
}

void Engine::ProcessDestroyQueue() {
  // Index loop: onDestroy may ask for more destruction.
  for (size_t i = 0; i < destroyQueue_.size(); ++i) {
    Object* o = destroyQueue_[i];
    // An object may have been queued and then destroyed with its scene by UnloadScene; its life_
    // is empty by now and its callbacks must not run again.
    if (o->life_) DestroyTree(*o);
  }
  destroyQueue_.clear();
  // Compact frees the objects, so it has to wait until the queue holds no more pointers to them.
  if (needsCompact_) Compact();
}

void Engine::Compact() {
  auto deadComponent = [](Component* c) { return c->dead_; };
  std::erase_if(components_, deadComponent);
  std::erase_if(frameList_, deadComponent);
  std::erase_if(physicsList_, deadComponent);
  std::erase_if(lateList_, deadComponent);
  std::erase_if(startQueue_, deadComponent);
  std::erase_if(pendingCreate_, deadComponent);
  // Must come last: the objects own their components, and the filters above read dead_ from that
  // memory.
  std::erase_if(objects_, [](const std::unique_ptr<Object>& o) { return !o->life_; });
  needsCompact_ = false;
}

// ------------------------------------------------------------------------------------- scenes

void Engine::RegisterScene(std::string name, SceneBuilder builder) {
  // Registering a name again replaces its builder.
  scenes_[std::move(name)] = std::move(builder);
}

bool Engine::HasScene(std::string_view name) const { return scenes_.find(name) != scenes_.end(); }

bool Engine::LoadScene(std::string_view name) {
  if (!HasScene(name)) {
    Log::Error("core", "Scene '" + std::string(name) + "' couldn't be loaded");
    return false;
  }
  // Only the name is noted here; RunFrame does the load after the frame's destruction. An unknown
  // name leaves an earlier request standing.
  pendingScene_ = std::string(name);
  return true;
}

bool Engine::LoadSceneNow(std::string_view name) {
  if (!LoadScene(name)) return false;
  const std::string next = std::move(pendingScene_);
  // A moved-from string has no guaranteed content, and anything left in it would make RunFrame
  // load the scene again.
  pendingScene_.clear();
  DoLoadScene(next);
  return true;
}

void Engine::UnloadScene(bool keepSurvivors) {
  for (ServiceSlot& s : services_) s.service->OnSceneUnload();
  for (ServiceSlot& s : sceneServices_) s.service->OnSceneUnload();
  // Roots are destroyed newest first, so children of later builders go before what they use.
  for (size_t i = roots_.size(); i-- > 0;) {
    // onDestroy may itself shorten the list of roots, so the index is checked again.
    if (i >= roots_.size()) continue;
    Object* root = roots_[i];
    if (keepSurvivors && root->survives_) continue;
    DestroyTree(*root);
  }
  // Carries out destruction asked for before or during the unload, which can include survivors.
  ProcessDestroyQueue();
  if (needsCompact_) Compact();
  // Scene services outlive the scene's objects, so onDestroy can still use them.
  sceneServices_.clear();
}

void Engine::DoLoadScene(const std::string& name) {
  // The caller passes a string of its own, since a builder that calls LoadScene overwrites
  // pendingScene_ while name is still in use.
  auto it = scenes_.find(name);
  if (it == scenes_.end()) return;
  UnloadScene(/*keepSurvivors=*/true);
  previousSceneName_ = sceneName_;
  // The names and counts are updated before the builder runs, so on a scene's first load it
  // already finds its own count at 1.
  sceneName_ = name;
  ++sceneLoads_;
  ++sceneLoadsByName_[name];
  {
    // The inner scope closes the batch before OnSceneLoaded, so the services meet components that
    // are already awake.
    Batch batch(*this);
    it->second(*this);
  }
  for (ServiceSlot& s : services_) s.service->OnSceneLoaded();
  for (ServiceSlot& s : sceneServices_) s.service->OnSceneLoaded();
}

// ---------------------------------------------------------------------------------- the frame

template <class Fn>
void Engine::ForEachService(Fn&& fn) {
  // Index loops: a hook may add a scene service.
  for (size_t i = 0; i < services_.size(); ++i) fn(*services_[i].service);
  for (size_t i = 0; i < sceneServices_.size(); ++i) fn(*sceneServices_[i].service);
}

void Engine::RunFrame(float frameSeconds) {
  if (mathf::IsBad(frameSeconds) || frameSeconds < 0) frameSeconds = 0;
  // With the default limits a frame of 1 s counts as a third of a second, which keeps a long stall
  // down to about 17 physics steps.
  frameSeconds = std::min(frameSeconds, maximumDeltaTime_);
  unscaledDeltaTime_ = frameSeconds;
  // Pausing stops time_, so no physics step falls due, but frameCount_ still rises and routines
  // waiting for the next frame go on.
  if (paused_) frameSeconds = 0;
  ++frameCount_;
  deltaTime_ = frameSeconds;
  time_ += frameSeconds;

  // 1. input
  ForEachService([](Service& s) { s.OnFrameBegin(); });
  // Components that became live since the last flush start here, so they can take part in this
  // frame's physics steps.
  FlushStarts();

  // 2. physics steps; a little slack so float sums of equal steps don't lose a step
  while (fixedTime_ + fixedDeltaTime_ <= time_ + 1e-7) {
    // From zero, a frame of 0.05 s with steps of 0.02 runs two steps, to 0.02 and 0.04; the
    // remaining 0.01 carries over to the next frame. The clock moves first, so hooks see the time
    // at the end of their step.
    fixedTime_ += fixedDeltaTime_;
    ++physicsSteps_;
    inPhysicsStep_ = true;
    // The count is fixed up front, so components added during the loop wait for the next pass.
    for (size_t i = 0, n = physicsList_.size(); i < n; ++i) {
      Component* c = physicsList_[i];
      if (c->started_ && c->isActiveAndEnabled()) c->onPhysicsStep();
    }
    ForEachService([this](Service& s) { s.OnPhysicsStep(fixedDeltaTime_); });
    ResumeRoutines(detail::WaitKind::PhysicsStep);
    inPhysicsStep_ = false;
  }

  // 3. before the first frame
  FlushStarts();

  // 4. frame, routines, delayed calls, late frame
  for (size_t i = 0, n = frameList_.size(); i < n; ++i) {
    Component* c = frameList_[i];
    // A component created in an onFrame of frame 10 is not started yet, so its onStart and first
    // onFrame come in frame 11.
    if (c->started_ && c->isActiveAndEnabled()) c->onFrame();
  }
  ResumeRoutines(detail::WaitKind::Frame);
  RunDueInvokes();
  for (size_t i = 0, n = lateList_.size(); i < n; ++i) {
    Component* c = lateList_[i];
    if (c->started_ && c->isActiveAndEnabled()) c->onLateFrame();
  }

  // 5. render, end of frame
  ForEachService([](Service& s) { s.OnBeforeRender(); });
  ForEachService([](Service& s) { s.OnRender(); });
  ForEachService([](Service& s) { s.OnAfterRender(); });
  ResumeRoutines(detail::WaitKind::EndOfFrame);
  ForEachService([](Service& s) { s.OnEndOfFrame(); });

  // 6. destruction, scene load
  ProcessDestroyQueue();
  if (!pendingScene_.empty()) {
    const std::string next = std::move(pendingScene_);
    // Emptied before the load, so a LoadScene call from the new scene's builder stands as a fresh
    // request for the next frame.
    pendingScene_.clear();
    DoLoadScene(next);
  }
}

// ---------------------------------------------------------------------- routine frame allocator

namespace detail {
namespace {

// Coroutine frames are recycled by size class. Routines live on the main thread only.
constexpr std::size_t kClassBytes = 64;
constexpr std::size_t kClasses = 64;  // up to 4 KiB; larger frames use the heap directly

struct FramePool {
  std::vector<void*> free[kClasses];
  ~FramePool() {
    for (auto& list : free) {
      for (void* p : list) ::operator delete(p);
    }
  }
};

FramePool& Pool() {
  static FramePool pool;
  return pool;
}

}  // namespace

void* AllocateRoutineFrame(std::size_t size) {
  // Rounds up to whole classes: 100 bytes give class 2, a block of 128. Class 63 is the last one
  // pooled, so frames above 4032 bytes go to the heap.
  const std::size_t cls = (size + kClassBytes - 1) / kClassBytes;
  if (cls >= kClasses) return ::operator new(size);
  auto& list = Pool().free[cls];
  if (!list.empty()) {
    void* p = list.back();
    list.pop_back();
    return p;
  }
  // Allocates the full class size rather than the size asked for, so the block can later serve any
  // frame of its class.
  return ::operator new(cls* kClassBytes);
}

// The size must be the one given at allocation, because the class, and with it the choice between
// pool and heap, is worked out from it again.
void FreeRoutineFrame(void* p, std::size_t size) {
  const std::size_t cls = (size + kClassBytes - 1) / kClassBytes;
  if (cls >= kClasses) {
    ::operator delete(p);
    return;
  }
  Pool().free[cls].push_back(p);
}

}  // namespace detail
}  // namespace qm
