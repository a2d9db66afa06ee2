// The HUD and the font as the game builds them, on the game's own art.
#include "content/hud.h"

#include <gtest/gtest.h>

#include "content/assets.h"
#include "content/font.h"
#include "content/layers.h"
#include "content/safe_area.h"
#include "platform/core/object_pool.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "screens/level_ui.h"
#include "screens/points_gained_on_screen_text.h"
#include "ui/button.h"
#include "ui/char_loader.h"
#include "ui/character.h"
#include "ui/close_button.h"
#include "ui/message_box.h"
#include "ui/message_box_button.h"
#include "ui/pixel_text.h"
#include "ui/ui_manager.h"

namespace qm::test {
namespace {

// The HUD on a 2400 x 1080 screen with a 400 x 180 view, so six screen pixels make one game pixel.
// A hundred game pixels make one world unit, which makes the view 4 units wide and 1.8 high.
struct HudRun {
  Engine engine;
  Renderer* renderer = nullptr;
  Input* input = nullptr;
  Object* camera = nullptr;
  LevelUI* hud = nullptr;
  ObjectPool* popups = nullptr;

  HudRun() {
    // The log is shared by all tests in the process, and some tests here expect no warnings at
    // all, so older entries have to go first.
    Log::Clear();
    input = &engine.AddService<Input>(engine);
    renderer = &engine.AddService<Renderer>(engine);
    std::string error;
    // The atlas must be loaded before BuildCharLoader, which takes its glyphs and widths from this
    // art.
    EXPECT_TRUE(renderer->LoadAtlas(content::AssetDir().string(), &error)) << error;
    renderer->SetSortingLayers(
        {std::begin(content::kSortingLayers), std::end(content::kSortingLayers)});
    renderer->SetScreenSize(2400, 1080);
    input->SetScreenSize(2400, 1080);
    // The area starts at 80 and ends at 80 + 2240 = 2320, so 80 pixels are lost on the left and on
    // the right and none at the top or bottom.
    input->SetSafeArea({80, 0, 2240, 1080});
    content::BuildCharLoader(engine);
    Engine::Batch batch(engine);
    camera = &engine.CreateObject("Main Camera");
    camera->SetTag("MainCamera");
    camera->AddComponent<Camera>();
    camera->AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = 400, .refResolutionY = 180});
    hud = &content::BuildHud(engine, content::BuildSafeArea(engine, *camera));
    // The template, the parenting and the count are set while the batch is still open, before the
    // first frame runs.
    popups = &engine.CreateObject("PointsGainedTextPool").AddComponent<ObjectPool>();
    popups->objTemplate = content::PointsGainedTextTemplate();
    popups->CreateInParent = true;
    popups->createOnStart = 8;
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(1.0f / 60.0f);
  }
};

TEST(Hud, ScoreDigitsSitInTheSafeTopRightCornerAndShowTheScore) {
  HudRun run;
  run.Frames(2);
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0u);
  ASSERT_EQ(run.hud->ScoreDigits.size(), 5u);
  ASSERT_EQ(run.hud->Digits.size(), 10u);
  // The notch's 80 screen pixels are 14 game pixels of the 400-pixel view.
  const Vec3 corner = run.hud->transform().position() - run.camera->transform().position();
  // Half the view is 2.0 units. The notch takes 80 / 6 = 13.3 game pixels, rounded up to 14, which
  // is 0.14, and a margin of 4 pixels takes 0.04 more. Vertically there is no notch, so half the
  // height, 0.9, loses just the margin.
  EXPECT_FLOAT_EQ(corner.x, 2.0f - 0.14f - 0.04f);
  EXPECT_FLOAT_EQ(corner.y, 0.9f - 0.04f);
  // Larger than any real position, so the first place passes and each later one must lie to the
  // left of the one before it.
  float lastX = 1e9f;
  for (const Ref<SpriteRenderer>& place : run.hud->ScoreDigits) {  // ones place rightmost
    const float x = place->transform().localPosition().x;
    EXPECT_LT(x, lastX);
    lastX = x;
    const Bounds b = place->bounds();
    // The limits are the safe right edge, 2.0 - 0.14 = 1.86, and the top less its margin, 0.9 -
    // 0.04 = 0.86. They are checked on the drawn bounds, since a position inside could still leave
    // part of a digit outside.
    EXPECT_LE(b.max().x, run.camera->transform().position().x + 1.86f + 1e-4f);
    EXPECT_LE(b.max().y, 0.86f + 1e-4f);
  }
  run.hud->UpdateScore(42);
  const char* expected[] = {"Digit_2", "Digit_4", "Digit_0", "Digit_0", "Digit_0"};
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ(run.hud->ScoreDigits[i]->sprite()->name, expected[i]);
}

TEST(Hud, PointsPopupUsesTheGameFontAndRisesFromTheDrop) {
  HudRun run;
  run.Frames(1);
  auto& popup = *run.popups->GetObject().GetComponent<PointsGainedOnScreenText>();
  // 25 becomes two glyphs in reading order, '2' then '5', unlike the score places, which start
  // with the ones.
  popup.ShowPoints(25, {3.2f, 0.4f, 0});
  ASSERT_EQ(popup.text->chars.size(), 2u);
  EXPECT_EQ(popup.text->chars[0]->sr->sprite(), run.renderer->FindSprite("Char_2"));
  EXPECT_EQ(popup.text->chars[1]->sr->sprite(), run.renderer->FindSprite("Char_5"));
  // The art's own width table: the second glyph starts one pixel after the first one ends.
  const int width2 = run.renderer->FindSprite("Char_2")->width;
  EXPECT_FLOAT_EQ(popup.text->chars[1]->transform().localPosition().x,
                  static_cast<float>(width2 + 1) / 100.0f);
  EXPECT_FLOAT_EQ(popup.transform().position().x, 3.2f);  // not moved by centring
  // Thirty frames are half a second, in which the popup climbs 0.75 units. Forty more bring it to
  // about 1.17 s, by which time it has switched itself off.
  run.Frames(30);
  EXPECT_NEAR(popup.transform().position().y, 0.4f + 0.75f, 0.03f);
  run.Frames(40);
  EXPECT_FALSE(popup.object().activeSelf());
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0u);
}

TEST(Hud, FontBuilderTakesTheArtsGlyphsWidthsAndSpace) {
  HudRun run;
  run.Frames(1);
  const CharLoader& font = *CharLoader::instance;
  EXPECT_GE(font.characters.size(), 80u);
  EXPECT_EQ(font.space, run.renderer->FindSprite("Char_Space"));
  // GetPixelWidth adds one pixel of spacing to a glyph's own width, so the space's 3 becomes 4.
  // The letter A below follows the same rule with its sprite's width.
  EXPECT_EQ(font.GetPixelWidth(u' '), 3 + 1);  // the width table's explicit space row
  EXPECT_EQ(font.GetPixelWidth(u'A'), run.renderer->FindSprite("Char_A")->width + 1);
  EXPECT_EQ(font.GetChar(u' '), font.space);  // no glyph is named "Char_ "
  EXPECT_GE(font.characterPool->pooledObjs.size(), 64u);
  EXPECT_TRUE(font.object().survivesSceneLoad());
}

// The Play button belongs to the camera and not to the window, so this shows that opening the
// window also disables buttons elsewhere and that closing it enables them again.
TEST(Hud, TutorialWindowOpensOverGreyedButtonsAndItsOkClosesIt) {
  HudRun run;
  Button* play = nullptr;
  {
    Engine::Batch batch(run.engine);
    Object& o = run.engine.CreateObject("Play", run.camera);
    o.AddComponent<SpriteRenderer>(
        SpriteRendererDef{.sprite = run.renderer->FindSprite("Button_Background"),
                          .drawMode = SpriteDrawMode::Sliced});
    play = &o.AddComponent<Button>();
    play->text = &run.engine.CreateObject("Label", &o)
                      .AddComponent<SpriteRenderer>(
                          SpriteRendererDef{.sprite = run.renderer->FindSprite("Label_Play")});
  }
  run.Frames(2);
  ASSERT_TRUE(play->interactable);
  EXPECT_FALSE(run.hud->closeButton->object().activeSelf());  // not the tutorial
  run.hud->ShowTutorialEndMessageBox();
  run.Frames(1);
  MessageBox& box = *run.hud->tutorialMessageWindow;
  ASSERT_TRUE(box.object().activeSelf());
  EXPECT_FALSE(play->interactable);
  const Sprite& message = *run.renderer->FindSprite("Message_TutorialEnd");
  // The expected height adds four parts in world units. A message 20 pixels tall, for example,
  // would need 0.06 + 0.2 + 0.24 + 0.1 = 0.6.
  const Vec2 size = box.messageWindow->size();
  // The button row, the message, the background as the scene sizes it and the padding.
  EXPECT_FLOAT_EQ(size.y, 0.06f + static_cast<float>(message.height) / 100.0f + 0.24f + 0.1f);
  EXPECT_GE(size.x, static_cast<float>(message.width) / 100.0f);
  // The handler is called directly, so this step depends on neither a screen position nor hit
  // testing. The window and the Play button must have changed on return, with no frame run in
  // between.
  box.buttons[0]->onPointerClick(PointerEvent{});
  EXPECT_FALSE(box.object().activeSelf());
  EXPECT_TRUE(play->interactable);
  EXPECT_EQ(Log::Count(LogLevel::Warning), 0u);
}

}  // namespace
}  // namespace qm::test
