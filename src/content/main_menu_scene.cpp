/*
 * Builds the menu scene from the camera inwards: a safe area holds the logo, the button column,
 * the settings pages, the leaderboards and the name entry. MainMenuUI is the hub, since it
 * receives pointers to the buttons and to the windows they lead to, and each button calls one of
 * its handlers. The order of the later steps follows their dependencies: settings need the
 * no-connection box, and the name entry needs both the board and the settings. The transition is
 * built last and hangs on the camera, not on the safe area.
 */
#include "content/main_menu_scene.h"

#include <vector>

#include "content/game_over.h"
#include "content/layer_matrix.h"
#include "content/layers.h"
#include "content/leaderboard_window.h"
#include "content/name_entry.h"
#include "content/safe_area.h"
#include "content/scenes.h"
#include "content/settings_menu.h"
#include "content/survivors.h"
#include "content/transition.h"
#include "menus/main_menu_ui.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "profile/leaderboard_manager.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/ui_manager.h"

namespace qm::content {
namespace {

// MainMenuUI
constexpr float hideButtonTimer = 0.1f;  // seconds between two buttons
// Layout, units from the view's centre.
constexpr Vec3 kLogo{0, 0.45f, 0};
constexpr float kFirstButtonY = 0.04f;
// Four entries stand at 0.04, -0.20, -0.44 and -0.68. A fifth would be at -0.92, beyond the lower
// edge of a view 1.8 units high.
constexpr float kButtonStep = 0.24f;
constexpr Color kBackground{0x19 / 255.0f, 0x3C / 255.0f, 0x3E / 255.0f};  // darkest-teal

}  // namespace

void BuildMainMenuScene(Engine& engine) {
  EnsureSurvivors(engine);
  ApplyLayerMatrix(engine.SceneService<PhysicsWorld>());
  Engine::Batch batch(engine);

  Object& camera = BuildMenuCamera(engine, kBackground);

  engine.CreateObject("UIManager").AddComponent<UIManager>();
  Object& ui = BuildSafeArea(engine, camera);  // the menus' canvas

  Object& menuObject = engine.CreateObject("MainMenu", &ui);
  menuObject.transform().SetLocalPosition({0, 0, 10});
  MenuUI& menu = menuObject.AddComponent<MenuUI>();
  // The logo belongs to the menu: it leaves with it when a settings page opens.
  Object& logo = engine.CreateObject("Logo", &menuObject);
  logo.transform().SetLocalPosition(kLogo);
  SpriteRendererDef logoDef;
  if (const Renderer* renderer = engine.GetService<Renderer>()) {
    logoDef.sprite = renderer->FindSprite("Logo_Quillmoor");
  }
  logoDef.sortingLayer = "UI";
  // The leaderboard window's background has order -20 in this same layer, so the logo has to stay
  // below that value.
  logoDef.sortingOrder = -30;  // under the leaderboard window
  logo.AddComponent<SpriteRenderer>(logoDef);

  MainMenuUI& mainMenu = menuObject.AddComponent<MainMenuUI>();
  mainMenu.menuUI = &menu;
  mainMenu.hideButtonTimer = hideButtonTimer;
  MainMenuUI* m = &mainMenu;
  // The tutorial button is there once the "Tutorial" scene is.
  struct Entry {
    const char* name;
    const char* label;
    void (MainMenuUI::*handler)();
  };
  // Positions come from the index in this list, so leaving out the tutorial closes the gap:
  // Leaderboards moves up from -0.44 to -0.20. The order here is also the order in
  // mainMenu.buttons.
  std::vector<Entry> entries{{"Play", "Label_Play", &MainMenuUI::OnPlayButton}};
  if (engine.HasScene(kTutorialScene)) {
    entries.push_back({"Tutorial", "Label_Tutorial", &MainMenuUI::OnIntroductionButton});
  }
  entries.push_back({"Leaderboards", "Label_Leaderboards", &MainMenuUI::OnLeaderboardButton});
  entries.push_back({"Settings", "Label_Settings", &MainMenuUI::OnSettingsButton});
  for (size_t i = 0; i < entries.size(); ++i) {
    const Entry& e = entries[i];
    const Vec3 at{0, kFirstButtonY - kButtonStep * static_cast<float>(i), 0};
    // The handler is copied into the callback because the entries vector is gone once this
    // function returns. Capturing the entry by reference would leave the button with a dangling
    // reference.
    mainMenu.buttons.push_back(&BuildMenuButton(engine, menuObject, e.name, e.label, at,
                                                [m, h = e.handler] { (m->*h)(); }));
  }
  // Hidden until the menu shows them one by one.
  for (Object* button : mainMenu.buttons) button->SetActive(false);
  mainMenu.MessageBoxNoConnection = &BuildNoConnectionBox(engine, ui);
  const SettingsMenu settings =
      BuildSettingsMenu(engine, ui, mainMenu.MessageBoxNoConnection.get());
  mainMenu.settingsMenu = settings.main;
  LeaderboardManager& board = BuildLeaderboardWindow(engine, ui);
  mainMenu.leaderboards = &board.object();
  BuildNameEntry(engine, ui, board, settings);

  BuildTransition(engine, camera);
}

}  // namespace qm::content
