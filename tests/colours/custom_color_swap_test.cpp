/*
 * Checks which sprites get the recolouring material and which colours reach it, on a bare engine
 * with a store, a renderer and a profile. SwapScene writes the switch and both colours to the
 * store first and then creates the profile; glimmets are added last, because the player's one
 * takes its look from that profile. No frames are run, so the material must be settled by the time
 * AddGlimmet returns.
 */
#include "colours/custom_color_swap.h"

#include <gtest/gtest.h>

#include "platform/render/render.h"
#include "platform/store/store.h"
#include "profile/player_properties.h"
#include "profile/store_keys.h"

namespace qm::test {
namespace {

struct SwapScene {
  Engine engine;
  std::filesystem::path dir;
  SettingsStore* store = nullptr;

  explicit SwapScene(bool useCustomColors) {
    Log::Clear();
    dir =
        std::filesystem::temp_directory_path() /
        ("qm_swap_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    // The folder is named after the running test and emptied first, so settings from an earlier
    // run, or from the previous pass of a loop in the same test, are not read back.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    store = &engine.AddService<SettingsStore>(dir / "settings.json");
    store->SetInt(keys::kUseCustomColors, useCustomColors ? 1 : 0);
    store->SetString(keys::kShellColor, "2B5FD9");
    store->SetString(keys::kBodyColor, "F2C12E");
    engine.AddService<Renderer>(engine);
    Engine::Batch batch(engine);
    engine.CreateObject("Profile").AddComponent<PlayerProperties>();
  }

  CustomColorSwap& AddGlimmet(bool isPlayer) {
    Engine::Batch batch(engine);
    Object& o = engine.CreateObject("Glimmet");
    o.AddComponent<SpriteRenderer>();
    CustomColorSwap& swap = o.AddComponent<CustomColorSwap>();
    // Set while the batch is still open, so the flag is in place before the new component's
    // start-up settles the material.
    swap.isPlayer = isPlayer;
    return swap;
  }
};

TEST(CustomColorSwap, ThePlayersGlimmetWearsTheProfilesColoursOnlyWhenTheyAreOn) {
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    SwapScene s(on);
    CustomColorSwap& player = s.AddGlimmet(true);
    CustomColorSwap& other = s.AddGlimmet(false);
    const Material& m = player.object().GetComponent<SpriteRenderer>()->material();
    EXPECT_EQ(m.kind(), on ? MaterialKind::Recolour : MaterialKind::Default);
    if (on) {
      EXPECT_EQ(mathf::ToHtmlRGB(m.GetColor("ShellColor")), "2B5FD9");
      EXPECT_EQ(mathf::ToHtmlRGB(m.GetColor("BodyColor")), "F2C12E");
    }
    EXPECT_EQ(other.object().GetComponent<SpriteRenderer>()->material().kind(),
              MaterialKind::Default);
  }
}

TEST(CustomColorSwap, SetsColoursByPartAndWarnsOfAnUnknownOne) {
  SwapScene s(false);
  CustomColorSwap& g = s.AddGlimmet(false);
  g.SetToCustomMaterial();
  const Material& m = g.object().GetComponent<SpriteRenderer>()->material();
  g.SetColor(Color{1, 0, 0, 1}, CustomColorSwap::Anatomy::Body);
  g.SetColor(Color{0, 0, 1, 1}, CustomColorSwap::Anatomy::Shell);
  EXPECT_EQ(m.GetColor("BodyColor"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(m.GetColor("ShellColor"), (Color{0, 0, 1, 1}));
  // A value that is neither Body nor Shell. Green is used for neither part above, so if the call
  // wrote to either of them, one of the two checks after the warning would fail.
  g.SetColor(Color{0, 1, 0, 1}, static_cast<CustomColorSwap::Anatomy>(2));
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Set Color: Body Part not known!"));
  EXPECT_EQ(m.GetColor("BodyColor"), (Color{1, 0, 0, 1}));
  EXPECT_EQ(m.GetColor("ShellColor"), (Color{0, 0, 1, 1}));
  g.SetToDefaultMaterial();
  EXPECT_EQ(g.object().GetComponent<SpriteRenderer>()->material().kind(), MaterialKind::Default);
}

}  // namespace
}  // namespace qm::test
