// The colours page as the "Colours" scene shows it: presets, options, the switch and saving,
// through clicks and drags on the real page.
#include <gtest/gtest.h>

#include <cmath>

#include "colours/color_palette_controller.h"
#include "colours/color_text.h"
#include "colours/custom_color_swap.h"
#include "colours/menu_custom_glimmet_colors.h"
#include "colours/preset_color.h"
#include "colours/sv_option.h"
#include "content/colours_scene.h"
#include "platform/store/store.h"
#include "profile/player_properties.h"
#include "profile/store_keys.h"
#include "tests/platform/render/render_test_util.h"
#include "tests/scenes/ui_flow_world.h"
#include "ui/sprite_toggle.h"

namespace qm::test {
namespace {

constexpr float kFrame = 1.0f / 60;

// The real page with its two wheels, driven by clicks and finger input. `shell` and `body` point
// at the pickers the page itself holds, so a test reads the same state that its clicks change.
struct ColoursWorld : UiFlowWorld {
  SettingsStore* store = nullptr;
  MenuCustomGlimmetColors* page = nullptr;
  ColorPaletteController* shell = nullptr;
  ColorPaletteController* body = nullptr;

  // `prepare` writes the stored values the page finds.
  template <class Prepare>
  explicit ColoursWorld(Prepare prepare) {
    store = engine.GetService<SettingsStore>();
    // The values are written before the scene is built; written afterwards, they would not be
    // there when the page first reads the store.
    prepare(*store);
    engine.RegisterScene(content::kColoursScene, content::BuildColoursScene);
    engine.LoadSceneNow(content::kColoursScene);
    Frames(3);
    page = engine.FindObjectOfType<MenuCustomGlimmetColors>(true);
    shell = page->shellColorPicker.get();
    body = page->bodyColorPicker.get();
  }
  ColoursWorld() : ColoursWorld([](SettingsStore&) {}) {}

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kFrame);
  }
  Object& Find(const char* name) {
    Object* o = engine.FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  SpriteToggle& ToggleOf(const char* name) { return *Find(name).GetComponent<SpriteToggle>(); }
  Color BackgroundOf(const char* name) {
    return Find(name).FindChild("Background")->GetComponent<SpriteRenderer>()->color();
  }
  // A drag of the finger around the shell wheel's centre, a quarter turn clockwise.
  void DragShell() {
    // The angle is measured from straight up, so sine gives x and cosine gives y: step 0 is (0,
    // r), step 3 is 30 degrees at (0.5r, 0.87r) and step 9 is 90 degrees at (r, 0), where the
    // finger lifts. At 0.8 of the palette radius the whole path stays inside the wheel. A frame
    // runs after each sample, so the wheel sees separate moves and not just the last position.
    const Vec2 c = shell->centerPoint;
    const float r = shell->paletteRadius * 0.8f;
    input->FeedFinger(0, FingerAction::Down, c + Vec2{0, r});
    engine.RunFrame(kFrame);
    for (int i = 1; i <= 9; ++i) {
      const float a = static_cast<float>(i) * 10 * mathf::kDeg2Rad;
      input->FeedFinger(0, FingerAction::Move, c + Vec2{r * std::sin(a), r * std::cos(a)});
      engine.RunFrame(kFrame);
    }
    input->FeedFinger(0, FingerAction::Up, c + Vec2{r, 0});
    engine.RunFrame(kFrame);
  }
};

TEST(MenuCustomGlimmetColors, ANewDeviceShowsTheArtsColoursWithTheirOptions) {
  ColoursWorld w;
  EXPECT_EQ(w.shell->Hue, 0);
  EXPECT_DOUBLE_EQ(w.shell->Value(), 0.9);
  EXPECT_DOUBLE_EQ(w.body->Saturation(), 0.9);
  // Value 0.9 gives the largest channel, 0.9 * 255 = 229.5, rounded to E6. Saturation 0.9 leaves
  // the smallest at 0.9 * (1 - 0.9) = 0.09, or 22.95, rounded to 17 in hex. The body colour below
  // has the same two bytes in other channels, as it differs only in hue.
  EXPECT_EQ(colours::ColorToHex(w.shell->SelectedColor()), "E64D17");
  EXPECT_EQ(colours::ColorToHex(w.body->SelectedColor()), "3BE617");
  // The 0.9/0.9 options are on, the others off.
  EXPECT_TRUE(w.ToggleOf("ShellOption0").isOn());
  EXPECT_TRUE(w.ToggleOf("BodyOption0").isOn());
  EXPECT_FALSE(w.ToggleOf("ShellOption1").isOn());
}

TEST(MenuCustomGlimmetColors, APresetSelectsItsOptionsAndADragDeselectsOnlyThePreset) {
  ColoursWorld w;
  w.ClickOn(w.Find("Preset2"));  // forest: shell 0.75/0.5
  EXPECT_DOUBLE_EQ(w.shell->Saturation(), 0.75);
  EXPECT_DOUBLE_EQ(w.shell->Value(), 0.5);
  EXPECT_TRUE(w.ToggleOf("ShellOption2").isOn());
  EXPECT_FALSE(w.ToggleOf("ShellOption0").isOn());
  EXPECT_TRUE(w.ToggleOf("BodyOption0").isOn());
  EXPECT_EQ(w.BackgroundOf("Preset2"),
            w.Find("Preset2").GetComponent<PresetColor>()->selectionColor);

  // Read after the preset click, so a difference later can only come from the drag.
  const float hue = w.shell->Hue;
  w.DragShell();
  EXPECT_NE(w.shell->Hue, hue);
  EXPECT_EQ(w.BackgroundOf("Preset2").a, 0);       // deselected
  EXPECT_TRUE(w.ToggleOf("ShellOption2").isOn());  // the options stay
}

TEST(MenuCustomGlimmetColors, APresetOnTheGreySegmentShowsTheGreyItApplies) {
  ColoursWorld w;
  const PresetColor& ash = *w.Find("Preset5").GetComponent<PresetColor>();
  // Comes to 1.25 / 1.5, about 0.8333. The division is done in double and narrowed once, to match
  // the float channels of the colour.
  const float grey = static_cast<float>((0.75 - 0.25 + 0.75) / 1.5);
  EXPECT_FLOAT_EQ(ash.shellColor.r, grey);
  EXPECT_FLOAT_EQ(ash.shellColor.b, grey);
  w.ClickOn(w.Find("Preset5"));
  // Compared without a tolerance: the colour the preset shows and the one the wheel reports after
  // the click have to agree exactly.
  EXPECT_EQ(w.shell->SelectedColor(), ash.shellColor);
}

TEST(MenuCustomGlimmetColors, StoredValuesAreShownExactlyClampedAndKeptWhenNoOptionHasThem) {
  ColoursWorld w([](SettingsStore& s) {
    s.SetFloat(keys::kShellVal, 0.905f);  // within the minimum step of the default
    s.SetFloat(keys::kShellSat, 0.6f);    // no option has 0.6
    s.SetFloat(keys::kBodyVal, 7);        // out of range
    s.SetFloat(keys::kBodySat, -1);
    s.SetFloat(keys::kBodyHue, 1.25f);
  });
  // A plain widening of 0.905f to double would miss 0.905 by up to 3e-8, far more than
  // EXPECT_DOUBLE_EQ allows (4 units in the last place). The page therefore has to recover the
  // short decimal, and must not snap it to the nearby 0.9 either.
  EXPECT_DOUBLE_EQ(w.shell->Value(), 0.905);
  EXPECT_DOUBLE_EQ(w.shell->Saturation(), 0.6);
  for (const char* o : {"ShellOption0", "ShellOption1", "ShellOption2", "ShellOption3"}) {
    EXPECT_FALSE(w.ToggleOf(o).isOn()) << o;
  }
  // Out-of-range values go to the nearest limit: 7 becomes the top value 1.0, and -1 becomes 0.25,
  // the lowest saturation, not 0.
  EXPECT_DOUBLE_EQ(w.body->Value(), 1.0);
  EXPECT_DOUBLE_EQ(w.body->Saturation(), 0.25);
  EXPECT_FLOAT_EQ(w.body->Hue, 1.25f);
}

TEST(MenuCustomGlimmetColors, TheSwitchTwiceLeavesTheStoredFlagAndTheLook) {
  ColoursWorld w;
  const CustomColorSwap& glimmet = *w.page->mainGlimmet;
  const MaterialKind before = glimmet.object().GetComponent<SpriteRenderer>()->material().kind();
  EXPECT_EQ(before, MaterialKind::Default);
  w.ClickOn(w.Find("CustomColorOnOff"));
  // The fallback is the opposite of the expected flag, here and after the second click, so a key
  // that was never written fails the check.
  EXPECT_EQ(w.store->GetInt(keys::kUseCustomColors, 0), 1);
  EXPECT_EQ(glimmet.object().GetComponent<SpriteRenderer>()->material().kind(),
            MaterialKind::Recolour);
  w.ClickOn(w.Find("CustomColorOnOff"));
  EXPECT_EQ(w.store->GetInt(keys::kUseCustomColors, 1), 0);
  EXPECT_EQ(glimmet.object().GetComponent<SpriteRenderer>()->material().kind(), before);
}

TEST(MenuCustomGlimmetColors, LeavingSavesWheelsAndColoursAndTheAvatarTextFollowsTheSwitch) {
  // Each pass builds a new world, so the switch starts from off both times and one click is enough
  // to turn it on.
  for (bool on : {false, true}) {
    SCOPED_TRACE(on);
    ColoursWorld w;
    if (on) w.ClickOn(w.Find("CustomColorOnOff"));
    w.ClickOn(w.Find("Preset1"));
    w.ClickOn(w.Find("ColoursCloseButton"));
    EXPECT_TRUE(Log::Contains(LogLevel::Info, "Saving Custom Colors"));
    // The fallback -1 differs from the expected hue of 14 / 12, about 1.167, so a missing key
    // cannot pass.
    EXPECT_FLOAT_EQ(w.store->GetFloat(keys::kShellHue, -1), 14.0f / 12);
    EXPECT_FLOAT_EQ(w.store->GetFloat(keys::kBodySat, -1), 0.9f);
    const std::string shellHex = w.store->GetString(keys::kShellColor);
    EXPECT_EQ(shellHex, colours::ColorToHex(w.shell->SelectedColor()));
    const std::string avatar = PlayerProperties::instance->customGlimmetSettings();
    // The avatar text is the shell hex, the body hex and the switch as 1 or 0, joined by commas.
    // The colours are in it even with the switch off; only the last field changes.
    EXPECT_EQ(avatar,
              shellHex + "," + w.store->GetString(keys::kBodyColor) + "," + (on ? "1" : "0"));
  }
}

TEST(MenuCustomGlimmetColors, ThePageAsAPictureWithEachMarkerOnItsWheelsColour) {
  ColoursWorld w;
  w.ClickOn(w.Find("Preset3"));
  w.Frames(2);
  const Frame& f = w.renderer->frame();
  const Camera& cam = *Camera::main(w.engine);
  for (const ColorPaletteController* wheel : {w.shell, w.body}) {
    const Vec3 marker = wheel->picker->transform().position();
    // Screen points count y upwards and include the view's offset, while frame rows count from the
    // top in game pixels. So the offset is taken off, the rest divided by the screen pixels per
    // game pixel, and y flipped. With a ratio of 2 and a frame 180 high, a point 10 pixels above
    // the view's bottom is row 180 - 1 - 5 = 174.
    const Vec3 px = cam.WorldToScreenPoint(marker);
    const ViewRect view = cam.pixelRect();
    const float ratio = view.height / static_cast<float>(f.height);
    const int x = static_cast<int>((px.x - view.x) / ratio);
    const int y = f.height - 1 - static_cast<int>((px.y - view.y) / ratio);
    // Ties the drawn picture to the controller's arithmetic: the pixel at the marker's centre must
    // equal the colour the wheel reports, with no tolerance.
    EXPECT_EQ(f.At(x, y), ToPixel(wheel->SelectedColor())) << wheel->object().name();
  }
  EXPECT_TRUE(MatchesGolden(f, "colours_page"));
}

}  // namespace
}  // namespace qm::test
