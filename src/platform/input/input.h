// Input: the touch list of each frame, pointer notifications on objects, virtual axes and
// buttons from keyboard and gamepad, the screen, and scripted input for tests and replays.
//
// Sections: Feed types · Touch · PointerEvent · Screen · Input (the service) · InputScript.
//
// The window layer (and tests, and scripts) push raw events through the Feed* calls at any
// time; phase 1 of the frame (OnFrameBegin) turns what arrived since the last frame into this
// frame's touch list and hands out pointer notifications.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/math.h"

namespace qm {

class Object;

// ---------------------------------------------------------------------------------- Feed types

enum class FingerAction { Down, Move, Up };

enum class Key {
  Up,
  Down,
  Left,
  Right,
  W,
  A,
  S,
  D,
  Enter,
  Escape,
  Space,
  Backspace,
  Tab,
  H,
  P,
  X,
  Shift,
  Ctrl,
  F1,
  F2,
  F3,
  F4,
  F5,
  F6,
  F7,
  F8,
  F9,
  F10,
  F11,
  F12,
  Count
};

enum class GamepadButton {
  A,
  B,
  X,
  Y,
  DPadUp,
  DPadDown,
  DPadLeft,
  DPadRight,
  Start,
  Back,
  LeftShoulder,
  RightShoulder,
  Count
};

enum class GamepadAxis { LeftX, LeftY, RightX, RightY, Count };

// The names the --input format and recordings use ("Space", "DPadUp", "LeftX").
std::string_view KeyName(Key key);
std::optional<Key> KeyFromName(std::string_view name);
std::string_view GamepadButtonName(GamepadButton button);
std::optional<GamepadButton> GamepadButtonFromName(std::string_view name);
std::string_view GamepadAxisName(GamepadAxis axis);
std::optional<GamepadAxis> GamepadAxisFromName(std::string_view name);

class InputRecorder;
struct InputScriptEntry;

// Where the last input came from; the game-over screen picks its variant by it.
enum class InputSource { None, KeyboardOrGamepad, TouchOrMouse };

// ---------------------------------------------------------------------------------- Touch

enum class TouchPhase { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
  int fingerId = 0;
  TouchPhase phase = TouchPhase::Began;
  Vec2 position;       // screen pixels, origin lower left, y up
  Vec2 deltaPosition;  // screen pixels moved since the last frame
};

// ---------------------------------------------------------------------------------- PointerEvent

enum class PointerButton { Left, Right, Middle };

struct PointerEvent {
  int pointerId = 0;  // the finger id (the mouse is finger 0)
  PointerButton button = PointerButton::Left;
  Vec2 position;                  // screen pixels, origin lower left, y up
  Vec2 delta;                     // screen pixels moved since the last notification
  Vec2 pressPosition;             // screen pixels where the press began
  Vec2 worldPosition;             // the pointer's world point (z = 0)
  Object* pressObject = nullptr;  // the object the press went down on (may be null)
};

// ---------------------------------------------------------------------------------- Screen

struct Rect {
  float x = 0, y = 0, width = 0, height = 0;  // pixels, origin lower left
  bool operator==(const Rect&) const = default;
};

enum class ScreenOrientation { Landscape, Portrait };

// ---------------------------------------------------------------------------------- Input

struct InputDef {
  float dragThreshold = 10;  // screen pixels a press must move before its drag begins
  float steerSpeed = 0.8f;   // screen heights a second the teleport finger moves when steered
};

// Keys and pad buttons play as touches: the jump keys hold a finger (a press and release is a
// tap), the teleport keys hold a second one that the steering moves. Neither presses buttons
// on the screen; menus are worked with "Vertical", "Horizontal", "Submit" and "Cancel".
inline constexpr int kJumpFingerId = 99;
inline constexpr int kTeleportFingerId = 98;

class Input : public Service {
 public:
  explicit Input(Engine& engine, const InputDef& def = {});
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() override;

  // ---- The neutral feed (window layer, tests, scripts). Positions in screen pixels, origin
  // lower left, y up. Events are queued and take effect at the next frame's phase 1.
  void FeedMouseButton(bool down, Vec2 px);  // left button; the mouse is finger 0
  void FeedMouseMove(Vec2 px);
  void FeedFinger(int id, FingerAction action, Vec2 px);
  // A finger the platform took away (not lifted by the player): its touch ends as Canceled.
  void FeedFingerCanceled(int id);
  void FeedKey(Key key, bool down);
  void FeedGamepadButton(GamepadButton button, bool down);
  void FeedGamepadAxis(GamepadAxis axis, float value);  // -1..1; y up is positive
  // The window gained or lost the player's attention (focus, minimised). Headless runs have
  // no window and never feed it.
  void FeedFocus(bool focused);
  // Every event fed from now on is also written to the recorder (at most two: a --record
  // session and the last seconds kept for F12). Null removes nothing; recorders outlive Input.
  void AddRecorder(InputRecorder* recorder);
  // Where the key fingers go down (screen pixels); the game sets it to the glimmet each frame.
  // Until it does, the screen's centre.
  void SetKeyFingerOrigin(Vec2 px);
  // The mouse wheel turned by `notches` (up/away positive) with the pointer at px.
  void FeedMouseWheel(float notches, Vec2 px);

  // ---- This frame's touches, in a stable order (by finger id).
  const std::vector<Touch>& touches() const { return touches_; }
  size_t touchCount() const { return touches_.size(); }
  const Touch& GetTouch(size_t index) const { return touches_[index]; }

  // ---- Virtual axes and buttons: "Vertical", "Horizontal" (-1..1); "Submit" (Enter, pad A),
  // "Cancel" (Escape, pad B), "Jump" (Space, W, Up, pad A), "Teleport" (X, Ctrl, pad X, right
  // shoulder), "HyperSpeed" (H, Shift, pad Y), "Pause" (Escape, P, pad Start).
  float GetAxis(std::string_view name) const;
  bool GetButton(std::string_view name) const;      // held
  bool GetButtonDown(std::string_view name) const;  // pressed this frame
  bool GetButtonUp(std::string_view name) const;    // released this frame
  bool GetKey(Key key) const;
  bool GetKeyDown(Key key) const;
  InputSource lastInputSource() const { return lastSource_; }
  bool GetPadButtonDown(GamepadButton button) const;
  // Focus: whether the window has it now, and whether it was lost in this frame.
  bool focused() const { return focused_; }
  bool focusLostThisFrame() const { return focusLost_; }
  // The wheel's notches this frame (0 when it did not turn) and where the pointer was.
  float wheelNotches() const { return wheelNotches_; }
  Vec2 wheelPosition() const { return wheelPosition_; }

  // ---- Pointer hits. The app provides how a screen point becomes a world point (the main
  // camera) and which object is drawn on top (higher = on top; the renderer's sorting).
  void SetScreenToWorld(std::function<Vec2(Vec2 screenPx)> fn);
  void SetDrawOrder(std::function<int64_t(const Object&)> fn);
  Vec2 ScreenToWorld(Vec2 screenPx) const;
  // The topmost active object whose enabled 2D collider contains the screen point, or null.
  Object* ObjectAt(Vec2 screenPx) const;

  // ---- Screen.
  // Also makes the safe area the whole screen less the insets below (none by default).
  void SetScreenSize(int widthPx, int heightPx);
  int screenWidth() const { return screenWidth_; }
  int screenHeight() const { return screenHeight_; }
  void SetSafeArea(Rect area);
  // A phone's notch and rounded corners, kept across screen size changes: pixels cut from the
  // left, top, right and bottom edges (a desktop window has none).
  void SetSafeAreaInsets(int left, int top, int right, int bottom);
  Rect safeArea() const { return safeArea_; }
  ScreenOrientation orientation() const {
    return screenWidth_ >= screenHeight_ ? ScreenOrientation::Landscape
                                         : ScreenOrientation::Portrait;
  }

  // Phase 1 of the frame.
  void OnFrameBegin() override;
  void OnSceneUnload() override;
  // Makes the new scene's physics world at once, so objects kept through the load stay
  // under the pointer even in a scene without colliders of its own.
  void OnSceneLoaded() override;

 private:
  struct Impl;
  void Record(const InputScriptEntry& e);

  std::unique_ptr<Impl> impl_;
  std::vector<Touch> touches_;
  std::array<InputRecorder*, 2> recorders_{};
  InputSource lastSource_ = InputSource::None;
  bool focused_ = true;
  bool focusLost_ = false;
  float wheelNotches_ = 0;
  Vec2 wheelPosition_;
  int screenWidth_ = 1280;
  int screenHeight_ = 720;
  Rect safeArea_{0, 0, 1280, 720};
  std::array<int, 4> insets_{};  // left, top, right, bottom
};

// ---------------------------------------------------------------------------------- InputScript

// Input to play back, one frame at a time, from JSON: a list of entries, each with its "frame"
// (0 is the first) and one of
//   touch:      "finger": id, "phase": "down"|"move"|"up"|"cancel", "x", "y" (screen pixels,
//               origin lower left)
//   mouse:      "mouse": "down"|"up"|"move", "x", "y" (the left button)
//   key:        "key": "Space" (see KeyName), "down": true|false
//   pad button: "button": "A" (see GamepadButtonName), "down": true|false
//   pad stick:  "axis": "LeftX"|"LeftY"|"RightX"|"RightY", "value": -1..1 (y up is positive)
//   focus:      "focus": true|false
//   wheel:      "phase": "wheel", "notches": n (up/away positive), "x", "y" (the mouse wheel)
//   frame time: "frameTime": seconds (a recording's length of that frame; replays run it)
enum class ScriptEventKind : uint8_t {
  Finger,
  FingerCancel,
  Mouse,
  MouseMove,
  Key,
  PadButton,
  PadAxis,
  Focus,
  FrameTime,
  Wheel
};

struct InputScriptEntry {
  uint64_t frame = 0;
  ScriptEventKind kind = ScriptEventKind::Finger;
  int finger = 0;  // the finger id; the key, button or axis for those kinds
  FingerAction action = FingerAction::Down;
  bool down = false;  // keys, buttons, mouse button, focus
  Vec2 position;
  float value = 0;  // a stick's value; a frame's seconds; wheel notches
};

class InputScript {
 public:
  // nullopt, with the file and entry index in `error`, when the file is missing or bad.
  [[nodiscard]] static std::optional<InputScript> Load(const std::string& path,
                                                       std::string* error = nullptr);
  [[nodiscard]] static std::optional<InputScript> Parse(std::string_view json,
                                                        const std::string& sourceName,
                                                        std::string* error = nullptr);

  // Feeds every entry of frameNumber (entries are kept sorted by frame, stable).
  void Feed(Input& input, uint64_t frameNumber);
  // The recorded length of that frame, if the script has one.
  std::optional<float> FrameTime(uint64_t frameNumber) const;
  // Whether the script is a recording (it carries frame times).
  bool hasFrameTimes() const { return !frameTimes_.empty(); }
  // The frames a recording ran (its last frame time's frame + 1).
  uint64_t recordedFrames() const { return frameTimes_.size(); }
  const std::vector<InputScriptEntry>& entries() const { return entries_; }
  bool finished() const { return next_ >= entries_.size(); }
  uint64_t lastFrame() const { return entries_.empty() ? 0 : entries_.back().frame; }

 private:
  std::vector<InputScriptEntry> entries_;
  std::vector<float> frameTimes_;  // by frame; negative where the script gives none
  size_t next_ = 0;
};

// Writes what an Input was fed, with the frame it came in and every frame's length, in the
// script format above, so that --input replays it. Keeps everything (a --record session) or
// only the last `keepSeconds` (the replay saved with an F12 screenshot), in room reserved once.
class InputRecorder {
 public:
  explicit InputRecorder(bool keepAll, float keepSeconds = 30);
  // Before the frame's events: its number and length.
  void BeginFrame(uint64_t frame, float frameSeconds);
  void Add(InputScriptEntry e);
  // The JSON text of everything kept (all, or the last seconds, with frames counted from 0).
  std::string ToJson() const;
  [[nodiscard]] bool Save(const std::string& path, std::string* error = nullptr) const;
  size_t size() const { return keepAll_ ? all_.size() : count_; }

 private:
  const InputScriptEntry& RingAt(size_t i) const { return ring_[(head_ + i) % ring_.size()]; }
  void DropOld();

  bool keepAll_;
  float keepSeconds_;
  uint64_t frame_ = 0;
  std::vector<InputScriptEntry> all_;
  std::vector<InputScriptEntry> ring_;  // the last seconds
  size_t head_ = 0, count_ = 0;
  double ringSeconds_ = 0;  // frame time held in the ring
};

}  // namespace qm
