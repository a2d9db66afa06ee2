// The settings menu of the "MainMenu" scene, through clicks and drags on its real pages.
#include "menus/menu_settings_ui.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "content/main_menu_scene.h"
#include "content/settings_menu.h"
#include "menus/desktop_settings_ui.h"
#include "menus/main_menu_ui.h"
#include "platform/device/device.h"
#include "profile/player_properties.h"
#include "profile/store_keys.h"
#include "tests/scenes/ui_flow_world.h"
#include "ui/close_button.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/pixel_text.h"
#include "ui/ui_slider.h"

namespace qm {
namespace {

// The real main menu scene, already moved on to the settings' main page, with a headless window
// behind the device. When the constructor returns, the page is open and its buttons take clicks.
struct SettingsWorld : test::UiFlowWorld {
  SettingsStore* store = nullptr;
  std::unique_ptr<Window> window = Window::Open({.headless = true});  // 1920x1080
  Device* device = nullptr;
  MenuSettingsUI* settings = nullptr;
  MenuUI* main = nullptr;

  // `prepare` writes what the store (and the profile, made with the world) holds before the
  // scene loads.
  template <class Prepare>
  explicit SettingsWorld(Prepare prepare) {
    store = engine.GetService<SettingsStore>();
    device = &engine.AddService<Device>(engine, window.get());
    prepare(*store);
    engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
    engine.LoadSceneNow("MainMenu");
    settings = engine.FindObjectOfType<MenuSettingsUI>(true);
    main = settings->mainSettingsMenu.get();
    // The condition never holds, so the call runs to its limit of 60 and its result is of no
    // interest.
    RunUntil([] { return false; }, 60);  // the panels open
    engine.FindObjectOfType<MainMenuUI>(true)->OnSettingsButton();
    RunSeconds(1.0f);  // the buttons leave, the page opens, its buttons' dead time passes
  }
  SettingsWorld() : SettingsWorld([](SettingsStore&) {}) {}

  Object& Find(const char* name) {
    Object* o = engine.FindByName(name);
    EXPECT_NE(o, nullptr) << name;
    return *o;
  }
  const Sprite* VibrationPicture() { return settings->SpriteOnOffButton->sprite(); }
  // A finger from the slider's value `from` to `to` (fractions of its track).
  void Drag(UISlider& slider, float from, float to) {
    const Camera& cam = *Camera::main(engine);
    const Vec3 left = slider.transform().position();
    const float width = slider.sliderController->size().x;
    // Turns a fraction of the track into a screen point, measured from the slider's left end.
    // Fractions above 1 are allowed and put the finger beyond the right end.
    auto at = [&](float t) { return cam.WorldToScreenPoint(left + Vec3{width * t, 0, 0}).xy(); };
    input->FeedFinger(0, FingerAction::Down, at(from));
    engine.RunFrame(1.0f / 60);
    input->FeedFinger(0, FingerAction::Move, at(to));
    engine.RunFrame(1.0f / 60);
    input->FeedFinger(0, FingerAction::Up, at(to));
    engine.RunFrame(1.0f / 60);
  }
};

TEST(MenuSettingsUI, TheVibrationSwitchShowsAndStoresItsState) {
  struct Case {
    int stored;
    bool shownOn;
    int afterPress;
  };
  // Anything but 1 shows off; a press from there switches on.
  for (const Case c :
       {Case{0, false, 1}, Case{1, true, 0}, Case{7, false, 1}, Case{-3, false, 1}}) {
    SCOPED_TRACE(c.stored);
    SettingsWorld w([&](SettingsStore& s) { s.SetInt(keys::kVibration, c.stored); });
    EXPECT_EQ(w.VibrationPicture(), w.settings->spriteOnOff[c.shownOn ? 1 : 0]);
    w.ClickOn(w.Find("Vibration"));
    // The fallback -1 is neither state, so the check fails if the press stored nothing.
    EXPECT_EQ(w.store->GetInt(keys::kVibration, -1), c.afterPress);
    EXPECT_EQ(w.VibrationPicture(), w.settings->spriteOnOff[static_cast<size_t>(c.afterPress)]);
    w.ClickOn(w.Find("Vibration"));
    EXPECT_EQ(w.store->GetInt(keys::kVibration, -1), 1 - c.afterPress);
  }
}

TEST(MenuSettingsUI, TheSensitivitySliderShowsOneMinusTheSensitivity) {
  // Goes through the profile and not the store, because the profile already exists when `prepare`
  // runs.
  SettingsWorld w(
      [](SettingsStore&) { PlayerProperties::instance->SetTeleportSwipeSensitivity(0.3f); });
  UISlider& slider = *w.settings->teleportSwipeSensititySlider;
  EXPECT_FLOAT_EQ(slider.value(), 0.7f);
  // Dragged to its right end: 0.9, the least sensitivity it allows (0.1; 0 would make every
  // tap a swipe).
  w.Drag(slider, 0.7f / 0.9f, 1.2f);
  EXPECT_FLOAT_EQ(slider.value(), 0.9f);
  // 1 - 0.9 in float is not exactly 0.1f, hence the tolerance. Both the stored value and the live
  // profile have to change.
  EXPECT_NEAR(w.store->GetFloat(keys::kSwipeSensitivity, -1), 0.1f, 1e-6);
  EXPECT_NEAR(PlayerProperties::instance->teleportSwipeSensitivity(), 0.1f, 1e-6);
}

TEST(MenuSettingsUI, TheAccountPageOpensForTheBackEndIdOnly) {
  // Starts as accepted, so the test can tell a flag that was kept from one that was reset.
  SettingsWorld w([](SettingsStore& s) { s.SetInt(keys::kLicenceAccepted, 1); });
  // No back-end id: the no-connection box, nothing opened, the licence flag kept.
  w.ClickOn(test::UiFlowWorld::ButtonOf(w.Find("DeleteAccountButton")));
  EXPECT_TRUE(w.settings->MessageBoxNoConnection->object().activeSelf());
  EXPECT_TRUE(w.device->openedUrls().empty());
  EXPECT_EQ(w.store->GetInt(keys::kLicenceAccepted, -1), 1);

  PlayerProperties::instance->playfabID = "X";
  // Called directly, since the box opened by the first press has not been closed.
  w.settings->OnDeleteAccountButton();
  ASSERT_EQ(w.device->openedUrls().size(), 1u);
  EXPECT_EQ(w.device->openedUrls()[0],
            std::string(content::kWebEndpoint) + "/deleteaccount/?playfabID=X&game=Quillmoor");
  // Opening the account page withdraws the licence acceptance; the refused press above left it
  // alone.
  EXPECT_EQ(w.store->GetInt(keys::kLicenceAccepted, -1), 0);
  // Reserved characters are percent-encoded: a raw & or = would split the id into further query
  // parameters. The é becomes two escapes, as it is encoded by its UTF-8 bytes C3 and A9.
  EXPECT_EQ(MenuSettingsUI::AccountPageUrl("E", "a b&c=d/é"),
            "E/deleteaccount/?playfabID=a%20b%26c%3Dd%2F%C3%A9&game=Quillmoor");
}

TEST(MenuSettingsUI, ColoursWhileLoggedOutOpenTheNoConnectionBoxAndThePageStays) {
  SettingsWorld w;
  w.ClickOn(test::UiFlowWorld::ButtonOf(w.Find("ColoursButton")));
  EXPECT_TRUE(w.settings->MessageBoxNoConnection->object().activeSelf());
  EXPECT_TRUE(w.main->object().activeSelf());
  EXPECT_FALSE(w.settings->CustomGlimmetColorsMenu->object().activeSelf());
}

TEST(MenuSettingsUI, TheAudioPageReturnsToTheMainPageAndClosingReturnsToTheMainMenu) {
  SettingsWorld w;
  w.ClickOn(test::UiFlowWorld::ButtonOf(w.Find("AudioButton")));
  MenuUI& audio = *w.settings->audioSettingsMenu;
  EXPECT_TRUE(audio.object().activeSelf());
  EXPECT_FALSE(w.main->object().activeSelf());
  // Reached through the audio page but clicked again below to leave the main page: the pages share
  // one close button, which therefore stays visible until the settings are left.
  Object& close = audio.closeButton->object();
  EXPECT_TRUE(close.activeSelf());
  // Escape presses the open page's close button.
  w.input->FeedKey(Key::Escape, true);
  w.engine.RunFrame(1.0f / 60);
  w.input->FeedKey(Key::Escape, false);
  w.engine.RunFrame(1.0f / 60);
  EXPECT_FALSE(audio.object().activeSelf());
  EXPECT_TRUE(w.main->object().activeSelf());
  w.ClickOn(close);
  EXPECT_FALSE(w.main->object().activeSelf());
  EXPECT_FALSE(close.activeSelf());  // the main menu shows no close button
  MainMenuUI& menu = *w.engine.FindObjectOfType<MainMenuUI>(true);
  EXPECT_TRUE(menu.object().activeSelf());
  // The last button is back one step before the hide time is over, so with 0.1 s on top all of
  // them must be showing.
  w.RunSeconds(menu.HideTime() + 0.1f);
  for (Object* b : menu.buttons) EXPECT_TRUE(b->activeSelf()) << b->name();
}

TEST(MenuSettingsUI, TheMainPageShowsThePlayersBackEndId) {
  // The id is set before the scene loads, so the label has it to show when the page opens.
  SettingsWorld w([](SettingsStore&) { PlayerProperties::instance->playfabID = "ABC123"; });
  EXPECT_EQ(w.Find("PlayerID").FindChild("Text")->GetComponent<PixelText>()->Utf8Text(),
            "PlayerID; ABC123");
}

TEST(DesktopSettingsUI, FullscreenFollowsF11AndTheWindowSizeCyclesItsScales) {
  SettingsWorld w;
  DesktopSettingsUI& desktop = *w.engine.FindObjectOfType<DesktopSettingsUI>(true);
  const Sprite* off = desktop.spriteOnOff[0];
  const Sprite* on = desktop.spriteOnOff[1];
  EXPECT_EQ(desktop.fullscreenOnOff->sprite(), off);
  w.ClickOn(w.Find("Fullscreen"));
  EXPECT_TRUE(w.window->fullscreen());
  EXPECT_EQ(w.store->GetInt(keys::kFullscreen, -1), 1);
  EXPECT_EQ(desktop.fullscreenOnOff->sprite(), on);
  // F11 while the page shows: the switch and the store follow the window.
  w.window->OnKey(Key::F11, true);
  w.window->OnKey(Key::F11, false);
  w.engine.RunFrame(1.0f / 60);
  EXPECT_FALSE(w.window->fullscreen());
  EXPECT_EQ(w.store->GetInt(keys::kFullscreen, -1), 0);
  EXPECT_EQ(desktop.fullscreenOnOff->sprite(), off);

  // 1920x1080 is 6 times 320x180; the next press goes round to 3, then 4.
  EXPECT_EQ(desktop.windowScaleText->Utf8Text(), "6x");
  // The cycle is 3, 4, 6 with no 5. The window has to take the size at once: 3 gives 960x540, 4
  // gives 1280x720 and 6 is the starting 1920x1080 again.
  for (const int scale : {3, 4, 6}) {
    SCOPED_TRACE(scale);
    w.ClickOn(w.Find("WindowScale"));
    EXPECT_EQ(w.store->GetInt(keys::kWindowScale, -1), scale);
    EXPECT_EQ(w.window->place().width, 320 * scale);
    EXPECT_EQ(w.window->place().height, 180 * scale);
    EXPECT_EQ(desktop.windowScaleText->Utf8Text(), std::to_string(scale) + "x");
  }
  // A size chosen in fullscreen leaves it.
  w.ClickOn(w.Find("Fullscreen"));
  w.ClickOn(w.Find("WindowScale"));
  // The size press has to undo fullscreen on the window and also turn the switch's picture off, or
  // the page would show a state the window is no longer in.
  EXPECT_FALSE(w.window->fullscreen());
  EXPECT_EQ(desktop.fullscreenOnOff->sprite(), off);
}

TEST(DesktopSettingsUI, TheDesktopPageFlipsItsSwitchesAndCyclesTheFrameRateCap) {
  SettingsWorld w([](SettingsStore& s) { s.SetInt(keys::kFrameRateCap, 75); });
  DesktopSettingsUI& desktop = *w.engine.FindObjectOfType<DesktopSettingsUI>(true);
  w.ClickOn(w.Find("DesktopButton"));
  ASSERT_TRUE(desktop.desktopSettingsMenu->object().activeSelf());
  EXPECT_FALSE(w.main->object().activeSelf());
  // One row for each switch: the object to click, its store key, the state shown when nothing is
  // stored, and a pointer to the member holding its picture, which lets one loop cover all three.
  struct Case {
    const char* name;
    const char* key;
    bool byDefault;
    Ref<SpriteRenderer> DesktopSettingsUI::*picture;
  };
  for (const Case& c :
       {Case{"QuickRestart", keys::kQuickRestart, true, &DesktopSettingsUI::quickRestartOnOff},
        Case{"ReduceFlashing", keys::kReduceFlashing, false,
             &DesktopSettingsUI::reduceFlashingOnOff},
        Case{"ReduceShake", keys::kReduceShake, false, &DesktopSettingsUI::reduceShakeOnOff}}) {
    SCOPED_TRACE(c.name);
    // Nothing has been stored for these keys yet, so the picture shows the built-in default: on
    // for quick restart, off for the other two.
    EXPECT_EQ((desktop.*c.picture)->sprite(), desktop.spriteOnOff[c.byDefault ? 1 : 0]);
    w.ClickOn(w.Find(c.name));
    EXPECT_EQ(w.store->GetInt(c.key, -1), c.byDefault ? 0 : 1);
    EXPECT_EQ((desktop.*c.picture)->sprite(), desktop.spriteOnOff[c.byDefault ? 0 : 1]);
    w.ClickOn(w.Find(c.name));
    // Returning to the default writes its value and does not remove the key; a missing key would
    // read as -1.
    EXPECT_EQ(w.store->GetInt(c.key, -1), c.byDefault ? 1 : 0);
  }
  // A cap the cycle does not hold (from the command line) shows and goes back to the display's.
  EXPECT_EQ(desktop.frameRateCapText->Utf8Text(), "75 fps");
  // From 75 the presses give 0, 30, 60, 120, 144 and then 0 again, which proves the wrap-around. A
  // stored 0 stands for no cap of its own and is shown as "Display", not as "0 fps".
  for (const int cap : {0, 30, 60, 120, 144, 0}) {
    SCOPED_TRACE(cap);
    w.ClickOn(w.Find("FrameRateCap"));
    EXPECT_EQ(w.store->GetInt(keys::kFrameRateCap, -1), cap);
    EXPECT_EQ(desktop.frameRateCapText->Utf8Text(), cap ? std::to_string(cap) + " fps" : "Display");
  }
  // Escape goes back to the main page.
  w.input->FeedKey(Key::Escape, true);
  w.engine.RunFrame(1.0f / 60);
  w.input->FeedKey(Key::Escape, false);
  w.engine.RunFrame(1.0f / 60);
  EXPECT_FALSE(desktop.desktopSettingsMenu->object().activeSelf());
  EXPECT_TRUE(w.main->object().activeSelf());
}

}  // namespace
}  // namespace qm
