// A small real scene for the UI toolkit's tests: an engine with a renderer holding solid test
// sprites of chosen sizes, a font loader with a character pool, a UI manager, and an audio
// manager on the loopback device whose sounds can be asked whether they play.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "audio/audio_manager.h"
#include "platform/audio/audio.h"
#include "platform/core/core.h"
#include "platform/core/object_pool.h"
#include "platform/render/render.h"
#include "tests/platform/audio/audio_test_util.h"
#include "ui/char_loader.h"
#include "ui/character.h"
#include "ui/ui_manager.h"

namespace qm::test {

class UiScene {
 public:
  UiScene() {
    Log::Clear();
    renderer = &engine.AddService<Renderer>(engine);
    renderer->SetSortingLayers({"Background", "Default", "UI", "Popup"});
    atlas = &renderer->AddAtlas();
  }

  // A solid white sprite of w x h pixels, pivot at its centre unless given.
  const Sprite* AddSprite(const std::string& name, int w, int h, const std::string& folder = "Test",
                          Vec2 pivot = {0.5f, 0.5f}, std::array<int, 4> border = {}) {
    const std::vector<Pixel> pixels(static_cast<size_t>(w * h), PackPixel(255, 255, 255));
    return &atlas->AddSprite(name, folder, w, h, pixels, pivot, border);
  }

  // The glyphs A, B, C (3 px wide), the space sprite, and the width rows A = 4, B = 3.
  CharLoader& AddFont(int poolStartSize = 0) {
    for (const char* g : {"Char_A", "Char_B", "Char_C", "Char_a"})
      AddSprite(g, 3, 7, "Char", {0, 0});
    space = AddSprite("Char_Space", 3, 7, "Other", {0, 0});
    Engine::Batch batch(engine);
    Object& o = engine.CreateObject("CharLoader");
    pool = &o.AddComponent<ObjectPool>();
    pool->objTemplate =
        Template{"Character", [](Object& root) {
                   root.AddComponent<SpriteRenderer>(SpriteRendererDef{.sortingLayer = "UI"});
                   root.AddComponent<Character>();
                 }};
    pool->createOnStart = poolStartSize;
    pool->CreateInParent = true;
    loader = &o.AddComponent<CharLoader>();
    loader->charSpacings = {{"A", 4}, {"B", 3}};
    loader->space = space;
    loader->characterPool = pool;
    loader->defaultColor = Color{0.2f, 0.4f, 0.6f, 1};
    return *loader;
  }

  UIManager& AddUiManager() {
    uiManager = &engine.CreateObject("UIManager").AddComponent<UIManager>();
    return *uiManager;
  }

  // "MenuClick" and "Error" as short tones on a loopback device.
  AudioManager& AddAudio() {
    audioDir = audio::test::TempDir(
        std::string("ui_") + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    audioService = &engine.AddService<audio::AudioService>(engine, audio::test::LoopbackDef());
    EXPECT_TRUE(audioService->Opened());
    Engine::Batch batch(engine);
    audioManager = &engine.CreateObject("AudioManager").AddComponent<AudioManager>();
    audioManager->mixerGroups.push_back({MixerGroup::SFX, std::nullopt});  // unrouted
    for (const char* name : {"MenuClick", "Error"}) {
      std::string error;
      auto clip = audioService->Device().LoadClip(
          audio::test::WriteSineWav(audioDir, std::string(name) + ".wav", 0.5f, 0.25f), &error);
      EXPECT_TRUE(clip.has_value()) << error;
      Sound s;
      s.name = name;
      s.clip = clip.value_or(audio::Clip{});
      audioManager->sounds.push_back(std::move(s));
    }
    return *audioManager;
  }

  bool Playing(std::string_view sound) const {
    for (const Sound& s : audioManager->sounds) {
      if (s.name == sound) return s.source.IsPlaying();
    }
    ADD_FAILURE() << "no sound " << sound;
    return false;
  }

  void Frame(float seconds = 0.01f) { engine.RunFrame(seconds); }

  Engine engine;
  Renderer* renderer = nullptr;
  SpriteAtlas* atlas = nullptr;
  const Sprite* space = nullptr;
  ObjectPool* pool = nullptr;
  CharLoader* loader = nullptr;
  UIManager* uiManager = nullptr;
  audio::AudioService* audioService = nullptr;
  AudioManager* audioManager = nullptr;
  std::filesystem::path audioDir;
};

}  // namespace qm::test
