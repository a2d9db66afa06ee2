// Frames of the Game scene as `quillmoor --headless --scene Game --autoplay --seed 1` plays
// them (the same services, the 1920x1080 headless screen, the real art and the CPU renderer):
// each run of 3,600 frames times every frame and reports the median and mean of the frames in
// play, and the heap allocations of those frames. A second case times the same run's frames
// on the game-over screen (seed 1 ends once within the 3,600 frames, and the autoplay restarts).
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
    ok = app::AddGameServices(engine, options, dataDir, services, &error);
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

// One run of seed 1 for 3,600 frames; the frames that begin and end in `wanted`, and their
// heap allocations.
struct TimedFrames {
  std::vector<double> us;
  uint64_t allocations = 0;
};
bool TimeFramesIn(GameState wanted, TimedFrames& out) {
  GameRun run(1);
  if (!run.ok) return false;
  out.us.clear();
  out.us.reserve(kRunFrames);  // the bench's own list must not count as the frames' allocations
  out.allocations = 0;
  for (int frame = 0; frame < kRunFrames; ++frame) {
    const bool before = run.state() == wanted;
    // The frame's own thread: the local back-end answers on threads of its own.
    const uint64_t allocationsBefore = ThreadAllocationCount();
    const double us = run.TimedFrame();
    if (before && run.state() == wanted) {
      out.allocations += ThreadAllocationCount() - allocationsBefore;
      out.us.push_back(us);
    }
  }
  return true;
}

void Report(benchmark::State& state, const char* prefix, TimedFrames& frames) {
  const std::string p = prefix;
  state.counters[p + "_frames"] = double(frames.us.size());
  state.counters[p + "_mean_us"] = Mean(frames.us);
  state.counters[p + "_median_us"] = Median(frames.us);
  state.counters["allocs_per_" + p + "_frame"] =
      frames.us.empty() ? 0 : double(frames.allocations) / double(frames.us.size());
}

void BM_GameSceneFrame(benchmark::State& state) {
  TimedFrames frames;
  for (auto _ : state) {
    if (!TimeFramesIn(GameState::Running, frames)) {
      state.SkipWithError("the game's services or art are missing");
      return;
    }
  }
  Report(state, "play", frames);
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

// The same run's game-over frames: the screen fading in over the stopped run, then waiting
// until the autoplay restarts.
void BM_GameOverFrame(benchmark::State& state) {
  TimedFrames frames;
  for (auto _ : state) {
    if (!TimeFramesIn(GameState::Finished, frames)) {
      state.SkipWithError("the game's services or art are missing");
      return;
    }
  }
  if (frames.us.empty()) {
    state.SkipWithError("the run did not end within its frames");
    return;
  }
  Report(state, "over", frames);
}
BENCHMARK(BM_GameOverFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(5);

}  // namespace
}  // namespace qm
