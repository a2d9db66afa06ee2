#include "content/colours_page.h"

#include <cmath>
#include <string>
#include <vector>

#include "colours/color_palette_controller.h"
#include "colours/custom_color_swap.h"
#include "colours/menu_custom_glimmet_colors.h"
#include "colours/preset_color.h"
#include "colours/preset_color_group.h"
#include "colours/sv_option.h"
#include "content/layers.h"
#include "content/menu_page.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "ui/close_button.h"
#include "ui/menu_ui.h"
#include "ui/sprite_toggle.h"
#include "ui/sprite_toggle_group.h"

namespace qm::content {
namespace {

using Anatomy = CustomColorSwap::Anatomy;

// ColorPaletteController: both wheels keep the defaults but for their beginning points, which
// put the art's own colours under the markers at Hue 0 and 0.9/0.9: the shell's E64D17 is
// segment 1, the body's 3BE617 segment 7 (marker at the top, a quarter turn from +x).
constexpr float shellStartingAngle = -45;  // degrees
constexpr float bodyStartingAngle = 135;   // degrees
constexpr bool controlSV = true;
// The ring, in game pixels.
constexpr int kRingSize = 60;
constexpr float kRingOuter = 30;
constexpr float kRingInner = 18;
constexpr float kRingRim = 1.5f;  // the dark outline inside the outer edge
// The marker sits on the ring's middle, at the top; its hollow centre on a pixel centre.
constexpr Vec3 kMarker{0.005f, 0.245f, -1};

// The saturation/value options of each part, left to right.
struct OptionDef {
  float saturation, value;
};
constexpr OptionDef kOptions[] = {{0.9f, 0.9f}, {0.5f, 1.0f}, {0.75f, 0.5f}, {0.25f, 0.75f}};

// Presets: the wheels' rotations (turns; segment k of the shell at (k - 1) / 12, of the body at
// (k - 7) / 12, wrapped into 0..2) with saturation and value of each part.
struct PresetDef {
  float shellHue, shellSat, shellVal, bodyHue, bodySat, bodyVal;
};
constexpr PresetDef kPresets[] = {
    {0, 0.9f, 0.9f, 0, 0.9f, 0.9f},                      // the art's own
    {14.0f / 12, 0.9f, 0.9f, 20.0f / 12, 0.9f, 0.9f},    // blue shell, yellow body
    {7.0f / 12, 0.75f, 0.5f, 21.0f / 12, 0.9f, 0.9f},    // forest
    {17.0f / 12, 0.9f, 0.9f, 5.0f / 12, 0.5f, 1.0f},     // royal
    {19.0f / 12, 0.5f, 1.0f, 19.0f / 12, 0.9f, 0.9f},    // sunset
    {22.0f / 12, 0.25f, 0.75f, 17.0f / 12, 0.9f, 0.9f},  // ash grey, red body
};
constexpr Color selectionColor{0xFE / 255.0f, 0xE7 / 255.0f, 0x61 / 255.0f, 1};  // yellow

// Layout, units from the view's centre (320 x 180 game pixels).
constexpr Vec3 kGlimmet{-1.22f, -0.02f, 0};
constexpr float kGlimmetScale = 3;
constexpr Vec3 kOnOffLabel{-1.16f, -0.3f, 0};
constexpr Vec3 kOnOff{-1.22f, -0.44f, 0};
constexpr Vec3 kShellWheel{-0.45f, 0.3f, 0};
constexpr Vec3 kBodyWheel{0.4f, 0.3f, 0};
constexpr float kOptionsY = -0.22f;
constexpr float kOptionStep = 0.21f;
constexpr float kOptionsFirst = -0.315f;  // from the wheel's centre
constexpr Vec3 kPresetsLabel{1.22f, 0.6f, 0};
constexpr float kPresetX[2] = {1.1f, 1.34f};
constexpr float kPresetTop = 0.38f;
constexpr float kPresetStep = 0.24f;
constexpr int kButtonPixels = 18;  // selection square behind a 16-pixel frame
constexpr Vec2 kButtonSize{0.18f, 0.18f};
constexpr Vec3 kFigureLift{0, 0.06f, 0};  // from a button's figure up to its centre

// Pictures the art does not draw, made once per renderer.
const Sprite* MadeSprite(Engine& engine, const char* name, int w, int h,
                         Pixel (*paint)(int x, int y)) {
  Renderer* renderer = engine.GetService<Renderer>();
  if (!renderer) return nullptr;
  if (renderer->HasSprite(name)) return renderer->FindSprite(name);
  std::vector<Pixel> pixels(static_cast<size_t>(w * h));
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) pixels[static_cast<size_t>(y * w + x)] = paint(x, y);
  }
  return &renderer->AddAtlas().AddSprite(name, "UI", w, h, pixels);
}

Pixel RingPixel(int x, int y) {
  const float dx = static_cast<float>(x) + 0.5f - kRingSize / 2.0f;
  const float dy = static_cast<float>(y) + 0.5f - kRingSize / 2.0f;
  const float r = std::sqrt(dx * dx + dy * dy);
  if (r > kRingOuter || r < kRingInner) return 0;
  // The shader shades by the red channel: the rims are the outline's darkness.
  const bool rim = r > kRingOuter - kRingRim || r < kRingInner + kRingRim;
  return rim ? PackPixel(40, 40, 40) : PackPixel(255, 255, 255);
}

Pixel WhitePixel(int, int) { return PackPixel(255, 255, 255); }

ColorPaletteController& BuildWheel(Engine& engine, Object& parent, const char* name, Vec3 at,
                                   float startingAngle) {
  Object& o = PageChild(engine, parent, name, at);
  o.AddComponent<SpriteRenderer>(SpriteRendererDef{
      .sprite = MadeSprite(engine, "ColorWheel_Ring", kRingSize, kRingSize, RingPixel),
      .sortingLayer = kPageLayer,
      .sortingOrder = 1,
      .material = ColorRingMaterial()});
  o.AddComponent<LayoutRect>().sizeDelta = {kRingSize / 100.0f, kRingSize / 100.0f};
  o.AddComponent<CircleCollider2D>(kRingOuter / 100.0f);
  Object& marker = PageChild(engine, o, "Marker", kMarker);
  AddPageSprite(marker, PageSprite(engine, "ColorWheel_Marker"), 2);
  ColorPaletteController& wheel = o.AddComponent<ColorPaletteController>();
  LayoutRect& markerRect = marker.AddComponent<LayoutRect>();
  markerRect.anchoredPosition = kMarker.xy();  // from the ring's centre
  wheel.picker = &markerRect;
  wheel.startingAngle = startingAngle;
  wheel.controlSV = controlSV;
  return wheel;
}

// A toggle button: selection square, frame and a small glimmet.
struct ToggleButton {
  Object* object;
  SpriteToggle* toggle;
  SpriteRenderer* background;
  SpriteRenderer* foreground;
  CustomColorSwap* glimmet;
};

ToggleButton BuildToggleButton(Engine& engine, Object& parent, const std::string& name, Vec3 at,
                               SpriteToggleGroup& group) {
  // The object is the small glimmet (standing on its feet); its frame is centred above them.
  Object& o = PageChild(engine, parent, name, at - kFigureLift);
  o.AddComponent<BoxCollider2D>(kButtonSize, ColliderDef{.offset = kFigureLift.xy()});
  ToggleButton b{&o, &o.AddComponent<SpriteToggle>(), nullptr, nullptr, nullptr};
  b.toggle->m_Group = &group;
  AddPageSprite(o, PageSprite(engine, "GlimmetIdle_0"), 3);
  b.glimmet = &o.AddComponent<CustomColorSwap>();
  b.background = &AddPageSprite(
      PageChild(engine, o, "Background", kFigureLift),
      MadeSprite(engine, "ColoursPage_Selection", kButtonPixels, kButtonPixels, WhitePixel), 1);
  b.background->SetColor(Color::Clear());
  b.foreground = &AddPageSprite(PageChild(engine, o, "Foreground", kFigureLift),
                                PageSprite(engine, "Button_Background"), 2);
  return b;
}

}  // namespace

ColoursPage BuildColoursPage(Engine& engine, Object& mainCamera, CloseButton* closeButton) {
  Engine::Batch batch(engine);
  ColoursPage page;
  CloseButton& button =
      closeButton ? *closeButton : BuildPageCloseButton(engine, mainCamera, "ColoursCloseButton");
  page.menu = &BuildMenuPage(engine, mainCamera, "CustomGlimmetColorsMenu", nullptr, button);
  page.closeButton = &button;
  Object& o = page.menu->object();
  page.colors = &o.AddComponent<MenuCustomGlimmetColors>();
  MenuCustomGlimmetColors& colors = *page.colors;

  // The large glimmet and the switch.
  Object& glimmet = PageChild(engine, o, "Glimmet", kGlimmet);
  glimmet.transform().SetLocalScale({kGlimmetScale, kGlimmetScale, 1});
  AddPageSprite(glimmet, PageSprite(engine, "GlimmetIdle_0"), 1);
  CustomColorSwap& mainGlimmet = glimmet.AddComponent<CustomColorSwap>();
  colors.mainGlimmet = &mainGlimmet;
  AddPageSprite(PageChild(engine, o, "CustomColoursLabel", kOnOffLabel),
                PageSprite(engine, "Label_CustomColours"), 1);
  Object& onOff = PageChild(engine, o, "CustomColorOnOff", kOnOff);
  colors.spriteOnOff = {PageSprite(engine, "CustomColors_On"),
                        PageSprite(engine, "CustomColors_Off")};
  colors.SpriteOnOffButton = &AddPageSprite(onOff, colors.spriteOnOff[1], 1);
  onOff.AddComponent<BoxCollider2D>(Vec2{0.16f, 0.14f});
  page.onOff = &onOff.AddComponent<SpriteToggle>();  // a plain switch: a click and its sound
  page.onOff->onValueChanged.Add([&colors](bool) { colors.OnCustomColorOnOffButton(); });

  // The wheels with their options.
  Object& canvas = PageChild(engine, o, "ColorPicker", {});
  colors.colorPickerCanvas = &canvas;
  page.shellWheel =
      &BuildWheel(engine, canvas, "ShellColorPicker", kShellWheel, shellStartingAngle);
  page.bodyWheel = &BuildWheel(engine, canvas, "BodyColorPicker", kBodyWheel, bodyStartingAngle);
  colors.shellColorPicker = page.shellWheel;
  colors.bodyColorPicker = page.bodyWheel;
  page.shellWheel->OnColorChange.Add([&mainGlimmet](Color c) { mainGlimmet.SetShellColor(c); });
  page.bodyWheel->OnColorChange.Add([&mainGlimmet](Color c) { mainGlimmet.SetBodyColor(c); });

  Object& presetsObject = PageChild(engine, canvas, "Presets", {});
  SpriteToggleGroup& presetToggles = presetsObject.AddComponent<SpriteToggleGroup>();
  presetToggles.m_AllowSwitchOff = true;  // a drag deselects every preset
  PresetColorGroup& presetGroup = presetsObject.AddComponent<PresetColorGroup>();

  struct Part {
    Anatomy anatomy;
    ColorPaletteController* wheel;
    Vec3 at;
    const char* name;
  };
  for (const Part& part : {Part{Anatomy::Shell, page.shellWheel, kShellWheel, "Shell"},
                           Part{Anatomy::Body, page.bodyWheel, kBodyWheel, "Body"}}) {
    Object& groupObject = PageChild(engine, canvas, std::string(part.name) + "Options", {});
    SpriteToggleGroup& group = groupObject.AddComponent<SpriteToggleGroup>();
    // All off is allowed: a stored saturation and value that no option has stays as it is.
    group.m_AllowSwitchOff = true;
    for (size_t i = 0; i < std::size(kOptions); ++i) {
      const Vec3 at{part.at.x + kOptionsFirst + kOptionStep * static_cast<float>(i), kOptionsY, 0};
      ToggleButton b = BuildToggleButton(
          engine, canvas, std::string(part.name) + "Option" + std::to_string(i), at, group);
      SVOption& option = b.object->AddComponent<SVOption>();
      option.customColorSwap = b.glimmet;
      option.anatomy = part.anatomy;
      option.BackgroundImage = b.background;
      option.ForegroundImage = b.foreground;
      option.toggle = b.toggle;
      option.Saturation = kOptions[i].saturation;
      option.Value = kOptions[i].value;
      option.ColorPaltte = part.wheel;
      option.presetColorGroup = &presetGroup;
      SVOption* self = &option;
      b.toggle->onValueChanged.Add([self](bool on) { self->OnCheckChange(on); });
    }
  }

  AddPageSprite(PageChild(engine, canvas, "PresetsLabel", kPresetsLabel),
                PageSprite(engine, "Label_Presets"), 1);
  for (size_t i = 0; i < std::size(kPresets); ++i) {
    const PresetDef& d = kPresets[i];
    const Vec3 at{kPresetX[i % 2], kPresetTop - kPresetStep * static_cast<float>(i / 2), 0};
    ToggleButton b =
        BuildToggleButton(engine, canvas, "Preset" + std::to_string(i), at, presetToggles);
    PresetColor& preset = b.object->AddComponent<PresetColor>();
    preset.shellColorPicker = page.shellWheel;
    preset.shellHue = d.shellHue;
    preset.shellSat = d.shellSat;
    preset.shellVal = d.shellVal;
    preset.bodyColorPicker = page.bodyWheel;
    preset.bodyHue = d.bodyHue;
    preset.bodySat = d.bodySat;
    preset.bodyVal = d.bodyVal;
    preset.presetGroup = &presetGroup;
    preset.backgroundImage = b.background;
    preset.foregroundImage = b.foreground;
    preset.selectionColor = selectionColor;
    PresetColor* self = &preset;
    b.toggle->onValueChanged.Add([self](bool on) { self->OnCheckChange(on); });
  }

  // Shown and left as a menu: opening shows the wheels, leaving saves.
  page.menu->invokeUponOpen.Add([&colors] { colors.OpenColorPickerCanvas(); });
  page.menu->invokeUponClose.Add([&colors] { colors.SaveCustomGlimmetColors(); });
  o.SetActive(false);
  return page;
}

}  // namespace qm::content
