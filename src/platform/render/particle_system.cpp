// Particle systems: emission (rate and bursts), shapes, start values, gravity, colour over
// lifetime, world or local simulation, collisions with the scene's 2D colliders. Particles live
// in a buffer reserved at creation; a warm system allocates nothing.
#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/physics/physics.h"
#include "platform/render/detail/rasteriser.h"
#include "platform/render/render.h"

namespace qm {
namespace {

// Emits, moves, collides and draws the particles of one emitter. The constructor cleans its copy
// of the settings; then each frame Simulate spawns new particles, ages and moves the live ones,
// and finally reports what they hit, and Draw reads the result. Live particles fill the first
// count_ slots of particles_, and a dead one is overwritten by the last, so their order changes.
// Collision events last until the next simulation step clears them.
constexpr float kGravity = 9.81f;  // world units per second squared
constexpr size_t kMaxCollisionEvents = 256;

float Pick(Random& rng, FloatRange r) {
  return r.min == r.max ? r.min : rng.Range(std::min(r.min, r.max), std::max(r.min, r.max));
}

bool BadRange(FloatRange r) { return mathf::IsBad(r.min) || mathf::IsBad(r.max); }

}  // namespace

ParticleSystem::ParticleSystem(const ParticleSystemDef& def) : def_(def) {
  // Numbers from data: anything not finite falls back to the default with a warning.
  const ParticleSystemDef fallback;
  auto fixRange = [](FloatRange& r, FloatRange d, const char* what) {
    if (BadRange(r)) {
      Log::Warning("render", std::string("Particle ") + what + " is not a number");
      r = d;
    }
  };
  fixRange(def_.startLifetime, fallback.startLifetime, "lifetime");
  fixRange(def_.startSpeed, fallback.startSpeed, "speed");
  fixRange(def_.startSize, fallback.startSize, "size");
  auto fixFloat = [](float& v, float d, const char* what) {
    if (mathf::IsBad(v)) {
      Log::Warning("render", std::string("Particle ") + what + " is not a number");
      v = d;
    }
  };
  fixFloat(def_.duration, fallback.duration, "duration");
  fixFloat(def_.gravityModifier, 0, "gravity");
  fixFloat(def_.rateOverTime, fallback.rateOverTime, "rate");
  fixFloat(def_.radius, fallback.radius, "radius");
  fixFloat(def_.collision.bounce, 0, "bounce");
  fixFloat(def_.collision.lifetimeLoss, 1, "lifetime loss");
  // A duration of 0 would turn cycleTime_ into NaN at the fmod in Simulate.
  if (def_.duration <= 0) def_.duration = fallback.duration;
  // Must come before burstDone_ is sized below, as the two lists share their indices.
  std::erase_if(def_.bursts, [](const ParticleBurst& b) { return mathf::IsBad(b.time); });
  emissionEnabled_ = def_.emission;
  particles_.resize(std::max<size_t>(1, def_.maxParticles));
  collisions_.reserve(kMaxCollisionEvents);
  hitObjects_.reserve(32);
  burstDone_.reserve(16);
  burstDone_.assign(def_.bursts.size(), false);
  SetSortingOrder(def_.sortingOrder);
  if (def_.sortingLayer != "Default") SetSortingLayerNameLater(def_.sortingLayer);
}

void ParticleSystem::onCreate() {
  Drawable::onCreate();
  if (def_.playOnAwake) Play();
}

void ParticleSystem::Play() {
  if (playing_) return;
  playing_ = true;
  cycleTime_ = 0;
  emitAccumulator_ = 0;
  std::fill(burstDone_.begin(), burstDone_.end(), false);
}

// Ends the cycle's emission only: live particles go on until they age out, and Emit still works.
void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Clear() { count_ = 0; }

void ParticleSystem::Emit(int count) {
  for (int i = 0; i < count; ++i) Spawn(Pick(engine().random(), def_.startLifetime));
}

void ParticleSystem::Emit(int count, float lifetime) {
  if (mathf::IsBad(lifetime)) return;
  for (int i = 0; i < count; ++i) Spawn(lifetime);
}

void ParticleSystem::SetRateOverTime(float perSecond) {
  if (mathf::IsBad(perSecond) || perSecond < 0) return;
  def_.rateOverTime = perSecond;
}

ParticleBurst ParticleSystem::GetBurst(int index) const {
  if (index < 0 || index >= int(def_.bursts.size())) return {};
  return def_.bursts[size_t(index)];
}

void ParticleSystem::SetBurst(int index, ParticleBurst burst) {
  if (index < 0 || index > int(def_.bursts.size()) || mathf::IsBad(burst.time)) {
    Log::Warning("render", "Particle burst index out of range");
    return;
  }
  if (index == int(def_.bursts.size())) {
    def_.bursts.push_back(burst);
    burstDone_.push_back(false);
  } else {
    def_.bursts[size_t(index)] = burst;
    // The new burst can fire in the current cycle, at the next step if its time has already
    // passed.
    burstDone_[size_t(index)] = false;
  }
}

void ParticleSystem::SetShapeRadius(float radius) {
  if (mathf::IsBad(radius) || radius < 0) return;
  def_.radius = radius;
}

void ParticleSystem::SetColorOverLifetime(MinMaxGradient gradient) {
  def_.colorOverLifetime = std::move(gradient);
  def_.colorOverLifetimeEnabled = true;
}

Vec3 ParticleSystem::EmitterPosition() const { return transform().position(); }

void ParticleSystem::Spawn(float lifetime) {
  // When the buffer is full, new particles are dropped; live ones are never replaced.
  if (count_ >= particles_.size() || lifetime <= 0) return;
  Random& rng = engine().random();
  Vec3 local{0, 0, 0}, dir{0, 1, 0};
  switch (def_.shape) {
    case ParticleShape::Circle: {
      const float a = rng.Range(0.0f, 2.0f * mathf::kPi);
      // The square root spreads particles evenly over the area: a random 0.25 gives half the
      // radius, and the disc inside that holds a quarter of the area.
      const float r = def_.emitFromEdge ? def_.radius : def_.radius * std::sqrt(rng.Value());
      dir = {std::cos(a), std::sin(a), 0};
      local = dir * r;
      break;
    }
    case ParticleShape::Line:
      local = {0, 0, rng.Range(-def_.radius, def_.radius)};
      dir = {0, 1, 0};
      break;
    case ParticleShape::Point: {
      const float a = rng.Range(0.0f, 2.0f * mathf::kPi);
      dir = {std::cos(a), std::sin(a), 0};
      break;
    }
  }
  Particle& p = particles_[count_++];
  const float speed = Pick(rng, def_.startSpeed);
  if (def_.worldSpace) {
    const Transform& t = transform();
    p.position = t.TransformPoint(local);
    Vec3 d = t.TransformDirection(dir);
    // A turned emitter can tilt the direction out of the plane. Dividing by the remaining length
    // keeps the full speed in x and y; a direction straight along z gives no movement.
    d.z = 0;
    const float len = d.Length();
    p.velocity = len > 1e-6f ? d * (speed / len) : Vec3{0, 0, 0};
  } else {
    p.position = local;
    p.velocity = dir * speed;
  }
  p.age = 0;
  p.lifetime = lifetime;
  // Kept apart from lifetime, which collisions shorten, so that each hit takes a share of the
  // original span.
  p.startLifetime = lifetime;
  p.size = std::max(0.0f, Pick(rng, def_.startSize));
  p.color = def_.startColor == def_.startColorMax
                ? def_.startColor
                : mathf::Lerp(def_.startColor, def_.startColorMax, rng.Value());
  // Fixed for life, so the particle keeps to one blend of the two lifetime gradients instead of
  // flickering.
  p.mix = rng.Value();
}

void ParticleSystem::onFrame() { Simulate(engine().deltaTime()); }

void ParticleSystem::Simulate(float dt) {
  if (mathf::IsBad(dt) || dt < 0) return;
  if (playing_) {
    cycleTime_ += dt;
    if (emissionEnabled_ && def_.rateOverTime > 0) {
      emitAccumulator_ += def_.rateOverTime * dt;
      // Whole particles are emitted and the fraction carries over: rate 10 at 0.25 s gives 2.5, so
      // 2 now, and the 0.5 left makes 3 in the next step.
      const int n = int(emitAccumulator_);
      emitAccumulator_ -= float(n);
      Emit(n);
    }
    if (emissionEnabled_) {
      // Runs before the cycle wraps below, so a burst close to its end isn't skipped by a long
      // step.
      for (size_t i = 0; i < def_.bursts.size(); ++i) {
        if (!burstDone_[i] && def_.bursts[i].time <= cycleTime_) {
          burstDone_[i] = true;
          Emit(def_.bursts[i].count);
        }
      }
    }
    if (cycleTime_ >= def_.duration) {
      if (def_.looping) {
        // Keeps the overshoot: 5.2 in a cycle of 5 goes on at 0.2. Bursts due by then fire in the
        // next step.
        cycleTime_ = std::fmod(cycleTime_, def_.duration);
        std::fill(burstDone_.begin(), burstDone_.end(), false);
      } else {
        playing_ = false;
      }
    }
  }

  collisions_.clear();
  hitObjects_.clear();
  const PhysicsWorld* world =
      def_.collision.enabled ? engine().FindSceneService<PhysicsWorld>() : nullptr;
  const float fall = -kGravity * def_.gravityModifier * dt;
  for (size_t i = 0; i < count_;) {
    Particle& p = particles_[i];
    p.age += dt;
    if (p.age >= p.lifetime) {
      // The last live particle moves into this slot, and i stays so that it gets its own turn.
      p = particles_[--count_];
      continue;
    }
    p.velocity.y += fall;
    const Vec3 step = p.velocity * dt;
    bool dead = false;
    if (world && def_.worldSpace) {
      const float dist = step.xy().Length();
      if (dist > 0) {
        // The ray covers this step's whole path, so a thin collider between the two positions is
        // noticed too.
        const std::optional<RaycastHit2D> hit = world->Raycast(
            p.position.xy(), step.xy() / dist, dist, def_.collision.collidesWith, false);
        if (hit && hit->collider) {
          Object& other = hit->collider->object();
          if (def_.collision.sendCollisionMessages && collisions_.size() < kMaxCollisionEvents) {
            collisions_.push_back(
                {Vec3{hit->point, p.position.z}, Vec3{hit->normal, 0}, p.velocity, &other});
            // Each object is listed once however many particles hit it, and the list stops at its
            // reserved room so that it never allocates.
            if (std::find(hitObjects_.begin(), hitObjects_.end(), &other) == hitObjects_.end() &&
                hitObjects_.size() < hitObjects_.capacity()) {
              hitObjects_.push_back(&other);
            }
          }
          // A loss of 0.25 with a start lifetime of 2 takes 0.5 per hit; a loss of 1 kills at the
          // first.
          p.lifetime -= p.startLifetime * mathf::Clamp01(def_.collision.lifetimeLoss);
          dead = p.age >= p.lifetime;
          // Reflect, keeping `bounce` of the speed along the normal; rest just off the surface.
          const Vec2 n = hit->normal;
          const Vec2 v = p.velocity.xy();
          const float vn = Vec2::Dot(v, n);
          // Velocity (3, -4) on a floor with normal (0, 1) and bounce 0.5: vn is -4, so 6 is added
          // to y, giving (3, 2).
          const Vec2 reflected = v - n * (vn * (1.0f + mathf::Clamp01(def_.collision.bounce)));
          p.velocity = {reflected.x, reflected.y, p.velocity.z};
          // The rest of the step is given up on a hit. The small gap keeps the next ray from
          // starting on the surface itself.
          p.position = {hit->point.x + n.x * 0.001f, hit->point.y + n.y * 0.001f, p.position.z};
        } else {
          p.position += step;
        }
      }
    } else {
      p.position += step;
    }
    if (dead) {
      p = particles_[--count_];
      continue;
    }
    ++i;
  }
  // Called after the loop, when the particles and events are settled, so a listener can use
  // GetCollisionEvents or Emit.
  if (collisionListener_) {
    for (Object* other : hitObjects_) collisionListener_(*other);
  }
}

size_t ParticleSystem::GetCollisionEvents(const Object* other,
                                          std::vector<ParticleCollisionEvent>& out) const {
  out.clear();
  for (const ParticleCollisionEvent& e : collisions_) {
    if (!other || e.other == other) out.push_back(e);
  }
  return out.size();
}

void ParticleSystem::Draw(detail::Rasteriser& raster) {
  const float k = raster.pixelsPerUnit();
  detail::DrawParams params;
  const Transform& t = transform();
  for (size_t i = 0; i < count_; ++i) {
    const Particle& p = particles_[i];
    Color c = p.color;
    // Collisions shorten lifetime, so a hit also moves the particle forward in its gradient.
    if (def_.colorOverLifetimeEnabled)
      c = c * def_.colorOverLifetime.Evaluate(p.age / p.lifetime, p.mix);
    if (c.a <= 0) continue;
    const Vec3 world = def_.worldSpace ? p.position : t.TransformPoint(p.position);
    const Vec2 f = raster.WorldToFrame(world.xy());
    if (def_.sprite && def_.sprite->atlas) {
      const Sprite& s = *def_.sprite;
      // The size is the drawn width in world units: 0.5 at 100 pixels per unit is 50 pixels, so a
      // 25-texel sprite is scaled by 2. The same scale on y keeps its proportions.
      const float scale = p.size * k / float(std::max(1, s.width));
      detail::Affine m;
      m.ux = scale;
      m.vy = scale;
      m.ox = f.x - s.pivot.x * s.width * scale;
      m.oy = f.y - s.pivot.y * s.height * scale;
      params.tint = c;
      raster.DrawQuad(s.atlas->image(), s.x, s.y, s.width, s.height, m, params);
    } else {
      const int sizePx = std::max(1, int(std::lround(p.size * k)));
      // Rounds the corner to a whole pixel, with the bias settling ties: centre 10 and size 5 give
      // 8.02, so the square covers pixels 8 to 12.
      const int x0 = int(std::floor(f.x - sizePx * 0.5f + 0.5f + detail::kSampleBias));
      const int y0 = int(std::floor(f.y - sizePx * 0.5f + 0.5f + detail::kSampleBias));
      raster.FillRect(x0, y0, x0 + sizePx, y0 + sizePx, c, params);
    }
  }
}

}  // namespace qm
