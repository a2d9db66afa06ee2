/*
 * Builds the main, desktop, audio and colours settings pages, which share one close button, and
 * returns pointers to them. Two components on the main page take the clicks: MenuSettingsUI for
 * the general settings and page buttons, DesktopSettingsUI for the window and desktop rows. The
 * volume sliders each feed a helper of their own. The first three pages are built inactive within
 * one batch; the colours page follows after the batch has ended, and then all four get the same
 * handler for closing.
 */
#include "content/settings_menu.h"

#include <string>
#include <vector>

#include "audio/audio_slider_helper.h"
#include "content/game_over.h"
#include "content/layers.h"
#include "content/menu_page.h"
#include "menus/desktop_settings_ui.h"
#include "menus/menu_settings_ui.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "profile/settings_menu_playfab_id.h"
#include "ui/close_button.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/pixel_text.h"
#include "ui/sprite_toggle.h"
#include "ui/ui_slider.h"

namespace qm::content {
namespace {

// The sensitivity slider's value is 1 - sensitivity; its top end keeps a sensitivity of 0.1
// (a sensitivity of 0 would make every tap a swipe).
constexpr float kSensitivitySliderMax = 0.9f;
// Volume sliders, decibels: the left end is silence.
constexpr float kVolumeMin = AudioSliderHelper::kSilentFrom;
// At 0 decibels a signal passes unchanged, so these sliders can only turn a group down.
constexpr float kVolumeMax = 0;
// Layout, units from the view's centre. The main page: the player's id under the title, a row
// per setting, then its buttons two to a row.
constexpr Vec3 kPageTitle{0, 0.7f, 0};  // a written title, where the pictures stand
constexpr Vec3 kPlayerId{0, 0.56f, 0};
constexpr float kLabelX = -0.55f;
constexpr float kControlX = 0.05f;
constexpr float kSwitchX = kControlX + 0.08f;
constexpr float kSliderWidth = 0.7f;
constexpr float kVibrationY = 0.42f;
constexpr float kSensitivityY = 0.28f;
constexpr float kFullscreenY = 0.14f;
constexpr float kWindowScaleY = 0.0f;
constexpr float kValueButtonWidth = 0.5f;
constexpr float kFirstButtonY = -0.24f;
constexpr float kButtonStep = 0.22f;
constexpr float kButtonColumnX = 0.45f;  // either side of the centre
constexpr float kTextButtonWidth = 0.56f;
constexpr float kVolumeTop = 0.4f;
constexpr float kVolumeStep = 0.24f;
// The desktop page: a row per setting.
constexpr float kDesktopTop = 0.4f;
constexpr float kDesktopStep = 0.22f;
constexpr int kFillHeight = 2;                                               // pixels
constexpr Color kFillColor{0x63 / 255.0f, 0xC7 / 255.0f, 0x4D / 255.0f, 1};  // light green

// One game pixel wide, its pivot at its left end: the fill, scaled to the value.
const Sprite* FillSprite(Engine& engine) {
  // The sprite is made on the first call and found by name afterwards, so the sliders share it and
  // only one atlas is added. White pixels let the colour set on the fill's renderer show as it is.
  Renderer* renderer = engine.GetService<Renderer>();
  if (!renderer) return nullptr;
  if (renderer->HasSprite("Slider_FillPixel")) return renderer->FindSprite("Slider_FillPixel");
  const std::vector<Pixel> pixels(kFillHeight, PackPixel(255, 255, 255));
  return &renderer->AddAtlas().AddSprite("Slider_FillPixel", "UI", 1, kFillHeight, pixels,
                                         {0, 0.5f});
}

// Builds a slider with its origin at the track's left end, so `at` is where the track starts and
// not its middle. The sprites stack as track 1, fill 2, handle 3.
UISlider& BuildSlider(Engine& engine, Object& parent, const std::string& name, Vec3 at,
                      float minValue, float maxValue) {
  Object& track = PageChild(engine, parent, name, at);
  LayoutRect& rect = track.AddComponent<LayoutRect>();
  rect.pivot = {0, 0.5f};
  rect.sizeDelta = {kSliderWidth, 0.04f};
  track.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = PageSprite(engine, "Slider_Track"),
                                                       .sortingLayer = kPageLayer,
                                                       .sortingOrder = 1,
                                                       .drawMode = SpriteDrawMode::Sliced,
                                                       .size = {kSliderWidth, 0.04f}});
  // Larger than the picture, so presses just beside it count: 0.78 by 0.14 around a 0.7 by 0.04
  // track. A box is centred on its offset, so 0.35 moves it from the left end to the middle,
  // covering -0.04 to 0.74.
  track.AddComponent<BoxCollider2D>(Vec2{kSliderWidth + 0.08f, 0.14f},
                                    ColliderDef{.offset = {kSliderWidth / 2, 0}});
  UISlider& slider = track.AddComponent<UISlider>();
  slider.minValue = minValue;
  slider.maxValue = maxValue;
  // Written straight into the field before any listener is added, so building a slider reports no
  // change.
  slider.m_Value = maxValue;
  Object& fillArea = PageChild(engine, track, "Fill Area", {0, 0, 0});
  Object& fill = PageChild(engine, fillArea, "Fill", {});
  AddPageSprite(fill, FillSprite(engine), 2).SetColor(kFillColor);
  slider.fillArea = &fillArea;
  slider.fillBar = &fill;
  Object& handle = PageChild(engine, track, "Handle", {});
  AddPageSprite(handle, PageSprite(engine, "Slider_Handle"), 3);
  slider.sliderButton = &handle.AddComponent<LayoutRect>();
  return slider;
}

// The main page's buttons, two to a row from the top, a lone last one in the middle.
Vec3 ButtonPlace(size_t index, size_t count) {
  // Integer division gives the row, and an even index the left column. With five buttons, index 1
  // stands at (0.45, -0.24), index 2 at (-0.45, -0.46) and index 4, the last one and alone, at (0,
  // -0.68).
  const float row = static_cast<float>(index / 2);
  const bool alone = index + 1 == count && index % 2 == 0;
  const float x = alone ? 0 : (index % 2 == 0 ? -kButtonColumnX : kButtonColumnX);
  return {x, kFirstButtonY - kButtonStep * row, 0};
}

}  // namespace

// The order follows the references: the close button first, as each page takes it, then the main
// page, whose two components the desktop and audio pages are linked to, and the colours page last.
SettingsMenu BuildSettingsMenu(Engine& engine, Object& mainCamera, MessageBox* noConnection) {
  SettingsMenu out;
  // Kept outside the block because the colours page, built after the batch has ended, needs the
  // same button.
  CloseButton* close = nullptr;
  {
    Engine::Batch batch(engine);
    // The main page.
    close = &BuildPageCloseButton(engine, mainCamera, "SettingsCloseButton");
    MenuUI& main = BuildMenuPage(engine, mainCamera, "SettingsMenu", "Label_Settings", *close);
    Object& page = main.object();
    MenuSettingsUI& settings = page.AddComponent<MenuSettingsUI>();
    settings.mainSettingsMenu = &main;
    settings.MessageBoxNoConnection = noConnection;
    settings.accountPageEndpoint = kWebEndpoint;
    out.main = &main;
    out.settings = &settings;

    AddPageSprite(PageChild(engine, page, "VibrationLabel", {kLabelX, kVibrationY, 0}),
                  PageSprite(engine, "Label_Vibration"), 1);
    Object& vibration = PageChild(engine, page, "Vibration", {kSwitchX, kVibrationY, 0});
    // Index 0 is off and index 1 is on; the switch starts with the on picture.
    settings.spriteOnOff = {PageSprite(engine, "Vibration_Off"),
                            PageSprite(engine, "Vibration_On")};
    settings.SpriteOnOffButton = &AddPageSprite(vibration, settings.spriteOnOff[1], 1);
    vibration.AddComponent<BoxCollider2D>(Vec2{0.2f, 0.16f});
    vibration.AddComponent<SpriteToggle>().onValueChanged.Add(
        [&settings](bool) { settings.OnVibrationOnOffButton(); });

    AddPageSprite(PageChild(engine, page, "SensitivityLabel", {kLabelX, kSensitivityY, 0}),
                  PageSprite(engine, "Label_Sensitivity"), 1);
    out.sensitivity = &BuildSlider(engine, page, "SwipeSensitivity", {kControlX, kSensitivityY, 0},
                                   0, kSensitivitySliderMax);
    settings.teleportSwipeSensititySlider = out.sensitivity;

    // The account page needs the back-end id.
    struct Entry {
      const char* name;
      const char* label;
      void (MenuSettingsUI::*handler)();
    };
    const Entry entries[] = {
        {"Audio", "Label_Audio", &MenuSettingsUI::OnAudioSettingsButton},
        {"Colours", "Label_Colours", &MenuSettingsUI::OnCustomGlimmetColorsButton},
        {"Name", "Label_Name", &MenuSettingsUI::OnChangePlayerNameButton},
        {"DeleteAccount", "Label_DeleteAccount", &MenuSettingsUI::OnDeleteAccountButton},
    };
    MenuSettingsUI* s = &settings;
    for (size_t i = 0; i < std::size(entries); ++i) {
      const Entry& e = entries[i];
      // The count is one more than the table, because the written Desktop button below takes the
      // fifth place. The handler is copied by value, as `e` refers to a table that is gone once
      // the function returns.
      BuildMenuButton(engine, page, e.name, e.label, ButtonPlace(i, std::size(entries) + 1),
                      [s, h = e.handler] { (s->*h)(); });
    }

    // The player's back-end id, written each time the page shows.
    page.AddComponent<SettingsMenuPlayfabID>().text =
        &BuildPageText(engine, page, "PlayerID", kPlayerId);

    // The desktop game's own settings: the window here, the rest on a page of their own.
    DesktopSettingsUI& desktop = page.AddComponent<DesktopSettingsUI>();
    out.desktopSettings = &desktop;
    DesktopSettingsUI* d = &desktop;
    desktop.mainSettingsMenu = &main;
    desktop.spriteOnOff = {PageSprite(engine, "Toggle_Off"), PageSprite(engine, "Toggle_On")};
    // Builds the text object and queues its words beside it in `labels`; nothing is written here.
    // The lambda captures by reference, so it must not be kept beyond this block.
    auto label = [&](Object& parent, const std::string& name, const char* words, float y) {
      desktop.labels.push_back(
          {&BuildPageText(engine, parent, name, {kLabelX, y, 0}), std::string(words)});
    };
    label(page, "FullscreenLabel", "Fullscreen", kFullscreenY);
    desktop.fullscreenOnOff =
        &BuildPageSwitch(engine, page, "Fullscreen", {kSwitchX, kFullscreenY, 0},
                         desktop.spriteOnOff[0], [d] { d->OnFullscreenButton(); });
    label(page, "WindowScaleLabel", "Window size", kWindowScaleY);
    // The button is placed by its centre, so half its width is added: 0.13 + 0.25 - 0.06 = 0.32,
    // which puts its left edge at 0.07.
    desktop.windowScaleText = &BuildPageTextButton(
        engine, page, "WindowScale", {kSwitchX + kValueButtonWidth / 2 - 0.06f, kWindowScaleY, 0},
        kValueButtonWidth, [d] { d->OnWindowScaleButton(); });
    desktop.labels.push_back(
        {&BuildPageTextButton(engine, page, "DesktopButton",
                              ButtonPlace(std::size(entries), std::size(entries) + 1),
                              kTextButtonWidth, [d] { d->OnDesktopSettingsButton(); }),
         "Desktop"});

    MenuUI& desktopPage = BuildMenuPage(engine, mainCamera, "DesktopSettingsMenu", nullptr, *close);
    desktop.desktopSettingsMenu = &desktopPage;
    out.desktop = &desktopPage;
    Object& dp = desktopPage.object();
    desktop.labels.push_back({&BuildPageText(engine, dp, "Title", kPageTitle), "Desktop"});
    struct Switch {
      const char* name;
      const char* words;
      // Pointers to members let one loop build the switches: `picture` names the field that
      // receives the new renderer, `handler` the method the click calls.
      Ref<SpriteRenderer> DesktopSettingsUI::*picture;
      void (DesktopSettingsUI::*handler)();
    };
    const Switch switches[] = {
        {"QuickRestart", "Quick restart", &DesktopSettingsUI::quickRestartOnOff,
         &DesktopSettingsUI::OnQuickRestartButton},
        {"ReduceFlashing", "Reduce flashing", &DesktopSettingsUI::reduceFlashingOnOff,
         &DesktopSettingsUI::OnReduceFlashingButton},
        {"ReduceShake", "Reduce shake", &DesktopSettingsUI::reduceShakeOnOff,
         &DesktopSettingsUI::OnReduceShakeButton},
    };
    float y = kDesktopTop;
    for (const Switch& sw : switches) {
      label(dp, std::string(sw.name) + "Label", sw.words, y);
      desktop.*sw.picture =
          &BuildPageSwitch(engine, dp, sw.name, {kSwitchX, y, 0}, desktop.spriteOnOff[0],
                           [d, h = sw.handler] { (d->*h)(); });
      // The switches stand at 0.4, 0.18 and -0.04; `y` then carries on, giving the frame rate cap
      // row -0.26.
      y -= kDesktopStep;
    }
    label(dp, "FrameRateCapLabel", "Frame rate cap", y);
    desktop.frameRateCapText = &BuildPageTextButton(
        engine, dp, "FrameRateCap", {kSwitchX + kValueButtonWidth / 2 - 0.06f, y, 0},
        kValueButtonWidth, [d] { d->OnFrameRateCapButton(); });
    // DesktopSettingsUI sits on the main page, not on this one, so this page's open event is what
    // makes it refresh.
    desktopPage.invokeUponOpen.Add([d] { d->Refresh(); });
    dp.SetActive(false);

    // The audio page: a slider per mixer group, each with its helper added after it.
    MenuUI& audio = BuildMenuPage(engine, mainCamera, "AudioSettingsMenu", "Label_Audio", *close);
    settings.audioSettingsMenu = &audio;
    out.audio = &audio;
    struct Volume {
      MixerGroup group;
      const char* label;
    };
    const Volume volumes[] = {{MixerGroup::Master, "Label_Master"},
                              {MixerGroup::Music, "Label_Music"},
                              {MixerGroup::SFX, "Label_Effects"},
                              {MixerGroup::Interface, "Label_Interface"}};
    for (size_t i = 0; i < std::size(volumes); ++i) {
      const float y = kVolumeTop - kVolumeStep * static_cast<float>(i);
      AddPageSprite(PageChild(engine, audio.object(), std::string(volumes[i].label) + "Text",
                              {kLabelX, y, 0}),
                    PageSprite(engine, volumes[i].label), 1);
      // Skips the six characters of "Label_" to name the slider, so "Label_Master" gives "Master";
      // every label in the table must keep this prefix.
      UISlider& slider = BuildSlider(engine, audio.object(), volumes[i].label + 6,
                                     {kControlX, y, 0}, kVolumeMin, kVolumeMax);
      AudioSliderHelper& helper = slider.object().AddComponent<AudioSliderHelper>();
      helper.mixerGroup = volumes[i].group;
      // The helper is on the slider's own object, so the reference in the handler lasts as long as
      // the slider that calls it. The value passed is in decibels, from kVolumeMin to 0.
      slider.onValueChanged().Add([&helper](float v) { helper.SetdBValue(v); });
      out.volumes[i] = &slider;
    }
    page.SetActive(false);
    audio.object().SetActive(false);
  }
  out.colours = BuildColoursPage(engine, mainCamera, close);
  out.settings->CustomGlimmetColorsMenu = out.colours.menu;
  // Every page saves the store as it closes: a volume set on the audio page is kept.
  for (MenuUI* page : {out.main, out.audio, out.desktop, out.colours.menu}) {
    MenuSettingsUI* s = out.settings;
    // All four pages report to the one MenuSettingsUI. The page pointer is used unchecked, so
    // BuildColoursPage has to return a menu.
    page->invokeUponClose.Add([s] { s->OnMenuClose(); });
  }
  return out;
}

}  // namespace qm::content
