/*
 * Drives the touch end-of-run screen and holds the restart, score format and fade that other
 * screens share. ShowGameOverScreen activates the object, checks the highscore, writes the score
 * and starts the fade; enabling makes the buttons appear in turn. A leaving action starts
 * HideButtons and waits HideTime before it acts, except that a quick restart loads at once.
 * Restart and main menu also give their text characters back to the pool first.
 */
#include "screens/game_over_mobile.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "audio/sounds.h"
#include "platform/input/input.h"
#include "platform/store/store.h"
#include "player/hyper_speed_ui.h"
#include "profile/leaderboard_manager.h"
#include "profile/playfab_manager.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "run/game_manager.h"
#include "scenes/level_loader.h"
#include "screens/leaderboard_score.h"
#include "ui/button.h"
#include "ui/char_loader.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/pixel_text.h"

namespace qm {
namespace {

Color DefaultTextColor() {
  const CharLoader* font = CharLoader::instance.get();
  return font ? font->defaultColor : Color::White();
}

}  // namespace

bool QuickRestartOn(const Engine& engine) {
  const SettingsStore* store = engine.GetService<SettingsStore>();
  // An absent setting counts as on, but without a settings store the answer is off.
  return store && SettingsStoreExtra::GetBool(*store, keys::kQuickRestart, true);
}

void RestartRun(Engine& engine, float delay) {
  GameManager* game = GameManager::instance.get();
  if (!game) return;
  if (!QuickRestartOn(engine)) {
    if (delay > 0) {
      // The game manager owns the delayed call, so it fires whatever becomes of the screen.
      game->Invoke("Restart", delay);
    } else {
      game->Restart();
    }
    return;
  }
  game->Restart();
  // The panels close and the scene loads in this same step.
  if (LevelLoader* loader = LevelLoader::instance.get()) loader->LoadScene("Game");
}

std::string FormatScore(int score) {
  char digits[16];
  // The padding applies to the magnitude, not the sign: 42 becomes 00042, -42 becomes -00042 and
  // 123456 stays whole. Widening before llabs keeps the lowest int valid, and its 11 characters
  // fit the buffer.
  const long long magnitude = std::llabs(static_cast<long long>(score));
  std::snprintf(digits, sizeof digits, "%s%05lld", score < 0 ? "-" : "", magnitude);
  return digits;
}

Routine FadeTo(SpriteRenderer* backdrop, float aValue, float aTime) {
  if (!backdrop) co_return;
  // The backdrop may be destroyed between frames, so each step checks the Ref, and the engine is
  // fetched up front rather than through the backdrop.
  Ref<SpriteRenderer> target(backdrop);
  Engine& engine = backdrop->engine();
  const float start = backdrop->color().a;
  // The negated test also catches NaN, which is not greater than 0.
  if (!(aTime > 0) || !std::isfinite(aTime)) {
    // A fade of no time (or of a broken time) is a jump.
    backdrop->SetColor({1, 1, 1, aValue});
    co_return;
  }
  // From alpha 0 to 1 with steps of 0.25 the values are 0, 0.25, 0.5 and 0.75; at t = 1 the loop
  // ends without writing aValue.
  for (float t = 0; t < 1; t += engine.deltaTime() / aTime) {
    if (!target) co_return;
    target->SetColor({1, 1, 1, start + (aValue - start) * t});
    co_await NextFrame{};
  }
}

GameOverMobile::GameOverMobile() {
  BindMethod("OnRestartButton", [this] { OnRestartButton(); });
  BindMethod("OnMainMenuButton", [this] { OnMainMenuButton(); });
  BindMethod("OnLeaderboardButton", [this] { OnLeaderboardButton(); });
  BindMethod("OnSettingsButton", [this] { OnSettingsButton(); });
}

void GameOverMobile::onEnable() {
  for (Object* button : buttons) {
    if (button) button->SetActive(false);
  }
  StartRoutine(ShowButtons());
}

void GameOverMobile::onFrame() {
  const Input* input = engine().GetService<Input>();
  if (!input || !input->GetKeyDown(Key::Space) || buttons.empty() || !buttons.front()) return;
  // The restart button takes the press, with its own dead time and sound.
  if (Button* restart = buttons.front()->GetComponentInChildren<Button>()) {
    restart->onPointerClick(PointerEvent{});
  }
}

Routine GameOverMobile::ShowButtons() {
  for (Object* button : buttons) {
    if (button) button->SetActive(true);
    co_await WaitForSeconds{hideButtonTimer};
  }
}

// With four buttons and 0.1 seconds between them, the last goes at about 0.3 and HideTime is 0.4,
// so the delayed action comes after the row is empty.
Routine GameOverMobile::HideButtons() {
  for (Object* button : buttons) {
    if (button) button->SetActive(false);
    co_await WaitForSeconds{hideButtonTimer};
  }
}

void GameOverMobile::ShowGameOverScreen(bool playSound) {
  StopSound("Roll");
  object().SetActive(true);
  SendHyperSpeedButtonAway();
  GameManager* game = GameManager::instance.get();
  if (game) game->HighscoreCheck(playSound);
  if (scoreText) ShowText(*scoreText, game ? game->score : 0, DefaultTextColor());
  StartRoutine(FadeTo(object().GetComponent<SpriteRenderer>(), 1, fadeInTime));
}

void GameOverMobile::SendHyperSpeedButtonAway() {
  HyperSpeedUI* button = engine().FindObjectOfType<HyperSpeedUI>();
  if (!button) return;
  using State = HyperSpeedUI::ButtonState;
  // Only a button that is in view or coming in is turned round; negating the speed of one already
  // leaving would send it back.
  if (button->buttonState == State::MovingInview || button->buttonState == State::Visable) {
    button->buttonState = State::MovingOutview;
    button->moveSpeed = -button->moveSpeed;
  }
}

void GameOverMobile::UpdateHighscore(int highscoreType, int score, bool newHighscore) {
  if (highscoreType < 0 || highscoreType >= static_cast<int>(highscoreTexts.size())) {
    Log::Error("screens", "GameOverMobile: no highscore text for leaderboard " +
                              std::to_string(highscoreType));
    return;
  }
  PixelText* text = highscoreTexts[static_cast<size_t>(highscoreType)].get();
  if (!text) return;
  LeaderboardScore* beaten = text->object().GetComponent<LeaderboardScore>();
  // The beaten mark sticks, so a later update for the same text keeps the highlight colour even
  // when newHighscore is false.
  if (newHighscore || (beaten && beaten->highscoreBeaten)) {
    if (beaten) beaten->highscoreBeaten = true;
    ShowText(*text, score, newHighscoreColor);
  } else {
    ShowText(*text, score, DefaultTextColor());
  }
}

void GameOverMobile::ShowText(PixelText& text, int score, Color color) {
  text.SetText(FormatScore(score), color);
  // The font's characters come on their own layer; the numbers belong on the backdrop's.
  if (const SpriteRenderer* backdrop = object().GetComponent<SpriteRenderer>()) {
    text.SetSoringLayer(backdrop->sortingLayerName());
  }
}

void GameOverMobile::ReturnTexts() {
  for (const Ref<PixelText>& text : highscoreTexts) {
    if (text) text->ReturnCharactersToPool();
  }
  if (scoreText) scoreText->ReturnCharactersToPool();
}

void GameOverMobile::DoRestart() {
  // With quick restart on, RestartRun loads the scene in this same step, so the texts have to be
  // returned before it.
  ReturnTexts();
  StartRoutine(HideButtons());
  RestartRun(engine(), HideTime());
}

void GameOverMobile::OnMainMenuButton() {
  ReturnTexts();
  if (object().activeInHierarchy()) StartRoutine(HideButtons());
  StopSound("Roll");
  if (LevelLoader* loader = LevelLoader::instance.get()) loader->LoadLevel("MainMenu", HideTime());
}

void GameOverMobile::OnLeaderboardButton() {
  // Checked before anything is hidden, so a player who can't reach the leaderboards keeps the
  // buttons.
  if (!LeaderboardsReachable(MessageBoxNoConnection.get())) return;
  StartRoutine(HideButtons());
  StartRoutine(OpenLeaderboardAfter(HideTime(), menuUI, leaderboards));
}

void GameOverMobile::OnSettingsButton() {
  // Looked up before the buttons go, because hiding them with no menu to open would leave the
  // player nothing to press.
  MenuUI* settings = settingsMenu ? settingsMenu->GetComponent<MenuUI>() : nullptr;
  if (!settings) {
    Log::Warning("screens", "GameOverMobile: no settings menu in the scene");
    return;
  }
  StartRoutine(HideButtons());
  StartRoutine(OpenMenuAfter(HideTime(), menuUI, settings));
}

}  // namespace qm
