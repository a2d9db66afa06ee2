// The touch game-over screen of the "Game" scene: a backdrop that fades in, the run's score,
// the four highscores, and buttons that appear one after another. Every button first hides
// the buttons one by one and only then acts.
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class MenuUI;
class MessageBox;
class PixelText;

// Scores as the screens show them: at least five digits, with leading zeros.
std::string FormatScore(int score);

// A run's restart as the game-over and pause screens ask for it. With "QuickRestart" on (the
// default) the level reloads at once, without the closing panels, and the new run's countdown
// is short; off, the game manager's Restart after `delay` seconds, as designed.
void RestartRun(Engine& engine, float delay);
bool QuickRestartOn(const Engine& engine);

// The backdrop fade both game-over screens use: white, alpha from its current value towards
// aValue over aTime seconds; it stops short of the last step, as the screens always have.
Routine FadeTo(SpriteRenderer* backdrop, float aValue, float aTime);

class GameOverMobile : public Component {
 public:
  Object* leaderboards = nullptr;          // the leaderboard menu
  Object* settingsMenu = nullptr;          // the settings menu (carries a MenuUI)
  Ref<MessageBox> MessageBoxNoConnection;  // shown for leaderboards while offline
  float fadeInTime = 0;                    // seconds
  Ref<PixelText> scoreText;
  std::vector<Ref<PixelText>> highscoreTexts;  // indexed by leaderboard type
  Color newHighscoreColor;
  Ref<MenuUI> menuUI;
  std::vector<Object*> buttons;  // in the order they appear and leave
  float hideButtonTimer = 0;     // seconds between two buttons

  GameOverMobile();

  void onEnable() override;
  // Space restarts at once, as a press of the restart button would (after its dead time);
  // Enter and the pad's A press the chosen button (the restart button until another is chosen).
  void onFrame() override;

  void ShowGameOverScreen(bool playSound);
  void UpdateHighscore(int highscoreType, int score, bool newHighscore);

  void OnRestartButton() { DoRestart(); }
  void OnMainMenuButton();
  void OnLeaderboardButton();
  void OnSettingsButton();

  // The hide time H: every leaving action waits this long.
  float HideTime() const { return hideButtonTimer * static_cast<float>(buttons.size()); }

 private:
  void DoRestart();
  void ReturnTexts();
  void ShowText(PixelText& text, int score, Color color);
  void SendHyperSpeedButtonAway();
  Routine ShowButtons();
  Routine HideButtons();
};

}  // namespace qm
