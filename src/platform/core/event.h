// Events with add, remove and raise. A listener may remove itself or any other listener while
// the event is being raised; listeners added during a raise are first called on the next one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <utility>

namespace qm {

class Subscription;

namespace detail {
struct EventBase {
  virtual ~EventBase() = default;
  virtual void RemoveListener(uint64_t id) = 0;
};
}  // namespace detail

// Removes its listener when it goes (or on Reset). Safe to outlive the event.
class Subscription {
 public:
  Subscription() = default;
  Subscription(std::weak_ptr<detail::EventBase*> event, uint64_t id)
      : event_(std::move(event)), id_(id) {}
  Subscription(Subscription&& o) noexcept : event_(std::move(o.event_)), id_(o.id_) { o.id_ = 0; }
  Subscription& operator=(Subscription&& o) noexcept {
    if (this != &o) {
      Reset();
      event_ = std::move(o.event_);
      id_ = o.id_;
      o.id_ = 0;
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  void Reset() {
    if (id_ != 0) {
      if (auto e = event_.lock()) (*e)->RemoveListener(id_);
    }
    id_ = 0;
    event_.reset();
  }
  bool active() const { return id_ != 0 && !event_.expired(); }

 private:
  std::weak_ptr<detail::EventBase*> event_;
  uint64_t id_ = 0;
};

template <class... Args>
class Event final : public detail::EventBase {
 public:
  using Listener = std::function<void(Args...)>;

  Event() : self_(std::make_shared<detail::EventBase*>(this)) {}
  Event(const Event&) = delete;
  Event& operator=(const Event&) = delete;
  ~Event() override = default;

  // Returns the listener's id; keep the Subscription from Subscribe() for automatic removal.
  uint64_t Add(Listener fn) {
    const uint64_t id = ++lastId_;
    listeners_.push_back({id, std::move(fn)});
    return id;
  }
  [[nodiscard]] Subscription Subscribe(Listener fn) {
    return Subscription(self_, Add(std::move(fn)));
  }

  void Remove(uint64_t id) { RemoveListener(id); }

  void Raise(Args... args) {
    ++raiseDepth_;
    const size_t count = listeners_.size();
    for (size_t i = 0; i < count; ++i) {
      if (listeners_[i].id == 0) continue;  // removed during this raise
      listeners_[i].fn(args...);
    }
    if (--raiseDepth_ == 0 && needsCompact_) Compact();
  }

  size_t size() const {
    size_t n = 0;
    for (const auto& l : listeners_) n += l.id != 0;
    return n;
  }
  void Clear() {
    for (auto& l : listeners_) l.id = 0;
    needsCompact_ = true;
    if (raiseDepth_ == 0) Compact();
  }

  void RemoveListener(uint64_t id) override {
    for (auto& l : listeners_) {
      if (l.id == id) {
        l.id = 0;
        needsCompact_ = true;
        break;
      }
    }
    if (raiseDepth_ == 0) Compact();
  }

 private:
  struct Entry {
    uint64_t id;
    Listener fn;
  };
  void Compact() {
    std::erase_if(listeners_, [](const Entry& e) { return e.id == 0; });
    needsCompact_ = false;
  }

  std::shared_ptr<detail::EventBase*> self_;
  // A deque keeps the listener being called in place when another is added during a raise.
  std::deque<Entry> listeners_;
  uint64_t lastId_ = 0;
  int raiseDepth_ = 0;
  bool needsCompact_ = false;
};

}  // namespace qm
