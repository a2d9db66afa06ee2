/*
 * Checks the score display, the powerbar highlight, the tutorial window and the close button on a
 * small HUD put together by hand. HudScene gives LevelUI ten digit sprites and five places to draw
 * them in. A test calls LevelUI, and Shown turns the sprites now in the places back into text, so
 * a wrong sprite shows up as a wrong character. The last two tests add the objects that the HUD
 * switches on and off.
 */
#include "screens/level_ui.h"

#include <gtest/gtest.h>

#include "run/game_manager.h"
#include "tests/ui/ui_test_scene.h"
#include "ui/close_button.h"
#include "ui/message_box.h"

namespace qm::test {
namespace {

struct HudScene : UiScene {
  LevelUI* hud = nullptr;
  std::vector<SpriteRenderer*> places;
  std::vector<const Sprite*> digits;

  // The sprite at index d must be the one named for d: LevelUI picks it by the digit's value, and
  // Shown reads the digit back from the end of the name.
  HudScene() {
    for (int d = 0; d < 10; ++d)
      digits.push_back(AddSprite("Digit_" + std::to_string(d), 9, 10, "HUD"));
    Engine::Batch batch(engine);
    Object& o = engine.CreateObject("LevelUI");
    hud = &o.AddComponent<LevelUI>();
    hud->Digits = digits;
    // Both lists get the same renderers in the same order, ones place first, so what LevelUI draws
    // is what Shown reads.
    for (int i = 0; i < 5; ++i) {
      auto& r = engine.CreateObject("Digit" + std::to_string(i), &o).AddComponent<SpriteRenderer>();
      places.push_back(&r);
      hud->ScoreDigits.push_back(&r);
    }
  }

  // The shown number, most significant place first ("-" for a place without a digit).
  std::string Shown() const {
    std::string out;
    // The places run from the ones upwards, so they are read backwards. For 42 they hold 2, 4, 0,
    // 0, 0, which gives "00042".
    for (int i = 4; i >= 0; --i) {
      const Sprite* s = places[static_cast<size_t>(i)]->sprite();
      out += s ? s->name.back() : '-';
    }
    return out;
  }
};

TEST(LevelUI, UpdateScoreDrawsEveryPlaceWithLeadingZeros) {
  struct Case {
    int score;
    const char* shown;
  };
  // All cases use one scene, so each score must also clear the last one: 7 after 10203 has to show
  // "00007", with no old digit left in the higher places.
  const Case cases[] = {{0, "00000"},     {42, "00042"},    {100, "00100"},
                        {99999, "99999"}, {10203, "10203"}, {7, "00007"}};
  HudScene s;
  EXPECT_EQ(LevelUI::instance.get(), s.hud);
  for (const Case& c : cases) {
    s.hud->UpdateScore(c.score);
    EXPECT_EQ(s.Shown(), c.shown) << c.score;
  }
}

TEST(LevelUI, ScoreOutsideFiveDigitsIsRefusedAndTheDisplayKept) {
  HudScene s;
  s.hud->UpdateScore(123);
  // These are the nearest values outside the range on both sides, as 99999 and 0 still fit. Each
  // must leave the 123 drawn before them untouched.
  for (int bad : {100000, -1}) {
    s.hud->UpdateScore(bad);
    EXPECT_EQ(s.Shown(), "00123");
  }
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "LevelUI: score 100000 does not fit five digits"));
}

TEST(LevelUI, HighlightAndTutorialWindowFollowTheirCalls) {
  HudScene s;
  s.AddUiManager();
  const Sprite* window = s.AddSprite("Window_Background", 14, 14, "UI", {0.5f, 0.5f}, {6, 6, 6, 6});
  Object& highlight = s.engine.CreateObject("PowerbarHighlight");
  Object& box = s.engine.CreateObject("TutorialEnd");
  {
    Engine::Batch batch(s.engine);
    box.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = window, .drawMode = SpriteDrawMode::Sliced});
    s.hud->tutorialMessageWindow = &box.AddComponent<MessageBox>();
    // The window starts closed, so the last check can pass just because ShowTutorialEndMessageBox
    // opened it.
    box.SetActive(false);
  }
  s.hud->powerbarHighlightAnimation = &highlight;
  // The frame runs before the first check to show that starting the HUD leaves the highlight as it
  // was set up. After that it changes at once with each call.
  s.Frame();
  EXPECT_TRUE(highlight.activeSelf());  // as the scene has it
  s.hud->TogglePowerbarHighlight(false);
  EXPECT_FALSE(highlight.activeSelf());
  s.hud->TogglePowerbarHighlight(true);
  EXPECT_TRUE(highlight.activeSelf());
  s.hud->ShowTutorialEndMessageBox();
  EXPECT_TRUE(box.activeSelf());
}

TEST(LevelUI, CloseButtonIsShownAfterTheFirstFrameOnlyInTheTutorial) {
  for (bool tutorial : {true, false}) {
    SCOPED_TRACE(tutorial ? "Tutorial" : "Game");
    HudScene s;
    const Sprite* closeSprite = s.AddSprite("CloseButton", 16, 16, "UI");
    CloseButton* close = nullptr;
    {
      Engine::Batch batch(s.engine);
      Object& cam = s.engine.CreateObject("Main Camera");
      cam.SetTag("MainCamera");
      cam.AddComponent<Camera>();
      cam.AddComponent<PixelPerfectCamera>(
          PixelPerfectCameraDef{.refResolutionX = 400, .refResolutionY = 180});
      // The flag is set inside the batch, before the first frame, in which the HUD decides about
      // the close button.
      s.engine.CreateObject("GameManager").AddComponent<GameManager>().isTutorial = tutorial;
      Object& c = s.engine.CreateObject("CloseButton", &cam);
      c.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = closeSprite});
      close = &c.AddComponent<CloseButton>();
      // The button starts switched off in both rounds, so finding it active after the frame means
      // that it was switched on for the tutorial.
      c.SetActive(false);
      s.hud->closeButton = close;
    }
    s.engine.RunFrame(0.01f);
    EXPECT_EQ(close->object().activeSelf(), tutorial);
    if (tutorial) {
      // The right edge of the 400-pixel view lies at 2.0 units. 1.92 is 8 pixels further in, half
      // the width of the 16-pixel sprite.
      EXPECT_FLOAT_EQ(close->transform().localPosition().x, 1.92f);
    }
  }
}

}  // namespace
}  // namespace qm::test
