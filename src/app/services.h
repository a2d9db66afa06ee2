// Every engine service the game's scenes expect, added in frame order: the settings store,
// sound, input, the renderer with the game's art, the window and the device services.
// The program and the scene tests set engines up through this one function.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app/options.h"

namespace qm {
class Engine;
class SettingsStore;
class Input;
class Renderer;
class Window;
struct AutoplayDef;
namespace audio {
class AudioService;
}
}  // namespace qm

namespace qm::app {

struct OnlineServices;

struct GameServices {
  SettingsStore* store = nullptr;
  audio::AudioService* audio = nullptr;
  Input* input = nullptr;
  Renderer* renderer = nullptr;
  std::unique_ptr<Window> window;          // the null window when headless
  std::unique_ptr<OnlineServices> online;  // the back-end (local server or remote title)

  GameServices();
  GameServices(GameServices&&) noexcept;
  GameServices& operator=(GameServices&&) noexcept;
  ~GameServices();
};

// False, with one line in `error`, when something the game needs cannot be had. The player
// substitute is --autoplay's (it also teleports and rides hyper speed) unless `autoplay` names
// another (the tests that play by jumping alone).
[[nodiscard]] bool AddGameServices(Engine& engine, const Options& options,
                                   const std::filesystem::path& dataDir, GameServices& out,
                                   std::string* error, const AutoplayDef* autoplay = nullptr);

}  // namespace qm::app
