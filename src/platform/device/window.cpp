// The SDL2 window and its null twin. SDL only uploads the finished frame to one streaming
// texture and scales it up; every picture decision was made by the renderer.
#include <SDL2/SDL.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>

#include "platform/core/log.h"
#include "platform/device/device.h"
#include "platform/input/input.h"

namespace qm {
namespace {

// Size of the finger slot table; a further finger is ignored until a slot is free.
constexpr int kMaxFingers = 10;

// Translates SDL key codes, which follow the keyboard layout and not the physical position. Left
// and right Shift or Ctrl become one key, as do both Enters. PumpEvents drops a key that gives
// nullopt.
std::optional<Key> MapKey(SDL_Keycode k) {
  switch (k) {
    case SDLK_UP:
      return Key::Up;
    case SDLK_DOWN:
      return Key::Down;
    case SDLK_LEFT:
      return Key::Left;
    case SDLK_RIGHT:
      return Key::Right;
    case SDLK_w:
      return Key::W;
    case SDLK_a:
      return Key::A;
    case SDLK_s:
      return Key::S;
    case SDLK_d:
      return Key::D;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
      return Key::Enter;
    case SDLK_ESCAPE:
      return Key::Escape;
    case SDLK_SPACE:
      return Key::Space;
    case SDLK_BACKSPACE:
      return Key::Backspace;
    case SDLK_TAB:
      return Key::Tab;
    case SDLK_h:
      return Key::H;
    case SDLK_p:
      return Key::P;
    case SDLK_x:
      return Key::X;
    case SDLK_LSHIFT:
    case SDLK_RSHIFT:
      return Key::Shift;
    case SDLK_LCTRL:
    case SDLK_RCTRL:
      return Key::Ctrl;
    default:
      break;
  }
  // Works by distance from F1, so Key must keep F1 to F12 consecutive as SDL does: F11 is 10 past
  // SDLK_F1 and becomes Key::F1 + 10.
  if (k >= SDLK_F1 && k <= SDLK_F12) return Key(int(Key::F1) + int(k - SDLK_F1));
  return std::nullopt;
}

std::optional<GamepadButton> MapButton(Uint8 b) {
  switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
      return GamepadButton::A;
    case SDL_CONTROLLER_BUTTON_B:
      return GamepadButton::B;
    case SDL_CONTROLLER_BUTTON_X:
      return GamepadButton::X;
    case SDL_CONTROLLER_BUTTON_Y:
      return GamepadButton::Y;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
      return GamepadButton::DPadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
      return GamepadButton::DPadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
      return GamepadButton::DPadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
      return GamepadButton::DPadRight;
    case SDL_CONTROLLER_BUTTON_START:
      return GamepadButton::Start;
    case SDL_CONTROLLER_BUTTON_BACK:
      return GamepadButton::Back;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
      return GamepadButton::LeftShoulder;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
      return GamepadButton::RightShoulder;
    default:
      return std::nullopt;
  }
}

// Sticks only: the triggers are axes in SDL too and end in the default case.
std::optional<GamepadAxis> MapAxis(Uint8 a) {
  switch (a) {
    case SDL_CONTROLLER_AXIS_LEFTX:
      return GamepadAxis::LeftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
      return GamepadAxis::LeftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
      return GamepadAxis::RightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
      return GamepadAxis::RightY;
    default:
      return std::nullopt;
  }
}

}  // namespace

// Everything SDL owns for a real window. A Window without an Impl is the null window, which is why
// the methods test impl_ before touching SDL.
struct Window::Impl {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  int textureWidth = 0, textureHeight = 0;
  // The last frame shown: a frame that shows the same is not sent again (a still menu costs
  // no upload and no scaling), until the window needs drawing anew.
  std::vector<Pixel> shown;
  // Compared along with the pixels, because the same picture at another place, offset or scale
  // must be drawn again.
  ViewRect shownViewport;
  Vec2 shownOffset;
  float shownRatio = 0;
  bool redraw = true;
  SDL_GameController* gamepad = nullptr;
  std::array<SDL_FingerID, kMaxFingers> fingers{};
  // Tells which entries of fingers mean anything; an id left in an unused slot is stale.
  std::array<bool, kMaxFingers> fingerUsed{};
  bool sdlStarted = false;

  // Gives each touching finger a small stable number in place of SDL's arbitrary id. Known ids are
  // searched first, over the whole table, so a finger never gets a second slot. With ids 7 and 9
  // in slots 0 and 1, lifting 7 frees slot 0 for the next finger while 9 stays in slot 1.
  int FingerSlot(SDL_FingerID id, bool claim) {
    for (int i = 0; i < kMaxFingers; ++i) {
      if (fingerUsed[size_t(i)] && fingers[size_t(i)] == id) return i;
    }
    // Only a finger going down may claim, so moves and lifts of a finger that found no slot are
    // dropped.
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

  // Releases in reverse order of creation: the texture belongs to the renderer and the renderer to
  // the window, and SDL_Quit must come after them all. The null checks let it clean up an Impl
  // that Open only half filled.
  ~Impl() {
    if (gamepad) SDL_GameControllerClose(gamepad);
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (sdlStarted) SDL_Quit();
  }
};

// Sizes are kept at 1 or more, since they are used as divisors and texture dimensions elsewhere.
// For the null window these values stand; Open replaces them with measured ones for a real window.
Window::Window(const WindowDef& def) : def_(def) {
  width_ = std::max(1, def.width);
  height_ = std::max(1, def.height);
  windowed_.width = width_;
  windowed_.height = height_;
}

// Defined here because destroying the unique_ptr needs the complete Impl, which the header only
// declares.
Window::~Window() = default;

// The SDL objects gather in a local Impl that moves into the Window only at the end. On an early
// return its destructor closes whatever was opened, after the SDL error text has been copied into
// error.
std::unique_ptr<Window> Window::Open(const WindowDef& def, std::string* error) {
  std::unique_ptr<Window> w(new Window(def));
  if (def.headless) return w;
  auto impl = std::make_unique<Impl>();
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");  // nearest: game pixels stay square
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");    // a finger is a finger, not also a mouse
  // The second try asks for video alone, so a system without working gamepad support still gets a
  // window.
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0 && SDL_Init(SDL_INIT_VIDEO) != 0) {
    if (error) *error = std::string("SDL could not start: ") + SDL_GetError();
    return nullptr;
  }
  impl->sdlStarted = true;
  // With high-DPI allowed, the drawable can have more pixels than the window has coordinates, so
  // the two sizes are tracked separately: width_ and height_ in pixels, windowed_ in window
  // coordinates.
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  // Desktop fullscreen covers the screen at its current resolution and does not switch the display
  // mode.
  if (def.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  int x = SDL_WINDOWPOS_CENTERED, y = SDL_WINDOWPOS_CENTERED;
  int width = std::max(1, def.width), height = std::max(1, def.height);
  if (def.place && def.place->width > 0 && def.place->height > 0) {
    // Where it was last, if that is still on a display; otherwise centred at that size.
    SDL_Rect bounds{};
    // Only the top left corner is tested. With a second display starting at x = 1920, a corner at
    // x = 2000 lies on it; once that display is unplugged no bounds contain the corner and the
    // window is centred.
    for (int d = 0; d < SDL_GetNumVideoDisplays(); ++d) {
      if (SDL_GetDisplayBounds(d, &bounds) != 0) continue;
      const SDL_Point corner{def.place->x, def.place->y};
      if (SDL_PointInRect(&corner, &bounds)) {
        x = def.place->x;
        y = def.place->y;
        break;
      }
    }
    width = def.place->width;
    height = def.place->height;
  }
  impl->window = SDL_CreateWindow(def.title.c_str(), x, y, width, height, flags);
  if (!impl->window) {
    if (error) *error = std::string("SDL could not open the window: ") + SDL_GetError();
    return nullptr;
  }
  Uint32 rflags = SDL_RENDERER_ACCELERATED | (def.vsync ? SDL_RENDERER_PRESENTVSYNC : 0);
  impl->renderer = SDL_CreateRenderer(impl->window, -1, rflags);
  // Without an accelerated renderer the software one still shows the game.
  if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
  if (!impl->renderer) {
    if (error) *error = std::string("SDL could not make a renderer: ") + SDL_GetError();
    return nullptr;
  }
  w->fullscreen_ = def.fullscreen;
  // Read back because the system may place or size the window differently from what was asked.
  SDL_GetWindowPosition(impl->window, &w->windowed_.x, &w->windowed_.y);
  SDL_GetWindowSize(impl->window, &w->windowed_.width, &w->windowed_.height);
  int pw = 0, ph = 0;
  // The size in pixels: a 1280 x 720 window on a display with a scale of 2 gives 2560 x 1440.
  SDL_GetRendererOutputSize(impl->renderer, &pw, &ph);
  w->width_ = std::max(1, pw);
  w->height_ = std::max(1, ph);
  // The first controller that opens is used; the others are left alone.
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (SDL_IsGameController(i) && !impl->gamepad) impl->gamepad = SDL_GameControllerOpen(i);
  }
  w->impl_ = std::move(impl);
  return w;
}

bool Window::headless() const { return impl_ == nullptr; }

// The flag changes before SDL is called, so that PumpEvents does not record the fullscreen size as
// the windowed place when the resize event arrives. The null window only keeps the flag.
void Window::SetFullscreen(bool on) {
  fullscreen_ = on;
  if (!impl_) return;
  if (SDL_SetWindowFullscreen(impl_->window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    Log::Warning("device", std::string("Fullscreen not changed: ") + SDL_GetError());
  }
  impl_->redraw = true;
  int pw = 0, ph = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &pw, &ph);
  // Passed on at once, without waiting for the resize event, so the next frame is already laid out
  // for the new size.
  Resized(pw, ph);
}

void Window::SetWindowSize(int width, int height) {
  width = std::max(1, width);
  height = std::max(1, height);
  // Leaving fullscreen comes first, since the new size is meant for the ordinary window.
  if (fullscreen_) SetFullscreen(false);
  windowed_.width = width;
  windowed_.height = height;
  if (!impl_) return;
  // A maximised window keeps its size until restored.
  if (SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MAXIMIZED) SDL_RestoreWindow(impl_->window);
  SDL_SetWindowSize(impl_->window, width, height);
  int pw = 0, ph = 0;
  SDL_GetRendererOutputSize(impl_->renderer, &pw, &ph);
  Resized(pw, ph);
}

// Keeps a pointer to the engine, which must outlive its use here. Renderer and Input should
// already be added: a service added later learns the size only at the next resize.
void Window::Connect(Engine& engine) {
  engine_ = &engine;
  Resized(width_, height_);
}

// Takes drawable pixels, not window coordinates. Before Connect it only stores the size, which
// Connect then passes on.
void Window::Resized(int width, int height) {
  width_ = std::max(1, width);
  height_ = std::max(1, height);
  if (!engine_) return;
  if (Renderer* r = engine_->GetService<Renderer>()) r->SetScreenSize(width_, height_);
  if (Input* in = engine_->GetService<Input>()) in->SetScreenSize(width_, height_);
}

void Window::PumpEvents() {
  if (!impl_) return;
  Input* input = engine_ ? engine_->GetService<Input>() : nullptr;
  int ww = 1, wh = 1;
  SDL_GetWindowSize(impl_->window, &ww, &wh);
  // Window coordinates to drawable pixels, origin lower left.
  const float sx = float(width_) / float(std::max(1, ww)),
              sy = float(height_) / float(std::max(1, wh));
  // SDL counts y downwards from the top. With a 1280 x 720 window and a 2560 x 1440 drawable both
  // factors are 2, so the point (100, 0) becomes (200, 1439).
  auto toScreen = [&](float x, float y) { return Vec2{x * sx, float(height_ - 1) - y * sy}; };
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        if (engine_) engine_->Quit();
        break;
      case SDL_WINDOWEVENT:
        // Fullscreen and maximised sizes are left out, so windowed_ keeps the place to return to.
        if ((e.window.event == SDL_WINDOWEVENT_MOVED ||
             e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) &&
            !fullscreen_ && !(SDL_GetWindowFlags(impl_->window) & SDL_WINDOW_MAXIMIZED)) {
          SDL_GetWindowPosition(impl_->window, &windowed_.x, &windowed_.y);
          SDL_GetWindowSize(impl_->window, &windowed_.width, &windowed_.height);
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
            e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESTORED) {
          impl_->redraw = true;  // the system lost what was shown, or the size changed
        }
        // Minimising can bring both a minimised and a focus-lost event; OnFocusChanged lets only
        // the first through.
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          int pw = 0, ph = 0;
          SDL_GetRendererOutputSize(impl_->renderer, &pw, &ph);
          Resized(pw, ph);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST ||
                   e.window.event == SDL_WINDOWEVENT_MINIMIZED) {
          OnFocusChanged(false);
        } else if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED ||
                   e.window.event == SDL_WINDOWEVENT_RESTORED) {
          OnFocusChanged(true);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        // Auto-repeat is dropped; otherwise holding F11 would keep switching fullscreen.
        if (e.key.repeat) break;
        if (const auto key = MapKey(e.key.keysym.sym)) {
          OnKey(*key, e.type == SDL_KEYDOWN, (e.key.keysym.mod & KMOD_ALT) != 0);
        }
        break;
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        // Mouse events that SDL makes up from touches are skipped here and below, as the finger
        // events already report them.
        if (e.button.button == SDL_BUTTON_LEFT && input && e.button.which != SDL_TOUCH_MOUSEID) {
          input->FeedMouseButton(e.type == SDL_MOUSEBUTTONDOWN,
                                 toScreen(float(e.button.x), float(e.button.y)));
        }
        break;
      case SDL_MOUSEMOTION:
        if (input && e.motion.which != SDL_TOUCH_MOUSEID) {
          input->FeedMouseMove(toScreen(float(e.motion.x), float(e.motion.y)));
        }
        break;
      case SDL_MOUSEWHEEL:
        // Purely sideways scrolling has y = 0 and is ignored. A flipped wheel reports the opposite
        // sign, which is turned back below.
        if (input && e.wheel.which != SDL_TOUCH_MOUSEID && e.wheel.y != 0) {
          int mx = 0, my = 0;
          SDL_GetMouseState(&mx, &my);
          const float notches =
              float(e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y);
          input->FeedMouseWheel(notches, toScreen(float(mx), float(my)));
        }
        break;
      // Touch positions come as fractions of the window from its top left, so they scale straight
      // to pixels without toScreen: y = 0.25 at a height of 1080 gives 810 from the bottom.
      case SDL_FINGERDOWN:
      case SDL_FINGERMOTION:
      case SDL_FINGERUP: {
        if (!input) break;
        const int slot = impl_->FingerSlot(e.tfinger.fingerId, e.type == SDL_FINGERDOWN);
        if (slot < 0) break;
        // Finger ids above the mouse's finger 0.
        const Vec2 p{e.tfinger.x * float(width_), (1.0f - e.tfinger.y) * float(height_)};
        const FingerAction action = e.type == SDL_FINGERDOWN ? FingerAction::Down
                                    : e.type == SDL_FINGERUP ? FingerAction::Up
                                                             : FingerAction::Move;
        input->FeedFinger(slot + 1, action, p);
        // The slot is freed only after the lift was fed, so Input gets it under the same number as
        // the press.
        if (e.type == SDL_FINGERUP) impl_->fingerUsed[size_t(slot)] = false;
        break;
      }
      case SDL_CONTROLLERDEVICEADDED:
        // For this event which is a device index; for the removal below it is an instance id,
        // hence the lookup through the joystick there.
        if (!impl_->gamepad) impl_->gamepad = SDL_GameControllerOpen(e.cdevice.which);
        break;
      case SDL_CONTROLLERDEVICEREMOVED:
        if (impl_->gamepad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                                  impl_->gamepad)) == e.cdevice.which) {
          SDL_GameControllerClose(impl_->gamepad);
          impl_->gamepad = nullptr;
        }
        break;
      case SDL_CONTROLLERBUTTONDOWN:
      case SDL_CONTROLLERBUTTONUP:
        if (const auto b = MapButton(e.cbutton.button); b && input) {
          input->FeedGamepadButton(*b, e.type == SDL_CONTROLLERBUTTONDOWN);
        }
        break;
      case SDL_CONTROLLERAXISMOTION:
        if (const auto a = MapAxis(e.caxis.axis); a && input) {
          // The raw range is -32768 to 32767, so the lowest value would come out just under -1
          // without the clamp.
          float v = std::clamp(float(e.caxis.value) / 32767.0f, -1.0f, 1.0f);
          if (*a == GamepadAxis::LeftY || *a == GamepadAxis::RightY) v = -v;  // up is positive
          input->FeedGamepadAxis(*a, v);
        }
        break;
      default:
        break;
    }
  }
}

// The shortcuts act on the press, and their release is swallowed too when it still matches, so
// Input does not get it.
void Window::OnKey(Key key, bool down, bool alt) {
  if (key == Key::F11 || (key == Key::Enter && alt)) {
    if (down) SetFullscreen(!fullscreen_);
    return;
  }
  if (key == Key::F12) {
    if (down) SaveF12();
    return;
  }
  if (Input* input = engine_ ? engine_->GetService<Input>() : nullptr) input->FeedKey(key, down);
}

// The trailing separator makes parent_path() drop just that: "/opt/game/" becomes "/opt/game". The
// path is copied before SDL's buffer is freed.
std::filesystem::path ProgramDir() {
  char* base = SDL_GetBasePath();  // needs no SDL_Init; ends with a separator
  if (!base) return {};
  std::filesystem::path dir(base);
  SDL_free(base);
  return dir.parent_path();
}

WindowPlace Window::place() const {
  WindowPlace p = windowed_;
  p.fullscreen = fullscreen_;
  return p;
}

int Window::refreshRate() const {
  if (!impl_) return 60;
  SDL_DisplayMode mode{};
  const int display = SDL_GetWindowDisplayIndex(impl_->window);
  // SDL reports a rate of 0 when it does not know it, so that also falls back to 60.
  if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0) {
    return 60;
  }
  return mode.refresh_rate;
}

void Window::OnFocusChanged(bool focused) {
  // The null window has no focus to lose: headless runs never pause on it.
  if (!impl_ || focused == focused_) return;
  focused_ = focused;
  if (Input* input = engine_ ? engine_->GetService<Input>() : nullptr) input->FeedFocus(focused);
}

// Keeps the frame's address for SaveF12, also in the null window, so the frame must stay alive as
// long as F12 can be pressed.
void Window::Present(const Frame& frame) {
  lastFrame_ = &frame;
  if (!impl_) return;
  const int tw = frame.stride(), th = frame.height + 2 * Frame::kMargin;
  // The texture includes the margin around the visible picture. A pixel buffer smaller than that
  // is refused, because SDL_UpdateTexture would read past its end.
  if (frame.width <= 0 || frame.height <= 0 || frame.pixels.size() < size_t(tw) * size_t(th))
    return;
  // The texture is remade only when the frame's size changes. If that fails, the null pointer
  // makes the next call try again.
  if (!impl_->texture || impl_->textureWidth != tw || impl_->textureHeight != th) {
    if (impl_->texture) SDL_DestroyTexture(impl_->texture);
    impl_->texture = SDL_CreateTexture(impl_->renderer, SDL_PIXELFORMAT_RGBA32,
                                       SDL_TEXTUREACCESS_STREAMING, tw, th);
    impl_->textureWidth = tw;
    impl_->textureHeight = th;
    if (!impl_->texture) {
      Log::Error("device", std::string("No frame texture: ") + SDL_GetError());
      return;
    }
  }
  Impl& im = *impl_;
  // The cheap comparisons come first; the pixels are compared only when everything else matches.
  if (!im.redraw && im.shownViewport == frame.viewport && im.shownOffset == frame.subPixelOffset &&
      im.shownRatio == frame.pixelRatio && im.shown == frame.pixels) {
    return;
  }
  im.shown = frame.pixels;  // same size after the first: no allocation
  im.shownViewport = frame.viewport;
  im.shownOffset = frame.subPixelOffset;
  im.shownRatio = frame.pixelRatio;
  im.redraw = false;
  SDL_UpdateTexture(impl_->texture, nullptr, frame.pixels.data(), tw * int(sizeof(Pixel)));
  // Clearing to black also paints the letterbox bars.
  SDL_SetRenderDrawColor(impl_->renderer, 0, 0, 0, 255);
  SDL_RenderSetClipRect(impl_->renderer, nullptr);
  SDL_RenderClear(impl_->renderer);
  // The frame as laid out for this window size (a resize may not have reached the renderer).
  const float ratio = frame.pixelRatio;
  const ViewRect vp = frame.viewport;
  // The viewport counts from the bottom and SDL from the top: with a height of 1080, y = 100 and a
  // viewport height of 900, the clip starts at 1080 - 100 - 900 = 80.
  const SDL_Rect clip{int(vp.x), int(float(height_) - vp.y - vp.height), int(vp.width),
                      int(vp.height)};
  SDL_RenderSetClipRect(impl_->renderer, &clip);
  const float m = float(Frame::kMargin) * ratio;
  // The whole texture is drawn, starting one scaled margin outside the viewport, and the clip cuts
  // the excess. A positive subPixelOffset moves the picture left and down by part of a pixel, and
  // the margin fills the edges this uncovers.
  const SDL_FRect dst{
      vp.x - m - frame.subPixelOffset.x,
      float(height_) - (vp.y + float(frame.height) * ratio + m - frame.subPixelOffset.y),
      float(tw) * ratio, float(th) * ratio};
  SDL_RenderCopyF(impl_->renderer, impl_->texture, nullptr, &dst);
  SDL_RenderPresent(impl_->renderer);
}

void Window::SetIcon(const Sprite& sprite) {
  if (!impl_ || !sprite.atlas) return;
  // Each sprite pixel becomes a 4 x 4 block through the integer divisions below: columns 0 to 3
  // read source column 0, and a 16 x 16 sprite gives a 64 x 64 icon.
  const int k = 4;
  const Image& img = sprite.atlas->image();
  std::vector<Pixel> px(size_t(sprite.width * k) * size_t(sprite.height * k));
  for (int y = 0; y < sprite.height * k; ++y) {
    for (int x = 0; x < sprite.width * k; ++x) {
      px[size_t(y) * size_t(sprite.width * k) + size_t(x)] =
          img.At(sprite.x + x / k, sprite.y + y / k);
    }
  }
  // The surface borrows px without copying, so px must outlive it. SDL_SetWindowIcon makes its own
  // copy, which is why the surface can be freed right after.
  SDL_Surface* s =
      SDL_CreateRGBSurfaceWithFormatFrom(px.data(), sprite.width * k, sprite.height * k, 32,
                                         sprite.width * k * 4, SDL_PIXELFORMAT_RGBA32);
  if (!s) return;
  SDL_SetWindowIcon(impl_->window, s);
  SDL_FreeSurface(s);
}

void Window::Rumble(float strength, int milliseconds) {
  // Refused before any conversion: a negative time would turn into a huge unsigned one, and clamp
  // does not stop a NaN.
  if (!impl_ || !impl_->gamepad || milliseconds <= 0 || mathf::IsBad(strength)) return;
  // Both motors get the same level; a strength of 0.75 becomes 49151 of 65535.
  const auto level = Uint16(std::clamp(strength, 0.0f, 1.0f) * 65535.0f);
  (void)SDL_GameControllerRumble(impl_->gamepad, level, level, Uint32(milliseconds));
}

bool Window::hasGamepad() const { return impl_ && impl_->gamepad; }

// Does not look at the scheme itself; Device::OpenURL has checked the address with IsOpenableUrl
// before calling.
bool Window::OpenURL(const std::string& url) {
  if (!impl_) return false;
  if (SDL_OpenURL(url.c_str()) != 0) {
    Log::Warning("device", "Could not open " + url + ": " + SDL_GetError());
    return false;
  }
  return true;
}

// Redraws the last presented frame at the current window size through SaveScreenshot instead of
// reading back the screen, so it works in the null window as well.
void Window::SaveF12() {
  if (!lastFrame_ || def_.screenshotDir.empty()) return;
  std::error_code ec;
  const std::filesystem::path dir = std::filesystem::path(def_.screenshotDir) / "screenshots";
  // The result is not examined: if the folder is missing, saving the picture fails and that is
  // logged.
  std::filesystem::create_directories(dir, ec);
  const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  std::filesystem::path path = dir / (std::string("quillmoor-") + stamp + ".png");
  // The stamp counts whole seconds, so a second picture within one second gets "-2" and the next
  // "-3". If exists() itself fails it returns false and the loop ends.
  for (int n = 2; std::filesystem::exists(path, ec); ++n) {
    path = dir / (std::string("quillmoor-") + stamp + "-" + std::to_string(n) + ".png");
  }
  std::string error;
  if (SaveScreenshot(*lastFrame_, path.string(), width_, height_, &error)) {
    lastScreenshot_ = path.string();
    Log::Info("device", "Screenshot saved: " + lastScreenshot_);
    // The last seconds of input beside it: `quillmoor --input <it>` replays them.
    std::filesystem::path replay = path;
    // Taken from the final path, so the replay shares any "-2" with its picture.
    replay.replace_extension(".json");
    if (replay_ && !replay_->Save(replay.string(), &error)) {
      Log::Warning("device", "Replay not saved: " + error);
    }
  } else {
    Log::Warning("device", "Screenshot not saved: " + error);
  }
}

}  // namespace qm
