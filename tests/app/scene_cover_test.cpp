// What every scene shares, checked on the real scenes with the game's services and art: the
// closed transition panels cover the whole view at common screen sizes, and the physics layers
// meet as the one layer matrix says.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <utility>

#include "app/services.h"
#include "content/layers.h"
#include "content/scenes.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "scenes/transition_manager.h"

namespace qm::app {
namespace {

namespace fs = std::filesystem;

// One scene loaded headless with the game's services, on a data folder that lasts as long as the
// object. The folder's name depends only on the process id, so keep one SceneRun alive at a time:
// a second would wipe the first one's folder.
struct SceneRun {
  fs::path dir;
  Engine engine;
  GameServices services;

  SceneRun(const std::string& scene, int width, int height)
      : dir(fs::temp_directory_path() / ("qm-cover-" + std::to_string(::getpid()))) {
    fs::remove_all(dir);
    Options options;
    options.headless = true;
    options.windowWidth = width;
    options.windowHeight = height;
    std::string error;
    // EXPECT rather than ASSERT, since a fatal assertion returns from the function and can't be
    // used in a constructor. A failure is recorded and the construction goes on.
    EXPECT_TRUE(AddGameServices(engine, options, dir, services, &error)) << error;
    content::RegisterScenes(engine);
    EXPECT_TRUE(engine.LoadSceneNow(scene));
  }
  ~SceneRun() { fs::remove_all(dir); }
};

// Turns a float colour into the packed form the frame holds, leaving alpha out. Each channel is
// clamped before scaling: 0.5 gives 128, and 1.2 gives 255, where without the clamp 306 would wrap
// to 50. The caller compares for exact equality, so this rounding has to agree with the
// renderer's.
Pixel PackColor(Color c) {
  const auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  return PackPixel(byte(c.r), byte(c.g), byte(c.b));
}

TEST(EveryScene, ClosedPanelsCoverEveryPixelOfTheView) {
  // Width to height runs from 1.33 (1024x768) to 2.22 (2400x1080), so panels sized for one shape
  // of screen would leave a gap on another.
  const std::pair<int, int> screens[] = {{1920, 1080}, {1366, 768}, {2400, 1080}, {1024, 768}};
  for (const char* scene : {content::kMainMenuScene, content::kGameScene}) {
    for (const auto& [width, height] : screens) {
      SCOPED_TRACE(std::string(scene) + " " + std::to_string(width) + "x" + std::to_string(height));
      SceneRun run(scene, width, height);
      // After the first frame the panels stand closed until the opening starts.
      run.engine.RunFrame(1.0f / 60);
      const TransitionManager* manager = TransitionManager::instance.get();
      ASSERT_NE(manager, nullptr);
      // The pixel check means something only while the panels are closed; once the opening starts,
      // gaps are expected.
      ASSERT_EQ(manager->transitionState, SceneTransitionState::Startup);
      // The colours come from the live manager, so a change of palette needs no change here.
      const Pixel panel1 = PackColor(manager->color1);
      const Pixel panel2 = PackColor(manager->color2);
      const Frame& frame = run.services.renderer->frame();
      ASSERT_GT(frame.width, 0);
      int uncovered = 0;
      int firstX = -1, firstY = -1;
      // Bounds come from the rendered frame and not from the window size, and the position
      // reported on failure is in the frame's own pixels.
      for (int y = 0; y < frame.height; ++y) {
        for (int x = 0; x < frame.width; ++x) {
          const Pixel p = frame.At(x, y);
          if (p == panel1 || p == panel2) continue;
          // The count goes up for each uncovered pixel, but the position is kept only for the
          // first; the comma puts both assignments under the if.
          if (uncovered++ == 0) firstX = x, firstY = y;
        }
      }
      EXPECT_EQ(uncovered, 0) << "first at game pixel " << firstX << "," << firstY << " of "
                              << frame.width << "x" << frame.height;
    }
  }
}

// The Demo scene is listed by --help, so it shows something: its drifters over a background.
TEST(EveryScene, DemoShowsItsDrifters) {
  SceneRun run(content::kDemoScene, 640, 360);
  for (int i = 0; i < 10; ++i) run.engine.RunFrame(1.0f / 60);
  const Frame& frame = run.services.renderer->frame();
  ASSERT_GT(frame.width, 0);
  // A corner pixel stands for the whole background, so this relies on a flat backdrop and on no
  // drifter covering that corner.
  const Pixel background = frame.At(0, 0);
  int other = 0;
  for (int y = 0; y < frame.height; ++y) {
    for (int x = 0; x < frame.width; ++x) other += frame.At(x, y) != background ? 1 : 0;
  }
  // More than an 8x8 block's worth of pixels must differ, so a few stray ones don't pass for
  // drifters.
  EXPECT_GT(other, 64);
}

TEST(EveryScene, PhysicsLayersMeetAsTheMatrixSays) {
  using namespace content;
  const int named[] = {kDefaultLayer, kUiLayer,          kGroundLayer,
                       kPlayerLayer,  kCollectibleLayer, kStageTriggerLayer,
                       kZoneLayer,    kTutorialLayer,    kParticleLayer};
  // Every pair that meets among the named layers; any other pair stays apart.
  const std::pair<int, int> meet[] = {
      {kDefaultLayer, kDefaultLayer},      {kDefaultLayer, kGroundLayer},
      {kDefaultLayer, kPlayerLayer},       {kDefaultLayer, kCollectibleLayer},
      {kDefaultLayer, kStageTriggerLayer}, {kDefaultLayer, kZoneLayer},
      {kDefaultLayer, kTutorialLayer},     {kDefaultLayer, kParticleLayer},
      {kGroundLayer, kPlayerLayer},        {kZoneLayer, kStageTriggerLayer},
      {kZoneLayer, kPlayerLayer},          {kCollectibleLayer, kPlayerLayer},
      {kTutorialLayer, kPlayerLayer},      {kParticleLayer, kGroundLayer}};
  // Each pair is listed once but matches in both orders: player with ground finds the ground and
  // player entry. Player with player has no entry, so it must stay apart.
  const auto meets = [&](int a, int b) {
    for (const auto& [x, y] : meet) {
      if ((x == a && y == b) || (x == b && y == a)) return true;
    }
    return false;
  };
  // Used only to ask which scene names are registered, so it needs no services.
  Engine probe;
  content::RegisterScenes(probe);
  for (const char* scene : {"Start", "EULA", "MainMenu", "Game", "Tutorial", "ArtSheet", "Demo"}) {
    if (!probe.HasScene(scene)) continue;
    SCOPED_TRACE(scene);
    SceneRun run(scene, 1280, 720);
    const PhysicsWorld* world = run.engine.FindSceneService<PhysicsWorld>();
    ASSERT_NE(world, nullptr);
    // Runs through both orders of each pair, 81 checks for nine layers, so a matrix set on one
    // side only would fail.
    for (int a : named) {
      for (int b : named) {
        EXPECT_EQ(world->GetLayerCollision(a, b), meets(a, b)) << a << " with " << b;
      }
    }
    // Goes over the whole range of layer numbers, so the UI layer is also checked against those
    // that have no name in the list above.
    for (int other = 0; other < kLayerCount; ++other) {
      EXPECT_FALSE(world->GetLayerCollision(kUiLayer, other)) << "UI with " << other;
    }
  }
}

}  // namespace
}  // namespace qm::app
