/*
 * Assembles the pause panel and the resume countdown and connects both to a PauseScreen. The
 * PauseScreen sits on the root object, with the panel and the countdown as separate children, so
 * either can show without the other. Button clicks run from the shared button builder into the
 * PauseScreen's handlers, and the texts are handed over as pointers. The panel is switched off
 * once everything is connected.
 */
#include "content/pause_panel.h"

#include <functional>
#include <vector>

#include "content/game_over.h"
#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/render/render.h"
#include "screens/pause_screen.h"
#include "ui/button.h"
#include "ui/menu_ui.h"
#include "ui/pixel_text.h"

namespace qm::content {
namespace {

// PauseScreen
constexpr float resumeCountdown = 1.5f;  // seconds: "3", "2", "1", half a second each
constexpr int countdownSteps = 3;
constexpr float musicDuck = -12;  // decibels
// Layout, units from the view's centre.
constexpr Vec2 kBackdropSize{1.2f, 1.2f};
constexpr float kBackdropAlpha = 0.9f;
constexpr Vec3 kTitle{0, 0.4f, 0};
// Buttons stand at 0.18, -0.04 and -0.26, and Settings at -0.48, still inside the backdrop, whose
// lower edge is at -0.6.
constexpr float kButtonsTop = 0.18f;
constexpr float kButtonsStep = 0.22f;
constexpr Vec3 kCountdown{0, 0.2f, 10};
constexpr float kCountdownScale = 4;  // the font is seven pixels high
constexpr const char* kLayer = "Popup";
constexpr int kBackdropOrder = -5;  // below the buttons and the title's characters

}  // namespace

// `settings` may be null: the Settings button is then left out and the other three keep their
// places.
PauseScreen& BuildPauseScreen(Engine& engine, Object& mainCamera, MenuUI* settings) {
  Engine::Batch batch(engine);
  const Renderer* renderer = engine.GetService<Renderer>();
  Object& root = engine.CreateObject("Pause", &mainCamera);
  Object& panel = engine.CreateObject("PausePanel", &root);
  panel.SetLayer(kUiLayer);
  panel.transform().SetLocalPosition({0, 0, 5});
  SpriteRendererDef backdrop;
  // Without a renderer the backdrop is built with no sprite, and the rest of the panel as usual.
  backdrop.sprite = renderer ? renderer->FindSprite("GameOver_Backdrop") : nullptr;
  backdrop.color = {1, 1, 1, kBackdropAlpha};
  backdrop.sortingLayer = kLayer;
  backdrop.sortingOrder = kBackdropOrder;
  backdrop.drawMode = SpriteDrawMode::Sliced;
  backdrop.size = kBackdropSize;
  panel.AddComponent<SpriteRenderer>(backdrop);

  Object& title = engine.CreateObject("Title", &panel);
  title.transform().SetLocalPosition(kTitle);
  PixelText& titleText = title.AddComponent<PixelText>();
  titleText.centerText = true;

  PauseScreen& screen = root.AddComponent<PauseScreen>();
  screen.panel = &panel;
  screen.panelMenu = &panel.AddComponent<MenuUI>();
  screen.settingsMenu = settings;
  screen.resumeCountdown = resumeCountdown;
  screen.countdownSteps = countdownSteps;
  screen.musicDuck = musicDuck;
  // Copied into the click handlers, which are still called after this function has returned.
  PauseScreen* s = &screen;
  struct Entry {
    const char* name;
    const char* label;
    std::function<void()> click;
  };
  std::vector<Entry> buttons{
      {"Continue", "Label_Continue", [s] { s->OnContinueButton(); }},
      {"Restart", "Label_Restart", [s] { s->OnRestartButton(); }},
      {"MainMenu", "Label_MainMenu", [s] { s->OnMainMenuButton(); }},
  };
  if (settings) buttons.push_back({"Settings", "Label_Settings", [s] { s->OnSettingsButton(); }});
  float y = kButtonsTop;
  for (const Entry& b : buttons) {
    Object& label = BuildMenuButton(engine, panel, b.name, b.label, {0, y, 0}, b.click);
    // Game time stands still behind the panel: its buttons take presses at once.
    if (Button* button = label.GetComponentInChildren<Button>(true)) button->buttonActiveDelay = 0;
    y -= kButtonsStep;
  }

  // Under the root, not the panel: as a child of the panel it would vanish with it when the panel
  // is switched off.
  Object& count = engine.CreateObject("ResumeCountdown", &root);
  count.transform().SetLocalPosition(kCountdown);
  count.transform().SetLocalScale({kCountdownScale, kCountdownScale, 1});
  PixelText& countText = count.AddComponent<PixelText>();
  countText.centerText = true;
  screen.countdownText = &countText;

  screen.titleText = &titleText;
  screen.textLayer = kLayer;
  panel.SetActive(false);
  return screen;
}

}  // namespace qm::content
