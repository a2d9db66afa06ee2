/*
 * Checks how menus and a shared close button pass control to each other. Opening a menu with its
 * close button hands the button two targets, the menu now open and the one to go back to; a click
 * then closes the first and opens the second. The fixture hangs the button and menus, all inactive
 * at first, under a camera with a fixed pixel view, and counts open and close events. The tests
 * call the methods and pointer callbacks directly, then read active flags, targets, counters and
 * logged errors.
 */
#include "ui/menu_ui.h"

#include <gtest/gtest.h>

#include <deque>

#include "platform/input/input.h"
#include "tests/ui/ui_test_scene.h"
#include "ui/close_button.h"

namespace qm::test {
namespace {

struct MenuScene : UiScene {
  const Sprite* closeSprite = nullptr;
  const Sprite* closePressed = nullptr;
  Object* cameraObject = nullptr;

  MenuScene() {
    AddAudio();
    closeSprite = AddSprite("CloseButton", 16, 16, "UI");
    closePressed = AddSprite("CloseButton_Pressed", 16, 16, "UI");
    Engine::Batch batch(engine);
    cameraObject = &engine.CreateObject("Main Camera");
    cameraObject->SetTag("MainCamera");
    cameraObject->AddComponent<Camera>();
    // At 100 pixels a unit this view is 4 x 1.8 units, so its top right corner lies 2 right of and
    // 0.9 above the centre. The expected button positions depend on it.
    cameraObject->AddComponent<PixelPerfectCamera>(
        PixelPerfectCameraDef{.refResolutionX = 400, .refResolutionY = 180});
  }

  CloseButton& AddCloseButton(CloseButton::ButtonPadding padding = {}) {
    Engine::Batch batch(engine);
    Object& o = engine.CreateObject("CloseButton", cameraObject);
    o.transform().SetLocalPosition({0, 0, 5});
    o.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = closeSprite});
    CloseButton& c = o.AddComponent<CloseButton>();
    c.padding = padding;
    c.buttonSprite = closeSprite;
    c.pressedSprite = closePressed;
    // Links a pointer click to OnCloseButton, so the press test covers the whole path from click
    // to menu change.
    c.onClick.Add([&c] { c.OnCloseButton(); });
    o.SetActive(false);
    return c;
  }

  // A menu with counters of its open and close events.
  struct Counted {
    MenuUI* menu;
    int opened = 0;
    int closed = 0;
  };
  Counted& AddMenu(const char* name, CloseButton* closeButton) {
    Engine::Batch batch(engine);
    Object& o = engine.CreateObject(name, cameraObject);
    Counted& c = menus.emplace_back(Counted{&o.AddComponent<MenuUI>()});
    c.menu->closeButton = closeButton;
    c.menu->invokeUponOpen.Add([&c] { ++c.opened; });
    c.menu->invokeUponClose.Add([&c] { ++c.closed; });
    o.SetActive(false);
    return c;
  }
  // A deque keeps references to its elements valid while emplace_back adds more. The event
  // listeners and the callers of AddMenu hold such references, which a growing vector would leave
  // dangling.
  std::deque<Counted> menus;
};

TEST(CloseButton, SitsHalfASpriteInsideTheTopRightCornerOfThePixelView) {
  struct Case {
    CloseButton::ButtonPadding padding;
    Vec2 expected;
  };
  // Half the view less half the 16-pixel sprite gives 2 - 0.08 = 1.92 and 0.9 - 0.08 = 0.82.
  // Padding is simply added, so a positive x moves the button outwards: 1.92 + 0.1 = 2.02, and
  // 0.82 - 0.05 = 0.77.
  const Case cases[] = {
      {{0, 0}, {1.92f, 0.82f}},
      {{0.1f, -0.05f}, {2.02f, 0.77f}},
  };
  for (const Case& c : cases) {
    MenuScene s;
    CloseButton& b = s.AddCloseButton(c.padding);
    b.ShowCloseButton();
    EXPECT_TRUE(b.object().activeSelf());
    const Vec3 p = b.transform().localPosition();
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
    EXPECT_FLOAT_EQ(p.z, 5.0f);  // unchanged
    b.HideCloseButton();
    EXPECT_FALSE(b.object().activeSelf());
  }
}

TEST(CloseButton, PressShowsThePressedSpriteAndTheClickGoesBack) {
  MenuScene s;
  CloseButton& b = s.AddCloseButton();
  auto& previous = s.AddMenu("Main", nullptr);
  auto& current = s.AddMenu("Settings", &b);
  current.menu->OpenMenu(previous.menu, true);
  s.Frame();
  b.onPointerDown(PointerEvent{});
  EXPECT_EQ(b.sr->sprite(), s.closePressed);
  b.onPointerUp(PointerEvent{});
  EXPECT_EQ(b.sr->sprite(), s.closeSprite);
  b.onPointerClick(PointerEvent{});
  EXPECT_FALSE(current.menu->object().activeSelf());
  EXPECT_TRUE(previous.menu->object().activeSelf());
  EXPECT_EQ(current.closed, 1);
  // The test never opens the previous menu itself, so this one event comes from the click.
  EXPECT_EQ(previous.opened, 1);
  EXPECT_TRUE(s.Playing("MenuClick"));
}

TEST(CloseButton, MissingMenusAreLoggedAndTheOtherHalfStillHappens) {
  MenuScene s;
  CloseButton& b = s.AddCloseButton();
  auto& a = s.AddMenu("A", nullptr);
  b.SetupCloseButton(nullptr, a.menu);
  b.OnCloseButton();
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "currentMenu cannot be null"));
  EXPECT_TRUE(a.menu->object().activeSelf());
  a.menu->OpenMenu(false);
  // The opposite gap: a current menu but nowhere to go back to. The menu must be showing by now,
  // or the check that it closed would prove nothing.
  b.SetupCloseButton(a.menu, nullptr);
  b.OnCloseButton();
  EXPECT_TRUE(Log::Contains(LogLevel::Error, "menuToGoBackTo cannot be null"));
  EXPECT_FALSE(a.menu->object().activeSelf());
}

TEST(MenuUI, CloseButtonWalksBackThroughTheChainOfMenus) {
  MenuScene s;
  CloseButton& b = s.AddCloseButton();
  auto& root = s.AddMenu("Root", nullptr);
  auto& a = s.AddMenu("A", &b);
  auto& sub = s.AddMenu("B", &b);
  a.menu->OpenMenu(root.menu, true);
  sub.menu->OpenMenu(a.menu, true);
  EXPECT_EQ(b.currentMenu.get(), sub.menu);
  EXPECT_EQ(b.menuToGoBackTo.get(), a.menu);
  b.OnCloseButton();  // B closes, A opens pointing its close button to A's previous menu
  EXPECT_FALSE(sub.menu->object().activeSelf());
  EXPECT_TRUE(a.menu->object().activeSelf());
  EXPECT_EQ(b.currentMenu.get(), a.menu);
  EXPECT_EQ(b.menuToGoBackTo.get(), root.menu);
  EXPECT_TRUE(b.object().activeSelf());
  b.OnCloseButton();
  EXPECT_TRUE(root.menu->object().activeSelf());
  EXPECT_FALSE(a.menu->object().activeSelf());
}

TEST(MenuUI, OpeningWithoutTheCloseButtonLeavesItAsItWas) {
  MenuScene s;
  CloseButton& b = s.AddCloseButton();
  auto& root = s.AddMenu("Root", nullptr);
  auto& other = s.AddMenu("Other", nullptr);
  auto& m = s.AddMenu("M", &b);
  m.menu->OpenMenu(root.menu, true);
  m.menu->CloseMenu();
  // With false, the new previous menu is stored in the menu only. The button keeps root as its
  // target and stays active, even after the CloseMenu before this call.
  m.menu->OpenMenu(other.menu, false);
  EXPECT_TRUE(b.object().activeSelf());
  EXPECT_EQ(b.menuToGoBackTo.get(), root.menu);
  EXPECT_EQ(m.menu->previousMenu.get(), other.menu);
}

TEST(MenuUI, EveryOpenAndCloseRaisesItsEventAgain) {
  MenuScene s;
  auto& m = s.AddMenu("M", nullptr);
  m.menu->OpenMenu(false);
  m.menu->OpenMenu(true);  // no close button: opens normally
  m.menu->CloseMenu();
  // Closing a closed menu still raises the event, as opening an open one did, so listeners must
  // cope with repeats.
  m.menu->CloseMenu();
  EXPECT_EQ(m.opened, 2);
  EXPECT_EQ(m.closed, 2);
  EXPECT_FALSE(m.menu->object().activeSelf());
  auto& other = s.AddMenu("Other", nullptr);
  m.menu->SetMenuToGetBackTo(other.menu);
  EXPECT_EQ(m.menu->previousMenu.get(), other.menu);
  EXPECT_FALSE(m.menu->object().activeSelf());
}

}  // namespace
}  // namespace qm::test
