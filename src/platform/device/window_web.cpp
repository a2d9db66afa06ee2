// The window in the browser: the page's <canvas id="canvas">, its backing store as many device
// pixels as the canvas covers. Each frame is laid out as on the desktop (scaled by the whole
// pixel ratio, letterboxed) and shown with one putImageData. The page's events reach Input from
// emscripten's HTML5 callbacks, between frames: touch (every finger), the mouse as finger 0,
// the keyboard, gamepads (sampled each frame), resizes, and a hidden tab or lost focus, which
// pauses as on the desktop.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/input/input.h"

namespace qm {
namespace {

constexpr const char* kCanvas = "#canvas";
constexpr int kMaxFingers = 10;

// clang-format off
// The frame's RGBA bytes to the canvas, in one call.
EM_JS(void, PutCanvasPixels, (const void* pixels, int width, int height), {
  const canvas = Module.canvas;
  if (!canvas) return;
  const context = Module.qmContext || (Module.qmContext = canvas.getContext('2d'));
  if (!context) return;
  const bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
  context.putImageData(new ImageData(bytes, width, height), 0, 0);
});

EM_JS(void, OpenInNewTab, (const char* url), {
  const opened = window.open(UTF8ToString(url), '_blank', 'noopener,noreferrer');
  if (opened) opened.opener = null;
});

EM_JS(void, VibrateDevice, (float strength, int milliseconds), {
  const pads = navigator.getGamepads ? navigator.getGamepads() : [];
  for (const pad of pads) {
    if (pad && pad.vibrationActuator && pad.vibrationActuator.playEffect) {
      pad.vibrationActuator.playEffect('dual-rumble', {
        duration: milliseconds, strongMagnitude: strength, weakMagnitude: strength});
      return;
    }
  }
  if (navigator.vibrate) navigator.vibrate(milliseconds);
});

// What the page (and its tests) can read of the game: the scene shown, the frames presented
// and the game time (which stands still while the game is paused).
EM_JS(void, SetPageScene, (const char* scene), {
  Module.qmScene = UTF8ToString(scene);
  document.body.dataset.scene = Module.qmScene;
});
EM_JS(void, SetPageFrames, (double frames, double gameTime), {
  Module.qmFrames = frames;
  Module.qmGameTime = gameTime;
});
// clang-format on

std::optional<Key> MapKey(std::string_view code) {
  struct Named {
    std::string_view code;
    Key key;
  };
  static constexpr std::array<Named, 36> kKeys{{
      {"ArrowUp", Key::Up},
      {"ArrowDown", Key::Down},
      {"ArrowLeft", Key::Left},
      {"ArrowRight", Key::Right},
      {"KeyW", Key::W},
      {"KeyA", Key::A},
      {"KeyS", Key::S},
      {"KeyD", Key::D},
      {"Enter", Key::Enter},
      {"NumpadEnter", Key::Enter},
      {"Escape", Key::Escape},
      {"Space", Key::Space},
      {"Backspace", Key::Backspace},
      {"Tab", Key::Tab},
      {"KeyH", Key::H},
      {"KeyP", Key::P},
      {"KeyX", Key::X},
      {"ShiftLeft", Key::Shift},
      {"ShiftRight", Key::Shift},
      {"ControlLeft", Key::Ctrl},
      {"ControlRight", Key::Ctrl},
      {"F1", Key::F1},
      {"F2", Key::F2},
      {"F3", Key::F3},
      {"F4", Key::F4},
      {"F5", Key::F5},
      {"F6", Key::F6},
      {"F7", Key::F7},
      {"F8", Key::F8},
      {"F9", Key::F9},
      {"F10", Key::F10},
      {"F11", Key::F11},
      {"F12", Key::F12},
      {"KeyF", Key::F11},  // the browser keeps F11 for itself: F toggles fullscreen
      {"NumpadAdd", Key::Count},
      {"NumpadSubtract", Key::Count},
  }};
  for (const Named& n : kKeys) {
    if (n.code == code) return n.key == Key::Count ? std::nullopt : std::optional<Key>(n.key);
  }
  return std::nullopt;
}

// The standard gamepad mapping's buttons, by index.
constexpr std::array<std::pair<int, GamepadButton>, 12> kPadButtons{{
    {0, GamepadButton::A},
    {1, GamepadButton::B},
    {2, GamepadButton::X},
    {3, GamepadButton::Y},
    {4, GamepadButton::LeftShoulder},
    {5, GamepadButton::RightShoulder},
    {8, GamepadButton::Back},
    {9, GamepadButton::Start},
    {12, GamepadButton::DPadUp},
    {13, GamepadButton::DPadDown},
    {14, GamepadButton::DPadLeft},
    {15, GamepadButton::DPadRight},
}};

}  // namespace

struct Window::Impl {
  Window* window = nullptr;
  Image picture;  // the frame as the canvas shows it; reused
  std::string scene;
  double presented = 0;
  std::array<long, kMaxFingers> fingers{};
  std::array<bool, kMaxFingers> fingerUsed{};
  bool mouseDown = false;
  bool gamepad = false;
  std::array<bool, 16> padButtons{};
  std::array<float, 4> padAxes{};
  double cssWidth = 0, cssHeight = 0, ratio = 0;

  Input* input() const { return window->engine_ ? window->engine_->GetService<Input>() : nullptr; }

  // Canvas CSS pixels to drawable pixels, origin lower left.
  Vec2 ToScreen(double x, double y) const {
    const float sx = float(window->width_) / float(std::max(1.0, cssWidth));
    const float sy = float(window->height_) / float(std::max(1.0, cssHeight));
    return Vec2{float(x) * sx, float(window->height_ - 1) - float(y) * sy};
  }

  int FingerSlot(long id, bool claim) {
    for (int i = 0; i < kMaxFingers; ++i) {
      if (fingerUsed[size_t(i)] && fingers[size_t(i)] == id) return i;
    }
    if (!claim) return -1;
    for (int i = 0; i < kMaxFingers; ++i) {
      if (!fingerUsed[size_t(i)]) {
        fingerUsed[size_t(i)] = true;
        fingers[size_t(i)] = id;
        return i;
      }
    }
    return -1;
  }

  // The canvas follows the size the page gives it, in device pixels.
  void Measure() {
    double w = 0, h = 0;
    if (emscripten_get_element_css_size(kCanvas, &w, &h) != EMSCRIPTEN_RESULT_SUCCESS) return;
    const double r = emscripten_get_device_pixel_ratio();
    if (w == cssWidth && h == cssHeight && r == ratio) return;
    cssWidth = w;
    cssHeight = h;
    ratio = r;
    const int pw = std::max(1, int(std::lround(w * r)));
    const int ph = std::max(1, int(std::lround(h * r)));
    emscripten_set_canvas_element_size(kCanvas, pw, ph);
    window->Resized(pw, ph);
  }

  void SampleGamepad() {
    if (emscripten_sample_gamepad_data() != EMSCRIPTEN_RESULT_SUCCESS) return;
    EmscriptenGamepadEvent pad{};
    const bool connected = emscripten_get_num_gamepads() > 0 &&
                           emscripten_get_gamepad_status(0, &pad) == EMSCRIPTEN_RESULT_SUCCESS &&
                           pad.connected;
    gamepad = connected;
    Input* in = input();
    if (!connected || !in) return;
    for (const auto& [index, button] : kPadButtons) {
      const bool down = index < pad.numButtons && pad.digitalButton[index];
      if (down != padButtons[size_t(index)]) {
        padButtons[size_t(index)] = down;
        in->FeedGamepadButton(button, down);
      }
    }
    for (int a = 0; a < 4 && a < pad.numAxes; ++a) {
      float v = std::clamp(float(pad.axis[a]), -1.0f, 1.0f);
      if (a == 1 || a == 3) v = -v;  // up is positive
      if (v != padAxes[size_t(a)]) {
        padAxes[size_t(a)] = v;
        in->FeedGamepadAxis(static_cast<GamepadAxis>(a), v);
      }
    }
  }

  // The page's events, from the browser between frames.
  static EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void* user) {
    auto* impl = static_cast<Impl*>(user);
    Input* in = impl->input();
    if (!in) return EM_TRUE;
    for (int i = 0; i < e->numTouches; ++i) {
      const EmscriptenTouchPoint& t = e->touches[i];
      if (!t.isChanged) continue;
      const bool down = type == EMSCRIPTEN_EVENT_TOUCHSTART;
      const bool up = type == EMSCRIPTEN_EVENT_TOUCHEND || type == EMSCRIPTEN_EVENT_TOUCHCANCEL;
      const int slot = impl->FingerSlot(t.identifier, down);
      if (slot < 0) continue;
      const Vec2 p = impl->ToScreen(double(t.targetX), double(t.targetY));
      if (type == EMSCRIPTEN_EVENT_TOUCHCANCEL) {
        in->FeedFingerCanceled(slot + 1);
      } else {
        // Finger ids above the mouse's finger 0.
        in->FeedFinger(slot + 1,
                       down ? FingerAction::Down
                       : up ? FingerAction::Up
                            : FingerAction::Move,
                       p);
      }
      if (up) impl->fingerUsed[size_t(slot)] = false;
    }
    return EM_TRUE;  // no mouse events made up from the touches, no scrolling
  }

  static EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void* user) {
    auto* impl = static_cast<Impl*>(user);
    Input* in = impl->input();
    if (!in) return EM_FALSE;
    const Vec2 p = impl->ToScreen(double(e->targetX), double(e->targetY));
    if (type == EMSCRIPTEN_EVENT_MOUSEMOVE) {
      in->FeedMouseMove(p);
      return EM_FALSE;
    }
    if (e->button != 0) return EM_FALSE;
    const bool down = type == EMSCRIPTEN_EVENT_MOUSEDOWN;
    if (down == impl->mouseDown) return EM_TRUE;
    impl->mouseDown = down;
    in->FeedMouseButton(down, p);
    return EM_TRUE;
  }

  static EM_BOOL OnWheel(int /*type*/, const EmscriptenWheelEvent* e, void* user) {
    auto* impl = static_cast<Impl*>(user);
    Input* in = impl->input();
    if (!in || e->deltaY == 0) return EM_FALSE;
    const float notches = e->deltaY < 0 ? 1.0f : -1.0f;
    in->FeedMouseWheel(notches, impl->ToScreen(double(e->mouse.targetX), double(e->mouse.targetY)));
    return EM_TRUE;
  }

  static EM_BOOL OnKeyEvent(int type, const EmscriptenKeyboardEvent* e, void* user) {
    auto* impl = static_cast<Impl*>(user);
    const auto key = MapKey(e->code);
    if (!key) return EM_FALSE;  // the browser keeps its own keys
    if (e->repeat) return EM_TRUE;
    impl->window->OnKey(*key, type == EMSCRIPTEN_EVENT_KEYDOWN, e->altKey);
    return EM_TRUE;
  }

  static EM_BOOL OnVisibility(int /*type*/, const EmscriptenVisibilityChangeEvent* e, void* user) {
    static_cast<Impl*>(user)->window->OnFocusChanged(!e->hidden);
    return EM_FALSE;
  }

  static EM_BOOL OnFocus(int type, const EmscriptenFocusEvent* /*e*/, void* user) {
    static_cast<Impl*>(user)->window->OnFocusChanged(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
  }

  static EM_BOOL OnFullscreen(int /*type*/, const EmscriptenFullscreenChangeEvent* e, void* user) {
    static_cast<Impl*>(user)->window->fullscreen_ = e->isFullscreen;
    return EM_FALSE;
  }
};

Window::Window(const WindowDef& def) : def_(def) {
  width_ = std::max(1, def.width);
  height_ = std::max(1, def.height);
}

Window::~Window() {
  if (!impl_) return;
  emscripten_html5_remove_all_event_listeners();
}

// "Headless" in the browser keeps the canvas (a seeded run still shows its frames); it only
// means the run keeps no clock and the focus of the page does not pause it.
std::unique_ptr<Window> Window::Open(const WindowDef& def, std::string* /*error*/) {
  std::unique_ptr<Window> w(new Window(def));
  auto impl = std::make_unique<Impl>();
  impl->window = w.get();
  Impl* user = impl.get();
  emscripten_set_touchstart_callback(kCanvas, user, EM_TRUE, Impl::OnTouch);
  emscripten_set_touchmove_callback(kCanvas, user, EM_TRUE, Impl::OnTouch);
  emscripten_set_touchend_callback(kCanvas, user, EM_TRUE, Impl::OnTouch);
  emscripten_set_touchcancel_callback(kCanvas, user, EM_TRUE, Impl::OnTouch);
  emscripten_set_mousedown_callback(kCanvas, user, EM_TRUE, Impl::OnMouse);
  // Up and move on the document: a drag that leaves the canvas still ends.
  emscripten_set_mouseup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, user, EM_TRUE, Impl::OnMouse);
  emscripten_set_mousemove_callback(kCanvas, user, EM_TRUE, Impl::OnMouse);
  emscripten_set_wheel_callback(kCanvas, user, EM_TRUE, Impl::OnWheel);
  emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_TRUE, Impl::OnKeyEvent);
  emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_TRUE, Impl::OnKeyEvent);
  if (!def.headless) {
    emscripten_set_visibilitychange_callback(user, EM_TRUE, Impl::OnVisibility);
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_TRUE, Impl::OnFocus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, user, EM_TRUE, Impl::OnFocus);
  }
  emscripten_set_fullscreenchange_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, user, EM_TRUE,
                                           Impl::OnFullscreen);
  w->impl_ = std::move(impl);
  w->impl_->Measure();
  w->windowed_ = {.x = 0, .y = 0, .width = w->width_, .height = w->height_};
  return w;
}

bool Window::headless() const { return def_.headless; }

void Window::SetFullscreen(bool on) {
  if (on == fullscreen_) return;
  if (on) {
    EmscriptenFullscreenStrategy strategy{};
    strategy.scaleMode = EMSCRIPTEN_FULLSCREEN_SCALE_STRETCH;
    strategy.canvasResolutionScaleMode = EMSCRIPTEN_FULLSCREEN_CANVAS_SCALE_HIDEF;
    strategy.filteringMode = EMSCRIPTEN_FULLSCREEN_FILTERING_NEAREST;
    // Deferred to the key's own event handler: browsers allow fullscreen only there.
    if (emscripten_request_fullscreen_strategy(kCanvas, EM_TRUE, &strategy) <
        EMSCRIPTEN_RESULT_SUCCESS) {
      Log::Warning("device", "Fullscreen not changed: the browser refused it");
    }
  } else {
    emscripten_exit_fullscreen();
  }
}

// The page decides the canvas's size; a size asked for only leaves fullscreen.
void Window::SetWindowSize(int width, int height) {
  if (fullscreen_) SetFullscreen(false);
  windowed_.width = std::max(1, width);
  windowed_.height = std::max(1, height);
}

void Window::Connect(Engine& engine) {
  engine_ = &engine;
  Resized(width_, height_);
}

void Window::Resized(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  if (!fullscreen_) windowed_ = {.x = 0, .y = 0, .width = width_, .height = height_};
  if (!engine_) return;
  if (Renderer* r = engine_->GetService<Renderer>()) r->SetScreenSize(width_, height_);
  if (Input* in = engine_->GetService<Input>()) in->SetScreenSize(width_, height_);
}

void Window::PumpEvents() {
  if (!impl_) return;
  impl_->Measure();
  impl_->SampleGamepad();
}

void Window::OnKey(Key key, bool down, bool alt) {
  if (key == Key::F11 || (key == Key::Enter && alt)) {
    if (down) SetFullscreen(!fullscreen_);
    return;
  }
  if (key == Key::F12) return;  // the browser's own tools
  if (Input* input = engine_ ? engine_->GetService<Input>() : nullptr) input->FeedKey(key, down);
}

// The page's files: nothing beside a program.
std::filesystem::path ProgramDir() { return {}; }

WindowPlace Window::place() const {
  WindowPlace p = windowed_;
  p.fullscreen = fullscreen_;
  return p;
}

int Window::refreshRate() const { return 60; }

void Window::OnFocusChanged(bool focused) {
  if (headless() || focused == focused_) return;
  focused_ = focused;
  if (Input* input = engine_ ? engine_->GetService<Input>() : nullptr) input->FeedFocus(focused);
}

void Window::Present(const Frame& frame) {
  lastFrame_ = &frame;
  if (!impl_ || frame.width <= 0 || frame.height <= 0) return;
  ComposeWindowPicture(frame, width_, height_, impl_->picture);
  const Image& p = impl_->picture;
  if (p.width <= 0 || p.height <= 0) return;
  PutCanvasPixels(p.pixels.data(), p.width, p.height);
  if (engine_ && engine_->sceneName() != impl_->scene) {
    impl_->scene = engine_->sceneName();  // a scene load's frame: it may allocate
    SetPageScene(impl_->scene.c_str());
  }
  SetPageFrames(++impl_->presented, engine_ ? engine_->timeAsDouble() : 0.0);
}

// The page carries its own icon.
void Window::SetIcon(const Sprite& /*sprite*/) {}

void Window::Rumble(float strength, int milliseconds) {
  if (!impl_ || milliseconds <= 0 || mathf::IsBad(strength)) return;
  VibrateDevice(std::clamp(strength, 0.0f, 1.0f), milliseconds);
}

bool Window::hasGamepad() const { return impl_ && impl_->gamepad; }

// A new tab, for the game's own kinds of link only.
bool Window::OpenURL(const std::string& url) {
  if (!IsOpenableUrl(url)) return false;  // Device::OpenURL has said why
  OpenInNewTab(url.c_str());
  return true;
}

void Window::SaveF12() {}

}  // namespace qm
