#include "content/settings_menu.h"

#include <string>
#include <vector>

#include "audio/audio_slider_helper.h"
#include "content/game_over.h"
#include "content/layers.h"
#include "menus/menu_settings_ui.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "ui/close_button.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/sprite_toggle.h"
#include "ui/ui_slider.h"

namespace qm::content {
namespace {

// The sensitivity slider's value is 1 - sensitivity; its top end keeps a sensitivity of 0.1
// (a sensitivity of 0 would make every tap a swipe).
constexpr float kSensitivitySliderMax = 0.9f;
// Volume sliders, decibels: the left end is silence.
constexpr float kVolumeMin = AudioSliderHelper::kSilentFrom;
constexpr float kVolumeMax = 0;
// Layout, units from the view's centre.
constexpr Vec3 kTitle{0, 0.7f, 0};
constexpr float kLabelX = -0.55f;
constexpr float kControlX = 0.05f;
constexpr float kSliderWidth = 0.7f;
constexpr float kVibrationY = 0.42f;
constexpr float kSensitivityY = 0.22f;
constexpr float kFirstButtonY = -0.04f;
constexpr float kButtonStep = 0.24f;
constexpr float kVolumeTop = 0.4f;
constexpr float kVolumeStep = 0.24f;
constexpr int kFillHeight = 2;                                               // pixels
constexpr Color kFillColor{0x63 / 255.0f, 0xC7 / 255.0f, 0x4D / 255.0f, 1};  // light green
constexpr const char* kLayer = "UI";

const Sprite* Find(const Engine& engine, std::string_view name) {
  const Renderer* renderer = engine.GetService<Renderer>();
  return renderer ? renderer->FindSprite(name) : nullptr;
}

Object& Child(Engine& engine, Object& parent, const std::string& name, Vec3 at) {
  Object& o = engine.CreateObject(name, &parent);
  o.transform().SetLocalPosition(at);
  o.SetLayer(kUiLayer);
  return o;
}

SpriteRenderer& AddSprite(Object& o, const Sprite* sprite, int order) {
  return o.AddComponent<SpriteRenderer>(
      SpriteRendererDef{.sprite = sprite, .sortingLayer = kLayer, .sortingOrder = order});
}

// One game pixel wide, its pivot at its left end: the fill, scaled to the value.
const Sprite* FillSprite(Engine& engine) {
  Renderer* renderer = engine.GetService<Renderer>();
  if (!renderer) return nullptr;
  if (renderer->HasSprite("Slider_FillPixel")) return renderer->FindSprite("Slider_FillPixel");
  const std::vector<Pixel> pixels(kFillHeight, PackPixel(255, 255, 255));
  return &renderer->AddAtlas().AddSprite("Slider_FillPixel", "UI", 1, kFillHeight, pixels,
                                         {0, 0.5f});
}

UISlider& BuildSlider(Engine& engine, Object& parent, const std::string& name, Vec3 at,
                      float minValue, float maxValue) {
  Object& track = Child(engine, parent, name, at);
  LayoutRect& rect = track.AddComponent<LayoutRect>();
  rect.pivot = {0, 0.5f};
  rect.sizeDelta = {kSliderWidth, 0.04f};
  track.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = Find(engine, "Slider_Track"),
                                                       .sortingLayer = kLayer,
                                                       .sortingOrder = 1,
                                                       .drawMode = SpriteDrawMode::Sliced,
                                                       .size = {kSliderWidth, 0.04f}});
  track.AddComponent<BoxCollider2D>(Vec2{kSliderWidth + 0.08f, 0.14f},
                                    ColliderDef{.offset = {kSliderWidth / 2, 0}});
  UISlider& slider = track.AddComponent<UISlider>();
  slider.minValue = minValue;
  slider.maxValue = maxValue;
  slider.m_Value = maxValue;
  Object& fillArea = Child(engine, track, "Fill Area", {0, 0, 0});
  Object& fill = Child(engine, fillArea, "Fill", {});
  AddSprite(fill, FillSprite(engine), 2).SetColor(kFillColor);
  slider.fillArea = &fillArea;
  slider.fillBar = &fill;
  Object& handle = Child(engine, track, "Handle", {});
  AddSprite(handle, Find(engine, "Slider_Handle"), 3);
  slider.sliderButton = &handle.AddComponent<LayoutRect>();
  return slider;
}

// The pages share one close button: each points it at itself as it opens and hides it as it
// closes, so the opener's own screen shows none.
MenuUI& BuildPage(Engine& engine, Object& camera, const std::string& name, const char* title,
                  CloseButton& close) {
  Object& o = Child(engine, camera, name, {0, 0, 10});
  MenuUI& menu = o.AddComponent<MenuUI>();
  AddSprite(Child(engine, o, "Title", kTitle), Find(engine, title), 1);
  menu.closeButton = &close;
  menu.invokeUponClose.Add([&close] { close.HideCloseButton(); });
  return menu;
}

}  // namespace

SettingsMenu BuildSettingsMenu(Engine& engine, Object& mainCamera, MessageBox* noConnection) {
  SettingsMenu out;
  CloseButton* close = nullptr;
  {
    Engine::Batch batch(engine);
    // The main page.
    close = &BuildPageCloseButton(engine, mainCamera, "SettingsCloseButton");
    MenuUI& main = BuildPage(engine, mainCamera, "SettingsMenu", "Label_Settings", *close);
    Object& page = main.object();
    MenuSettingsUI& settings = page.AddComponent<MenuSettingsUI>();
    settings.mainSettingsMenu = &main;
    settings.MessageBoxNoConnection = noConnection;
    settings.accountPageEndpoint = kWebEndpoint;
    out.main = &main;
    out.settings = &settings;

    AddSprite(Child(engine, page, "VibrationLabel", {kLabelX, kVibrationY, 0}),
              Find(engine, "Label_Vibration"), 1);
    Object& vibration = Child(engine, page, "Vibration", {kControlX + 0.08f, kVibrationY, 0});
    settings.spriteOnOff = {Find(engine, "Vibration_Off"), Find(engine, "Vibration_On")};
    settings.SpriteOnOffButton = &AddSprite(vibration, settings.spriteOnOff[1], 1);
    vibration.AddComponent<BoxCollider2D>(Vec2{0.2f, 0.16f});
    vibration.AddComponent<SpriteToggle>().onValueChanged.Add(
        [&settings](bool) { settings.OnVibrationOnOffButton(); });

    AddSprite(Child(engine, page, "SensitivityLabel", {kLabelX, kSensitivityY, 0}),
              Find(engine, "Label_Sensitivity"), 1);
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
      BuildMenuButton(engine, page, e.name, e.label,
                      {0, kFirstButtonY - kButtonStep * static_cast<float>(i), 0},
                      [s, h = e.handler] { (s->*h)(); });
    }

    // The audio page: a slider per mixer group, each with its helper added after it.
    MenuUI& audio = BuildPage(engine, mainCamera, "AudioSettingsMenu", "Label_Audio", *close);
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
      AddSprite(
          Child(engine, audio.object(), std::string(volumes[i].label) + "Text", {kLabelX, y, 0}),
          Find(engine, volumes[i].label), 1);
      UISlider& slider = BuildSlider(engine, audio.object(), volumes[i].label + 6,
                                     {kControlX, y, 0}, kVolumeMin, kVolumeMax);
      AudioSliderHelper& helper = slider.object().AddComponent<AudioSliderHelper>();
      helper.mixerGroup = volumes[i].group;
      slider.onValueChanged().Add([&helper](float v) { helper.SetdBValue(v); });
      out.volumes[i] = &slider;
    }
    page.SetActive(false);
    audio.object().SetActive(false);
  }
  out.colours = BuildColoursPage(engine, mainCamera, close);
  out.settings->CustomGlimmetColorsMenu = out.colours.menu;
  // Every page saves the store as it closes: a volume set on the audio page is kept.
  for (MenuUI* page : {out.main, out.audio, out.colours.menu}) {
    MenuSettingsUI* s = out.settings;
    page->invokeUponClose.Add([s] { s->OnMenuClose(); });
  }
  return out;
}

}  // namespace qm::content
