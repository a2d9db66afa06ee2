#include "app/app.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include "app/autoplay.h"
#include "app/online.h"
#include "app/run_summary.h"
#include "app/services.h"
#include "app/summary.h"
#include "content/game_scene.h"
#include "content/scenes.h"
#include "menus/desktop_settings_ui.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/core/main_loop.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/net/net.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "profile/leaderboard_manager.h"
#include "profile/leaderboard_type_extensions.h"
#include "profile/player_properties.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"

namespace qm::app {
namespace {

namespace fs = std::filesystem;

// Allocations are counted after the first frames, when every scene is warm, and again that
// many frames after every later scene load (autoplay restarts a run by loading the scene);
// the autoplay's time between runs (game-over screen, restart) is no frame of play either.
constexpr int64_t kWarmUpFrames = 120;
// A headless script without --frames plays to its last touch and this many frames more.
constexpr int64_t kAfterScript = 120;
// Seconds of input the replay beside an F12 picture holds.
constexpr float kReplaySeconds = 30;
// Minutes of game time whose resident memory the summary reports (a soak of two hours).
constexpr int64_t kRssMinutes = 120;

fs::path DataDir(const Options& o) {
  if (!o.dataDir.empty()) return o.dataDir;
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg)
    return fs::path(xdg) / "quillmoor";
  if (const char* home = std::getenv("HOME"); home && *home) {
    return fs::path(home) / ".local" / "share" / "quillmoor";
  }
  return fs::current_path() / "quillmoor-data";
}

// A folder the game can keep files in: a file is created there and removed again. A folder
// that exists but takes no files (/proc/self, a read-only mount) fails here, before a run
// whose settings could never be saved.
bool CanWriteInto(const fs::path& dir, std::string* why) {
  const fs::path probe = dir / (".write-probe-" + std::to_string(::getpid()));
  const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) {
    if (why) *why = std::strerror(errno);
    return false;
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return true;
}

// A screenshot's folder must exist and take files, so a typo fails at the start, not after
// the run.
bool ScreenshotFolderUsable(const Screenshot& shot, std::string* why) {
  fs::path folder = fs::path(shot.file).parent_path();
  if (folder.empty()) folder = ".";
  std::error_code ec;
  if (fs::is_directory(shot.file, ec)) {
    if (why) *why = "it is a folder";
    return false;
  }
  if (!fs::is_directory(folder, ec)) {
    if (why) *why = "the folder " + folder.string() + " does not exist";
    return false;
  }
  return CanWriteInto(folder, why);
}

// One run of the program from its first frame to its summary. It lives on the heap: in the
// browser its frames run after Run has returned control to the page.
struct Session {
  using Clock = std::chrono::steady_clock;
  explicit Session(const Options& o) : options(o), engine(EngineDef{.seed = o.seed}) {}
  // 0, or the program's exit code when the run cannot start.
  int Start(const fs::path& dataDir);
  bool Frame();  // false once the run is over
  int Finish();  // settings, recordings, the summary; the exit code
  // The pacing of a window, read again whenever the settings page changes the cap.
  void PacePeriod();

  const Options options;
  Engine engine;
  GameServices services;
  std::string error;
  // Input is recorded for --record, and the last 30 s for the replay beside an F12 picture.
  std::optional<InputRecorder> record;
  std::optional<InputRecorder> lastSeconds;
  std::optional<InputScript> script;
  bool realTime = false;
  bool paced = false;
  int64_t frames = 0;
  int periodCap = -1;
  Clock::duration period{};
  Clock::time_point last;
  Clock::time_point due;
  uint64_t allocationsAfterWarm = 0;
  int64_t countedFrames = 0;
  int64_t warmFrom = kWarmUpFrames;
  int loadsSeen = 0;
  const AutoplayController* autoplay = nullptr;
  int64_t frame = 0;
  int failedScreenshots = 0;
  // Resident memory at the end of each minute of game time, for soaks (no allocation).
  std::array<int64_t, kRssMinutes> rssKbByMinute{};
  int64_t minutesSampled = 0;
};

int Session::Start(const fs::path& dataDir) {
  if (!AddGameServices(engine, options, dataDir, services, &error)) {
    std::fprintf(stderr, "quillmoor: %s\n", error.c_str());
    return 2;
  }
  SettingsStore& store = *services.store;
  Input& input = *services.input;
  Window* window = services.window.get();

  if (options.safeArea) {
    const auto [left, top, right, bottom] = *options.safeArea;
    input.SetSafeAreaInsets(left, top, right, bottom);
  }

  // Settings given on the command line are kept, as the settings page would keep them.
  if (options.quickRestart)
    SettingsStoreExtra::SetBool(store, keys::kQuickRestart, *options.quickRestart);
  if (options.reduceFlashing)
    SettingsStoreExtra::SetBool(store, keys::kReduceFlashing, *options.reduceFlashing);
  if (options.reduceShake)
    SettingsStoreExtra::SetBool(store, keys::kReduceShake, *options.reduceShake);
  if (options.frameRateCap) store.SetInt(keys::kFrameRateCap, *options.frameRateCap);

  // Input is recorded for --record, and the last 30 s for the replay beside an F12 picture.
  if (!options.recordFile.empty()) {
    record.emplace(/*keepAll=*/true);
    input.AddRecorder(&*record);
  }
  if (!window->headless()) {
    lastSeconds.emplace(/*keepAll=*/false, kReplaySeconds);
    input.AddRecorder(&*lastSeconds);
    window->SetReplaySource(&*lastSeconds);
  }

  if (!options.inputFile.empty()) {
    script = InputScript::Load(options.inputFile, &error);
    if (!script) {
      std::fprintf(stderr, "quillmoor: %s\n", error.c_str());
      return 2;
    }
  }

  content::RegisterScenes(engine);
  const std::string scene = options.scene.empty() ? content::FirstScene(engine) : options.scene;
  if (!engine.HasScene(scene)) {
    std::fprintf(stderr, "quillmoor: unknown scene '%s'\n", scene.c_str());
    return 2;
  }
  engine.LoadSceneNow(scene);

  // Headless runs stop after their frames; a window runs until it is closed (or --frames).
  realTime = !window->headless() || options.realtime;
  paced = window->headless() && options.realtime;  // no display to wait on
  const int64_t scripted =
      script ? std::max<int64_t>(600, static_cast<int64_t>(script->lastFrame()) + kAfterScript)
             : 600;
  frames = options.frames >= 0 ? options.frames : (realTime ? INT64_MAX : scripted);
  // A recording replays exactly the frames it ran.
  if (script && script->hasFrameTimes() && !options.framesGiven) {
    frames = static_cast<int64_t>(script->recordedFrames());
  }
  PacePeriod();
  last = Clock::now();
  due = last;
  loadsSeen = engine.sceneLoads();
  autoplay = engine.GetService<AutoplayController>();
  return 0;
}

// Pacing of a window: the loop sleeps until the next frame is due, at the display's rate or
// the cap, so that a window waiting for the display does not spin a core.
void Session::PacePeriod() {
  const int storedCap = services.store->GetInt(keys::kFrameRateCap, 0);
  if (storedCap == periodCap) return;
  periodCap = storedCap;
  const int rate = options.vsync || storedCap <= 0 ? services.window->refreshRate() : storedCap;
  period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / std::clamp(rate, 10, 1000)));
}

bool Session::Frame() {
  if (frame >= frames || engine.quitRequested()) return false;
  Input& input = *services.input;
  Renderer& renderer = *services.renderer;
  Window* window = services.window.get();
  // In the browser the display paces every frame; nothing may sleep there.
  if (paced && !MainLoopPacedByDisplay())
    std::this_thread::sleep_until(last + std::chrono::duration<float>(options.frameTime));
  // The main thread's: the back-end's and the network's threads allocate on their own.
  const uint64_t allocationsBefore = ThreadAllocationCount();
  float dt = options.frameTime;
  if (realTime) {
    const Clock::time_point now = Clock::now();
    dt = std::chrono::duration<float>(now - last).count();
    last = now;
  }
  if (record) record->BeginFrame(static_cast<uint64_t>(frame), dt);
  if (lastSeconds) lastSeconds->BeginFrame(static_cast<uint64_t>(frame), dt);
  // A recording replays with the frame lengths it was played with.
  if (script) {
    if (const auto recorded = script->FrameTime(static_cast<uint64_t>(frame))) dt = *recorded;
  }
  window->PumpEvents();
  if (script) script->Feed(input, static_cast<uint64_t>(frame));  // "frame": 0 is the first
  engine.RunFrame(dt);
  window->Present(renderer.frame());
  if (!window->headless() && !MainLoopPacedByDisplay()) {
    PacePeriod();
    due += period;
    const Clock::time_point now = Clock::now();
    if (due < now - period) due = now;  // far behind (a stall): start counting again
    std::this_thread::sleep_until(due);
  }
  if (engine.timeAsDouble() >= 60.0 * static_cast<double>(minutesSampled + 1)) {
    if (minutesSampled < kRssMinutes)
      rssKbByMinute[static_cast<size_t>(minutesSampled)] = ProcessStatusKb("VmRSS");
    ++minutesSampled;
  }
  for (const Screenshot& shot : options.screenshots) {
    if (shot.frame != frame + 1) continue;  // frame N is the picture after N frames
    if (!SaveScreenshot(renderer.frame(), shot.file, window->width(), window->height(), &error)) {
      Log::Error("app", "Screenshot " + shot.file + " failed: " + error);
      ++failedScreenshots;
    }
  }
  if (engine.sceneLoads() != loadsSeen) {
    loadsSeen = engine.sceneLoads();
    warmFrom = frame + 1 + kWarmUpFrames;
  } else if (frame >= warmFrom && !(autoplay && autoplay->betweenRuns())) {
    allocationsAfterWarm += ThreadAllocationCount() - allocationsBefore;
    ++countedFrames;
  }
  ++frame;
  return true;
}

int Session::Finish() {
  SettingsStore& store = *services.store;
  Window* window = services.window.get();
  if (!window->headless()) {
    const WindowPlace place = window->place();
    SettingsStoreExtra::SetBool(store, keys::kFullscreen, place.fullscreen);
    if (place.width > 0 && place.height > 0) {
      store.SetInt(keys::kWindowX, place.x);
      store.SetInt(keys::kWindowY, place.y);
      store.SetInt(keys::kWindowWidth, place.width);
      store.SetInt(keys::kWindowHeight, place.height);
      // A window sized by hand keeps its own size next time, not the size setting's.
      if (DesktopSettingsUI::ScaleOf(place.width, place.height) !=
          store.GetInt(keys::kWindowScale, 0)) {
        store.SetInt(keys::kWindowScale, 0);
      }
    }
  }
  bool recorded = true;
  if (record && !record->Save(options.recordFile, &error)) {
    Log::Error("app", error);
    recorded = false;
  }
  // The settings are saved even when a screenshot failed: the run's settings are not lost.
  bool saved = true;
  if (store.dirty() && !store.Save()) {
    Log::Error("app", "Settings could not be saved");
    saved = false;
  }
  for (const Screenshot& shot : options.screenshots) {
    if (shot.frame > frame) {
      Log::Warning("app", "Screenshot " + shot.file + " not taken: the run ended after " +
                              std::to_string(frame) + " frames");
    }
  }

  if (options.summary) {
    Summary s;
    s.Add("scene", engine.sceneName());
    s.Add("frames", frame);
    s.Add("gameTime", engine.timeAsDouble());
    s.Add("warnings", static_cast<int64_t>(Log::Count(LogLevel::Warning)));
    s.Add("errors", static_cast<int64_t>(Log::Count(LogLevel::Error)));
    s.Add("sceneLoads", static_cast<int64_t>(engine.sceneLoads()));
    s.Add("sceneLoadsByName", engine.sceneLoadsByName());
    s.Add("allocationsPerFrame", countedFrames > 0 ? static_cast<double>(allocationsAfterWarm) /
                                                         static_cast<double>(countedFrames)
                                                   : 0.0);
    s.Add("backend", services.online ? services.online->backend : std::string("none"));
    const auto* api = engine.GetService<net::ClientApi>();
    const auto* http = engine.GetService<net::HttpClient>();
    const char* state = "unavailable";
    if (api) {
      switch (api->loginState()) {
        case net::LoginState::LoggedIn:
          state = "loggedIn";
          break;
        case net::LoginState::LoggingIn:
          state = "loggingIn";
          break;
        case net::LoginState::LoggedOut:
          state = "loggedOut";
          break;
      }
    }
    s.Add("backendState", state);
    s.Add("requestsSent", static_cast<int64_t>(http ? http->requestsSent() : 0));
    s.Add("requestsFailed", static_cast<int64_t>(http ? http->requestsFailed() : 0));
    s.Add("requestsTimedOut", static_cast<int64_t>(http ? http->requestsTimedOut() : 0));
    if (options.realtime) s.Add("netPollMaxMs", http ? http->pollMaxMs() : 0.0);
    s.Add("uela", static_cast<int64_t>(store.GetInt(keys::kLicenceAccepted, 0)));
    const PlayerProperties* profile = PlayerProperties::instance.get();
    s.Add("displayName", profile ? profile->username : std::string());
    s.Add("generatedName", static_cast<int64_t>(store.GetInt(keys::kGeneratedName, 1)));
    const LeaderboardManager* board = LeaderboardManager::instance.get();
    const bool boardShown = board && board->object().activeInHierarchy();
    s.Add("leaderboard",
          boardShown ? std::string(LeaderboardTypeExtensions::GetString(board->curLeaderboardType))
                     : std::string("none"));
    s.Add("leaderboardRows",
          static_cast<int64_t>(boardShown && board->windowState() ==
                                                 LeaderboardManager::WindowState::Shown
                                   ? board->builtLines().size()
                                   : 0));
    const Device* device = engine.GetService<Device>();
    s.Add("urlsOpened", static_cast<int64_t>(device ? device->openedUrls().size() : 0));
    if (const PlayerProperties* colours = PlayerProperties::instance.get()) {
      s.Add("customGlimmetSettings", colours->customGlimmetSettings());
      s.Add("swipeSensitivity", static_cast<double>(colours->teleportSwipeSensitivity()));
    }
    s.Add("vibration", static_cast<int64_t>(store.GetInt(keys::kVibration, 1)));
    std::map<std::string, int> volumes;
    for (const char* key :
         {keys::kMasterVolume, keys::kMusicVolume, keys::kSFXVolume, keys::kInterfaceVolume}) {
      volumes[key] = static_cast<int>(std::lround(store.GetFloat(key, 0)));
    }
    s.Add("volumes", volumes);
    if (const Device* device = engine.GetService<Device>()) {
      s.Add("vibrations", static_cast<int64_t>(device->vibrations()));
    }
    if (const auto run = app::ReadGameSummary(engine)) {
      s.Add("gameState", run->gameState);
      s.Add("score", static_cast<int64_t>(run->score));
      s.Add("highscore", static_cast<int64_t>(run->highscore));
      s.Add("distance", static_cast<double>(run->distance));
      s.Add("stagesPlaced", static_cast<int64_t>(run->stagesPlaced));
      s.Add("dropsCollected", static_cast<int64_t>(run->dropsCollected));
      s.Add("powerLevel", static_cast<int64_t>(run->powerLevel));
      s.Add("teleports", static_cast<int64_t>(run->teleports));
      s.Add("hyperSpeeds", static_cast<int64_t>(run->hyperSpeeds));
      if (!run->tutorialZonesFired.empty()) s.Add("tutorialZonesFired", run->tutorialZonesFired);
    }
    if (autoplay) {
      s.Add("runs", autoplay->runs());
      s.Add("bestScore", autoplay->bestScore());
      s.Add("meanScore", autoplay->meanScore());
    }
    s.Add("peakRssKb", ProcessStatusKb("VmHWM"));
    std::map<std::string, int> rss;
    for (int64_t m = 0; m < std::min(minutesSampled, kRssMinutes); ++m) {
      rss[std::to_string(m + 1)] = static_cast<int>(rssKbByMinute[static_cast<size_t>(m)]);
    }
    s.Add("rssKbByMinute", rss);
    std::printf("%s\n", s.Line().c_str());
  }
  return failedScreenshots > 0 || !saved || !recorded ? 2 : 0;
}

}  // namespace

int Run(const Options& options) {
  Log::SetEchoLevel(options.verbose ? LogLevel::Info : LogLevel::Warning);
  const fs::path dataDir = DataDir(options);
  std::error_code ec;
  fs::create_directories(dataDir, ec);
  if (ec) {
    std::fprintf(stderr, "quillmoor: cannot create the data folder %s: %s\n", dataDir.c_str(),
                 ec.message().c_str());
    return 2;
  }
  if (std::string why; !CanWriteInto(dataDir, &why)) {
    std::fprintf(stderr, "quillmoor: the data folder %s takes no files (%s)\n", dataDir.c_str(),
                 why.c_str());
    return 2;
  }
  for (const Screenshot& shot : options.screenshots) {
    if (std::string why; !ScreenshotFolderUsable(shot, &why)) {
      std::fprintf(stderr, "quillmoor: cannot write the screenshot %s: %s\n", shot.file.c_str(),
                   why.c_str());
      return 2;
    }
  }

  auto session = std::make_shared<Session>(options);
  if (const int code = session->Start(dataDir); code != 0) return code;
  auto exitCode = std::make_shared<int>(0);
  RunMainLoop({.frame = [session] { return session->Frame(); },
               .done = [session, exitCode] { *exitCode = session->Finish(); },
               .unpaced = !session->realTime});
  return *exitCode;
}

}  // namespace qm::app
