/*
 * Builds the page on which a player types a name, and links it to the leaderboards and the
 * settings menu. The on-screen keyboard and the PlayerName share one text field: the keys and Caps
 * go to the keyboard, while Delete, Clear and Enter call the PlayerName. Parts are created first
 * and then handed to the PlayerName by pointer, and the finished page is switched off last. The
 * close button lives outside the page, so the menu's close event hides it.
 */
#include "content/name_entry.h"

#include <functional>
#include <string>

#include "content/colours_page.h"
#include "content/game_over.h"
#include "content/layers.h"
#include "content/menu_page.h"
#include "content/settings_menu.h"
#include "menus/menu_settings_ui.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "profile/leaderboard_manager.h"
#include "profile/player_name.h"
#include "ui/button.h"
#include "ui/character.h"
#include "ui/close_button.h"
#include "ui/input_key.h"
#include "ui/keyboard.h"
#include "ui/menu_ui.h"
#include "ui/pixel_text.h"

namespace qm::content {
namespace {

// Layout, units from the view's centre (100 game pixels a unit; the view is 1.8 units high and
// at 4:3 2.4 wide). A name of 25 of the widest glyphs is 1.5 units; 13 keys a row span 2.05.
constexpr Vec2 kWindowSize{2.4f, 1.78f};
constexpr Vec3 kTitle{0, 0.72f, 0};
constexpr Vec3 kFieldFrame{0, 0.5f, 0};
// The frame runs from -0.81 to 0.81, so text starting at -0.77 has 0.04 units of margin on the
// left.
constexpr Vec2 kFieldFrameSize{1.62f, 0.16f};
constexpr Vec3 kField{-0.77f, 0.465f, 0};  // the baseline's left end
// The 25th character starts after 24 others of 6 pixels: 144 pixels, or 1.44 units from the
// field's left end.
constexpr float kFieldLimit = 1.44f;       // the last character may start here (25 x 6 pixels)
constexpr Vec3 kMessage{0, 0.27f, 0};      // centred
constexpr Color kMessageColor{0xF6 / 255.0f, 0x75 / 255.0f, 0x7A / 255.0f, 1};  // salmon
// Keyboard
constexpr Vec3 kKeyboard{-0.985f, 0.1f, 0};  // the first key's glyph
// Thirteen keys put the last centre 12 x 0.16 = 1.92 units from the first; with the first centre
// at -0.985 + 0.025 = -0.96 the row is centred on the view.
constexpr float keyDistanceX = 0.16f;        // units
constexpr float keyDistanceY = -0.16f;       // units; rows go down
constexpr char16_t specialChars[] = {u'-', u'_', u'.', u'!', u'?', u'#', u'&', u'+', u'@'};
constexpr Vec2 kKeySize{0.13f, 0.13f};         // a key's background, 13 pixels square
constexpr Vec3 kKeyCentre{0.025f, 0.035f, 0};  // from a 5x7 glyph's pivot to its centre
constexpr float kButtonsY = -0.6f;
// One x for each row of the button table in BuildNameEntry, in the same order; a fifth button
// needs a fifth x here, or the loop there reads past the end.
constexpr float kButtonsX[] = {-0.75f, -0.25f, 0.25f, 0.75f};  // Caps, Del, Clear, Enter
constexpr float buttonActiveDelay = 0.3f;  // seconds of dead time after a key is shown
constexpr const char* kLayer = "UI";
constexpr int kWindowOrder = -20;  // under the font's characters
constexpr int kKeyOrder = -5;

// Gives null for a missing sprite. The warning needs a renderer, so building without one does not
// log every picture as missing.
const Sprite* Find(const Engine& engine, std::string_view name) {
  const Renderer* renderer = engine.GetService<Renderer>();
  const Sprite* s = renderer ? renderer->FindSprite(name) : nullptr;
  if (renderer && !s) Log::Warning("content", "Sprite " + std::string(name) + " not found");
  return s;
}

Object& Child(Engine& engine, Object& parent, const std::string& name, Vec3 at) {
  Object& o = engine.CreateObject(name, &parent);
  o.transform().SetLocalPosition(at);
  o.SetLayer(kUiLayer);
  return o;
}

SpriteRenderer& AddSprite(Object& o, const Sprite* sprite, int order,
                          SpriteDrawMode mode = SpriteDrawMode::Simple, Vec2 size = {}) {
  return o.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = sprite,
                                                          .sortingLayer = kLayer,
                                                          .sortingOrder = order,
                                                          .drawMode = mode,
                                                          .size = size});
}

// One key: the glyph (Character, InputKey) and, under it, the button on a key background of
// one size for every glyph (sized from a hidden widest glyph, not from the shown one).
Template KeyTemplate(const Sprite* background, const Sprite* pressed, const Sprite* widest) {
  // The lambda outlives this call inside the returned Template, so it copies the three sprite
  // pointers; the sprites must live as long as the template is used.
  return Template{"InputKey", [=](Object& root) {
                    Engine& engine = root.engine();
                    root.SetLayer(kUiLayer);
                    AddSprite(root, nullptr, 0);
                    Character& character = root.AddComponent<Character>();
                    InputKey& key = root.AddComponent<InputKey>();
                    Object& o = Child(engine, root, "Button", kKeyCentre);
                    AddSprite(o, background, kKeyOrder, SpriteDrawMode::Sliced, kKeySize);
                    o.AddComponent<BoxCollider2D>(kKeySize);
                    SpriteRenderer& size = AddSprite(Child(engine, o, "Size", {}), widest, 0);
                    size.SetEnabled(false);
                    Button& button = o.AddComponent<Button>();
                    button.text = &size;
                    // The padding is what the widest glyph leaves of the key: at 5 pixels, 0.13 -
                    // 0.05 = 0.08 units, so glyph plus padding gives the key's 0.13 again. Five
                    // pixels are assumed when the sprite is missing.
                    button.padding = kKeySize.x - PixelsToWorld(widest ? widest->width : 5);
                    button.pressedSprite = pressed;
                    button.buttonActiveDelay = buttonActiveDelay;
                    button.onClick.Add([&key, &character] { key.InputChar(character); });
                  }};
}

}  // namespace

PlayerName& BuildNameEntry(Engine& engine, Object& mainCamera, LeaderboardManager& leaderboards,
                           const SettingsMenu& settings) {
  Engine::Batch batch(engine);
  Object& o = Child(engine, mainCamera, "EnterPlayerName", {0, 0, 10});
  AddSprite(o, Find(engine, "Window_Background"), kWindowOrder, SpriteDrawMode::Sliced,
            kWindowSize);
  MenuUI& menu = o.AddComponent<MenuUI>();
  PlayerName& name = o.AddComponent<PlayerName>();
  name.leaderboards = &leaderboards.object();
  name.settingsMenu = settings.main ? &settings.main->object() : nullptr;

  AddSprite(Child(engine, o, "Title", kTitle), Find(engine, "Label_Name"), kWindowOrder + 1);
  AddSprite(Child(engine, o, "FieldFrame", kFieldFrame), Find(engine, "Key_Background_Pressed"),
            kWindowOrder + 1, SpriteDrawMode::Sliced, kFieldFrameSize);
  Object& fieldObject = Child(engine, o, "InputField", kField);
  PixelText& field = fieldObject.AddComponent<PixelText>();
  field.inputField = true;
  // A child of the field, so the limit is measured from the text's start: -0.77 + 1.44 = 0.67 from
  // the page's centre.
  field.endTextlocation = &Child(engine, fieldObject, "EndTextLocation", {kFieldLimit, 0, 0});
  name.inputField = &field;
  PixelText& message = Child(engine, o, "Message", kMessage).AddComponent<PixelText>();
  message.centerText = true;
  name.messageText = &message;
  name.messageColor = kMessageColor;

  Object& keys = Child(engine, o, "Keyboard", kKeyboard);
  Keyboard& keyboard = keys.AddComponent<Keyboard>();
  keyboard.inputKeyTemplate =
      KeyTemplate(Find(engine, "Key_Background"), Find(engine, "Key_Background_Pressed"),
                  Find(engine, "Char_W"));
  keyboard.keyDistanceX = keyDistanceX;
  keyboard.keyDistanceY = keyDistanceY;
  keyboard.specialChars.assign(std::begin(specialChars), std::end(specialChars));
  keyboard.textLocation = &field;
  // Keyboard and PlayerName share one length limit. The field's layout is worked out for 25
  // characters and does not follow this constant.
  keyboard.maxCharacters = PlayerName::kMaxLength;
  name.keyboard = &keyboard;
  name.buttonsToHide.push_back(&keys);

  struct Entry {
    const char* name;
    const char* label;
    std::function<void()> onClick;
  };
  // The click handlers outlive this function, so they copy pointers to the components instead of
  // referring to its locals.
  Keyboard* k = &keyboard;
  PlayerName* n = &name;
  const Entry entries[] = {
      {"Caps", "Label_Caps", [k] { k->ToggleUpperLowerCase(); }},
      {"Delete", "Label_Delete", [n] { n->Backspace(); }},
      {"Clear", "Label_Clear", [n] { n->DeleteAll(); }},
      {"Enter", "Label_Enter", [n] { n->UpdatePlayerName(); }},
  };
  for (size_t i = 0; i < std::size(entries); ++i) {
    name.buttonsToHide.push_back(&BuildMenuButton(engine, o, entries[i].name, entries[i].label,
                                                  {kButtonsX[i], kButtonsY, 0},
                                                  entries[i].onClick));
  }

  CloseButton& close = BuildPageCloseButton(engine, mainCamera, "NameCloseButton");
  // Removes the handlers the button came with before adding this one, so that a click goes to
  // PlayerName::OnCloseButton alone.
  close.onClick.Clear();
  close.onClick.Add([n] { n->OnCloseButton(); });
  menu.closeButton = &close;
  // The button hangs under the camera and not under the page, so switching the page off would
  // leave it showing.
  menu.invokeUponClose.Add([&close] { close.HideCloseButton(); });
  name.closeButton = &close;

  leaderboards.enterPlayerNameMenu = &menu;
  if (settings.settings) settings.settings->changePlayerNameMenu = &name;
  o.SetActive(false);
  return name;
}

}  // namespace qm::content
