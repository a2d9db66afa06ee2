// Small scenes for the renderer's tests: a real engine with the Renderer, the built atlas and
// a main camera with a pixel-perfect camera; golden-image comparison with a diff on failure.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm::test {

// An empty QM_ASSET_DIR counts as unset, so the default compiled in through QM_ASSET_DIR_DEFAULT
// is used for both.
inline std::string AssetDir() {
  const char* env = std::getenv("QM_ASSET_DIR");
  return env && *env ? env : QM_ASSET_DIR_DEFAULT;
}

// The constructor builds everything a test needs, so a test only adds objects and calls Render().
// With the defaults, a 64 x 36 reference on a 640 x 360 screen gives ten screen pixels to a game
// pixel along each axis.
struct RenderScene {
  explicit RenderScene(int refX = 64, int refY = 36, int screenW = 640, int screenH = 360,
                       uint64_t seed = 7)
      : engine(EngineDef{.seed = seed}),
        renderer(engine.AddService<Renderer>(
            engine, RendererDef{.screenWidth = screenW, .screenHeight = screenH})) {
    std::string error;
    loaded = renderer.LoadAtlas(AssetDir(), &error);
    // EXPECT rather than ASSERT, because a constructor cannot return early with a fatal failure.
    // The scene is still completed, and a test that depends on the atlas can look at loaded.
    EXPECT_TRUE(loaded) << error;
    Object& camObject = engine.CreateObject("Main Camera");
    camObject.SetTag("MainCamera");
    camObject.transform().SetPosition({0, 0, -10});
    camera = &camObject.AddComponent<Camera>(CameraDef{.backgroundColor = Color(0.1f, 0.1f, 0.2f)});
    pixel = &camObject.AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = refX, .refResolutionY = refY});
  }

  // A missing sprite fails the test by name, yet the caller still gets a valid reference, to the
  // white pixel, so the test runs on instead of dereferencing null.
  const Sprite& Need(std::string_view name) {
    const Sprite* s = renderer.FindSprite(name);
    EXPECT_NE(s, nullptr) << name;
    return s ? *s : renderer.whitePixel();
  }

  // Scales the one-pixel white sprite, so sizePx is the side in game pixels: 20 covers 20 x 20 =
  // 400 of them.
  Object& Square(std::string name, Vec3 at, float sizePx, Color color) {
    Object& o = engine.CreateObject(std::move(name));
    o.transform().SetPosition(at);
    o.transform().SetLocalScale({sizePx, sizePx, 1});
    o.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = &renderer.whitePixel(), .color = color});
    return o;
  }

  Object& Glimmet(std::string name, Vec3 at) {
    Object& o = engine.CreateObject(std::move(name));
    o.transform().SetPosition(at);
    o.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = &Need("GlimmetRun_0")});
    return o;
  }

  // Runs one engine step of a sixtieth of a second and hands back a reference, not a copy. Take
  // out the pixels to compare before rendering again.
  const Frame& Render() {
    engine.RunFrame(1.0f / 60.0f);
    return renderer.frame();
  }

  // Must stay declared before renderer: members are initialised in declaration order, and the
  // renderer is a service added to this engine.
  Engine engine;
  Renderer& renderer;
  Camera* camera = nullptr;
  PixelPerfectCamera* pixel = nullptr;
  bool loaded = false;
};

// Compares the frame with tests/golden/<name>.png. With QM_UPDATE_GOLDEN=1 a missing or
// different golden is (re)written instead. On a difference, <name>.actual.png and
// <name>.diff.png (changed pixels in magenta over a faded picture) go to golden-diffs/ in the
// test's working directory.
inline ::testing::AssertionResult MatchesGoldenImage(const Image& actual, const std::string& name) {
  const std::string goldenPath = std::string(QM_SOURCE_DIR) + "/tests/golden/" + name + ".png";
  const char* update = std::getenv("QM_UPDATE_GOLDEN");
  const bool updating = update && std::string(update) == "1";
  std::string error;
  const std::optional<Image> golden = LoadPng(goldenPath, &error);
  // Returns -1 when there is no golden or its size differs, otherwise the number of differing
  // pixels. The size test comes first because the loop indexes both pixel arrays with one index.
  auto differs = [&]() -> long {
    if (!golden || golden->width != actual.width || golden->height != actual.height) return -1;
    long changed = 0;
    for (size_t i = 0; i < actual.pixels.size(); ++i)
      changed += actual.pixels[i] != golden->pixels[i];
    return changed;
  };
  const long changed = differs();
  // Checked before the update branch, so a golden that already matches is not rewritten.
  if (changed == 0) return ::testing::AssertionSuccess();
  if (updating) {
    if (!SavePng(actual, goldenPath, &error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess() << "golden written: " << goldenPath;
  }
  std::filesystem::create_directories("golden-diffs");
  const std::string actualPath = "golden-diffs/" + name + ".actual.png";
  (void)SavePng(actual, actualPath, &error);
  std::string diffNote;
  // A diff needs two pictures of one size, so a result of -1 leaves only the actual picture.
  if (golden && changed > 0) {
    Image diff = actual;
    for (size_t i = 0; i < diff.pixels.size(); ++i) {
      const Pixel a = actual.pixels[i];
      // Unchanged pixels keep a quarter of each channel, 200 becoming 50, so none exceeds 63 and
      // the magenta stands out.
      diff.pixels[i] =
          a != golden->pixels[i]
              ? PackPixel(255, 0, 255)
              : PackPixel(uint8_t(PixelR(a) / 4), uint8_t(PixelG(a) / 4), uint8_t(PixelB(a) / 4));
    }
    const std::string diffPath = "golden-diffs/" + name + ".diff.png";
    (void)SavePng(diff, diffPath, &error);
    diffNote = ", diff in " + std::filesystem::absolute(diffPath).string();
  }
  return ::testing::AssertionFailure()
         << name << ": "
         << (changed < 0 ? std::string("golden missing or of another size (") + error + ")"
                         : std::to_string(changed) + " pixels differ")
         << "; picture in " << std::filesystem::absolute(actualPath).string() << diffNote;
}

inline ::testing::AssertionResult MatchesGolden(const Frame& frame, const std::string& name) {
  Image actual;
  frame.CopyTo(actual);
  return MatchesGoldenImage(actual, name);
}

}  // namespace qm::test
