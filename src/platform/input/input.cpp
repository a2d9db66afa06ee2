// The input service. Sections: raw events and names (keys, buttons, axes) · the service's state
// · feed (touches, mouse, keys, pad, focus) · screen · hits (what a pointer is over) · axes
// and key fingers · the frame (pointer events handed to objects).
#include "platform/input/input.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "platform/core/log.h"
#include "platform/physics/physics.h"

namespace qm {
namespace {

// A deflection of exactly 0.5 already counts, since the button checks use >= for pressed and < for
// released. The same value decides when a stick takes over as the last input source.
constexpr float kStickPressed = 0.5f;  // stick deflection that counts as a press
// Applies to GetAxis only: a stick at 0.1 reads as 0, one at 0.19 or more passes through unscaled.
// The button checks compare the raw axis with kStickPressed instead.
constexpr float kStickDeadZone = 0.19f;

// Says which fields of a RawEvent carry meaning and, in OnFrameBegin, which finger the event may
// have to wait for. The wheel has no kind here because it is summed outside the queue.
enum class RawKind : uint8_t {
  Finger,
  FingerCancel,
  MouseButton,
  MouseMove,
  Key,
  PadButton,
  PadAxis,
  Focus
};

// The position in each of these tables is the enum value, for looking up in both directions, so a
// table must keep the order of its enum. A new enumerator needs its name at the same index.
constexpr std::array<std::string_view, static_cast<size_t>(Key::Count)> kKeyNames = {
    "Up",    "Down",      "Left", "Right", "W",  "A",  "S",     "D",    "Enter", "Escape",
    "Space", "Backspace", "Tab",  "H",     "P",  "X",  "Shift", "Ctrl", "F1",    "F2",
    "F3",    "F4",        "F5",   "F6",    "F7", "F8", "F9",    "F10",  "F11",   "F12"};
constexpr std::array<std::string_view, static_cast<size_t>(GamepadButton::Count)> kButtonNames = {
    "A",        "B",         "X",     "Y",    "DPadUp",       "DPadDown",
    "DPadLeft", "DPadRight", "Start", "Back", "LeftShoulder", "RightShoulder"};
constexpr std::array<std::string_view, static_cast<size_t>(GamepadAxis::Count)> kAxisNames = {
    "LeftX", "LeftY", "RightX", "RightY"};

template <class E, size_t N>
std::optional<E> FromName(const std::array<std::string_view, N>& names, std::string_view name) {
  for (size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<E>(i);
  }
  return std::nullopt;
}

// Keys and buttons that hold one of the key fingers.
bool IsFingerKey(Key k) {
  // This set has to cover every key that TeleportWanted and JumpWanted read, as IsFingerButton has
  // to for the pad. OnFrameBegin uses both to keep such events in order behind one that is already
  // waiting; a key left out could overtake it.
  return k == Key::Space || k == Key::W || k == Key::Up || k == Key::X || k == Key::Ctrl;
}
bool IsFingerButton(GamepadButton b) {
  return b == GamepadButton::A || b == GamepadButton::X || b == GamepadButton::RightShoulder;
}

// The Feed methods fill this by position in braces, so the order of the fields matters. For a
// Focus event, down means focused.
struct RawEvent {
  RawKind kind = RawKind::Finger;
  int id = 0;  // finger id, key, button or axis
  FingerAction action = FingerAction::Down;
  bool down = false;
  Vec2 position;
  float value = 0;
};

// One pointer that is down (a finger, or the mouse with its button held).
struct Finger {
  int id = 0;
  Vec2 position;
  // Reset in OnFrameBegin before any event is applied, so position minus frameStart is the whole
  // movement of the frame, however many moves arrived.
  Vec2 frameStart;  // position at the start of this frame
  TouchPhase phase = TouchPhase::Began;
  // Allows one begin or end per frame; a second one is put off to the next frame. While it is set,
  // the phase is also kept from being recomputed as Moved or Stationary.
  bool changedThisFrame = false;  // began or ended in this frame
  // An ended finger stays in the list for the rest of its frame, so its last touch and
  // notifications go out, and is erased at the start of the next frame.
  bool ended = false;
  // Pointer notifications.
  Object* press = nullptr;
  // Expires with the object that press points at. The raw pointer alone can't tell a live object
  // from one that was destroyed between frames, so the two are always set together.
  std::weak_ptr<const char> pressLife;
  Vec2 pressPosition;
  bool dragging = false;
  Object* hover = nullptr;
  std::weak_ptr<const char> hoverLife;
};

// The token is tested before the object is touched: if it has expired, o may point at freed memory
// and must not be dereferenced.
bool Alive(Object* o, const std::weak_ptr<const char>& life) {
  return o && !life.expired() && !o->destroyed() && o->activeInHierarchy();
}

template <class Fn>
void SendTo(Object* o, const std::weak_ptr<const char>& life, Fn&& fn) {
  if (!Alive(o, life)) return;
  const auto& comps = o->components();
  // Index loop: a handler may add components.
  for (size_t i = 0; i < comps.size(); ++i) {
    Component* c = comps[i].get();
    if (!c->created() || !c->isActiveAndEnabled()) continue;
    fn(*c);
    // This also has to come before the loop reads comps again, because the list belongs to the
    // object and a handler may have destroyed it.
    if (!Alive(o, life)) return;  // a handler switched its own object off
  }
}

}  // namespace

std::string_view KeyName(Key key) {
  // Count and anything above it give an empty view rather than reading past the table.
  return key < Key::Count ? kKeyNames[static_cast<size_t>(key)] : std::string_view{};
}
std::optional<Key> KeyFromName(std::string_view name) { return FromName<Key>(kKeyNames, name); }
std::string_view GamepadButtonName(GamepadButton button) {
  return button < GamepadButton::Count ? kButtonNames[static_cast<size_t>(button)]
                                       : std::string_view{};
}
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name) {
  return FromName<GamepadButton>(kButtonNames, name);
}
std::string_view GamepadAxisName(GamepadAxis axis) {
  return axis < GamepadAxis::Count ? kAxisNames[static_cast<size_t>(axis)] : std::string_view{};
}
std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name) {
  return FromName<GamepadAxis>(kAxisNames, name);
}

// The state behind the service. Feed calls only append to queue (or add to the pending wheel), and
// OnFrameBegin turns the queue into fingers, held states and edges once per frame. What a getter
// reports about keys, pad or axes therefore changes only inside OnFrameBegin, not when an event is
// fed.
struct Input::Impl {
  Engine& engine;
  InputDef def;
  std::vector<RawEvent> queue;
  // Swapped with queue at the start of a frame: it holds the events being processed, while those
  // that must wait are pushed back into the emptied queue.
  std::vector<RawEvent> deferred;
  // Kept sorted by inserting at the lower bound. Touches and pointer notifications go out in this
  // order.
  std::vector<Finger> fingers;  // sorted by id
  // keyHeld lasts until the release arrives; keyDown and keyUp are cleared at the start of each
  // frame and mark changes made in that frame only.
  std::array<bool, static_cast<size_t>(Key::Count)> keyHeld{}, keyDown{}, keyUp{};
  std::array<bool, static_cast<size_t>(GamepadButton::Count)> padHeld{}, padDown{}, padUp{};
  std::array<float, static_cast<size_t>(GamepadAxis::Count)> axes{};
  // Copied from axes before a frame's events are applied, so a stick crossing the press threshold
  // can be seen by comparing the two.
  std::array<float, static_cast<size_t>(GamepadAxis::Count)> axesLastFrame{};
  bool mouseHeld = false;
  // Set by the first mouse move or button event. Until then there is no mouse position worth
  // testing for hover.
  bool mouseKnown = false;
  bool keyOriginSet = false;
  Vec2 keyOrigin;
  float pendingWheel = 0;  // notches since the last frame
  Vec2 pendingWheelPosition;
  Vec2 mousePosition;
  Finger mouseHover;  // hover of the mouse while no button is held
  std::function<Vec2(Vec2)> screenToWorld;
  std::function<int64_t(const Object&)> drawOrder;
  // Scratch list for ObjectAt, kept to reuse its memory. ObjectAt walks it while calling
  // drawOrder, so that function must not call ObjectAt itself.
  mutable std::vector<Collider2D*> hits;

  Impl(Engine& e, const InputDef& d) : engine(e), def(d) {
    queue.reserve(64);
    deferred.reserve(64);
    fingers.reserve(16);
    hits.reserve(32);
  }

  // The pointer is good only until fingers is next inserted into or erased from.
  Finger* Find(int id) {
    for (Finger& f : fingers) {
      if (f.id == id) return &f;
    }
    return nullptr;
  }

  bool KeyHeld(Key k) const { return keyHeld[static_cast<size_t>(k)]; }
  bool PadHeld(GamepadButton b) const { return padHeld[static_cast<size_t>(b)]; }
  // While any of these is held, W and Up stop counting as jump. Pressing X with W down thus ends
  // the jump finger and begins the teleport finger; releasing X with W still down begins the jump
  // again.
  bool TeleportWanted() const {
    return KeyHeld(Key::X) || KeyHeld(Key::Ctrl) || PadHeld(GamepadButton::X) ||
           PadHeld(GamepadButton::RightShoulder);
  }
  // W and Up steer while the teleport is held; Space and pad A always jump.
  bool JumpWanted() const {
    return KeyHeld(Key::Space) || PadHeld(GamepadButton::A) ||
           (!TeleportWanted() && (KeyHeld(Key::W) || KeyHeld(Key::Up)));
  }
  // A key finger can begin or end now unless it already did in this frame.
  bool CanChange(int id) {
    const Finger* f = Find(id);
    return !(f && f->changedThisFrame);
  }
};

Input::Input(Engine& engine, const InputDef& def) : impl_(std::make_unique<Impl>(engine, def)) {
  touches_.reserve(16);
}

Input::~Input() = default;

// ---------------------------------------------------------------------------------- feed

static bool BadPoint(Vec2 p) { return mathf::IsBad(p.x) || mathf::IsBad(p.y); }

// Called once an event has passed its checks and before it is queued, so a recording holds what
// was fed, not the frame in which a delayed event finally took effect.
void Input::Record(const InputScriptEntry& e) {
  for (InputRecorder* r : recorders_) {
    if (r) r->Add(e);
  }
}

// Takes the first empty slot. Only the pointer is stored, so the recorder must stay alive for as
// long as it is registered.
void Input::AddRecorder(InputRecorder* recorder) {
  for (InputRecorder*& r : recorders_) {
    if (!r) {
      r = recorder;
      return;
    }
  }
}

// Where both key fingers begin and where they are lifted. It is read at the start of a frame, and
// until it is set the middle of the screen is used, such as (960, 540) on 1920x1080.
void Input::SetKeyFingerOrigin(Vec2 px) {
  if (BadPoint(px)) return;
  impl_->keyOrigin = px;
  impl_->keyOriginSet = true;
}

void Input::FeedFocus(bool focused) {
  Record({.kind = ScriptEventKind::Focus, .down = focused});
  impl_->queue.push_back({RawKind::Focus, 0, FingerAction::Down, focused, {}, 0});
}

void Input::FeedMouseButton(bool down, Vec2 px) {
  if (BadPoint(px)) return;
  Record({.kind = ScriptEventKind::Mouse, .down = down, .position = px});
  impl_->queue.push_back({RawKind::MouseButton, 0, FingerAction::Down, down, px, 0});
}

void Input::FeedMouseMove(Vec2 px) {
  if (BadPoint(px)) return;
  Record({.kind = ScriptEventKind::MouseMove, .position = px});
  impl_->queue.push_back({RawKind::MouseMove, 0, FingerAction::Move, false, px, 0});
}

void Input::FeedFinger(int id, FingerAction action, Vec2 px) {
  if (BadPoint(px)) return;
  Record({.kind = ScriptEventKind::Finger, .finger = id, .action = action, .position = px});
  impl_->queue.push_back({RawKind::Finger, id, action, false, px, 0});
}

void Input::FeedMouseWheel(float notches, Vec2 px) {
  if (BadPoint(px) || mathf::IsBad(notches)) return;
  Record({.kind = ScriptEventKind::Wheel, .position = px, .value = notches});
  // Notches add up until the next frame and the latest position wins: +1, +1 and -1 are read as 1
  // notch at the place of the last event.
  impl_->pendingWheel += notches;
  impl_->pendingWheelPosition = px;
}

// Carries no position: the finger is cancelled where it last was.
void Input::FeedFingerCanceled(int id) {
  Record({.kind = ScriptEventKind::FingerCancel, .finger = id, .action = FingerAction::Up});
  impl_->queue.push_back({RawKind::FingerCancel, id, FingerAction::Up, false, {}, 0});
}

void Input::FeedKey(Key key, bool down) {
  if (key >= Key::Count) return;
  Record({.kind = ScriptEventKind::Key, .finger = static_cast<int>(key), .down = down});
  impl_->queue.push_back({RawKind::Key, static_cast<int>(key), FingerAction::Down, down, {}, 0});
}

void Input::FeedGamepadButton(GamepadButton button, bool down) {
  if (button >= GamepadButton::Count) return;
  Record({.kind = ScriptEventKind::PadButton, .finger = static_cast<int>(button), .down = down});
  impl_->queue.push_back(
      {RawKind::PadButton, static_cast<int>(button), FingerAction::Down, down, {}, 0});
}

void Input::FeedGamepadAxis(GamepadAxis axis, float value) {
  if (axis >= GamepadAxis::Count || mathf::IsBad(value)) return;
  // The recorder and the queue get the same clamped value, so a replay feeds what the game saw.
  Record({.kind = ScriptEventKind::PadAxis,
          .finger = static_cast<int>(axis),
          .value = std::clamp(value, -1.0f, 1.0f)});
  impl_->queue.push_back({RawKind::PadAxis,
                          static_cast<int>(axis),
                          FingerAction::Move,
                          false,
                          {},
                          std::clamp(value, -1.0f, 1.0f)});
}

// ---------------------------------------------------------------------------------- screen

void Input::SetScreenSize(int widthPx, int heightPx) {
  screenWidth_ = std::max(1, widthPx);
  screenHeight_ = std::max(1, heightPx);
  const auto [left, top, right, bottom] = insets_;
  // The area's y is the bottom inset, as screen positions have their origin at the lower left.
  // With 1920x1080 and insets of 100 left, 50 right and 20 bottom, the area is (100, 20, 1770,
  // 1060). Insets larger than the screen give a width or height of 0, not a negative one.
  safeArea_ = {static_cast<float>(std::min(left, screenWidth_)),
               static_cast<float>(std::min(bottom, screenHeight_)),
               static_cast<float>(std::max(0, screenWidth_ - left - right)),
               static_cast<float>(std::max(0, screenHeight_ - top - bottom))};
}

void Input::SetSafeAreaInsets(int left, int top, int right, int bottom) {
  insets_ = {std::max(0, left), std::max(0, top), std::max(0, right), std::max(0, bottom)};
  // Recomputes the safe area from the new insets with the size unchanged.
  SetScreenSize(screenWidth_, screenHeight_);
}

// Sets the area directly without touching the insets, so the next SetScreenSize or
// SetSafeAreaInsets replaces it.
void Input::SetSafeArea(Rect area) {
  if (mathf::IsBad(area.x) || mathf::IsBad(area.y) || mathf::IsBad(area.width) ||
      mathf::IsBad(area.height)) {
    return;
  }
  safeArea_ = area;
}

// ---------------------------------------------------------------------------------- hits

void Input::SetScreenToWorld(std::function<Vec2(Vec2)> fn) { impl_->screenToWorld = std::move(fn); }

void Input::SetDrawOrder(std::function<int64_t(const Object&)> fn) {
  impl_->drawOrder = std::move(fn);
}

Vec2 Input::ScreenToWorld(Vec2 px) const {
  // Without a mapping, world positions are simply pixels.
  return impl_->screenToWorld ? impl_->screenToWorld(px) : px;
}

// Returns the topmost active object with a collider under the pixel: the hit with the highest draw
// order wins. Null when the scene has no physics world, when the mapped point is bad, or when
// nothing is hit.
Object* Input::ObjectAt(Vec2 px) const {
  PhysicsWorld* world = impl_->engine.FindSceneService<PhysicsWorld>();
  if (!world) return nullptr;
  const Vec2 p = ScreenToWorld(px);
  if (BadPoint(p)) return nullptr;
  world->OverlapPoint(p, impl_->hits);
  Object* best = nullptr;
  int64_t bestOrder = std::numeric_limits<int64_t>::min();
  // Ties go to the collider registered last: what was made later is drawn later.
  for (Collider2D* c : impl_->hits) {
    Object& o = c->object();
    if (!o.activeInHierarchy() || o.destroyed()) continue;
    // With no draw order set, every hit ranks 0 and the last one in the list wins.
    const int64_t order = impl_->drawOrder ? impl_->drawOrder(o) : 0;
    if (!best || order >= bestOrder) {
      best = &o;
      bestOrder = order;
    }
  }
  return best;
}

// ---------------------------------------------------------------------------------- axes

namespace {

bool Held(const std::array<bool, static_cast<size_t>(Key::Count)>& keys, Key k) {
  return keys[static_cast<size_t>(k)];
}

}  // namespace

bool Input::GetKey(Key key) const {
  return key < Key::Count && impl_->keyHeld[static_cast<size_t>(key)];
}

bool Input::GetKeyDown(Key key) const {
  return key < Key::Count && impl_->keyDown[static_cast<size_t>(key)];
}

bool Input::GetPadButtonDown(GamepadButton button) const {
  return button < GamepadButton::Count && impl_->padDown[static_cast<size_t>(button)];
}

// Gives -1 to 1 for "Vertical" and "Horizontal", and 0 for other names. Opposite keys cancel out,
// and the D-pad counts as keys.
float Input::GetAxis(std::string_view name) const {
  const Impl& m = *impl_;
  auto pad = [&](GamepadButton b) { return m.padHeld[static_cast<size_t>(b)]; };
  float keys = 0, stick = 0;
  if (name == "Vertical") {
    keys =
        (Held(m.keyHeld, Key::Up) || Held(m.keyHeld, Key::W) || pad(GamepadButton::DPadUp) ? 1.0f
                                                                                           : 0.0f) -
        (Held(m.keyHeld, Key::Down) || Held(m.keyHeld, Key::S) || pad(GamepadButton::DPadDown)
             ? 1.0f
             : 0.0f);
    stick = m.axes[static_cast<size_t>(GamepadAxis::LeftY)];
  } else if (name == "Horizontal") {
    keys = (Held(m.keyHeld, Key::Right) || Held(m.keyHeld, Key::D) || pad(GamepadButton::DPadRight)
                ? 1.0f
                : 0.0f) -
           (Held(m.keyHeld, Key::Left) || Held(m.keyHeld, Key::A) || pad(GamepadButton::DPadLeft)
                ? 1.0f
                : 0.0f);
    stick = m.axes[static_cast<size_t>(GamepadAxis::LeftX)];
  } else {
    return 0;
  }
  if (std::fabs(stick) < kStickDeadZone) stick = 0;
  // The stronger source wins and keys win a tie. Right held with the stick at -0.6 gives 1; Left
  // and Right held together give 0, so the stick's -0.6 comes through.
  return std::fabs(stick) > std::fabs(keys) ? stick : keys;
}

namespace {

// Only the first keyCount and padCount entries are valid. The rest are zero-filled and would read
// as the first enumerator, so a count must match its list.
struct ButtonSources {
  std::array<Key, 5> keys{};
  int keyCount = 0;
  std::array<GamepadButton, 2> pads{};
  int padCount = 0;
  int axis = -1;       // a stick axis that also presses, or -1
  float axisSign = 0;  // 0: either direction
};

// The one table behind GetButton, GetButtonDown and GetButtonUp. A key may serve several names:
// Escape is both Cancel and Pause, Up both Vertical and Jump. An unknown name gives nullopt, which
// all three report as false.
std::optional<ButtonSources> SourcesOf(std::string_view name) {
  ButtonSources s;
  if (name == "Submit") {
    s.keys = {Key::Enter};
    s.keyCount = 1;
    s.pads = {GamepadButton::A};
    s.padCount = 1;
  } else if (name == "Cancel") {
    s.keys = {Key::Escape};
    s.keyCount = 1;
    s.pads = {GamepadButton::B};
    s.padCount = 1;
  } else if (name == "Vertical") {
    s.keys = {Key::Up, Key::Down, Key::W, Key::S};
    s.keyCount = 4;
    s.pads = {GamepadButton::DPadUp, GamepadButton::DPadDown};
    s.padCount = 2;
    s.axis = static_cast<int>(GamepadAxis::LeftY);
  } else if (name == "Horizontal") {
    s.keys = {Key::Left, Key::Right, Key::A, Key::D};
    s.keyCount = 4;
    s.pads = {GamepadButton::DPadLeft, GamepadButton::DPadRight};
    s.padCount = 2;
    s.axis = static_cast<int>(GamepadAxis::LeftX);
  } else if (name == "Jump") {
    s.keys = {Key::Space, Key::W, Key::Up};
    s.keyCount = 3;
    s.pads = {GamepadButton::A};
    s.padCount = 1;
  } else if (name == "Teleport") {
    s.keys = {Key::X, Key::Ctrl};
    s.keyCount = 2;
    s.pads = {GamepadButton::X, GamepadButton::RightShoulder};
    s.padCount = 2;
  } else if (name == "HyperSpeed") {
    s.keys = {Key::H, Key::Shift};
    s.keyCount = 2;
    s.pads = {GamepadButton::Y};
    s.padCount = 1;
  } else if (name == "Pause") {
    s.keys = {Key::Escape, Key::P};
    s.keyCount = 2;
    s.pads = {GamepadButton::Start};
    s.padCount = 1;
  } else {
    return std::nullopt;
  }
  return s;
}

}  // namespace

bool Input::GetButton(std::string_view name) const {
  const auto s = SourcesOf(name);
  if (!s) return false;
  for (int i = 0; i < s->keyCount; ++i) {
    if (impl_->keyHeld[static_cast<size_t>(s->keys[i])]) return true;
  }
  for (int i = 0; i < s->padCount; ++i) {
    if (impl_->padHeld[static_cast<size_t>(s->pads[i])]) return true;
  }
  return s->axis >= 0 && std::fabs(impl_->axes[s->axis]) >= kStickPressed;
}

// True if any one source went down this frame, even when another was already held: pressing W with
// Up down reports "Jump" again. A stick counts when it crosses the threshold, as from 0.3 last
// frame to 0.6 now.
bool Input::GetButtonDown(std::string_view name) const {
  const auto s = SourcesOf(name);
  if (!s) return false;
  for (int i = 0; i < s->keyCount; ++i) {
    if (impl_->keyDown[static_cast<size_t>(s->keys[i])]) return true;
  }
  for (int i = 0; i < s->padCount; ++i) {
    if (impl_->padDown[static_cast<size_t>(s->pads[i])]) return true;
  }
  return s->axis >= 0 && std::fabs(impl_->axes[s->axis]) >= kStickPressed &&
         std::fabs(impl_->axesLastFrame[s->axis]) < kStickPressed;
}

// Likewise true when any one source is released, whether or not another still holds the button.
// GetButton tells whether it is still held.
bool Input::GetButtonUp(std::string_view name) const {
  const auto s = SourcesOf(name);
  if (!s) return false;
  for (int i = 0; i < s->keyCount; ++i) {
    if (impl_->keyUp[static_cast<size_t>(s->keys[i])]) return true;
  }
  for (int i = 0; i < s->padCount; ++i) {
    if (impl_->padUp[static_cast<size_t>(s->pads[i])]) return true;
  }
  return s->axis >= 0 && std::fabs(impl_->axes[s->axis]) < kStickPressed &&
         std::fabs(impl_->axesLastFrame[s->axis]) >= kStickPressed;
}

// ---------------------------------------------------------------------------------- the frame

void Input::OnSceneUnload() {
  // Objects under the pointers are about to go; presses and drags end without notifications.
  for (Finger& f : impl_->fingers) {
    f.press = nullptr;
    f.hover = nullptr;
    f.dragging = false;
  }
  impl_->mouseHover.hover = nullptr;
}

void Input::OnSceneLoaded() { (void)impl_->engine.SceneService<PhysicsWorld>(); }

// Runs the frame in a fixed order: drop ended fingers, clear the edges, apply the queued events,
// steer the teleport finger, build the touch list, then notify objects. Handlers come last, so
// they see finished state, and whatever they feed waits for the next frame.
void Input::OnFrameBegin() {
  Impl& m = *impl_;
  // Touches that ended last frame are gone.
  std::erase_if(m.fingers, [](const Finger& f) { return f.ended; });
  for (Finger& f : m.fingers) {
    f.frameStart = f.position;
    f.changedThisFrame = false;
  }
  m.keyDown.fill(false);
  m.keyUp.fill(false);
  m.padDown.fill(false);
  m.padUp.fill(false);
  // Has to come before the events are applied, or this frame's stick presses and releases would
  // not show.
  m.axesLastFrame = m.axes;
  focusLost_ = false;
  const Vec2 keyOrigin =
      m.keyOriginSet ? m.keyOrigin : Vec2{screenWidth_ * 0.5f, screenHeight_ * 0.5f};
  wheelNotches_ = m.pendingWheel;
  wheelPosition_ = m.pendingWheelPosition;
  m.pendingWheel = 0;

  // A finger shows one begin or end per frame: a second one waits for the next frame, and so
  // does everything that finger does after it, so a quick tap is seen as a tap.
  std::swap(m.queue, m.deferred);  // deferred now holds this frame's events
  m.queue.clear();
  // Ids of fingers with an event waiting. Later events of the same finger must wait too, or a move
  // or release could be applied before the press it follows.
  std::array<int, 8> blocked{};
  int blockedCount = 0;
  auto isBlocked = [&](int id) {
    for (int i = 0; i < blockedCount; ++i) {
      if (blocked[i] == id) return true;
    }
    return false;
  };
  auto block = [&](int id) {
    if (!isBlocked(id) && blockedCount < static_cast<int>(blocked.size()))
      blocked[blockedCount++] = id;
  };

  // Applies one action to a finger, for touches, the mouse and the key fingers alike. False means
  // the event can't be shown this frame and must be queued again; an event that is merely ignored
  // returns true.
  auto fingerEvent = [&](int id, FingerAction action, Vec2 px) -> bool {
    Finger* f = m.Find(id);
    if (action == FingerAction::Down) {
      if (f && !f->ended) {  // already down: treat as a move
        f->position = px;
        return true;
      }
      if (f && f->changedThisFrame) return false;  // ended this frame; begin again next frame
      if (f) std::erase_if(m.fingers, [id](const Finger& g) { return g.id == id; });
      Finger n;
      n.id = id;
      n.position = n.frameStart = px;
      n.phase = TouchPhase::Began;
      n.changedThisFrame = true;
      // Keeps the list sorted by id. The insert may move the fingers in memory, so f must not be
      // used after it.
      auto at = std::lower_bound(m.fingers.begin(), m.fingers.end(), id,
                                 [](const Finger& g, int v) { return g.id < v; });
      m.fingers.insert(at, n);
      lastSource_ = InputSource::TouchOrMouse;
      return true;
    }
    if (!f || f->ended) return true;  // nothing down: ignore
    if (action == FingerAction::Move) {
      f->position = px;
      return true;
    }
    // A tap whose press and release arrive within one frame shows Began now and Ended on the next.
    if (f->changedThisFrame) return false;  // began this frame; end it next frame
    f->position = px;
    f->ended = true;
    f->changedThisFrame = true;
    f->phase = TouchPhase::Ended;
    return true;
  };

  for (const RawEvent& e : m.deferred) {
    // The finger this event must wait behind, or -1 if it can be applied regardless.
    int fingerId = -1;
    switch (e.kind) {
      case RawKind::Finger:
      case RawKind::FingerCancel:
        fingerId = e.id;
        break;
      case RawKind::MouseButton:
        // The mouse is finger 0; the browser window numbers its touches from 1 to keep clear of
        // it.
        fingerId = 0;
        break;
      case RawKind::MouseMove:
        fingerId = m.mouseHeld ? 0 : -1;
        break;
      case RawKind::Key:
        // Teleport keys also use the jump finger's id here. The two fingers depend on each other's
        // keys, so all of those keys wait in one line.
        if (IsFingerKey(static_cast<Key>(e.id))) fingerId = kJumpFingerId;
        break;
      case RawKind::PadButton:
        if (IsFingerButton(static_cast<GamepadButton>(e.id))) fingerId = kJumpFingerId;
        break;
      default:
        break;
    }
    if (fingerId >= 0 && isBlocked(fingerId)) {
      m.queue.push_back(e);
      continue;
    }
    bool done = true;
    switch (e.kind) {
      case RawKind::Finger:
        done = fingerEvent(e.id, e.action, e.position);
        break;
      case RawKind::FingerCancel: {
        Finger* f = m.Find(e.id);
        if (f && !f->ended) {
          // A finger that began in this frame is shown as Began first and cancelled in the next
          // one.
          if (f->changedThisFrame) {
            done = false;
          } else {
            f->ended = true;
            f->changedThisFrame = true;
            f->phase = TouchPhase::Canceled;
          }
        }
        break;
      }
      case RawKind::MouseButton:
        done = fingerEvent(0, e.down ? FingerAction::Down : FingerAction::Up, e.position);
        // A button event that must wait leaves mouseHeld alone, so the moves after it are still
        // tied to finger 0 and wait behind it.
        if (done) {
          m.mouseHeld = e.down;
          m.mouseKnown = true;
          m.mousePosition = e.position;
          // The press carries on the hover the mouse already had.
          Finger* f = m.Find(0);
          // Without this the finger would start with no hover, and the object under the mouse
          // would get a second onPointerEnter at the press.
          if (e.down && f && f->phase == TouchPhase::Began && !f->hover) {
            f->hover = m.mouseHover.hover;
            f->hoverLife = m.mouseHover.hoverLife;
          }
        }
        break;
      case RawKind::MouseMove:
        m.mouseKnown = true;
        m.mousePosition = e.position;
        if (m.mouseHeld) done = fingerEvent(0, FingerAction::Move, e.position);
        break;
      case RawKind::Key:
      case RawKind::PadButton: {
        const bool isKey = e.kind == RawKind::Key;
        const size_t i = static_cast<size_t>(e.id);
        bool& held = isKey ? m.keyHeld[i] : m.padHeld[i];
        // Repeats of a state already held raise no edge and move no finger, but still mark the
        // keyboard or pad as the last source.
        if (held != e.down) {
          // The key fingers follow what is held; a finger that already began or ended in this
          // frame makes the event wait for the next one.
          const bool jumpBefore = m.JumpWanted(), teleportBefore = m.TeleportWanted();
          held = e.down;
          const bool jump = m.JumpWanted(), teleport = m.TeleportWanted();
          // With W and X pressed in one frame, W begins the jump finger. X would then have to end
          // it, which a finger that has just begun can't do, so X waits a frame.
          if ((jump != jumpBefore && !m.CanChange(kJumpFingerId)) ||
              (teleport != teleportBefore && !m.CanChange(kTeleportFingerId))) {
            // Undoes the trial change, so that when the event is processed again it still counts
            // as a change.
            held = !e.down;
            done = false;
            break;
          }
          if (teleport != teleportBefore) {
            (void)fingerEvent(kTeleportFingerId, teleport ? FingerAction::Down : FingerAction::Up,
                              keyOrigin);
          }
          if (jump != jumpBefore) {
            (void)fingerEvent(kJumpFingerId, jump ? FingerAction::Down : FingerAction::Up,
                              keyOrigin);
          }
          if (isKey) {
            (e.down ? m.keyDown : m.keyUp)[i] = true;
          } else {
            (e.down ? m.padDown : m.padUp)[i] = true;
          }
        }
        lastSource_ = InputSource::KeyboardOrGamepad;
        break;
      }
      case RawKind::Focus:
        // Stays set for the whole frame, even if focus returns by a later event of the same frame.
        if (focused_ && !e.down) focusLost_ = true;
        focused_ = e.down;
        break;
      case RawKind::PadAxis:
        m.axes[static_cast<size_t>(e.id)] = e.value;
        // A slightly drifting stick does not take the last source away from a player using touch
        // or mouse.
        if (std::fabs(e.value) >= kStickPressed) lastSource_ = InputSource::KeyboardOrGamepad;
        break;
    }
    if (!done) {
      block(fingerId);
      m.queue.push_back(e);
    }
  }
  m.deferred.clear();

  // The teleport finger moves where the steering points, forward when nothing is held.
  if (Finger* f = m.Find(kTeleportFingerId); f && !f->ended) {
    Vec2 dir{GetAxis("Horizontal"), GetAxis("Vertical")};
    if (dir == Vec2{}) dir = {1, 0};
    const float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // Keeps diagonals from being faster: (1, 1) becomes about (0.71, 0.71). Shorter vectors are
    // left alone, so a half-tilted stick steers more slowly.
    if (length > 1) dir = dir * (1.0f / length);
    // The speed scales with the screen's height: a steerSpeed of 0.5 on 1000 pixels with a frame
    // time of 0.02 moves 10 pixels.
    const float step = m.def.steerSpeed * static_cast<float>(screenHeight_) * m.engine.frameTime();
    f->position = {std::clamp(f->position.x + dir.x * step, 0.0f, float(screenWidth_ - 1)),
                   std::clamp(f->position.y + dir.y * step, 0.0f, float(screenHeight_ - 1))};
  }

  // This frame's touch list.
  touches_.clear();
  for (Finger& f : m.fingers) {
    if (!f.changedThisFrame) {
      // Compares only the ends of the frame: a finger that moved away and came back counts as
      // Stationary.
      f.phase = f.position == f.frameStart ? TouchPhase::Stationary : TouchPhase::Moved;
    }
    Touch t;
    t.fingerId = f.id;
    t.phase = f.phase;
    t.position = f.position;
    t.deltaPosition = f.phase == TouchPhase::Began ? Vec2{} : f.position - f.frameStart;
    touches_.push_back(t);
  }

  // Pointer notifications, finger by finger in the same order, against colliders where
  // their objects are now.
  if (PhysicsWorld* world = m.engine.FindSceneService<PhysicsWorld>()) world->SyncTransforms();
  for (size_t i = 0; i < m.fingers.size(); ++i) {
    Finger& f = m.fingers[i];
    if (f.id == kJumpFingerId || f.id == kTeleportFingerId) continue;  // they press nothing
    PointerEvent e;
    e.pointerId = f.id;
    e.button = PointerButton::Left;
    e.position = f.position;
    e.delta = f.phase == TouchPhase::Began ? Vec2{} : f.position - f.frameStart;
    e.worldPosition = ScreenToWorld(f.position);
    Object* under = ObjectAt(f.position);
    const std::weak_ptr<const char> underLife =
        under ? under->lifeToken() : std::weak_ptr<const char>{};

    // Hover follows the pointer while it is down.
    if (f.phase != TouchPhase::Ended && f.phase != TouchPhase::Canceled && under != f.hover) {
      e.pressPosition = f.pressPosition;
      SendTo(f.hover, f.hoverLife, [&](Component& c) { c.onPointerExit(e); });
      f.hover = under;
      f.hoverLife = underLife;
      SendTo(f.hover, f.hoverLife, [&](Component& c) { c.onPointerEnter(e); });
    }

    switch (f.phase) {
      case TouchPhase::Began:
        f.press = under;
        f.pressLife = underLife;
        f.pressPosition = f.position;
        f.dragging = false;
        e.pressPosition = f.position;
        e.pressObject = under;
        SendTo(f.press, f.pressLife, [&](Component& c) { c.onPointerDown(e); });
        SendTo(f.press, f.pressLife, [&](Component& c) { c.onInitializePotentialDrag(e); });
        break;
      case TouchPhase::Moved:
      case TouchPhase::Stationary: {
        e.pressPosition = f.pressPosition;
        e.pressObject = f.press;
        // A finger that is held still sends no drag events, and neither does one that went down on
        // nothing.
        if (!f.press || f.phase == TouchPhase::Stationary) break;
        // Measured from the press, not from the last frame, so slow movement adds up. With a
        // threshold of 10, a press at (100, 100) starts dragging at (106, 108), which gets
        // onBeginDrag and onDrag in the same frame.
        if (!f.dragging && Vec2::Distance(f.position, f.pressPosition) >= m.def.dragThreshold) {
          f.dragging = true;
          SendTo(f.press, f.pressLife, [&](Component& c) { c.onBeginDrag(e); });
        }
        if (f.dragging) SendTo(f.press, f.pressLife, [&](Component& c) { c.onDrag(e); });
        break;
      }
      case TouchPhase::Ended:
      case TouchPhase::Canceled: {
        e.pressPosition = f.pressPosition;
        e.pressObject = f.press;
        SendTo(f.press, f.pressLife, [&](Component& c) { c.onPointerUp(e); });
        // A click needs the release over the object that was pressed; a cancelled touch never
        // clicks. A drag does not rule a click out, and the order is up, click, end of drag.
        if (f.phase == TouchPhase::Ended && f.press && under == f.press) {
          SendTo(f.press, f.pressLife, [&](Component& c) { c.onPointerClick(e); });
        }
        if (f.dragging) SendTo(f.press, f.pressLife, [&](Component& c) { c.onEndDrag(e); });
        f.dragging = false;
        // A touch leaves with its finger; the mouse stays where it is.
        if (!(f.id == 0 && m.mouseKnown)) {
          SendTo(f.hover, f.hoverLife, [&](Component& c) { c.onPointerExit(e); });
          f.hover = nullptr;
        } else {
          // Hands the hover back to the free mouse, so the check below sends an exit only if the
          // mouse has really left the object.
          m.mouseHover.hover = f.hover;
          m.mouseHover.hoverLife = f.hoverLife;
        }
        f.press = nullptr;
        break;
      }
    }
  }

  // The mouse without a button still moves in and out of objects.
  if (m.mouseKnown && !m.mouseHeld && !m.Find(0)) {
    Object* under = ObjectAt(m.mousePosition);
    if (under != m.mouseHover.hover) {
      PointerEvent e;
      e.position = m.mousePosition;
      e.worldPosition = ScreenToWorld(m.mousePosition);
      SendTo(m.mouseHover.hover, m.mouseHover.hoverLife, [&](Component& c) { c.onPointerExit(e); });
      m.mouseHover.hover = under;
      m.mouseHover.hoverLife = under ? under->lifeToken() : std::weak_ptr<const char>{};
      SendTo(m.mouseHover.hover, m.mouseHover.hoverLife,
             [&](Component& c) { c.onPointerEnter(e); });
    }
  }
}

}  // namespace qm
