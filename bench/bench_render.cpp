// One frame of the renderer at 400x180 game pixels: 1,000 sprites from the game's atlas, 500
// particles and the 136 transition panels turning about their diagonals, rasterised and
// post-processed (hue shift on). Reports allocations per frame (0 once warm).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {
namespace {

std::string AssetDir() {
  const char* env = std::getenv("QM_ASSET_DIR");
  return env && *env ? env : QM_ASSET_DIR_DEFAULT;
}

struct RenderBenchScene {
  RenderBenchScene()
      : renderer(engine.AddService<Renderer>(
            engine, RendererDef{.screenWidth = 2400, .screenHeight = 1080})) {
    std::string error;
    if (!renderer.LoadAtlas(AssetDir(), &error)) Log::Error("bench", error);
    renderer.SetSortingLayers({"Background", "Default", "Transition"});
    Object& cam = engine.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0, 0, -10});
    cam.AddComponent<Camera>();
    cam.AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = 400, .refResolutionY = 180});

    // Sprites: every sprite of the atlas in turn (font glyphs, glimmet frames, crowns, slime),
    // spread over the view; one in five tinted, one in ten half transparent, some recoloured.
    std::vector<const Sprite*> all;
    for (const char* folder : {"Char", "Glimmet", "Crown", "Particles"})
      renderer.FindSpritesInFolder(folder, all);
    if (all.empty()) all.push_back(&renderer.whitePixel());
    Random& rng = engine.random();
    for (int i = 0; i < 1000; ++i) {
      Object& o = engine.CreateObject("sprite");
      o.transform().SetPosition({rng.Range(-2.0f, 2.0f), rng.Range(-0.9f, 0.9f), 0});
      SpriteRendererDef def{.sprite = all[size_t(i) % all.size()], .sortingOrder = i % 7};
      if (i % 5 == 0) def.color = Color(1, 0.8f, 0.6f);
      if (i % 10 == 0) def.color.a = 0.5f;
      if (i % 13 == 0) def.material = Material::Recolour();
      o.AddComponent<SpriteRenderer>(def);
    }
    // Particles: 500 alive, long-lived, with a gradient mix.
    Object& p = engine.CreateObject("particles");
    particles = &p.AddComponent<ParticleSystem>(ParticleSystemDef{
        .maxParticles = 500,
        .playOnAwake = false,
        .startLifetime = FloatRange(1e6f),
        .startSpeed = FloatRange(0.0f),
        .startSize = FloatRange(0.01f, 0.03f),
        .radius = 1.5f,
        .colorOverLifetimeEnabled = true,
        .colorOverLifetime = MinMaxGradient(Gradient::Constant(Color(0.2f, 0.9f, 0.1f)),
                                            Gradient::Constant(Color(0.9f, 0.3f, 0.1f)))});
    particles->Emit(500);
    // The panels: 17 x 8 of 22.5 game pixels, as the transition lays them out on this screen.
    for (int x = 0; x < 17; ++x) {
      for (int y = 0; y < 8; ++y) {
        Object& panel = engine.CreateObject("panel");
        panel.transform().SetPosition({(22.5f * x - 191.25f) * 0.01f, (22.5f * y - 90) * 0.01f, 1});
        panel.transform().SetLocalScale({22.5f, 22.5f, 1});
        panel.AddComponent<SpriteRenderer>(SpriteRendererDef{
            .sprite = &renderer.whitePixel(),
            .color = (x + y) % 2 ? Color(0.1f, 0.1f, 0.2f) : Color(0.9f, 0.9f, 0.8f),
            .sortingLayer = "Transition"});
        panels.push_back(&panel.transform());
      }
    }
    engine.CreateObject("volume").AddComponent<PostProcessVolume>().colorAdjustments()->hueShift =
        -75;
  }

  void Turn(int frame) {
    for (size_t i = 0; i < panels.size(); ++i) {
      const float angle = float((frame * 3 + int(i) * 5) % 90);
      panels[i]->SetLocalRotation(Quat::AngleAxis(angle, {1, 1, 0}));
    }
  }

  Engine engine;
  Renderer& renderer;
  ParticleSystem* particles = nullptr;
  std::vector<Transform*> panels;
};

void BM_RenderFrame(benchmark::State& state) {
  RenderBenchScene scene;
  int frame = 0;
  for (int i = 0; i < 60; ++i) {
    scene.Turn(frame++);
    scene.renderer.Render();
  }
  const uint64_t allocationsBefore = AllocationCount();
  uint64_t frames = 0;
  for (auto _ : state) {
    scene.Turn(frame++);
    scene.renderer.Render();
    benchmark::DoNotOptimize(scene.renderer.frame().pixels.data());
    ++frames;
  }
  state.counters["allocs_per_frame"] = benchmark::Counter(
      double(AllocationCount() - allocationsBefore) / double(frames ? frames : 1));
  state.counters["particles"] = double(scene.particles->particleCount());
  state.counters["drawables"] = double(scene.renderer.drawableCount());
}
BENCHMARK(BM_RenderFrame)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly(false);

}  // namespace
}  // namespace qm
