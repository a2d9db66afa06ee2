// Every scene the game registers, built and run headless with the game's real services and art:
// no builder may name a sprite the atlas lacks, and none may log an error.
#include "content/scenes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "app/services.h"
#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm::app {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> RegisteredScenes() {
  Engine probe;
  content::RegisterScenes(probe);
  std::vector<std::string> names;
  for (const char* name : {"Start", "EULA", "MainMenu", "Game", "Tutorial", "ArtSheet", "Demo"}) {
    if (probe.HasScene(name)) names.push_back(name);
  }
  return names;
}

TEST(EveryScene, BuildsWithEverySpriteItNamesAndNoErrors) {
  const fs::path dir = fs::temp_directory_path() / ("qm-scenes-" + std::to_string(::getpid()));
  for (const std::string& scene : RegisteredScenes()) {
    SCOPED_TRACE(scene);
    fs::remove_all(dir);
    Log::Clear();
    {
      Engine engine;
      GameServices services;
      std::string error;
      Options options;
      options.headless = true;
      ASSERT_TRUE(AddGameServices(engine, options, dir, services, &error)) << error;
      content::RegisterScenes(engine);
      ASSERT_TRUE(engine.LoadSceneNow(scene));
      for (int i = 0; i < 30; ++i) engine.RunFrame(1.0f / 60);
      std::string missing;
      for (const std::string& name : services.renderer->missingSprites()) missing += name + " ";
      EXPECT_TRUE(services.renderer->missingSprites().empty()) << "missing sprites: " << missing;
    }
    std::string errors;
    for (const LogRecord& r : Log::Records()) {
      if (r.level == LogLevel::Error) errors += r.message + "\n";
    }
    EXPECT_EQ(Log::Count(LogLevel::Error), 0u) << errors;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace qm::app
