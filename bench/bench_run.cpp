// One frame of the Game scene with the autoplay controller, once the run is under way: frame
// cost and heap allocations per frame.
#include <benchmark/benchmark.h>

#include "content/assets.h"
#include "app/run_summary.h"
#include "content/game_scene.h"
#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "app/autoplay.h"

namespace qm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmFrames = 600;  // countdown, opening panels and the first stages

void BM_GameSceneFrame(benchmark::State& state) {
  Log::SetEchoLevel(LogLevel::Error);
  Engine engine(EngineDef{.seed = 1});
  engine.AddService<SettingsStore>();
  engine.AddService<AutoplayController>(engine, GameAutoplayDef(1));
  Input& input = engine.AddService<Input>(engine);
  auto& renderer = engine.AddService<Renderer>(
      engine,
      RendererDef{.screenWidth = input.screenWidth(), .screenHeight = input.screenHeight()});
  if (!renderer.LoadAtlas(content::AssetDir().string())) {
    state.SkipWithError("the game's art is missing");
    return;
  }
  renderer.SetSortingLayers(
      {std::begin(content::kSortingLayers), std::end(content::kSortingLayers)});
  engine.RegisterScene("Game", content::BuildGameScene);
  engine.LoadSceneNow("Game");
  for (int i = 0; i < kWarmFrames; ++i) engine.RunFrame(kFrame);

  const uint64_t before = AllocationCount();
  int64_t frames = 0;
  for (auto _ : state) {
    engine.RunFrame(kFrame);
    ++frames;
  }
  state.counters["allocationsPerFrame"] =
      static_cast<double>(AllocationCount() - before) / static_cast<double>(frames);
  const auto summary = app::ReadGameSummary(engine);
  state.counters["score"] = summary ? summary->score : 0;
}
BENCHMARK(BM_GameSceneFrame)->Unit(benchmark::kMicrosecond)->Iterations(6000);

}  // namespace
}  // namespace qm
