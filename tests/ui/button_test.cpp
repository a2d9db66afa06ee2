/*
 * Tests how Button and SpriteDetector answer clicks, time and window events. A scene fixture
 * builds a labelled button, frames move the engine's clock forward, and most tests call the
 * pointer handlers directly, then read the click count, tint, sprite or sound. The rule behind
 * most of them is the dead time: after each enabling a button ignores clicks until a delayed call
 * makes it interactable, so a test must run frames before it can expect a click to count. One test
 * sends mouse events through Input instead, to cover the path from screen pixels to the handlers.
 */
#include "ui/button.h"

#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "tests/ui/ui_test_scene.h"
#include "ui/sprite_detector.h"

namespace qm::test {
namespace {

constexpr Color kNormal{1, 1, 1, 1};
// The tint expected on both the background and the label while a button is not interactable.
constexpr Color kDisabled{0.5f, 0.5f, 0.5f, 0.5f};

struct ButtonScene : UiScene {
  const Sprite* background = nullptr;
  const Sprite* pressed = nullptr;
  const Sprite* label = nullptr;

  // Audio is needed for the checks on MenuClick, and the UI manager for the window events.
  ButtonScene() {
    AddAudio();
    AddUiManager();
    background = AddSprite("Button_Background", 12, 12, "UI", {0.5f, 0.5f}, {5, 5, 5, 5});
    pressed = AddSprite("Button_Background_Pressed", 12, 12, "UI", {0.5f, 0.5f}, {5, 5, 5, 5});
    label = AddSprite("Label_Play", 37, 9, "Labels");
  }

  // A label object holding a button child, as the menus are built; the label is found on the
  // parent when `withLabel` is false.
  Button& Add(float delay, int* clicks, bool withLabel = true, const char* name = "Play") {
    // The batch stays open until Add returns, so the sprites, delay, label and listener below are
    // all set before it closes.
    Engine::Batch batch(engine);
    Object& labelObject = engine.CreateObject(std::string(name) + "Label");
    auto& labelRenderer =
        labelObject.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = label});
    Object& o = engine.CreateObject(name, &labelObject);
    o.AddComponent<SpriteRenderer>(SpriteRendererDef{
        .sprite = background, .drawMode = SpriteDrawMode::Sliced, .size = {0.3f, 0.16f}});
    Button& b = o.AddComponent<Button>();
    b.padding = 0.1f;
    b.pressedSprite = pressed;
    b.buttonActiveDelay = delay;
    if (withLabel) b.text = &labelRenderer;
    // The listener keeps the raw pointer, so the counter must live for as long as clicks can
    // arrive.
    if (clicks) b.onClick.Add([clicks] { ++*clicks; });
    return b;
  }

  // Calls the handler itself, with no collider or Input involved, so a click that is ignored was
  // refused by the component and not missed by hit testing.
  void Click(Component& c) { c.onPointerClick(PointerEvent{}); }
  // Advances in steps of 0.05 s and may end up to one step past t; it does nothing if t has
  // already been reached.
  void RunUntil(float t) {
    while (engine.time() < t) Frame(0.05f);
  }
};

TEST(Button, ClickInTheDeadTimeDoesNothingAndPlaysNothing) {
  ButtonScene s;
  int clicks = 0;
  Button& b = s.Add(0.5f, &clicks);
  s.Frame();
  EXPECT_FALSE(b.interactable);
  EXPECT_EQ(b.sr->color(), kDisabled);
  EXPECT_EQ(b.text->color(), kDisabled);
  s.RunUntil(0.4f);
  s.Click(b);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(s.Playing("MenuClick"));
  // One step beyond the 0.5 s delay, which leaves room for rounding in the summed frame times.
  s.RunUntil(0.55f);
  EXPECT_TRUE(b.interactable);
  EXPECT_EQ(b.sr->color(), kNormal);
  EXPECT_EQ(b.text->color(), kNormal);
  s.Click(b);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(s.Playing("MenuClick"));
}

// A delay of 0 still goes through the delayed call, so at least one frame must pass before a click
// counts.
TEST(Button, ZeroDelayStaysDeafUntilTheDelayedCallHasRun) {
  ButtonScene s;
  int clicks = 0;
  Button& b = s.Add(0.0f, &clicks);
  s.Click(b);  // built, enabled, but the delayed call has not run
  EXPECT_EQ(clicks, 0);
  EXPECT_EQ(b.sr->color(), kDisabled);
  s.Frame();
  s.Click(b);
  EXPECT_EQ(clicks, 1);
}

TEST(Button, EveryEnablingStartsANewDeadTimeAndUndoesAnEarlierSwitchOff) {
  ButtonScene s;
  int clicks = 0;
  Button& b = s.Add(0.3f, &clicks);
  s.RunUntil(0.4f);
  // Switching off and on at about 0.4 s starts a new dead time that ends near 0.7 s. The click at
  // 0.6 s is past the first dead time but inside the second; the one at 0.75 s is past both.
  b.object().SetActive(false);
  b.object().SetActive(true);
  b.ToggleInteractable(false);  // undone by ActivateButtons at the end of the dead time
  s.RunUntil(0.6f);
  s.Click(b);
  EXPECT_EQ(clicks, 0);
  s.RunUntil(0.75f);
  s.Click(b);
  EXPECT_EQ(clicks, 1);
}

TEST(Button, BackgroundStretchesToTheLabelPlusPadding) {
  for (bool labelGiven : {true, false}) {
    SCOPED_TRACE(labelGiven ? "label given" : "label found on the parent");
    ButtonScene s;
    Button& b = s.Add(0, nullptr, labelGiven);
    s.Frame();
    ASSERT_TRUE(b.text);
    EXPECT_EQ(b.text->sprite(), s.label);
    // The sprites measure 100 pixels to a unit: 0.37 + 0.1 = 0.47. Only the width follows the
    // label.
    EXPECT_FLOAT_EQ(b.sr->size().x, 0.47f);  // 37 pixels + 0.1
    EXPECT_FLOAT_EQ(b.sr->size().y, 0.16f);  // left as it was
    // Add never sets buttonSprite; the button took it from its renderer. It is the sprite to
    // return to after a press.
    EXPECT_EQ(b.buttonSprite, s.background);
  }
}

TEST(Button, PressedSpriteStaysUntilAPointerUpWhileInteractable) {
  ButtonScene s;
  Button& b = s.Add(0, nullptr);
  s.Frame();
  b.onPointerDown(PointerEvent{});
  EXPECT_EQ(b.sr->sprite(), s.pressed);
  // A release while not interactable is ignored, and becoming interactable again does not restore
  // the sprite either; that takes another pointer up.
  b.ToggleInteractable(false);  // a window opened before the release
  b.onPointerUp(PointerEvent{});
  EXPECT_EQ(b.sr->sprite(), s.pressed);
  b.ToggleInteractable(true);
  b.onPointerUp(PointerEvent{});
  EXPECT_EQ(b.sr->sprite(), s.background);
}

TEST(Button, WindowEventsReachOnlyEnabledButtons) {
  ButtonScene s;
  Button& shown = s.Add(0, nullptr, true, "Shown");
  Button& hidden = s.Add(0, nullptr, true, "Hidden");
  s.Frame();
  // Hidden only after a frame has made it interactable, so the check below can tell an event that
  // was missed from one that was received.
  hidden.object().SetActive(false);
  s.uiManager->WindowOpened();
  EXPECT_FALSE(shown.interactable);
  EXPECT_EQ(shown.sr->color(), kDisabled);
  EXPECT_TRUE(hidden.interactable);  // as it was when hidden
  // A disabled button takes itself off the event, which leaves the shown one as the only listener.
  EXPECT_EQ(s.uiManager->OnWindowOpen.size(), 1u);
  // The event's argument becomes the interactable state: WindowOpened switched the button off, and
  // true switches it on again.
  s.uiManager->OnWindowOpen.Raise(true);
  EXPECT_TRUE(shown.interactable);
  EXPECT_EQ(shown.sr->color(), kNormal);
}

TEST(Button, ButtonsBuiltBeforeTheUiManagerListenFromTheirFirstFrame) {
  // The plain UiScene is used because ButtonScene adds the UI manager in its constructor, before
  // any button can exist.
  UiScene s;
  Button* made = nullptr;
  {
    Engine::Batch batch(s.engine);
    Object& o = s.engine.CreateObject("Button");
    o.AddComponent<SpriteRenderer>();
    made = &o.AddComponent<Button>();
    s.AddUiManager();
  }
  Button& b = *made;
  s.Frame();
  s.Frame();
  s.uiManager->WindowOpened();
  EXPECT_FALSE(b.interactable);
}

TEST(Button, ClickThroughTheInputReachesTheButton) {
  ButtonScene s;
  Input& input = s.engine.AddService<Input>(s.engine);
  // 100 pixels to a unit, so pixel (100, 100) is the button's centre at (1, 1). The collider spans
  // 0.8 to 1.2 across: a release at 105 pixels (1.05) is still on it, while 300 (3.0) is well
  // beside it.
  input.SetScreenToWorld([](Vec2 px) { return px * 0.01f; });
  int clicks = 0;
  Button& b = s.Add(0, &clicks);
  b.object().AddComponent<BoxCollider2D>(Vec2{0.4f, 0.2f});
  b.object().transform().SetPosition({1, 1, 0});
  s.Frame();
  s.Frame();
  input.FeedMouseButton(true, {100, 100});
  s.Frame();
  // The pressed sprite shows that the press arrived through Input; the click is counted only after
  // the release.
  EXPECT_EQ(b.sr->sprite(), s.pressed);
  input.FeedMouseButton(false, {105, 100});
  s.Frame();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(b.sr->sprite(), s.background);
  input.FeedMouseButton(true, {300, 300});  // beside it
  s.Frame();
  input.FeedMouseButton(false, {300, 300});
  s.Frame();
  EXPECT_EQ(clicks, 1);
}

TEST(SpriteDetector, ClicksCountOnlyAfterItsDeadTime) {
  ButtonScene s;
  int clicks = 0;
  SpriteDetector* d = nullptr;
  // Moves the clock before the detector exists, so its dead time has to be measured from its own
  // appearance and not from time zero.
  s.Frame();
  {
    Engine::Batch batch(s.engine);
    d = &s.engine.CreateObject("Logo").AddComponent<SpriteDetector>();
    d->buttonActiveDelay = 0.25f;
    d->invokeMethod.Add([&clicks] { ++clicks; });
  }
  const float shownAt = s.engine.time();
  s.RunUntil(shownAt + 0.2f);
  s.Click(*d);
  EXPECT_EQ(clicks, 0);
  EXPECT_FALSE(s.Playing("MenuClick"));
  // RunUntil returns only once the clock has reached the full delay, so this click falls at or
  // just after the end of the dead time.
  s.RunUntil(shownAt + 0.25f);
  s.Click(*d);
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(s.Playing("MenuClick"));
}

}  // namespace
}  // namespace qm::test
