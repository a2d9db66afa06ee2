// The audio of a busy run: "Theme" playing, a one-shot, a pitched play and a stop every frame,
// mixed through the loopback device for each frame's 1/60 s. Reports what a frame of the
// audio costs and that it allocates nothing once warm.
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "audio/audio_manager.h"
#include "content/sound_table.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/store/store.h"

namespace qm {
namespace {

void BM_AudioFrame(benchmark::State& state) {
  Engine engine;
  engine.AddService<SettingsStore>();
  engine.AddService<audio::AudioService>(
      engine, audio::AudioDeviceDef{.output = audio::AudioOutput::Loopback});
  AudioManager* manager = nullptr;
  {
    Engine::Batch batch(engine);
    manager = &engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    const char* assets = std::getenv("QM_ASSET_DIR");
    content::ConfigureAudioManager(*manager, engine,
                                   assets != nullptr ? assets : QM_ASSET_DIR_DEFAULT);
  }
  int frame = 0;
  const auto busyFrame = [&] {
    manager->PlayOneSHot("PowerBarUp", 1.0f + 0.05f * static_cast<float>(frame % 10));
    manager->Play("Jump", 0.9f + 0.02f * static_cast<float>(frame % 10));
    if (frame % 30 == 0) manager->Stop("Jump");
    engine.RunFrame(1.0f / 60);
    ++frame;
  };
  for (int i = 0; i < 120; ++i) busyFrame();  // warm-up: every voice used once
  const uint64_t allocationsBefore = AllocationCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    busyFrame();
    ++frames;
  }
  state.counters["allocs_per_frame"] =
      static_cast<double>(AllocationCount() - allocationsBefore) / static_cast<double>(frames);
  state.SetLabel("Theme + a one-shot and a play per frame, 1/60 s mixed");
}
BENCHMARK(BM_AudioFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
