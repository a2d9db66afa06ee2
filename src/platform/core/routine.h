// Timed routines: C++20 coroutines that wait for game time, the next frame, the next physics
// step or the end of the frame. A routine belongs to the component that started it and stops
// when that component's object is deactivated or destroyed.
//
//   Routine Blink() {
//     for (;;) { Toggle(); co_await WaitForSeconds{0.5f}; }
//   }
//   StartRoutine(Blink());
//
// A routine may await another routine: the inner one runs to its end first. Coroutine frames
// come from a recycling allocator, so starting and resuming routines in a warm scene does not
// touch the heap.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/core/coroutine.h"

namespace qm {

class Engine;
class Component;
class Object;

struct WaitForSeconds {
  float seconds = 0;  // game seconds; 0 or less resumes on the next frame
};
struct NextFrame {};
struct NextPhysicsStep {};
struct EndOfFrame {};

namespace detail {

enum class WaitKind : uint8_t { None, Seconds, Frame, PhysicsStep, EndOfFrame };

// The scheduler's record of one running routine (shared by the routines it awaits).
struct RoutineState {
  std::coroutine_handle<> root;
  std::coroutine_handle<> resume;  // the innermost routine to continue
  WaitKind wait = WaitKind::None;
  double wakeTime = 0;
  uint64_t waitFrame = 0;  // the frame in which the current wait began
  Engine* engine = nullptr;
  Component* owner = nullptr;
  Object* ownerObject = nullptr;
  uint32_t generation = 0;
  bool running = false;
  bool stopped = false;
  bool done = false;
  bool inUse = false;
};

void* AllocateRoutineFrame(std::size_t size);
void FreeRoutineFrame(void* p, std::size_t size);
double RoutineNow(const Engine& engine);

}  // namespace detail

class [[nodiscard]] Routine {
 public:
  struct promise_type {
    detail::RoutineState* state = nullptr;
    std::coroutine_handle<> continuation;

    static void* operator new(std::size_t size) { return detail::AllocateRoutineFrame(size); }
    static void operator delete(void* p, std::size_t size) { detail::FreeRoutineFrame(p, size); }

    Routine get_return_object() {
      return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
    }
    std::suspend_always initial_suspend() noexcept { return {}; }
    struct FinalAwaiter {
      bool await_ready() noexcept { return false; }
      std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept {
        promise_type& p = h.promise();
        if (p.continuation) return p.continuation;
        if (p.state) p.state->done = true;
        return std::noop_coroutine();
      }
      void await_resume() noexcept {}
    };
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { throw; }

    struct WaitAwaiter {
      detail::RoutineState* state;
      detail::WaitKind kind;
      double wakeTime;
      bool await_ready() const noexcept { return state == nullptr; }
      void await_suspend(std::coroutine_handle<> h) noexcept {
        state->resume = h;
        state->wait = kind;
        state->wakeTime = wakeTime;
      }
      void await_resume() const noexcept {}
    };
    WaitAwaiter await_transform(WaitForSeconds w) {
      if (!state) return {nullptr, detail::WaitKind::None, 0};
      if (w.seconds <= 0) return {state, detail::WaitKind::Frame, 0};
      return {state, detail::WaitKind::Seconds, detail::RoutineNow(*state->engine) + w.seconds};
    }
    WaitAwaiter await_transform(NextFrame) { return {state, detail::WaitKind::Frame, 0}; }
    WaitAwaiter await_transform(NextPhysicsStep) {
      return {state, detail::WaitKind::PhysicsStep, 0};
    }
    WaitAwaiter await_transform(EndOfFrame) { return {state, detail::WaitKind::EndOfFrame, 0}; }
    Routine&& await_transform(Routine&& inner) { return std::move(inner); }
  };

  Routine() = default;
  Routine(Routine&& o) noexcept : handle_(std::exchange(o.handle_, {})) {}
  Routine& operator=(Routine&& o) noexcept {
    if (this != &o) {
      if (handle_) handle_.destroy();
      handle_ = std::exchange(o.handle_, {});
    }
    return *this;
  }
  Routine(const Routine&) = delete;
  Routine& operator=(const Routine&) = delete;
  ~Routine() {
    if (handle_) handle_.destroy();
  }

  // Awaiting a routine runs it inside the awaiting one.
  struct InnerAwaiter {
    std::coroutine_handle<promise_type> inner;
    bool await_ready() const noexcept { return !inner || inner.done(); }
    std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> outer) noexcept {
      inner.promise().state = outer.promise().state;
      inner.promise().continuation = outer;
      return inner;
    }
    void await_resume() const noexcept {}
  };
  InnerAwaiter operator co_await() && noexcept { return {handle_}; }

  // Hands the coroutine to the scheduler.
  std::coroutine_handle<promise_type> Release() { return std::exchange(handle_, {}); }

 private:
  explicit Routine(std::coroutine_handle<promise_type> h) : handle_(h) {}
  std::coroutine_handle<promise_type> handle_;
};

// Names a started routine so it can be stopped; harmless after the routine ended.
struct RoutineId {
  detail::RoutineState* state = nullptr;
  uint32_t generation = 0;
};

}  // namespace qm
