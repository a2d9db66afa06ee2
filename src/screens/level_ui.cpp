/*
 * Writes the score into the digit sprites and switches the other HUD parts on request. Scene
 * references that are not set are skipped.
 */
#include "screens/level_ui.h"

#include <cmath>
#include <string>

#include "run/game_manager.h"
#include "ui/close_button.h"
#include "ui/message_box.h"

namespace qm {

void LevelUI::onCreate() { instance = this; }

void LevelUI::onStart() { StartRoutine(LateStart()); }

Routine LevelUI::LateStart() {
  // Reading isTutorial at the end of the frame lets a value set during this frame's start
  // callbacks count.
  co_await EndOfFrame{};
  if (GameManager::instance && GameManager::instance->isTutorial && closeButton) {
    closeButton->ShowCloseButton();
  }
}

void LevelUI::UpdateScore(int score) {
  // A refused score leaves the digits already on screen.
  if (score < 0 || score > 99999) {
    Log::Warning("screens",
                 "LevelUI: score " + std::to_string(score) + " does not fit five digits");
    return;
  }
  // Works from the highest place down, removing each digit's value: 305 gives 0, 0, 3, then 5 is
  // left and gives 0, 5.
  for (int i = 4; i >= 0; --i) {
    const float a = std::pow(10.0f, static_cast<float>(i));
    const int d = static_cast<int>(std::floor(static_cast<float>(score) / a));
    if (static_cast<size_t>(i) < ScoreDigits.size() && ScoreDigits[static_cast<size_t>(i)] &&
        static_cast<size_t>(d) < Digits.size()) {
      ScoreDigits[static_cast<size_t>(i)]->SetSprite(Digits[static_cast<size_t>(d)]);
    }
    score -= static_cast<int>(a * static_cast<float>(d));
  }
}

void LevelUI::TogglePowerbarHighlight(bool turnOn) {
  if (powerbarHighlightAnimation) powerbarHighlightAnimation->SetActive(turnOn);
}

void LevelUI::ShowTutorialEndMessageBox() {
  if (tutorialMessageWindow) tutorialMessageWindow->ShowWindow();
}

}  // namespace qm
