#include "app/services.h"

#include <algorithm>

#include "app/autoplay.h"
#include "app/online.h"
#include "content/assets.h"
#include "content/game_scene.h"
#include "content/layers.h"
#include "menus/desktop_settings_ui.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"

namespace qm::app {

GameServices::GameServices() = default;
GameServices::GameServices(GameServices&&) noexcept = default;
GameServices& GameServices::operator=(GameServices&&) noexcept = default;
GameServices::~GameServices() = default;

bool AddGameServices(Engine& engine, const Options& options, const std::filesystem::path& dataDir,
                     GameServices& out, std::string* error, const AutoplayDef* autoplay) {
  out.store = &engine.AddService<SettingsStore>(dataDir / "settings.json");

  // Sound: the speakers in a window; headless runs are silent unless they capture the mix.
  audio::AudioDeviceDef audioDef;
  if (!options.audioCapture.empty()) {
    audioDef.output = audio::AudioOutput::Capture;
    audioDef.capturePath = options.audioCapture;
  } else if (options.headless) {
    audioDef.output = audio::AudioOutput::Silent;
  }
  out.audio = &engine.AddService<audio::AudioService>(engine, audioDef);
  if (!options.audioCapture.empty() && !out.audio->Opened()) {
    if (error) *error = "cannot capture audio into " + options.audioCapture;
    return false;
  }

  // The player substitute feeds touches before the input service reads them each frame.
  if (autoplay) {
    engine.AddService<AutoplayController>(engine, *autoplay);
  } else if (options.autoplay) {
    engine.AddService<AutoplayController>(engine, GameAutoplayDef(options.seed, /*usePower=*/true));
  }
  out.input = &engine.AddService<Input>(engine);
  out.input->SetScreenSize(options.windowWidth, options.windowHeight);

  out.renderer = &engine.AddService<Renderer>(
      engine, RendererDef{.maxFrameWidth = std::max(1024, options.windowWidth),
                          .maxFrameHeight = std::max(512, options.windowHeight),
                          .screenWidth = options.windowWidth,
                          .screenHeight = options.windowHeight});
  std::string atlasError;
  if (!out.renderer->LoadAtlas(content::AssetDir().string(), &atlasError)) {
    if (error) *error = "the game's art is missing: " + atlasError;
    return false;
  }
  out.renderer->SetSortingLayers(
      {std::begin(content::kSortingLayers), std::end(content::kSortingLayers)});

  // The window, or the null window of headless runs (also when no display can be opened).
  std::string windowError;
  WindowDef windowDef{.width = options.windowWidth,
                      .height = options.windowHeight,
                      .fullscreen = options.fullscreen,
                      .headless = options.headless,
                      .vsync = options.vsync,
                      .screenshotDir = (dataDir / "screenshots").string()};
  // A window opens where it was left, as big as it was, unless the command line says.
  const SettingsStore& store = *out.store;
  if (!options.windowGiven && store.GetInt(keys::kWindowWidth, 0) > 0) {
    windowDef.place = WindowPlace{.x = store.GetInt(keys::kWindowX, 0),
                                  .y = store.GetInt(keys::kWindowY, 0),
                                  .width = store.GetInt(keys::kWindowWidth, 0),
                                  .height = store.GetInt(keys::kWindowHeight, 0)};
  }
  // The window-size setting: that many times 320x180, where the window was (else centred).
  if (const int scale = store.GetInt(keys::kWindowScale, 0);
      !options.headless && !options.windowGiven && DesktopSettingsUI::OffersScale(scale)) {
    const int width = DesktopSettingsUI::kBaseWidth * scale;
    const int height = DesktopSettingsUI::kBaseHeight * scale;
    if (windowDef.place) {
      windowDef.place->width = width;
      windowDef.place->height = height;
    } else {
      windowDef.width = width;
      windowDef.height = height;
    }
  }
  // Fullscreen as the player left it, unless the command line asks for a window or a screen.
  if (!options.fullscreen && !options.windowGiven) {
    windowDef.fullscreen = SettingsStoreExtra::GetBool(store, keys::kFullscreen);
  }
  out.window = Window::Open(windowDef, &windowError);
  if (!out.window) {
    Log::Warning("app", "No window (" + windowError + "); running headless");
    windowDef.headless = true;
    out.window = Window::Open(windowDef, &windowError);
    if (!out.window) {
      if (error) *error = windowError;
      return false;
    }
  }
  out.window->Connect(engine);
  if (const Sprite* icon = out.renderer->FindSprite("GlimmetIdle_0")) out.window->SetIcon(*icon);
  Device& device = engine.AddService<Device>(engine, out.window.get());
  out.online = AddOnlineServices(engine, device, options, dataDir);

  out.input->SetDrawOrder(DrawOrderKey);
  out.input->SetScreenToWorld([&engine](Vec2 px) {
    const Camera* camera = Camera::main(engine);
    return camera ? camera->ScreenToWorldPoint(Vec3(px)).xy() : px;
  });
  return true;
}

}  // namespace qm::app
