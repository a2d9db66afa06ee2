// A real engine set up as the program sets it up (input, renderer with the game's atlas and
// sorting layers, pointer picking through the main camera), with the font loader and the
// profile, for the tests of the flow's screens and menus.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/core/object_pool.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "profile/player_properties.h"
#include "tests/platform/render/render_test_util.h"  // AssetDir
#include "tests/scenes/flow_scene.h"
#include "ui/char_loader.h"
#include "ui/character.h"

namespace qm::test {

struct UiFlowWorld : FlowWorld {
  Input* input = nullptr;
  Renderer* renderer = nullptr;

  // The settings store in memory (nothing of a test reaches the disk), or in `storeFile`.
  explicit UiFlowWorld(const std::string& storeFile = {}) {
    Log::Clear();
    if (storeFile.empty()) {
      engine.AddService<SettingsStore>();
    } else {
      engine.AddService<SettingsStore>(storeFile);
    }
    input = &engine.AddService<Input>(engine);
    input->SetScreenSize(kScreenWidth, kScreenHeight);
    renderer = engine.GetService<Renderer>();
    std::string error;
    EXPECT_TRUE(renderer->LoadAtlas(AssetDir(), &error)) << error;
    renderer->SetSortingLayers(
        {std::begin(content::kSortingLayers), std::end(content::kSortingLayers)});
    input->SetDrawOrder(DrawOrderKey);
    input->SetScreenToWorld([this](Vec2 px) {
      const Camera* camera = Camera::main(engine);
      return camera ? camera->ScreenToWorldPoint(Vec3(px)).xy() : px;
    });
    AddSurvivors();
  }

  // The font loader and the profile, as the start scene leaves them.
  void AddSurvivors() {
    Engine::Batch batch(engine);
    Object& font = engine.CreateObject("CharLoader");
    ObjectPool& pool = font.AddComponent<ObjectPool>();
    pool.objTemplate = Template{"Character", [](Object& root) {
                                  SpriteRendererDef def;
                                  def.sortingLayer = "UI";  // as the game's font has it
                                  root.AddComponent<SpriteRenderer>(def);
                                  root.AddComponent<Character>();
                                }};
    pool.CreateInParent = true;
    CharLoader& loader = font.AddComponent<CharLoader>();
    loader.characterPool = &pool;
    loader.space = renderer->FindSprite("Char_Space");
    loader.defaultColor = Color::White();
    engine.CreateObject("PlayerProperties").AddComponent<PlayerProperties>();
  }

  // A left click at the screen position of an object's centre, through the input feed.
  void ClickOn(const Object& object) {
    const Camera* camera = Camera::main(engine);
    ASSERT_NE(camera, nullptr);
    const Vec3 screen = camera->WorldToScreenPoint(object.transform().position());
    input->FeedMouseButton(true, screen.xy());
    engine.RunFrame(1.0f / 60);
    input->FeedMouseButton(false, screen.xy());
    engine.RunFrame(1.0f / 60);
  }

  // The button component's object under a menu's button (the label object holds it).
  static Object& ButtonOf(Object& label) { return *label.FindChild("Button"); }
};

}  // namespace qm::test
