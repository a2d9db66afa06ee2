// The keyboard and controller game-over screen: the score and the local highscore in digit
// sprites, a picture that slides into view, and three entries (restart, main menu, quit)
// chosen with "Vertical" and taken with "Submit".
#pragma once

#include <vector>

#include "platform/core/core.h"
#include "platform/render/render.h"

namespace qm {

class GameOver : public Component {
 public:
  std::vector<const Sprite*> MenuSelect;  // the picture with entry i highlighted
  int menuHighlighted = 0;
  float StartTime = 0;               // game time from which it slides and takes input
  float DelayBeforeScroll = 0;       // seconds
  float FadeInTime = 0;              // seconds
  float MoveSpeed = 0;               // smoothing time of the slide, seconds
  Object* GameOverScreen = nullptr;  // the object that slides
  Vec3 TargetGameOverScreen;
  Vec3 Velocity;
  std::vector<Ref<SpriteRenderer>> ScoreDigits;      // index 0 = ones
  std::vector<Ref<SpriteRenderer>> HighScoreDigits;  // index 0 = ones
  std::vector<const Sprite*> Digits;                 // glyphs 0 to 9

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  void ShowGameOverScreen();
  void HideGameOverScreen();

 private:
  void DrawDigits(const std::vector<Ref<SpriteRenderer>>& places, int value) const;
  void ReadInput();
};

// The end of a run: the keyboard screen when the run was last played with keys or a pad and
// the scene has that screen, otherwise the touch screen (with sounds, saving and posting).
void ShowRunEndScreen(Engine& engine);

}  // namespace qm
