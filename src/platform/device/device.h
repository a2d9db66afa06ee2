// The device: the window (SDL2) that shows the frame scaled up by the whole pixel ratio and
// letterboxed, or the null window of headless runs; events fed to the input module; the
// device services the game uses (vibration, opening a URL, quitting); screenshots.
//
// Wiring (the app):
//   std::unique_ptr<Window> window = Window::Open({.width = 1920, .height = 1080}, &error);
//   window->Connect(engine);             // screen size to Renderer and Input; quit to engine
//   engine.AddService<Device>(engine, window.get());
//   each frame: window->PumpEvents(); engine.RunFrame(dt); window->Present(renderer.frame());
//   --screenshot: (void)SaveScreenshot(renderer.frame(), file, width, height, &error);
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace qm {

// Where a window was and how big, to open it there again (window coordinates).
struct WindowPlace {
  int x = 0, y = 0;
  int width = 0, height = 0;
  bool fullscreen = false;
};

struct WindowDef {
  int width = 1920;  // pixels (also the headless screen size)
  int height = 1080;
  std::optional<WindowPlace> place;  // where it was last (position and size); none: centred
  bool fullscreen = false;
  bool headless = false;  // the null window: no display needed, nothing shown
  bool vsync = true;
  std::string title = "Quillmoor";
  std::string screenshotDir;  // where F12 saves pictures (the data folder); empty: no F12
};

class Window {
 public:
  // The SDL window, or the null window when def.headless. Null (with `error`) when SDL cannot
  // open one; the caller may then fall back to a headless window.
  [[nodiscard]] static std::unique_ptr<Window> Open(const WindowDef& def,
                                                    std::string* error = nullptr);
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;
  ~Window();

  bool headless() const;
  // Drawable size in screen pixels (what the renderer lays its frame out for).
  int width() const { return width_; }
  int height() const { return height_; }
  bool fullscreen() const { return fullscreen_; }
  void SetFullscreen(bool on);
  // Leaves fullscreen and gives the window that size (window coordinates), where it is. The
  // null window only remembers it (place() reports it).
  void SetWindowSize(int width, int height);

  // Screen size goes to the Renderer and Input services now and on every resize; input events
  // go to Input; closing the window asks the engine to quit.
  void Connect(Engine& engine);
  // Handles what arrived since the last call: input, resizes, F11 / Alt+Enter (fullscreen),
  // F12 (a screenshot of the last presented frame), gamepads, closing.
  void PumpEvents();
  // A key from the keyboard: F11 and Alt+Enter switch fullscreen, F12 saves a screenshot into
  // the data folder; other keys go to Input. PumpEvents calls it; so may scripts and tests.
  void OnKey(Key key, bool down, bool alt = false);
  // The window lost the player's attention (focus lost or minimised) or got it back: fed to
  // Input once per change. The null window ignores it.
  void OnFocusChanged(bool focused);
  // Shows the frame: one streaming texture scaled by the pixel ratio into the letterbox.
  void Present(const Frame& frame);
  // The window icon from a sprite (scaled up to a readable size).
  void SetIcon(const Sprite& sprite);

  // A connected gamepad rumbles for the given time; nothing without one (or headless).
  void Rumble(float strength, int milliseconds);
  bool hasGamepad() const;
  // The system's browser; false when it could not be asked (always false headless).
  [[nodiscard]] bool OpenURL(const std::string& url);

  // Where the window is and how big it is when not fullscreen, and whether it is fullscreen.
  WindowPlace place() const;
  // The display's refresh rate in frames a second (60 when it cannot be told, or headless).
  int refreshRate() const;
  // F12 also writes the last seconds of input beside the picture, as a replay (null: none).
  void SetReplaySource(const InputRecorder* recorder) { replay_ = recorder; }

  // The last F12 picture's path ("" before the first).
  const std::string& lastScreenshot() const { return lastScreenshot_; }

 private:
  struct Impl;
  explicit Window(const WindowDef& def);
  void Resized(int width, int height);
  void SaveF12();

  std::unique_ptr<Impl> impl_;
  WindowDef def_;
  int width_ = 0;
  int height_ = 0;
  bool fullscreen_ = false;
  bool focused_ = true;
  Engine* engine_ = nullptr;
  const Frame* lastFrame_ = nullptr;
  const InputRecorder* replay_ = nullptr;
  WindowPlace windowed_;  // the last place while not fullscreen
  std::string lastScreenshot_;
};

// The folder of the running program, without a trailing separator ("" when it cannot be told).
std::filesystem::path ProgramDir();

// The picture a player sees in a window of that size: the frame scaled up by the largest whole
// ratio that fits and letterboxed (black), saved as a PNG. Works without any window.
[[nodiscard]] bool SaveScreenshot(const Frame& frame, const std::string& path, int windowWidth,
                                  int windowHeight, std::string* error = nullptr);
// The same picture in memory.
void ComposeWindowPicture(const Frame& frame, int windowWidth, int windowHeight, Image& out);

// The device services of the game: vibration, opening URLs, quitting, screen rotation. Add it once:
// engine.AddService<Device>(engine, window) (window may be null: nothing vibrates or opens).
class Device : public Service {
 public:
  Device(Engine& engine, Window* window) : engine_(engine), window_(window) {}

  // A brief rumble of a connected gamepad (the phone's vibration).
  void Vibrate();
  // The window the game shows in: fullscreen or not, and its size in a window (window
  // coordinates). Without a window nothing changes and fullscreen() is false.
  bool fullscreen() const { return window_ && window_->fullscreen(); }
  void SetFullscreen(bool on) {
    if (window_) window_->SetFullscreen(on);
  }
  void SetWindowSize(int width, int height) {
    if (window_) window_->SetWindowSize(width, height);
  }
  WindowPlace windowPlace() const { return window_ ? window_->place() : WindowPlace{}; }
  // Hands an https: or mailto: address to the system's browser or mail program (SDL_OpenURL,
  // no shell). Anything else is refused with a warning and not opened. False when refused or
  // when it could not be handed over.
  [[nodiscard]] bool OpenURL(const std::string& url);
  void Quit() { engine_.Quit(); }
  // Lets the screen turn with the device between the orientations the game allows (landscape).
  // A desktop window does not turn, so here it is only remembered.
  void SetAutoRotation() { autoRotation_ = true; }

  // The account's custom id on the back-end (see LoadOrCreateDeviceId); empty when the device
  // has none, and then the game stays offline. Never logged.
  const std::string& deviceUniqueIdentifier() const { return uniqueIdentifier_; }
  void SetDeviceUniqueIdentifier(std::string id) { uniqueIdentifier_ = std::move(id); }

  // What was asked for, for tests and the run summary.
  bool autoRotation() const { return autoRotation_; }
  int vibrations() const { return vibrations_; }
  const std::vector<std::string>& openedUrls() const { return openedUrls_; }

 private:
  Engine& engine_;
  Window* window_;
  int vibrations_ = 0;
  bool autoRotation_ = false;
  std::vector<std::string> openedUrls_;
  std::string uniqueIdentifier_;
};

// Whether Device::OpenURL opens an address: "https://" and a host, or "mailto:" and an address
// (schemes in any case), with no spaces or control characters anywhere.
bool IsOpenableUrl(std::string_view url);

// The device's unique identifier: 128 random bits (32 hexadecimal digits) made on the first
// start and kept in `device-id` in the data folder, readable by this user only (mode 0600).
// Whoever holds it owns the player's back-end account, so it is never derived from anything
// another local user can read. A malformed file is set aside as `device-id.bad` with a warning
// and a new id is made (the player then starts a new account). Empty, with `error`, when
// nothing can be read or written.
[[nodiscard]] std::string LoadOrCreateDeviceId(const std::string& dataDir,
                                               std::string* error = nullptr);

// An exclusive lock on a data folder (`<folder>/quillmoor.lock`), held while the object lives,
// so a second game on the same folder cannot open the same back-end database. Null, with
// `error`, when another process holds it or the file cannot be made.
class DataFolderLock {
 public:
  [[nodiscard]] static std::unique_ptr<DataFolderLock> Acquire(const std::string& dataDir,
                                                               std::string* error = nullptr);
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;
  ~DataFolderLock();

 private:
  explicit DataFolderLock(int fd) : fd_(fd) {}
  int fd_ = -1;
};

}  // namespace qm
