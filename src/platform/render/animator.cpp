// The animation controller: clips of sprite frames and property curves, states switched by
// transitions on bool parameters and triggers, playback speed, events that call named methods.
#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/render/render.h"

namespace qm {

// --------------------------------------------------------------------------------- clips

float AnimationCurve::Evaluate(float time) const {
  // Holds the first value before the first key and the last value after the last one. Keys are
  // expected in ascending time, since the ends are taken from front and back.
  if (keys.empty()) return 0;
  if (time <= keys.front().time) return keys.front().value;
  if (time >= keys.back().time) return keys.back().value;
  for (size_t i = 1; i < keys.size(); ++i) {
    if (time <= keys[i].time) {
      const CurveKey& a = keys[i - 1];
      const CurveKey& b = keys[i];
      const float span = b.time - a.time;
      // Linear blend between the two neighbours: with keys (0, 0) and (2, 10), time 0.5 gives 0 +
      // 10 * 0.25 = 2.5.
      return span <= 0 ? b.value : a.value + (b.value - a.value) * ((time - a.time) / span);
    }
  }
  // A NaN time fails every comparison above and ends up here.
  return keys.back().value;
}

AnimationClip AnimationClip::FromFrames(std::string name, const std::vector<const Sprite*>& frames,
                                        float fps, bool loop) {
  AnimationClip clip;
  clip.name = std::move(name);
  clip.loop = loop;
  if (mathf::IsBad(fps) || fps <= 0) fps = 12;
  for (size_t i = 0; i < frames.size(); ++i) clip.sprites.push_back({float(i) / fps, frames[i]});
  // The length counts the last frame's own display time. Four frames at 8 fps start at 0, 0.125,
  // 0.25 and 0.375, and the clip lasts 0.5; without this a loop would wrap the moment the last
  // frame appeared.
  clip.length = float(frames.size()) / fps;
  return clip;
}

AnimationClip AnimationClip::FromSequence(const SpriteSequence& sequence) {
  return FromFrames(sequence.name, sequence.frames, sequence.fps, sequence.loop);
}

// An explicit length wins. Otherwise the clip ends at its latest sprite key, curve key or event,
// and an empty clip lasts 0.
float AnimationClip::Duration() const {
  if (length > 0) return length;
  float end = 0;
  for (const SpriteKey& k : sprites) end = std::max(end, k.time);
  for (const AnimationCurve& c : curves) {
    if (!c.keys.empty()) end = std::max(end, c.keys.back().time);
  }
  for (const AnimationEvent& e : events) end = std::max(end, e.time);
  return end;
}

// ------------------------------------------------------------------------------ Animator

Animator::Animator(std::shared_ptr<const AnimatorController> controller) {
  SetController(std::move(controller));
}

// Resets all playback: values_ is rebuilt with one entry per parameter, in the same order, so an
// index from FindParameter fits both lists. With a null controller state_ stays -1, which the
// other methods take as nothing to play.
void Animator::SetController(std::shared_ptr<const AnimatorController> controller) {
  controller_ = std::move(controller);
  values_.clear();
  state_ = -1;
  if (!controller_) return;
  for (const AnimatorParameter& p : controller_->parameters) {
    // Triggers start unset whatever their default says; only bools use it.
    values_.push_back(p.type == ParameterType::Bool && p.defaultValue);
  }
  int start = controller_->defaultState.empty() ? 0 : FindState(controller_->defaultState);
  if (start < 0 && !controller_->states.empty()) {
    Log::Warning("render", "Animator: default state " + controller_->defaultState +
                               " not found; starting in the first state");
    start = 0;
  }
  // Enters the state without posing the object. The constructor comes through here too, and the
  // pose follows from onCreate or the next Step.
  if (start >= 0 && start < int(controller_->states.size())) Enter(start, 0);
}

int Animator::FindState(std::string_view name) const {
  if (!controller_) return -1;
  for (size_t i = 0; i < controller_->states.size(); ++i) {
    if (controller_->states[i].name == name) return int(i);
  }
  return -1;
}

int Animator::FindParameter(std::string_view name) const {
  if (!controller_) return -1;
  for (size_t i = 0; i < controller_->parameters.size(); ++i) {
    if (controller_->parameters[i].name == name) return int(i);
  }
  return -1;
}

void Animator::SetBool(std::string_view name, bool value) {
  const int i = FindParameter(name);
  if (i < 0) {
    Log::Warning("render", "Animator: no parameter " + std::string(name));
    return;
  }
  values_[size_t(i)] = value;
}

bool Animator::GetBool(std::string_view name) const {
  const int i = FindParameter(name);
  // An unknown name reads as false without a warning, unlike SetBool.
  return i >= 0 && values_[size_t(i)];
}

// A trigger is stored as an ordinary bool. What sets it apart is that TryTransitions clears it
// once a transition that tested it is taken.
void Animator::SetTrigger(std::string_view name) { SetBool(name, true); }

void Animator::ResetTrigger(std::string_view name) { SetBool(name, false); }

void Animator::SetSpeed(float speed) {
  if (mathf::IsBad(speed)) {
    Log::Warning("render", "Animator: speed is not a number; kept the old one");
    return;
  }
  speed_ = speed;
}

void Animator::Play(std::string_view state, float normalizedTime) {
  const int i = FindState(state);
  if (i < 0) {
    Log::Warning("render", "Animator: no state " + std::string(state));
    return;
  }
  if (mathf::IsBad(normalizedTime)) normalizedTime = 0;
  const auto& clip = controller_->states[size_t(i)].clip;
  // Turns the fraction into seconds: 0.5 of a 2 second clip starts at 1. Playing the current state
  // restarts it, and a state without a clip starts at 0.
  Enter(i, clip ? normalizedTime * clip->Duration() : 0);
  // Shows the new pose right away instead of at the next Step.
  Apply();
}

std::string_view Animator::currentStateName() const {
  if (!controller_ || state_ < 0) return {};
  return controller_->states[size_t(state_)].name;
}

float Animator::normalizedTime() const {
  if (!controller_ || state_ < 0) return 0;
  const auto& clip = controller_->states[size_t(state_)].clip;
  const float d = clip ? clip->Duration() : 0;
  return d > 0 ? stateTime_ / d : 0;
}

void Animator::Enter(int state, float time) {
  state_ = state;
  stateTime_ = time;
  // Tells the next Step to include events lying exactly on the start time, which would otherwise
  // be skipped as already passed.
  freshState_ = true;
}

void Animator::onCreate() { Apply(); }

void Animator::onEnable() {
  // Re-enabled objects start their default state again, as a fresh animator does.
  if (!controller_ || controller_->states.empty()) return;
  const int start =
      controller_->defaultState.empty() ? 0 : std::max(0, FindState(controller_->defaultState));
  Enter(start, 0);
  // Pending triggers are dropped, but bools keep the values they had before the object was
  // disabled.
  for (size_t i = 0; i < values_.size(); ++i) {
    if (controller_->parameters[i].type == ParameterType::Trigger) values_[i] = false;
  }
  Apply();
}

void Animator::onLateFrame() { Step(engine().deltaTime()); }

// Takes the first transition in list order whose conditions all hold, so order in the controller
// is priority. An empty from matches any state, and a transition to an unknown state is skipped.
bool Animator::TryTransitions() {
  const AnimatorController& c = *controller_;
  for (const AnimatorTransition& t : c.transitions) {
    if (!t.from.empty() && t.from != currentStateName()) continue;
    const int to = FindState(t.to);
    if (to < 0) continue;
    if (t.from.empty() && to == state_) continue;  // "any state" does not restart its own target
    // The exit time is a fraction of the clip: 0.75 on a 2 second clip holds the transition back
    // until 1.5 seconds.
    if (t.hasExitTime && normalizedTime() < t.exitTime) continue;
    bool ok = true;
    for (const AnimatorCondition& cond : t.conditions) {
      const int p = FindParameter(cond.parameter);
      // A condition on a missing parameter reads as false, so it passes under IfNot and blocks
      // otherwise.
      const bool v = p >= 0 && values_[size_t(p)];
      if ((cond.mode == ConditionMode::IfNot) ? v : !v) {
        ok = false;
        break;
      }
    }
    if (!ok) continue;
    // A transition uses up the triggers it tested.
    for (const AnimatorCondition& cond : t.conditions) {
      const int p = FindParameter(cond.parameter);
      // Cleared only after all conditions have passed, so a transition that fails halfway leaves
      // its triggers set for others.
      if (p >= 0 && c.parameters[size_t(p)].type == ParameterType::Trigger)
        values_[size_t(p)] = false;
    }
    Enter(to, 0);
    return true;
  }
  return false;
}

// Fires events after from and up to and including to. Leaving out the start keeps an event on the
// border of two steps from firing twice; inclusiveFrom adds it for a fresh state or a new pass of
// a loop.
void Animator::FireEvents(float from, float to, bool inclusiveFrom) {
  const AnimationClip* clip = controller_->states[size_t(state_)].clip.get();
  if (!clip) return;
  for (const AnimationEvent& e : clip->events) {
    const bool after = inclusiveFrom ? e.time >= from : e.time > from;
    if (after && e.time <= to) object().SendMessage(e.method);
  }
}

void Animator::Step(float deltaSeconds) {
  if (!controller_ || state_ < 0 || controller_->states.empty()) return;
  // At most a few state changes per step, so two transitions pointing at each other end.
  for (int i = 0; i < 4 && TryTransitions(); ++i) {
  }
  // Read after the transitions, so the clip and speed are those of the state just entered.
  const AnimatorState& st = controller_->states[size_t(state_)];
  const AnimationClip* clip = st.clip.get();
  const float dt = mathf::IsBad(deltaSeconds) ? 0 : deltaSeconds * speed_ * st.speed;
  const bool fresh = freshState_;
  freshState_ = false;
  if (clip) {
    const float duration = clip->Duration();
    const float from = stateTime_;
    // Playback never runs backwards: a negative speed or delta holds the time where it is.
    float to = from + std::max(0.0f, dt);
    if (clip->loop && duration > 0) {
      // Events of every pass the step crossed, then the time wrapped into the clip.
      float passStart = from;
      bool inclusive = fresh;
      // From 0.75 in a 1 second clip, a step of 1.5 reaches 2.25. It fires events after 0.75 up to
      // 1, then all from 0 to 1, then those from 0 to 0.25, and the state time becomes 0.25.
      while (to >= duration) {
        FireEvents(passStart, duration, inclusive);
        to -= duration;
        passStart = 0;
        inclusive = true;
        if (dt <= 0) break;
      }
      FireEvents(passStart, to, inclusive);
    } else {
      // A clip that does not loop stops at its end. The inner max keeps a time already past the
      // end from being pulled back: 1.5 in a 1 second clip stays 1.5.
      to = std::min(to, std::max(duration, from));
      FireEvents(from, to, fresh);
    }
    stateTime_ = to;
  }
  Apply();
}

void Animator::Apply() {
  if (!controller_ || state_ < 0 || controller_->states.empty()) return;
  const AnimationClip* clip = controller_->states[size_t(state_)].clip.get();
  if (!clip) return;
  const float t = stateTime_;
  if (!clip->sprites.empty()) {
    if (auto* sr = object().GetComponent<SpriteRenderer>()) {
      const Sprite* shown = clip->sprites.front().sprite;
      for (const SpriteKey& k : clip->sprites) {
        // The last key already reached wins, so keys must be in time order. The small tolerance
        // keeps rounding in the summed time from showing a frame late, and before the first key
        // the first sprite is shown.
        if (k.time <= t + 1e-6f) shown = k.sprite;
      }
      sr->SetSprite(shown);
    }
  }
  if (clip->curves.empty()) return;
  Transform& tr = transform();
  // Starts from the current values so that axes without a curve keep theirs. Each vector is
  // written back once after the loop, and only if a curve touched it.
  Vec3 scale = tr.localScale(), pos = tr.localPosition();
  bool scaleSet = false, posSet = false;
  for (const AnimationCurve& c : clip->curves) {
    const float v = c.Evaluate(t);
    switch (c.property) {
      case AnimatedProperty::ScaleX:
        scale.x = v;
        scaleSet = true;
        break;
      case AnimatedProperty::ScaleY:
        scale.y = v;
        scaleSet = true;
        break;
      case AnimatedProperty::ScaleZ:
        scale.z = v;
        scaleSet = true;
        break;
      case AnimatedProperty::PositionX:
        pos.x = v;
        posSet = true;
        break;
      case AnimatedProperty::PositionY:
        pos.y = v;
        posSet = true;
        break;
      case AnimatedProperty::PositionZ:
        pos.z = v;
        posSet = true;
        break;
      case AnimatedProperty::ColorAlpha:
        if (auto* sr = object().GetComponent<SpriteRenderer>()) {
          Color col = sr->color();
          // Only alpha is replaced; the red, green and blue set elsewhere survive.
          col.a = v;
          sr->SetColor(col);
        }
        break;
    }
  }
  if (scaleSet) tr.SetLocalScale(scale);
  if (posSet) tr.SetLocalPosition(pos);
}

}  // namespace qm
