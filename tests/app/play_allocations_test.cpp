// Frames in play allocate nothing: seeded autoplay runs of the Game scene with every service the
// program starts (the local back-end and the client polling it included), counting the heap
// allocations the main thread makes in each frame that begins and ends with the run going.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/options.h"
#include "app/services.h"
#include "content/scenes.h"
#include "platform/core/alloc_counter.h"
#include "platform/core/core.h"
#include "run/game_manager.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kRunFrames = 3600;  // a minute of play: first drops, teleports, hyper speed, a death

GameState StateNow() {
  const GameManager* game = GameManager::instance.get();
  return game ? game->gameState() : GameState::Paused;
}

TEST(PlayFrames, AllocateNothingInSeededAutoplayRuns) {
  for (const uint64_t seed : {1u, 2u, 3u, 4u}) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    const fs::path dataDir =
        fs::temp_directory_path() /
        ("qm-play-allocations-" + std::to_string(::getpid()) + "-" + std::to_string(seed));
    fs::remove_all(dataDir);
    {
      Engine engine(EngineDef{.seed = seed});
      Log::SetEchoLevel(LogLevel::Error);
      app::Options options;
      options.headless = true;
      options.autoplay = true;
      options.seed = seed;
      app::GameServices services;
      std::string error;
      ASSERT_TRUE(app::AddGameServices(engine, options, dataDir, services, &error)) << error;
      content::RegisterScenes(engine);
      engine.LoadSceneNow("Game");
      int playFrames = 0;
      std::string allocating;  // "frame:count" of each frame in play that allocated
      for (int frame = 0; frame < kRunFrames; ++frame) {
        const bool running = StateNow() == GameState::Running;
        const uint64_t before = ThreadAllocationCount();
        engine.RunFrame(kFrame);
        const uint64_t made = ThreadAllocationCount() - before;
        if (!running || StateNow() != GameState::Running) continue;
        ++playFrames;
        if (made > 0) allocating += " " + std::to_string(frame) + ":" + std::to_string(made);
      }
      EXPECT_GT(playFrames, kRunFrames / 2);
      EXPECT_EQ(allocating, "") << "frames in play that allocated (frame:allocations)";
    }
    fs::remove_all(dataDir);
  }
}

}  // namespace
}  // namespace qm
