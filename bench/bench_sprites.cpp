// Our rasteriser against SDL's blitter on the same work: N alpha-blended 16x16 sprites into a
// 400x180 frame (cleared first), at whole-pixel places spread over the frame and a little past
// its edges. Ours is the whole Renderer frame (clear, cull, sort, draw); SDL's is SDL_FillRect
// and N SDL_BlitSurface calls between surfaces of its fastest 32-bit format (ARGB8888, per-pixel
// alpha blending). Each iteration draws both, so both see the same machine; the counters give
// each one's microseconds of thread CPU time per frame, ours / SDL's, and our allocations.
#include <SDL2/SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {
namespace {

constexpr int kFrameW = 400, kFrameH = 180, kSize = 16, kKinds = 4;

// Four 16x16 sprites: a soft disc, a ring, a diagonal fade and a mostly opaque block with a
// clear corner; their colours vary over the sprite.
std::vector<Pixel> SpriteArt(int kind) {
  std::vector<Pixel> px(size_t(kSize * kSize));
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const float dx = float(x) - 7.5f, dy = float(y) - 7.5f, r = std::sqrt(dx * dx + dy * dy);
      float a = 0;
      switch (kind) {
        case 0:
          a = mathf::Clamp01((8.0f - r) / 3.0f);
          break;
        case 1:
          a = mathf::Clamp01(1.0f - std::fabs(r - 5.5f) / 2.5f);
          break;
        case 2:
          a = float(x + y) / float(2 * kSize - 2);
          break;
        default:
          a = (x + y < 6) ? 0.0f : (x > 12 ? 0.5f : 1.0f);
          break;
      }
      px[size_t(y * kSize + x)] = PackPixel(uint8_t(40 + x * 12), uint8_t(200 - y * 9),
                                            uint8_t(90 + kind * 40), uint8_t(std::lround(a * 255)));
    }
  }
  return px;
}

struct Placement {
  int x, y, kind;  // top-left corner in frame pixels (y down, as SDL has it)
};

std::vector<Placement> Placements(int count) {
  Random rng(42);
  std::vector<Placement> out;
  for (int i = 0; i < count; ++i) {
    out.push_back({rng.Range(-8, kFrameW - 8), rng.Range(-8, kFrameH - 8), i % kKinds});
  }
  return out;
}

struct OursScene {
  explicit OursScene(const std::vector<Placement>& places)
      : renderer(
            engine.AddService<Renderer>(engine, RendererDef{.drawableCapacity = places.size() + 16,
                                                            .screenWidth = kFrameW * 4,
                                                            .screenHeight = kFrameH * 4})) {
    SpriteAtlas& atlas = renderer.AddAtlas();
    const Sprite* sprites[kKinds];
    for (int k = 0; k < kKinds; ++k) {
      sprites[k] =
          &atlas.AddSprite("Blob" + std::to_string(k), "Bench", kSize, kSize, SpriteArt(k), {0, 1});
    }
    Object& cam = engine.CreateObject("Main Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({kFrameW * 0.005f, -kFrameH * 0.005f, -10});
    cam.AddComponent<Camera>();
    cam.AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = kFrameW, .refResolutionY = kFrameH});
    // Pivot at the top-left corner; world y down from 0 is frame rows down from the top.
    for (const Placement& p : places) {
      Object& o = engine.CreateObject("sprite");
      o.transform().SetPosition({float(p.x) * 0.01f, -float(p.y) * 0.01f, 0});
      o.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = sprites[p.kind]});
    }
    engine.RunFrame(1.0f / 60);  // joins the scene
  }
  Engine engine;
  Renderer& renderer;
};

struct SdlScene {
  explicit SdlScene(const std::vector<Placement>& placements) : places(placements) {
    frame = SDL_CreateRGBSurfaceWithFormat(0, kFrameW, kFrameH, 32, SDL_PIXELFORMAT_ARGB8888);
    sheet = SDL_CreateRGBSurfaceWithFormat(0, kSize * kKinds, kSize, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int k = 0; k < kKinds; ++k) {
      const std::vector<Pixel> art = SpriteArt(k);
      for (int y = 0; y < kSize; ++y) {
        auto* row =
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(sheet->pixels) + y * sheet->pitch);
        for (int x = 0; x < kSize; ++x) {
          const Pixel p = art[size_t(y * kSize + x)];
          row[k * kSize + x] = uint32_t(PixelA(p)) << 24 | uint32_t(PixelR(p)) << 16 |
                               uint32_t(PixelG(p)) << 8 | PixelB(p);
        }
      }
    }
    SDL_SetSurfaceBlendMode(sheet, SDL_BLENDMODE_BLEND);
    background = SDL_MapRGB(frame->format, 0, 0, 0);
  }
  SdlScene(const SdlScene&) = delete;
  SdlScene& operator=(const SdlScene&) = delete;
  ~SdlScene() {
    SDL_FreeSurface(sheet);
    SDL_FreeSurface(frame);
  }
  void Draw() {
    SDL_FillRect(frame, nullptr, background);
    for (const Placement& p : places) {
      SDL_Rect src{p.kind * kSize, 0, kSize, kSize};
      SDL_Rect dst{p.x, p.y, kSize, kSize};
      SDL_BlitSurface(sheet, &src, frame, &dst);
    }
  }
  const std::vector<Placement>& places;
  SDL_Surface* frame = nullptr;
  SDL_Surface* sheet = nullptr;
  uint32_t background = 0;
};

// CPU time of this thread: on a shared machine the time others take the core is not counted.
double ThreadMicros() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) * 1e6 + double(ts.tv_nsec) * 1e-3;
}

void BM_SpritesAgainstSdl(benchmark::State& state) {
  const std::vector<Placement> places = Placements(int(state.range(0)));
  OursScene ours(places);
  SdlScene sdl(places);
  for (int i = 0; i < 10; ++i) {
    ours.renderer.Render();
    sdl.Draw();
  }
  double oursUs = 0, sdlUs = 0;
  uint64_t ourAllocations = 0;
  for (auto _ : state) {
    const double t0 = ThreadMicros();
    const uint64_t allocationsBefore = AllocationCount();
    ours.renderer.Render();
    benchmark::DoNotOptimize(ours.renderer.frame().pixels.data());
    ourAllocations += AllocationCount() - allocationsBefore;
    const double t1 = ThreadMicros();
    sdl.Draw();
    benchmark::DoNotOptimize(sdl.frame->pixels);
    const double t2 = ThreadMicros();
    oursUs += t1 - t0;
    sdlUs += t2 - t1;
  }
  const double n = double(state.iterations());
  oursUs /= n;
  sdlUs /= n;
  state.counters["ours_us"] = oursUs;
  state.counters["sdl_us"] = sdlUs;
  state.counters["ours_per_sdl"] = oursUs / sdlUs;
  state.counters["our_allocs_per_frame"] = double(ourAllocations) / n;
  state.counters["drawn"] = double(ours.renderer.drawnLastFrame());
}
BENCHMARK(BM_SpritesAgainstSdl)
    ->Arg(1000)
    ->Arg(16000)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);

}  // namespace
}  // namespace qm
