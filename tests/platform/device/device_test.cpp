// The device layer without a display: screenshots of letterboxed windows, the null window, the
// SDL window on SDL's dummy video driver, and the device services.
#include "platform/device/device.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/render/render.h"

namespace qm {
namespace {

// Builds a 320x180 picture, blue with one red dot, and has it rendered by the time the constructor
// returns, so tests can use renderer.frame() at once.
struct Scene {
  Scene(int screenW, int screenH)
      : renderer(engine.AddService<Renderer>(
            engine, RendererDef{.screenWidth = screenW, .screenHeight = screenH})) {
    Object& cam = engine.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<Camera>(CameraDef{.backgroundColor = Color(0, 0, 1)});
    cam.AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = 320, .refResolutionY = 180});
    // One red game pixel just right of and above the view's centre.
    Object& dot = engine.CreateObject("dot");
    // Half a hundredth of a unit off centre on both axes. This puts the dot on the pixel whose
    // lower left corner is the view's centre; the screenshot test looks for it in column 160, row
    // 89 of the 320x180 frame.
    dot.transform().SetPosition({0.005f, 0.005f, 0});
    dot.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = &renderer.whitePixel(), .color = Color(1, 0, 0)});
    engine.RunFrame(1.0f / 60);
  }
  // Members are initialised in declaration order, so engine has to stand before renderer, whose
  // initialiser adds a service to it.
  Engine engine;
  Renderer& renderer;
};

// The process id keeps test programs that run at the same time out of each other's folders.
// create_directories accepts a folder that is already there.
std::filesystem::path TempDir(const char* name) {
  auto dir =
      std::filesystem::temp_directory_path() / ("qm-device-" + std::to_string(::getpid())) / name;
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(SaveScreenshot, ShowsTheFrameScaledAndLetterboxed) {
  // The ratio is the largest whole number at which 320x180 fits, and the spare pixels are split
  // evenly into bars. For 1000x700, 1000 / 320 and 700 / 180 both give 3, the picture is 960x540,
  // and the spare 40 and 160 pixels leave 20 at the left and 80 at the top.
  const struct {
    int w, h, ratio, left, top;
  } windows[] = {
      {1920, 1080, 6, 0, 0},   // exactly six times the frame
      {1000, 700, 3, 20, 80},  // three times, black bars on every side
      {2000, 1080, 6, 40, 0},  // bars left and right only
  };
  Scene s(1920, 1080);
  const auto dir = TempDir("shots");
  for (const auto& w : windows) {
    const std::string path = (dir / ("shot-" + std::to_string(w.w) + ".png")).string();
    std::string error;
    ASSERT_TRUE(SaveScreenshot(s.renderer.frame(), path, w.w, w.h, &error)) << error;
    const std::optional<Image> shot = LoadPng(path, &error);
    ASSERT_TRUE(shot) << error;
    ASSERT_EQ(shot->width, w.w);
    ASSERT_EQ(shot->height, w.h);
    const Pixel black = PackPixel(0, 0, 0), blue = PackPixel(0, 0, 255), red = PackPixel(255, 0, 0);
    EXPECT_EQ(shot->At(w.left, w.top), blue) << w.w;
    EXPECT_EQ(shot->At(w.left + 320 * w.ratio - 1, w.top + 180 * w.ratio - 1), blue) << w.w;
    // With no bar on this side, the pixel before the picture would be at -1, outside the image.
    if (w.left > 0) {
      EXPECT_EQ(shot->At(w.left - 1, w.h / 2), black) << w.w;
    }
    if (w.top > 0) {
      EXPECT_EQ(shot->At(w.w / 2, w.top - 1), black) << w.w;
    }
    // The red game pixel: column 160 and row 89 from the top of the frame, ratio x ratio.
    const int x0 = w.left + 160 * w.ratio, y0 = w.top + 89 * w.ratio;
    // Two opposite corners of the red block, then its neighbours left and right. At 1000x700 the
    // block covers columns 500 to 502 and rows 347 to 349, so columns 499 and 503 are blue.
    EXPECT_EQ(shot->At(x0, y0), red) << w.w;
    EXPECT_EQ(shot->At(x0 + w.ratio - 1, y0 + w.ratio - 1), red) << w.w;
    EXPECT_EQ(shot->At(x0 - 1, y0), blue) << w.w;
    EXPECT_EQ(shot->At(x0 + w.ratio, y0), blue) << w.w;
  }
}

TEST(SaveScreenshot, ReportsAFrameNeverRendered) {
  const Frame none;
  std::string error;
  EXPECT_FALSE(SaveScreenshot(none, "/tmp/never.png", 100, 100, &error));
  EXPECT_NE(error.find("no frame"), std::string::npos);
}

TEST(Window, NullWindowNeedsNoDisplay) {
  Scene s(640, 360);
  std::unique_ptr<Window> w = Window::Open({.width = 1280, .height = 720, .headless = true});
  ASSERT_NE(w, nullptr);
  EXPECT_TRUE(w->headless());
  auto& input = s.engine.AddService<Input>(s.engine);
  // Connect hands the window's size to the services: the renderer began with 640x360 and now takes
  // 1280x720. Input is added first so that it is there to receive the size.
  w->Connect(s.engine);
  EXPECT_EQ(s.renderer.screenWidth(), 1280);
  EXPECT_EQ(input.screenHeight(), 720);
  w->PumpEvents();
  w->Present(s.renderer.frame());
  w->Rumble(1, 100);
  EXPECT_FALSE(w->hasGamepad());
  EXPECT_FALSE(w->OpenURL("https://example.org/"));
}

TEST(Window, KeysForFullscreenScreenshotsAndInput) {
  Scene s(1000, 700);
  auto& input = s.engine.AddService<Input>(s.engine);
  const auto dir = TempDir("data");
  std::unique_ptr<Window> w =
      Window::Open({.width = 1000, .height = 700, .headless = true, .screenshotDir = dir.string()});
  w->Connect(s.engine);
  s.engine.RunFrame(1.0f / 60);
  w->OnKey(Key::F12, true);  // nothing presented yet: nothing saved
  EXPECT_EQ(w->lastScreenshot(), "");
  w->Present(s.renderer.frame());
  w->OnKey(Key::F12, true);
  w->OnKey(Key::F12, false);
  ASSERT_NE(w->lastScreenshot(), "");
  EXPECT_EQ(std::filesystem::path(w->lastScreenshot()).parent_path(), dir / "screenshots");
  std::string error;
  const std::optional<Image> shot = LoadPng(w->lastScreenshot(), &error);
  ASSERT_TRUE(shot) << error;
  EXPECT_EQ(shot->width, 1000);
  EXPECT_EQ(shot->height, 700);
  w->OnKey(Key::F11, true);
  EXPECT_TRUE(w->fullscreen());
  w->OnKey(Key::Enter, true, /*alt=*/true);
  EXPECT_FALSE(w->fullscreen());
  // Keys the window does not use itself go on to Input, which reports them after the next
  // RunFrame.
  w->OnKey(Key::Space, true);
  s.engine.RunFrame(1.0f / 60);
  EXPECT_TRUE(input.GetKeyDown(Key::Space));
  EXPECT_FALSE(input.GetKeyDown(Key::Enter));  // Alt+Enter was the window's
}

// SDL picks its driver when its video part starts, so the variable is set before Window::Open. The
// last argument replaces a value that is already set.
TEST(Window, OpensOnSdlsDummyDriver) {
  ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  Scene s(640, 360);
  std::string error;
  std::unique_ptr<Window> w = Window::Open({.width = 800, .height = 600, .vsync = false}, &error);
  if (!w) GTEST_SKIP() << "SDL dummy video not available: " << error;
  EXPECT_FALSE(w->headless());
  w->Connect(s.engine);
  EXPECT_EQ(s.renderer.screenWidth(), w->width());
  EXPECT_EQ(s.renderer.screenHeight(), w->height());
  for (int i = 0; i < 3; ++i) {
    w->PumpEvents();
    s.engine.RunFrame(1.0f / 60);
    w->Present(s.renderer.frame());
  }
  EXPECT_EQ(s.renderer.frame().pixelRatio, 2.0f);  // 800x600 fits 320x180 twice
  w->SetFullscreen(true);
  EXPECT_TRUE(w->fullscreen());
}

TEST(Device, VibrationAndUrlsWithoutHardware) {
  Engine engine;
  std::unique_ptr<Window> w = Window::Open({.headless = true});
  auto& device = engine.AddService<Device>(engine, w.get());
  device.Vibrate();
  device.Vibrate();
  EXPECT_EQ(device.vibrations(), 2);
  // False means that nothing was opened. The address is recorded all the same, which lets a test
  // see the request.
  EXPECT_FALSE(device.OpenURL("https://example.org/eula"));
  ASSERT_EQ(device.openedUrls().size(), 1u);
  EXPECT_EQ(device.openedUrls()[0], "https://example.org/eula");
  device.Quit();
  EXPECT_TRUE(engine.quitRequested());
}

TEST(Device, OpensOnlyHttpsAndMailAddresses) {
  struct Case {
    const char* url;
    bool opens;
  };
  // In these cases https needs a host after its slashes and mailto an address, capitals in the
  // scheme are accepted, and a space or line break spoils the address.
  const Case cases[] = {
      {"https://quillmoor.example/legal", true},
      {"HTTPS://quillmoor.example", true},
      {"mailto:privacy@quillmoor.example", true},
      {"http://quillmoor.example", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"--help", false},
      {"https://", false},
      {"https:///path", false},
      {"mailto:", false},
      {"https://quillmoor.example/a b", false},
      {"https://quillmoor.example/\nx", false},
      {"", false},
  };
  Engine engine;
  auto& device = engine.AddService<Device>(engine, nullptr);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(IsOpenableUrl(c.url), c.opens);
    Log::Clear();
    // The device lives through the whole loop and its list grows, so the check is on the
    // difference: an accepted address adds one entry and no warning, a refused one adds a warning
    // and no entry.
    const size_t before = device.openedUrls().size();
    EXPECT_FALSE(device.OpenURL(c.url));  // no window: nothing is really opened
    EXPECT_EQ(device.openedUrls().size(), before + (c.opens ? 1 : 0));
    EXPECT_EQ(Log::Count(LogLevel::Warning), c.opens ? 0u : 1u);
  }
}

}  // namespace
}  // namespace qm
