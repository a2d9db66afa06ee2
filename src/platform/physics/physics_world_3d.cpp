// The 3D overlap pairs: every trigger against every other collider, once per physics step.
#include <algorithm>
#include <cmath>

#include "platform/physics/detail/physics_impl.h"

namespace qm::detail {

// Places the collider in world space for the overlap test. The center offset is scaled with the
// signed scale, so a mirrored object moves its offset to the other side, while sizes use absolute
// scale and never turn negative.
Volume3D VolumeOf3D(const Collider3D& c) {
  const Transform& t = c.object().transform();
  const Vec3 s = t.lossyScale();
  const Vec3 abs{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
  const Quat r = t.rotation();
  Volume3D v;
  v.center = t.position() + r * Vec3::Scale(c.center(), s);
  if (c.shape() == Shape3D::Sphere) {
    v.sphere = true;
    // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.5 at scale
    // (1, -3, 2) becomes 1.5.
    v.radius = std::fabs(c.radius()) * std::max(abs.x, std::max(abs.y, abs.z));
  } else {
    v.axes[0] = r * Vec3{1, 0, 0};
    v.axes[1] = r * Vec3{0, 1, 0};
    v.axes[2] = r * Vec3{0, 0, 1};
    const Vec3 size = c.size();
    v.halfExtents =
        Vec3{std::fabs(size.x) * abs.x, std::fabs(size.y) * abs.y, std::fabs(size.z) * abs.z} *
        0.5f;
  }
  return v;
}

namespace {

// A trigger with an overlap tag only sees objects of that tag.
bool Accepts(const Collider3D& trigger, const Collider3D& other) {
  return trigger.overlapTag().empty() || other.CompareTag(trigger.overlapTag());
}

}  // namespace

void PhysicsImpl::Add3D(Collider3D& c) {
  if (c.registered_) return;
  c.registered_ = true;
  c.world_ = &owner;
  Entry3D e;
  e.collider = &c;
  e.id = nextId++;
  entries3D.push_back(e);
  // Overlaps carried through a scene load resume as already entered.
  for (const Collider3D::Carried& k : c.carried_) {
    // The expired test has to come first, since the checks after it read through the partner
    // pointer. A partner not registered in this same world yields no pair here.
    if (k.partnerLife.expired() || !k.partner->registered_ || k.partner->world_ != &owner) continue;
    uint32_t partnerId = 0;
    for (const Entry3D& x : entries3D) {
      if (x.collider == k.partner) partnerId = x.id;
    }
    Pair3D p;
    const bool meFirst = e.id < partnerId;
    p.idA = meFirst ? e.id : partnerId;
    p.idB = meFirst ? partnerId : e.id;
    p.a = meFirst ? &c : k.partner;
    p.b = meFirst ? k.partner : &c;
    // Marked as entered, the pair sends no second enter on the next step, yet still sends an exit
    // if the overlap is gone by then.
    p.entered = true;
    // Inserting at the lower bound keeps pairs3D sorted, which the merge and the binary search in
    // Step3D depend on.
    pairs3D.insert(std::lower_bound(pairs3D.begin(), pairs3D.end(), p), p);
  }
  c.carried_.clear();
}

void PhysicsImpl::Remove3D(Collider3D& c, bool notify) {
  if (!c.registered_) return;
  EndPairs3DOf(c, notify && !unloading);
  std::erase_if(entries3D, [&](const Entry3D& e) { return e.collider == &c; });
  c.registered_ = false;
}

// Takes the pairs out of the list first and delivers afterwards, because a handler may add or
// remove colliders and so change pairs3D. Pairs whose enter was never delivered vanish without an
// exit.
void PhysicsImpl::EndPairs3DOf(const Collider3D& c, bool notify) {
  std::vector<Event3D> ended;
  std::erase_if(pairs3D, [&](const Pair3D& p) {
    if (p.a != &c && p.b != &c) return false;
    if (p.entered) ended.push_back({false, p});
    return true;
  });
  if (!notify) return;
  for (const Event3D& e : ended) Deliver3D(e);
}

void PhysicsImpl::Step3D() {
  if (entries3D.empty() && pairs3D.empty()) return;
  bool anyTrigger = false;
  for (Entry3D& e : entries3D) {
    e.live = e.collider->isActiveAndEnabled();
    if (e.live) e.volume = VolumeOf3D(*e.collider);
    anyTrigger = anyTrigger || (e.live && e.collider->isTrigger());
  }
  scratchPairs3D.clear();
  // With no live trigger the new list stays empty, and the merge below then ends every old pair.
  if (anyTrigger) {
    for (size_t i = 0; i < entries3D.size(); ++i) {
      const Entry3D& a = entries3D[i];
      if (!a.live) continue;
      for (size_t j = i + 1; j < entries3D.size(); ++j) {
        const Entry3D& b = entries3D[j];
        if (!b.live) continue;
        const Collider3D& ca = *a.collider;
        const Collider3D& cb = *b.collider;
        if (!ca.isTrigger() && !cb.isTrigger()) continue;
        if (&ca.object() == &cb.object()) continue;
        // When both are triggers, each has to accept the other's tag, or there is no pair.
        if (ca.isTrigger() && !Accepts(ca, cb)) continue;
        if (cb.isTrigger() && !Accepts(cb, ca)) continue;
        if (!Overlap(a.volume, b.volume)) continue;
        Pair3D p;
        // The lower id goes first, so the same two colliders give the same key on every step
        // whatever their order in entries3D.
        const bool swap = a.id > b.id;
        p.idA = swap ? b.id : a.id;
        p.idB = swap ? a.id : b.id;
        p.a = swap ? b.collider : a.collider;
        p.b = swap ? a.collider : b.collider;
        scratchPairs3D.push_back(p);
      }
    }
  }
  std::sort(scratchPairs3D.begin(), scratchPairs3D.end());

  events3D.clear();
  // Walks both sorted lists together. With old pairs P, Q and new pairs Q, R, P gets an exit, Q
  // carries its entered flag over and R is left to enter. Exits are queued here and enters after
  // the loop, so exits are delivered first.
  size_t i = 0, j = 0;
  while (i < pairs3D.size() || j < scratchPairs3D.size()) {
    if (j == scratchPairs3D.size() || (i < pairs3D.size() && pairs3D[i] < scratchPairs3D[j])) {
      if (pairs3D[i].entered) events3D.push_back({false, pairs3D[i]});
      ++i;
    } else if (i == pairs3D.size() || scratchPairs3D[j] < pairs3D[i]) {
      ++j;
    } else {
      scratchPairs3D[j].entered = pairs3D[i].entered;
      ++i;
      ++j;
    }
  }
  for (const Pair3D& p : scratchPairs3D) {
    if (!p.entered) events3D.push_back({true, p});
  }
  pairs3D.swap(scratchPairs3D);

  for (size_t k = 0; k < events3D.size(); ++k) {
    Event3D e = events3D[k];
    if (e.enter) {
      // An earlier handler in this loop may have removed the pair, so an enter goes out only if
      // the pair is still listed and not yet entered. The flag is set before delivery so that a
      // collider removed inside the handler still causes an exit.
      auto it = std::lower_bound(pairs3D.begin(), pairs3D.end(), e.pair);
      if (it == pairs3D.end() || !it->SameKey(e.pair) || it->entered) continue;
      it->entered = true;
    }
    Deliver3D(e);
  }
}

void PhysicsImpl::Deliver3D(const Event3D& e) {
  Collider3D* ca = e.pair.a;
  Collider3D* cb = e.pair.b;
  // Runs once for each side of the pair. The component count is read again on each pass because a
  // handler can change the list, and components not yet created are passed over.
  auto notify = [&](Object& object, Collider3D& other) {
    if (object.destroyed() || !object.activeInHierarchy()) return;
    const auto& comps = object.components();
    for (size_t i = 0; i < comps.size(); ++i) {
      Component* c = comps[i].get();
      if (!c->created()) continue;
      e.enter ? c->onTriggerEnter3D(other) : c->onTriggerExit3D(other);
    }
  };
  notify(ca->object(), *cb);
  notify(cb->object(), *ca);
}

}  // namespace qm::detail

namespace qm {

size_t PhysicsWorld::overlapPairCount3D() const {
  size_t n = 0;
  // Counts pairs whose enter has been reached, leaving out those still waiting in the event queue.
  for (const detail::Pair3D& p : impl_->pairs3D) n += p.entered ? 1 : 0;
  return n;
}

}  // namespace qm
