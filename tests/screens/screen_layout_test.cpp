// What the run's screens draw stays whole and apart, at 16:9 and 4:3: the resting hyper speed
// button shows whole inside the view and over the sky, and nothing of it shows once hidden; the
// game-over backdrop leaves the HUD's digits and power bar clear and holds its buttons; the
// no-connection box and the tutorial's end window hold their button inside their frame, and a
// tap on the drawn button presses it.
// Pictures: tests/golden/layout_*.png (the window picture scaled to 640 wide).
#include <gtest/gtest.h>

#include <string>

#include "content/assets.h"
#include "content/layers.h"
#include "content/scenes.h"
#include "platform/core/core.h"
#include "platform/device/device.h"
#include "platform/input/input.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/hyper_speed_ui.h"
#include "player/power_bar.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "screens/game_over_mobile.h"
#include "screens/level_ui.h"
#include "tests/platform/render/render_test_util.h"
#include "ui/button.h"
#include "ui/message_box.h"
#include "ui/message_box_button.h"

namespace qm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;
// One pixel of the art in world units, so 100 pixels make a unit; the frame margins below are
// counted in it.
constexpr float kArtPixel = 0.01f;

struct Size {
  int width, height;
  const char* golden;  // "" = no picture at this size
};
// Two window sizes for each aspect ratio, 16:9 and 4:3, so that a layout that holds at only one
// resolution shows up; one size of each has a golden picture.
constexpr Size kSizes[] = {
    {1920, 1080, "16x9"}, {1600, 900, ""}, {1024, 768, "4x3"}, {1440, 1080, ""}};

// In world units with y going up, so bottom is less than top.
struct Rect {
  float left, bottom, right, top;
};
Rect Of(const Bounds& b) { return {b.min().x, b.min().y, b.max().x, b.max().y}; }
Rect Inset(Rect r, float by) { return {r.left + by, r.bottom + by, r.right - by, r.top - by}; }
// Strict comparisons, so rectangles that only share an edge do not meet: one that ends at x = 1
// and one that begins there are apart.
bool Meet(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.bottom < b.top && b.bottom < a.top;
}
// The slack e is a hundredth of an art pixel: it absorbs float rounding where an edge lies right
// on the outer one, and hides no visible overhang.
bool Inside(const Rect& inner, const Rect& outer) {
  constexpr float e = 1e-4f;
  return inner.left >= outer.left - e && inner.right <= outer.right + e &&
         inner.bottom >= outer.bottom - e && inner.top <= outer.top + e;
}
std::string Show(const Rect& r) {
  return "[" + std::to_string(r.left) + ", " + std::to_string(r.bottom) + " .. " +
         std::to_string(r.right) + ", " + std::to_string(r.top) + "]";
}

// The Game scene as the program sets it up, taps reaching the topmost drawn collider; no
// back-end, so the leaderboards answer with the no-connection box.
struct Screens {
  Engine engine;
  Input* input = nullptr;
  Renderer* renderer = nullptr;
  Size size;

  explicit Screens(Size s, const char* scene = content::kGameScene)
      : engine(EngineDef{.seed = 1}), size(s) {
    Log::Clear();
    engine.AddService<SettingsStore>();
    input = &engine.AddService<Input>(engine);
    input->SetScreenSize(s.width, s.height);
    renderer = &engine.AddService<Renderer>(
        engine, RendererDef{.screenWidth = s.width, .screenHeight = s.height});
    std::string error;
    // gtest's ASSERT macros return from the function and cannot be used in a constructor, so a
    // failed load is reported here and the set-up goes on.
    EXPECT_TRUE(renderer->LoadAtlas(content::AssetDir().string(), &error)) << error;
    renderer->SetSortingLayers(
        {std::begin(content::kSortingLayers), std::end(content::kSortingLayers)});
    input->SetDrawOrder(DrawOrderKey);
    // The lambda keeps this, so a Screens must stay where it was built and not be copied or moved.
    // Without a main camera a tap keeps its pixel position.
    input->SetScreenToWorld([this](Vec2 px) {
      const Camera* camera = Camera::main(engine);
      return camera ? camera->ScreenToWorldPoint(Vec3(px)).xy() : px;
    });
    content::RegisterScenes(engine);
    // Loaded last: the services, sorting layers and tap mapping are in place before the scene's
    // objects come to life.
    engine.LoadSceneNow(scene);
  }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kFrame);
  }
  GameState state() const { return GameManager::instance->gameState(); }
  // Waits at most 600 frames, 10 s of game time. A failed ASSERT here leaves only this method, and
  // the calling test goes on.
  void StartRunning() {
    for (int i = 0; i < 600 && state() != GameState::Running; ++i) Frames(1);
    ASSERT_EQ(state(), GameState::Running);
  }
  // The world rectangle the player sees.
  Rect view() const {
    const Camera& camera = *Camera::main(engine);
    // Only the viewport's corners are converted, so parts of the window outside it do not count as
    // seen.
    const ViewRect v = renderer->frame().viewport;
    const Vec3 a = camera.ScreenToWorldPoint({v.x, v.y, 0});
    const Vec3 b = camera.ScreenToWorldPoint({v.x + v.width, v.y + v.height, 0});
    return {a.x, a.y, b.x, b.y};
  }
  // One rectangle for each score digit, then one for the power bar, read afresh on every call. The
  // scene needs both a LevelUI and a PowerBar.
  std::vector<Rect> hud() const {
    std::vector<Rect> out;
    for (const auto& digit : LevelUI::instance->ScoreDigits) out.push_back(Of(digit->bounds()));
    const PowerBar* bar = engine.FindObjectOfType<PowerBar>();
    out.push_back(Of(bar->object().GetComponent<SpriteRenderer>()->bounds()));
    return out;
  }
  void ExpectPicture(const std::string& name) const {
    if (!*size.golden) return;
    Image picture;
    // The width is fixed at 640 and the height follows the window: 640 * 1080 / 1920 = 360, and
    // 640 * 768 / 1024 = 480. These are ints, so the multiplication has to come first; height /
    // width alone would be 0.
    ComposeWindowPicture(renderer->frame(), 640, 640 * size.height / size.width, picture);
    EXPECT_TRUE(
        test::MatchesGoldenImage(picture, std::string("layout_") + name + "_" + size.golden));
  }
};

std::string Name(const Size& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }

TEST(ScreenLayout, TheRestingHyperSpeedButtonShowsWholeOverTheSkyAndNothingOfItOnceHidden) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(Name(size));
    Screens run(size);
    run.StartRunning();
    HyperSpeedUI& hyper = *run.engine.FindObjectOfType<HyperSpeedUI>();
    hyper.ShowButton();
    // Up to 120 frames, 2 s, for the button to come in; the ASSERT below tells a button that never
    // came to rest from one that rests in the wrong place.
    for (int i = 0; i < 120 && hyper.buttonState != HyperSpeedUI::ButtonState::Visable; ++i)
      run.Frames(1);
    ASSERT_EQ(hyper.buttonState, HyperSpeedUI::ButtonState::Visable);
    run.Frames(1);
    const Rect view = run.view();
    const Rect button = Of(hyper.object().GetComponent<SpriteRenderer>()->bounds());
    const Rect label = Of(hyper.text->bounds());
    for (const Rect& r : {button, label}) {
      EXPECT_TRUE(Inside(r, view)) << Show(r) << " in " << Show(view);
      // Over the upper half of the view, where the stages' ground seldom reaches.
      EXPECT_GT(r.bottom, (view.bottom + view.top) / 2) << Show(r);
      for (const Rect& h : run.hud()) EXPECT_FALSE(Meet(r, h)) << Show(r) << " meets " << Show(h);
    }
    run.ExpectPicture("hyper_speed_button");

    hyper.HideButton();
    for (int i = 0; i < 120 && hyper.buttonState != HyperSpeedUI::ButtonState::Hidden; ++i)
      run.Frames(1);
    ASSERT_EQ(hyper.buttonState, HyperSpeedUI::ButtonState::Hidden);
    // Sprite and label are checked apart, as either could be left showing without the other. A
    // left edge exactly at the view's right edge counts as hidden.
    for (const Rect& r :
         {Of(hyper.object().GetComponent<SpriteRenderer>()->bounds()), Of(hyper.text->bounds())}) {
      EXPECT_GE(r.left, run.view().right) << Show(r) << " shows in " << Show(run.view());
    }
  }
}

TEST(ScreenLayout, TheGameOverBackdropLeavesTheHudClearAndHoldsItsButtons) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(Name(size));
    Screens run(size);
    run.StartRunning();
    LevelManager::instance->TriggerGameOver();
    run.Frames(90);  // faded in, every button shown
    const GameOverMobile& screen = *run.engine.FindObjectOfType<GameOverMobile>();
    const Rect backdrop = Of(screen.object().GetComponent<SpriteRenderer>()->bounds());
    EXPECT_TRUE(Inside(backdrop, run.view()));
    for (const Rect& h : run.hud()) {
      EXPECT_FALSE(Meet(backdrop, h)) << "backdrop " << Show(backdrop) << " meets " << Show(h);
    }
    const Rect inner = Inset(backdrop, 3 * kArtPixel);  // inside its frame
    for (const Object* o : screen.buttons) {
      const Button& button = *o->GetComponentInChildren<Button>();
      const Rect r = Of(button.sr->bounds());
      EXPECT_TRUE(Inside(r, inner)) << o->name() << " " << Show(r) << " in " << Show(inner);
      for (const Object* other : screen.buttons) {
        // A rectangle meets itself, so the button is left out of its own comparison. Each pair is
        // compared from both sides.
        if (other == o) continue;
        EXPECT_FALSE(Meet(r, Of(other->GetComponentInChildren<Button>()->sr->bounds())))
            << o->name() << " meets " << other->name();
      }
    }
    run.ExpectPicture("game_over");
  }
}

// The box's button (background and label) lies inside the window's frame and clear of the
// message, and a tap at the centre of the drawn button raises its click.
void ExpectButtonInsideTheFrame(Screens& run, MessageBox& box) {
  const Rect window = Of(box.messageWindow->bounds());
  const Rect inner = Inset(window, 4 * kArtPixel);  // inside its frame
  const Rect message = Of(box.messageWindowText->bounds());
  MessageBoxButton& button = *box.buttons[0];
  for (const Rect& r : {Of(button.buttonBackground->bounds()), Of(button.sr->bounds())}) {
    EXPECT_TRUE(Inside(r, inner)) << "button " << Show(r) << " in " << Show(inner);
    EXPECT_FALSE(Meet(r, message)) << "button " << Show(r) << " meets " << Show(message);
  }
  int clicks = 0;
  button.UponButtonClick.Add([&clicks] { ++clicks; });
  const Camera& camera = *Camera::main(run.engine);
  // The centre goes from world to screen here and back to world through the mapping set in
  // Screens, where the topmost collider takes the tap. A collider that is off the drawn button or
  // lies beneath another leaves clicks at 0.
  const Vec2 centre = camera.WorldToScreenPoint(button.buttonBackground->bounds().center).xy();
  run.input->FeedMouseButton(true, centre);
  // The press gets a frame of its own before the release is fed, so the button sees both; exactly
  // one click must come of the pair.
  run.Frames(1);
  run.input->FeedMouseButton(false, centre);
  run.Frames(2);
  EXPECT_EQ(clicks, 1) << "a tap at the drawn button";
}

TEST(ScreenLayout, TheNoConnectionBoxHoldsItsOkButtonInsideItsFrame) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(Name(size));
    Screens run(size);
    run.StartRunning();
    LevelManager::instance->TriggerGameOver();
    run.Frames(90);
    GameOverMobile& screen = *run.engine.FindObjectOfType<GameOverMobile>();
    // Called directly rather than by a tap, since the subject is the box that answers.
    screen.OnLeaderboardButton();
    run.Frames(2);
    MessageBox& box = *screen.MessageBoxNoConnection;
    ASSERT_TRUE(box.object().activeInHierarchy());
    // The picture has to come before the helper, whose tap closes the box.
    run.ExpectPicture("no_connection");
    ExpectButtonInsideTheFrame(run, box);
    EXPECT_FALSE(box.object().activeInHierarchy()) << "OK closes the box";
  }
}

TEST(ScreenLayout, TheTutorialsEndWindowHoldsItsButtonInsideItsFrame) {
  for (const Size& size : kSizes) {
    SCOPED_TRACE(Name(size));
    Screens run(size, content::kTutorialScene);
    run.StartRunning();
    // Opened directly, without playing the tutorial to its end.
    LevelUI::instance->ShowTutorialEndMessageBox();
    run.Frames(2);
    MessageBox& box = *LevelUI::instance->tutorialMessageWindow;
    ASSERT_TRUE(box.object().activeInHierarchy());
    run.ExpectPicture("tutorial_end");
    ExpectButtonInsideTheFrame(run, box);
  }
}

}  // namespace
}  // namespace qm
