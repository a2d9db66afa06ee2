/*
 * Assembles the two game-over screens under the main camera, together with the notice, settings,
 * leaderboard and name entry that go with the touch screen. Small helpers create a positioned
 * child and give it a sprite or text; the builders then fill the public fields of the screen
 * components and connect the buttons to their methods. The order matters where one part takes
 * another: the notice comes before the settings menu, and both the settings and the leaderboard
 * before the name entry. The callbacks keep plain pointers or references to components, which
 * therefore have to live as long as the buttons.
 */
#include "content/game_over.h"

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "content/layers.h"
#include "content/leaderboard_window.h"
#include "content/name_entry.h"
#include "content/settings_menu.h"
#include "platform/core/core.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "profile/leaderboard_manager.h"
#include "screens/game_over.h"
#include "screens/game_over_mobile.h"
#include "screens/leaderboard_score.h"
#include "ui/button.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/message_box_button.h"
#include "ui/message_box_close_button.h"
#include "ui/pixel_text.h"

namespace qm::content {
namespace {

// GameOverMobile
constexpr float fadeInTime = 0.5f;       // seconds
constexpr float hideButtonTimer = 0.1f;  // seconds between two buttons
constexpr Color newHighscoreColor{0xFE / 255.0f, 0xE7 / 255.0f, 0x61 / 255.0f};  // yellow
// GameOver (keyboard)
constexpr float DelayBeforeScroll = 0.3f;  // seconds
constexpr float FadeInTime = 0.5f;         // seconds
constexpr float MoveSpeed = 0.25f;         // seconds of smoothing
// Button
constexpr float buttonActiveDelay = 0.3f;  // seconds of dead time after a button is shown
// BuildMenuButton adds this once to the whole width, so 0.06 units show on each side of the label.
constexpr float kButtonPadding = 0.12f;    // units added to the label's width
constexpr float kButtonHeight = 0.17f;     // units
// MessageBox
constexpr Vec2 kWindowSize{0.2f, 0.26f};       // units, before the message
constexpr float kWindowPadding = 0.1f;         // units
constexpr float kBoxButtonWidthExtra = 0.12f;  // units wider than its label
constexpr float kBoxButtonWidth = 0.25f;       // units, until the box sizes it to its label
constexpr float kBoxButtonHeight = 0.13f;      // units
constexpr float kBoxButtonRaise = 0.1f;  // units the drawn button stands above where it is placed
constexpr Vec2 kCloseButtonSize{0.13f, 0.13f};  // units
// MessageBoxCloseButton
constexpr MessageBoxCloseButton::ButtonPadding closePadding{-0.05f, -0.04f};  // units

// Layout of the keyboard screen, units from its centre; it starts below the view.
constexpr Vec3 kKeyboardStart{0, -1.8f, 10};
constexpr int kPictureWidth = 140;  // pixels
constexpr int kPictureHeight = 96;  // pixels
// Half the height in units: 96 pixels are 0.96 units, so this is 0.48. The divisor 200 is twice
// the 100 pixels of a unit.
constexpr float kPictureHalfHeight = kPictureHeight / 200.0f;
// Used twice, for the place of each entry's label and for the bar in KeyboardPicture, which keeps
// the two aligned. With steps of 0.14 units, or 14 pixels, and bars 13 rows high, one row stays
// free between neighbouring bars.
constexpr float kEntryY[3] = {-0.06f, -0.2f, -0.34f};
constexpr int kBarHalfHeight = 6;  // pixels
// Compared with twice the distance from the middle, so the bar covers columns 20 to 120 of the
// 140.
constexpr int kBarWidth = 100;     // pixels
constexpr float kKeyboardTitleY = 0.4f;
constexpr float kScoreDigitsY = 0.24f;
constexpr float kHighscoreDigitsY = 0.08f;
// Place 0 is the rightmost digit and the following ones step to the left: 0.155, 0.055, -0.045,
// -0.145 and -0.245.
constexpr float kDigitsRight = 0.155f;
constexpr float kDigitStep = 0.1f;

// Layout of the touch screen, units from the view's centre. The backdrop stays clear of the
// HUD: the power bar ends 1.065 left of the centre and the score digits start 1.07 right of it.
constexpr Vec2 kBackdropSize{2.0f, 1.6f};
constexpr Vec3 kTitle{0, 0.62f, 0};
constexpr Vec3 kScore{0, 0.42f, 0};
constexpr float kHighscoreTop = 0.2f;
// Four rows fall at 0.2, 0.07, -0.06 and -0.19. The upper buttons reach up to -0.335, which leaves
// no room for a fifth row at -0.32.
constexpr float kHighscoreStep = 0.13f;
constexpr float kHighscoreTitleX = -0.45f;
constexpr float kHighscoreTextX = 0.2f;
constexpr float kHighscoreTextDrop = 0.035f;  // the font's baseline under the title's centre
// The four buttons in two rows of two, inside the backdrop's frame.
constexpr float kButtonsY = -0.42f;
constexpr float kButtonsSecondRowY = -0.63f;
constexpr float kButtonsColumnX = 0.45f;

constexpr const char* kLayer = "Popup";
constexpr int kBackdropOrder = -10;  // below the numbers, which keep the font's order
constexpr int kContentOrder = 2;
// The notice counts up from here: window 20, message 21, button backgrounds 22, button pictures
// 23. All of these lie above the screens' own content at 2 and 3.
constexpr int kWindowOrder = 20;

// Null without a warning when there is no Renderer, null with one when the sprite is missing.
// Callers have to cope with null, as BuildMenuButton does when it sizes a button.
const Sprite* FindSprite(const Engine& engine, std::string_view name) {
  const Renderer* renderer = engine.GetService<Renderer>();
  const Sprite* sprite = renderer ? renderer->FindSprite(name) : nullptr;
  if (renderer && !sprite) Log::Warning("content", "Sprite " + std::string(name) + " not found");
  return sprite;
}

// Puts the sprite on the "Popup" layer, where `order` decides what covers what. `size` is passed
// along with the sliced mode; simple sprites leave it at zero.
SpriteRenderer& AddSprite(Object& o, const Sprite* sprite, int order,
                          SpriteDrawMode mode = SpriteDrawMode::Simple, Vec2 size = {}) {
  SpriteRendererDef def;
  def.sprite = sprite;
  def.sortingLayer = kLayer;
  def.sortingOrder = order;
  def.drawMode = mode;
  def.size = size;
  return o.AddComponent<SpriteRenderer>(def);
}

Object& Child(Engine& engine, Object& parent, const std::string& name, Vec3 position) {
  Object& o = engine.CreateObject(name, &parent);
  o.transform().SetLocalPosition(position);
  return o;
}

PixelText& AddText(Engine& engine, Object& parent, const std::string& name, Vec3 position,
                   bool centred) {
  Object& o = Child(engine, parent, name, position);
  PixelText& text = o.AddComponent<PixelText>();
  text.centerText = centred;
  return text;
}

// The keyboard screen's picture with entry `highlighted` marked, drawn once per process into
// the renderer's atlas: a framed panel with a lighter bar behind the chosen entry.
const Sprite* KeyboardPicture(Engine& engine, int highlighted) {
  // `highlighted` has to be 0, 1 or 2, since it indexes kEntryY unchecked. The sprite's name
  // doubles as the cache key, so a scene built again finds the picture instead of adding another
  // atlas; a change to the drawing does not show while a sprite of that name exists.
  Renderer* renderer = engine.GetService<Renderer>();
  if (!renderer) return nullptr;
  const std::string name = "GameOverSelect_" + std::to_string(highlighted);
  if (renderer->HasSprite(name)) return renderer->FindSprite(name);
  constexpr Pixel kFrame = PackPixel(0x18, 0x14, 0x25);  // near-black
  constexpr Pixel kFill = PackPixel(0x26, 0x2B, 0x44);   // navy-shadow
  constexpr Pixel kBar = PackPixel(0x5A, 0x69, 0x88);    // slate
  std::vector<Pixel> pixels(size_t(kPictureWidth) * size_t(kPictureHeight), kFill);
  // Entry heights go up from the picture's centre while rows count down from its top, hence the
  // subtraction. Entry 0 at -0.06 gives (0.48 + 0.06) * 100 = row 54, and the others give 68 and
  // 82. Rounding matters because a float product just under 54 would otherwise be cut to 53.
  const int barCentre =
      int(std::lround((kPictureHalfHeight - kEntryY[highlighted]) * kPixelsPerWorldUnit));
  for (int y = 0; y < kPictureHeight; ++y) {
    for (int x = 0; x < kPictureWidth; ++x) {
      Pixel& p = pixels[size_t(y) * size_t(kPictureWidth) + size_t(x)];
      // The border is tested first, so a bar made too wide or too high still leaves the frame
      // whole.
      if (x == 0 || y == 0 || x == kPictureWidth - 1 || y == kPictureHeight - 1) {
        p = kFrame;
      } else if (std::abs(y - barCentre) <= kBarHalfHeight &&
                 std::abs(2 * x - kPictureWidth) <= kBarWidth) {
        p = kBar;
      }
    }
  }
  return &renderer->AddAtlas().AddSprite(name, "GameOver", kPictureWidth, kPictureHeight, pixels);
}

GameOver& BuildKeyboardScreen(Engine& engine, Object& mainCamera) {
  Object& o = Child(engine, mainCamera, "GameOverKeyboard", kKeyboardStart);
  GameOver& screen = o.AddComponent<GameOver>();
  // The index is the entry's number and has to agree with kEntryY and with `entries` below: 0 is
  // Restart, 1 is the main menu, 2 is Quit.
  for (int i = 0; i < 3; ++i) screen.MenuSelect.push_back(KeyboardPicture(engine, i));
  SpriteRenderer& picture = AddSprite(o, screen.MenuSelect[0], kBackdropOrder);
  // White at alpha 0: the picture starts fully transparent, although its sprite is already set.
  picture.SetColor({1, 1, 1, 0});
  screen.DelayBeforeScroll = DelayBeforeScroll;
  screen.FadeInTime = FadeInTime;
  screen.MoveSpeed = MoveSpeed;
  screen.GameOverScreen = &o;
  for (int d = 0; d < 10; ++d) {
    // Filled from 0 to 9 so that the index equals the digit. A missing sprite is still pushed, as
    // null, because skipping it would shift the digits after it.
    screen.Digits.push_back(FindSprite(engine, "Digit_" + std::to_string(d)));
  }
  // Makes a row of five places, from right to left, and appends their renderers to `out`, so
  // out[0] is the rightmost. Each starts out showing a zero, which means that screen.Digits has to
  // be filled first.
  const auto digits = [&](const char* name, float y, std::vector<Ref<SpriteRenderer>>& out) {
    for (int i = 0; i < 5; ++i) {
      Object& place = Child(engine, o, std::string(name) + std::to_string(i),
                            {kDigitsRight - kDigitStep * static_cast<float>(i), y, 0});
      out.push_back(&AddSprite(place, screen.Digits[0], kContentOrder));
    }
  };
  AddSprite(Child(engine, o, "Title", {0, kKeyboardTitleY, 0}),
            FindSprite(engine, "Message_GameOver"), kContentOrder);
  digits("ScoreDigit", kScoreDigitsY, screen.ScoreDigits);
  digits("HighScoreDigit", kHighscoreDigitsY, screen.HighScoreDigits);
  const char* entries[] = {"Label_Restart", "Label_MainMenu", "Label_Quit"};
  for (int i = 0; i < 3; ++i) {
    Object& entry = Child(engine, o, entries[i], {0, kEntryY[i], 0});
    AddSprite(entry, FindSprite(engine, entries[i]), kContentOrder);
  }
  return screen;
}

}  // namespace

// The label is the parent and the clickable part its child, so hiding the returned object hides
// both. The label is drawn at 3 over the background at 2. Callers find the child by its name
// "Button", so that name has to stay.
Object& BuildMenuButton(Engine& engine, Object& parent, const char* name, const char* labelSprite,
                        Vec3 localPosition, std::function<void()> onClick) {
  Object& label = Child(engine, parent, std::string(name) + "Button", localPosition);
  label.SetLayer(kUiLayer);
  const Sprite* labelPicture = FindSprite(engine, labelSprite);
  AddSprite(label, labelPicture, kContentOrder + 1);
  Object& o = Child(engine, label, "Button", {});
  o.SetLayer(kUiLayer);
  // A label 40 pixels wide gives 0.40 + 0.12 = 0.52 units. When the label's sprite is missing, 0.3
  // stands in for its width and the button is 0.42 wide, so it can still be clicked.
  const float width =
      (labelPicture ? PixelsToWorld(static_cast<float>(labelPicture->width)) : 0.3f) +
      kButtonPadding;
  AddSprite(o, FindSprite(engine, "Button_Background"), kContentOrder, SpriteDrawMode::Sliced,
            {width, kButtonHeight});
  // Same size as the drawn background, so the area that takes clicks is the one the player sees.
  o.AddComponent<BoxCollider2D>(Vec2{width, kButtonHeight});
  Button& button = o.AddComponent<Button>();
  button.padding = kButtonPadding;
  button.pressedSprite = FindSprite(engine, "Button_Background_Pressed");
  button.buttonActiveDelay = buttonActiveDelay;
  button.onClick.Add(std::move(onClick));
  return label;
}

// Builds the window, its message and its two buttons, then hands the parts to the MessageBox
// through its fields. At -1 the box is nearer to the camera than siblings at 0.
MessageBox& BuildNoConnectionBox(Engine& engine, Object& parent) {
  Object& o = Child(engine, parent, "MessageBoxNoConnection", {0, 0, -1});
  o.SetLayer(kUiLayer);
  AddSprite(o, FindSprite(engine, "Window_Background"), kWindowOrder, SpriteDrawMode::Sliced,
            kWindowSize);
  MessageBox& box = o.AddComponent<MessageBox>();
  box.padding = {kWindowPadding, kWindowPadding};
  box.text = FindSprite(engine, "Message_NoConnection");
  box.showCloseButton = true;
  Object& message = Child(engine, o, "Text", {});
  box.messageWindowText = &AddSprite(message, box.text, kWindowOrder + 1);

  Object& ok = Child(engine, o, "OK", {});
  ok.SetLayer(kUiLayer);
  // The picture is left null here; the label goes to the MessageBoxButton as buttonText below.
  AddSprite(ok, nullptr, kWindowOrder + 3);
  // The size starts at zero, while the offset is already the raise of the drawn background, so the
  // collider's centre and the picture's centre agree. Change the raise through the constant, which
  // the background and the mask use as well.
  ok.AddComponent<BoxCollider2D>(Vec2{}, ColliderDef{.offset = {0, kBoxButtonRaise}});
  Object& okBackground = Child(engine, ok, "Background", {0, kBoxButtonRaise, 0});
  SpriteRenderer& okBack =
      AddSprite(okBackground, FindSprite(engine, "Button_Background"), kWindowOrder + 2,
                SpriteDrawMode::Sliced, {kBoxButtonWidth, kBoxButtonHeight});
  Object& okMask = Child(engine, ok, "Mask", {0, 0.01f + kBoxButtonRaise, 2});
  MessageBoxButton& okButton = ok.AddComponent<MessageBoxButton>();
  okButton.buttonText = FindSprite(engine, "BoxLabel_OK");
  okButton.buttonBackground = &okBack;
  okButton.spriteMask = &okMask;
  okButton.buttonBackgroundSize = {kBoxButtonWidthExtra, 0};
  box.buttons.push_back(&okButton);

  Object& close = Child(engine, o, "Close", {});
  close.SetLayer(kUiLayer);
  // Used both as the first picture and as buttonSprite, the counterpart of the pressed picture.
  const Sprite* closeSprite = FindSprite(engine, "CloseButton");
  AddSprite(close, closeSprite, kWindowOrder + 3);
  close.AddComponent<BoxCollider2D>(kCloseButtonSize);
  Object& closeBackground = Child(engine, close, "Background", {});
  SpriteRenderer& closeBack = AddSprite(closeBackground, nullptr, kWindowOrder + 2);
  Object& closeMask = Child(engine, close, "Mask", {0, 0, 3});
  MessageBoxCloseButton& closeButton = close.AddComponent<MessageBoxCloseButton>();
  closeButton.padding = closePadding;
  closeButton.buttonSprite = closeSprite;
  closeButton.pressedSprite = FindSprite(engine, "CloseButton_Pressed");
  closeButton.buttonBackground = &closeBack;
  closeButton.spriteMask = &closeMask;
  box.closeButton = &closeButton;

  // Both buttons close the box through the same method. The lambdas keep a reference to the
  // component itself, not to a local, so they stay valid after this function returns; the buttons
  // are children of the box's object.
  okButton.UponButtonClick.Add([&box] { box.CloseWindow(); });
  closeButton.onClick.Add([&box] { box.CloseWindow(); });
  close.SetActive(false);
  // Comes last, once the parts are connected. The close button has its own inactive flag from the
  // line before, so activating the box's object does not by itself clear that flag.
  o.SetActive(false);
  return box;
}

// Creates everything in one pass and returns pointers to the parts the caller needs. The objects
// belong to the scene under `mainCamera`, so the pointers are valid just as long as those objects
// are.
GameOverObjects BuildGameOverScreens(Engine& engine, Object& mainCamera) {
  Engine::Batch batch(engine);
  GameOverObjects out;

  Object& o = Child(engine, mainCamera, "GameOverScreen", {0, 0, 10});
  o.SetLayer(kUiLayer);
  SpriteRenderer& backdrop = AddSprite(o, FindSprite(engine, "GameOver_Backdrop"), kBackdropOrder,
                                       SpriteDrawMode::Sliced, kBackdropSize);
  // Fully transparent to begin with; the other pictures on this screen keep the colour AddSprite
  // gave them.
  backdrop.SetColor({1, 1, 1, 0});
  MenuUI& menu = o.AddComponent<MenuUI>();
  GameOverMobile& screen = o.AddComponent<GameOverMobile>();
  out.touch = &screen;
  screen.fadeInTime = fadeInTime;
  screen.hideButtonTimer = hideButtonTimer;
  screen.newHighscoreColor = newHighscoreColor;
  screen.menuUI = &menu;

  AddSprite(Child(engine, o, "Title", kTitle), FindSprite(engine, "Message_GameOver"),
            kContentOrder);
  screen.scoreText = &AddText(engine, o, "ScoreText", kScore, true);
  // This order fixes the meaning of highscoreTexts: 0 is daily, 1 weekly, 2 monthly and 3
  // all-time. Reordering the titles alone would put numbers beside the wrong names.
  const char* titles[] = {"LeaderboardTitle_Daily", "LeaderboardTitle_Weekly",
                          "LeaderboardTitle_Monthly", "LeaderboardTitle_AllTime"};
  for (int i = 0; i < 4; ++i) {
    const float y = kHighscoreTop - kHighscoreStep * static_cast<float>(i);
    AddSprite(Child(engine, o, titles[i], {kHighscoreTitleX, y, 0}), FindSprite(engine, titles[i]),
              kContentOrder);
    // Left of centring, the number starts at its x position and sits a little lower than its
    // title: in the first row at 0.2 - 0.035 = 0.165.
    PixelText& text = AddText(engine, o, std::string("Highscore") + std::to_string(i),
                              {kHighscoreTextX, y - kHighscoreTextDrop, 0}, false);
    text.object().AddComponent<LeaderboardScore>();
    screen.highscoreTexts.push_back(&text);
  }

  GameOverMobile* s = &screen;
  // The list holds the label objects, not the Button children, so a menu that switches an entry
  // off takes its background and collider with it. The order is upper row, then lower row, each
  // from left to right.
  screen.buttons = {
      &BuildMenuButton(engine, o, "Restart", "Label_Restart", {-kButtonsColumnX, kButtonsY, 0},
                       [s] { s->OnRestartButton(); }),
      &BuildMenuButton(engine, o, "MainMenu", "Label_MainMenu", {kButtonsColumnX, kButtonsY, 0},
                       [s] { s->OnMainMenuButton(); }),
      &BuildMenuButton(engine, o, "Leaderboards", "Label_Leaderboards",
                       {-kButtonsColumnX, kButtonsSecondRowY, 0},
                       [s] { s->OnLeaderboardButton(); }),
      &BuildMenuButton(engine, o, "Settings", "Label_Settings",
                       {kButtonsColumnX, kButtonsSecondRowY, 0}, [s] { s->OnSettingsButton(); }),
  };
  // A child of the camera, not of the touch screen, so it can be shown whether or not that screen
  // is active. The same box goes to the screen and to the settings menu, and therefore has to be
  // made before both.
  out.noConnection = &BuildNoConnectionBox(engine, mainCamera);
  screen.MessageBoxNoConnection = out.noConnection;
  const SettingsMenu settings = BuildSettingsMenu(engine, mainCamera, out.noConnection);
  screen.settingsMenu = &settings.main->object();
  LeaderboardManager& board = BuildLeaderboardWindow(engine, mainCamera);
  screen.leaderboards = &board.object();
  // Takes the leaderboard and the settings as arguments, so it has to follow both.
  BuildNameEntry(engine, mainCamera, board, settings);
  o.SetActive(false);

  out.keyboard = &BuildKeyboardScreen(engine, mainCamera);
  return out;
}

}  // namespace qm::content
