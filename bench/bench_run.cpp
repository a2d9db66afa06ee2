// Frames of the Game scene as `quillmoor --headless --scene Game --autoplay --seed 1` plays
// them (the same services, the 1920x1080 headless screen, the real art and the CPU renderer):
// each run of 3,600 frames times every frame and reports the median and mean of the frames in
// play, and the heap allocations of those frames. A second case times the game-over screen:
// the 600 frames after a run ends (seed 2 ends within the 3,600).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "app/options.h"
#include "app/services.h"
#include "content/scenes.h"
#include "platform/core/core.h"
#include "run/game_manager.h"

namespace qm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRunFrames = 3600;
constexpr int kGameOverFrames = 600;

struct GameRun {
  explicit GameRun(uint64_t seed) : engine(EngineDef{.seed = seed}) {
    Log::SetEchoLevel(LogLevel::Error);
    app::Options options;
    options.headless = true;
    options.autoplay = true;
    options.seed = seed;
    const std::filesystem::path dataDir =
        std::filesystem::temp_directory_path() / ("quillmoor-bench-" + std::to_string(seed));
    std::filesystem::remove_all(dataDir);
    std::string error;
    ok = app::AddGameServices(engine, options, dataDir, services, error);
    if (!ok) return;
    content::RegisterScenes(engine);
    engine.LoadSceneNow("Game");
  }
  GameState state() const {
    const GameManager* game = GameManager::instance.get();
    return game ? game->gameState() : GameState::Paused;
  }
  // Microseconds the frame took.
  double TimedFrame() {
    const auto t0 = std::chrono::steady_clock::now();
    engine.RunFrame(kFrame);
    return std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
  }

  Engine engine;
  app::GameServices services;
  bool ok = false;
};

double Median(std::vector<double>& v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

double Mean(const std::vector<double>& v) {
  double sum = 0;
  for (const double x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

void BM_GameSceneFrame(benchmark::State& state) {
  std::vector<double> play;
  uint64_t playAllocations = 0;
  for (auto _ : state) {
    GameRun run(1);
    if (!run.ok) {
      state.SkipWithError("the game's services or art are missing");
      return;
    }
    play.clear();
    playAllocations = 0;
    for (int frame = 0; frame < kRunFrames; ++frame) {
      const bool playing = run.state() == GameState::Running;
      const uint64_t before = AllocationCount();
      const double us = run.TimedFrame();
      // A frame is in play when it starts and ends in the running state.
      if (playing && run.state() == GameState::Running) {
        play.push_back(us);
        playAllocations += AllocationCount() - before;
      }
    }
  }
  state.counters["play_frames"] = double(play.size());
  state.counters["play_mean_us"] = Mean(play);
  state.counters["play_median_us"] = Median(play);
  state.counters["allocs_per_play_frame"] =
      play.empty() ? 0 : double(playAllocations) / double(play.size());
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

void BM_GameOverFrame(benchmark::State& state) {
  std::vector<double> over;
  for (auto _ : state) {
    GameRun run(2);
    if (!run.ok) {
      state.SkipWithError("the game's services or art are missing");
      return;
    }
    int frame = 0;
    while (frame < kRunFrames && run.state() != GameState::Finished) {
      run.engine.RunFrame(kFrame);
      ++frame;
    }
    if (run.state() != GameState::Finished) {
      state.SkipWithError("the run did not end");
      return;
    }
    over.clear();
    for (int i = 0; i < kGameOverFrames; ++i) over.push_back(run.TimedFrame());
  }
  state.counters["over_mean_us"] = Mean(over);
  state.counters["over_median_us"] = Median(over);
}
BENCHMARK(BM_GameOverFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
}  // namespace qm
