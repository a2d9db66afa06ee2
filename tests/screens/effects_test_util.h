// Small real scenes for the effects' tests: a game manager in a chosen state, the player's
// profile with or without custom colours, and test sprites.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "profile/player_properties.h"
#include "run/game_manager.h"

namespace qm::test {

inline constexpr float kFrame = 1.0f / 60.0f;

// Made outside a batch: its creation sets `Starting`, so the state is set after it.
inline GameManager& MakeGame(Engine& engine, GameState state) {
  auto& game = engine.CreateObject("GameManager").AddComponent<GameManager>();
  EXPECT_TRUE(game.created()) << "MakeGame inside an Engine::Batch";
  game.SetGameState(state);
  return game;
}

// The profile, made before the effects so that their creation already sees the colours.
inline PlayerProperties& MakeProfile(Engine& engine, bool useCustomColors, Color body = {},
                                     Color shell = {}) {
  if (!engine.GetService<SettingsStore>()) engine.AddService<SettingsStore>();
  auto& profile = engine.CreateObject("PlayerProperties").AddComponent<PlayerProperties>();
  profile.useCustomColors = useCustomColors;
  profile.bodyColor = body;
  profile.shellColor = shell;
  return profile;
}

// A solid sprite of w x h pixels in the given atlas.
inline const Sprite& SolidSprite(SpriteAtlas& atlas, std::string name, int w, int h,
                                 Vec2 pivot = {0.5f, 0.5f}) {
  return atlas.AddSprite(std::move(name), "Test", w, h,
                         std::vector<Pixel>(size_t(w) * size_t(h), PackPixel(255, 255, 255)),
                         pivot);
}

inline void RunFrames(Engine& engine, int frames, float seconds = kFrame) {
  for (int i = 0; i < frames; ++i) engine.RunFrame(seconds);
}

inline void ExpectColorNear(Color actual, Color expected, float tolerance = 1e-5f) {
  EXPECT_NEAR(actual.r, expected.r, tolerance);
  EXPECT_NEAR(actual.g, expected.g, tolerance);
  EXPECT_NEAR(actual.b, expected.b, tolerance);
  EXPECT_NEAR(actual.a, expected.a, tolerance);
}

}  // namespace qm::test
