/*
 * Shows the end-of-run screen and turns menu input into a restart, the main menu or quitting.
 * ShowRunEndScreen picks the screen by the last input source; ShowGameOverScreen then activates
 * the object, draws both scores, starts the fade and sets StartTime. Until that time passes,
 * onFrame neither slides the picture nor reads input.
 */
#include "screens/game_over.h"

#include <cmath>

#include "audio/sounds.h"
#include "platform/input/input.h"
#include "run/game_manager.h"
#include "scenes/level_loader.h"
#include "screens/game_over_mobile.h"

namespace qm {
namespace {

// Five places show at most this; a larger highscore would ask for a glyph past 9.
constexpr int kLargestShown = 99999;

}  // namespace

void GameOver::onCreate() {
  TargetGameOverScreen = transform().position();
  object().SetActive(false);
}

void GameOver::onStart() {
  if (SpriteRenderer* sr = object().GetComponent<SpriteRenderer>()) sr->SetColor({1, 1, 1, 0});
  StartTime = engine().time() + DelayBeforeScroll;
}

void GameOver::ShowGameOverScreen() {
  object().SetActive(true);
  StopSound("Roll");
  GameManager* game = GameManager::instance.get();
  if (game) {
    // Runs before the digits are drawn, so that a highscore it changes is the one shown.
    game->HighscoreCheck(true);
    DrawDigits(ScoreDigits, game->score);
    DrawDigits(HighScoreDigits, game->highscore);
  }
  const Camera* camera = Camera::main(engine());
  const float cameraX = camera ? camera->transform().position().x : 0;
  TargetGameOverScreen = {cameraX + 0.008f, 0.32f, 0};
  StartTime = engine().time() + DelayBeforeScroll;
  StartRoutine(FadeTo(object().GetComponent<SpriteRenderer>(), 1, FadeInTime));
}

void GameOver::HideGameOverScreen() {
  // FadeTo starts from the current alpha, so clearing it here lets the next showing fade in from
  // nothing.
  if (SpriteRenderer* sr = object().GetComponent<SpriteRenderer>()) sr->SetColor({1, 1, 1, 0});
  object().SetActive(false);
}

// Peels digits off from the ten-thousands down. 1234 gives 0, 1, 2, 3, 4 for places 4 to 0 and
// shows as 01234; a negative value shows as 00000. A missing place or glyph is skipped, while the
// rest is still reduced.
void GameOver::DrawDigits(const std::vector<Ref<SpriteRenderer>>& places, int value) const {
  int rest = mathf::Clamp(value, 0, kLargestShown);
  for (int i = 4; i >= 0; --i) {
    const float a = std::pow(10.0f, static_cast<float>(i));
    const int d = static_cast<int>(std::floor(static_cast<float>(rest) / a));
    if (static_cast<size_t>(i) < places.size() && places[static_cast<size_t>(i)] &&
        static_cast<size_t>(d) < Digits.size()) {
      places[static_cast<size_t>(i)]->SetSprite(Digits[static_cast<size_t>(d)]);
    }
    rest -= static_cast<int>(a * static_cast<float>(d));
  }
}

void GameOver::onFrame() {
  if (engine().time() <= StartTime) return;
  if (GameOverScreen) {
    Transform& t = GameOverScreen->transform();
    // SmoothDamp keeps its speed in Velocity between frames, so the member must persist for the
    // slide to stay smooth.
    t.SetPosition(mathf::SmoothDamp(t.position(), TargetGameOverScreen, Velocity, MoveSpeed,
                                    engine().deltaTime()));
  }
  if (object().activeInHierarchy()) ReadInput();
}

void GameOver::ReadInput() {
  const Input* input = engine().GetService<Input>();
  if (!input) return;
  if (input->GetButtonDown("Vertical")) {
    const float axis = input->GetAxis("Vertical");
    if (axis > 0) --menuHighlighted;
    if (axis < 0) ++menuHighlighted;
    PlaySound("MenuMove");
    // Clamping stops the highlight at both ends instead of wrapping: down on the last of three
    // entries goes from 2 to 3 and back to 2.
    menuHighlighted = mathf::Clamp(menuHighlighted, 0, static_cast<int>(MenuSelect.size()) - 1);
    if (menuHighlighted >= 0 && static_cast<size_t>(menuHighlighted) < MenuSelect.size()) {
      if (SpriteRenderer* sr = object().GetComponent<SpriteRenderer>()) {
        sr->SetSprite(MenuSelect[static_cast<size_t>(menuHighlighted)]);
      }
    }
  }
  // Space is the quick retry, whichever entry is highlighted.
  if (input->GetKeyDown(Key::Space) && !input->GetButtonDown("Submit")) {
    PlaySound("MenuClick");
    RestartRun(engine(), 0);
    return;
  }
  if (input->GetButtonDown("Submit")) {
    PlaySound("MenuClick");
    if (menuHighlighted == 2) {
      engine().Quit();
    } else if (menuHighlighted == 1) {
      if (LevelLoader* loader = LevelLoader::instance.get()) loader->LoadLevel("MainMenu");
    } else {
      RestartRun(engine(), 0);
    }
  }
}

void ShowRunEndScreen(Engine& engine) {
  const Input* input = engine.GetService<Input>();
  if (input && input->lastInputSource() == InputSource::KeyboardOrGamepad) {
    // The search includes inactive objects, because GameOver switches its own object off in
    // onCreate. If none is found, control falls through to the touch screen.
    if (GameOver* keyboard = engine.FindObjectOfType<GameOver>(true)) {
      keyboard->ShowGameOverScreen();
      return;
    }
  }
  if (GameOverMobile* touch = engine.FindObjectOfType<GameOverMobile>(true)) {
    touch->ShowGameOverScreen(true);
  }
}

}  // namespace qm
