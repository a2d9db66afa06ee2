/*
 * Moves a run through its states and keeps its score. SetGameState() stores each change and
 * announces it; onFrame() takes the run from Starting through Countdown to Running, while the
 * pause, tutorial, finish and restart methods set their states when called. AddPoints() feeds the
 * milestone sounds and the display, and HighscoreCheck() compares the total with the profile's
 * boards. Other managers are looked up at each use and skipped when absent.
 */
#include "run/game_manager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "audio/sounds.h"
#include "platform/core/object_pool.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/hyper_speed_ui.h"
#include "player/player.h"
#include "profile/player_properties.h"
#include "profile/playfab_manager.h"
#include "profile/store_keys.h"
#include "run/level_manager.h"
#include "scenes/level_loader.h"
#include "scenes/transition_manager.h"
#include "screens/game_over_mobile.h"
#include "screens/level_ui.h"
#include "screens/points_gained_on_screen_text.h"
#include "ui/char_loader.h"
#include "ui/pixel_text.h"

namespace qm {

// The score display has five digits.
constexpr int kMaxDisplayedScore = 99999;

const char* GameStateName(GameState state) {
  switch (state) {
    case GameState::Paused:
      return "Paused";
    case GameState::Starting:
      return "Starting";
    case GameState::Countdown:
      return "Countdown";
    case GameState::Running:
      return "Running";
    case GameState::Finished:
      return "Finished";
    case GameState::TapAndPickupTutorialPause:
      return "TapAndPickupTutorialPause";
    case GameState::SwipeTutorialPause:
      return "SwipeTutorialPause";
  }
  // Reached only for a value outside the enumeration.
  return "Paused";
}

// Setting the current state again raises nothing. The field is written before the event, so
// listeners that ask gameState() already see the new state.
void GameManager::SetGameState(GameState state) {
  if (state == curGameState) return;
  curGameState = state;
  OnGameStateChange.Raise(state);
}

void GameManager::onCreate() {
  // Only the holder of the instance sets itself up; onStart() and onFrame() repeat the test so
  // that a duplicate stays idle.
  if (!instance.Claim(*this)) return;
  BindMethod("Restart", [this] { Restart(); });
  BindMethod("ContinueTutorial", [this] { ContinueTutorial(); });
  SetGameState(GameState::Starting);
  if (SettingsStore* store = engine().GetService<SettingsStore>()) {
    highscore = store->GetInt(keys::kHighscore, highscore);
  }
}

void GameManager::onStart() {
  if (instance.get() != this) return;
  player = engine().FindObjectOfType<Player>();
  if (leaderboard) leaderboard->SetActive(false);
  if (Camera* main = Camera::main(engine()))
    cam = main->object().GetComponent<PixelPerfectCamera>();
}

void GameManager::SetUpscale(bool on) {
  if (cam) cam->SetUpscaleRT(on);
}

// Searches again whenever the reference is empty, so a player missing at onStart() can still be
// found. The result may be null.
Player* GameManager::FindPlayer() {
  if (!player) player = engine().FindObjectOfType<Player>();
  return player.get();
}

void GameManager::onFrame() {
  if (instance.get() != this) return;
  // Nothing advances during a scene transition, so the countdown begins only once it is over.
  if (const TransitionManager* t = TransitionManager::instance.get(); t && t->TransitionRunning())
    return;
  if (curGameState == GameState::Finished) return;
  if (curGameState == GameState::Starting) {
    // With m_TimeToStart at 3 and the clock at 10, the countdown ends on the first frame later
    // than 13.
    m_StartTimer = engine().time() + m_TimeToStart;
    SetGameState(GameState::Countdown);
    // Holds the level still until the run starts below.
    if (LevelManager* level = LevelManager::instance.get()) level->SetLevelSpeed(0);
  }
  if (curGameState == GameState::Countdown && engine().time() > m_StartTimer) {
    SetUpscale(false);
    SetGameState(GameState::Running);
    if (Player* p = FindPlayer()) p->StartPlayerAnimationAndMovement();
    if (LevelManager* level = LevelManager::instance.get()) level->SetDefaultLevelSpeed();
  }
}

// Halts the player and announces the state, but leaves the level speed as it is.
void GameManager::PauseGame() {
  SetGameState(GameState::Paused);
  PausePlayerControl();
}

void GameManager::TapPauseTutorial() {
  SetGameState(GameState::TapAndPickupTutorialPause);
  PausePlayerControl();
}

void GameManager::SwipePauseTutorial() {
  SetGameState(GameState::SwipeTutorialPause);
  PausePlayerControl();
}

// Goes straight back to Running without a new countdown, even when no player is found.
void GameManager::ContinueTutorial() {
  SetGameState(GameState::Running);
  Player* p = FindPlayer();
  if (!p) {
    Log::Warning("run", "player not found");
    return;
  }
  p->StartPlayerAnimationAndMovement();
}

void GameManager::PausePlayerControl() {
  if (Player* p = FindPlayer()) p->SetPlayerAnimationAndMovement(false);
}

// Once the state is Finished, AddPoints() ignores further points, so the final score stays fixed.
// The upscaling switched off at the start of play comes back on.
void GameManager::FinishGame() {
  SetGameState(GameState::Finished);
  SetUpscale(true);
  PausePlayerControl();
  ResetPointsGainedVisuals();
}

void GameManager::Restart() {
  score = 0;
  m_StartTimer = engine().time() + m_TimeToStart;
  SetGameState(GameState::Starting);
  ResetPointsGainedVisuals();
  StopSound("Roll");
  if (LevelLoader* loader = LevelLoader::instance.get()) {
    // The loader is preferred; the direct engine call serves a scene that has none.
    loader->LoadLevel("Game");
  } else {
    engine().LoadScene("Game");
  }
}

void GameManager::AddPoints(int points) {
  if (curGameState == GameState::Finished || isTutorial) return;
  // The score keeps counting past the display and saturates where an int ends, never wraps.
  const int next = static_cast<int>(std::clamp<int64_t>(static_cast<int64_t>(score) + points,
                                                        std::numeric_limits<int>::min(),
                                                        std::numeric_limits<int>::max()));
  // Has to run before score is overwritten, as it compares the old total with the new one.
  CheckScoreSoundPlay(score, next);
  score = next;
  // Beyond the limit the display keeps its last text: going from 99990 to 100010 leaves 99990 on
  // screen while score counts on.
  if (score <= kMaxDisplayedScore) {
    if (LevelUI* ui = LevelUI::instance.get()) ui->UpdateScore(score);
  }
}

// Draws the popup only; the score itself changes through AddPoints().
void GameManager::PointsGainedOnScreen(int points, Vec3 pos) {
  if (isTutorial || !pointsGainedTextPool) return;
  if (!CharLoader::instance) {
    // Without the font loader (a scene started without the survivors) there is nothing to draw.
    if (!warnedNoFont_) Log::Warning("run", "GameManager: no font loader; points popups are off");
    // Limits the warning to one for this object, however many popups are skipped.
    warnedNoFont_ = true;
    return;
  }
  Object& popup = pointsGainedTextPool->GetObject();
  if (auto* text = popup.GetComponent<PointsGainedOnScreenText>()) text->ShowPoints(points, pos);
}

void GameManager::ResetPointsGainedVisuals() {
  for (Object* child : object().children()) {
    PixelText* text = child->GetComponent<PixelText>();
    if (!text) {
      Log::Error("run", "GameManager: child " + child->name() + " carries no pixel text");
      // One wrong child must not keep the others from returning their characters.
      continue;
    }
    text->ReturnCharactersToPool();
  }
}

void GameManager::CheckScoreSoundPlay(int lastScore, int newScore) {
  struct Milestone {
    int step;
    const char* sound;
  };
  // Must stay in descending order: crossing 1000 also crosses 500 and 100, and only the first
  // match is played.
  static constexpr Milestone kMilestones[] = {
      {10000, "10000Points"}, {1000, "1000Points"}, {500, "500Points"}, {100, "100Points"}};
  for (const Milestone& m : kMilestones) {
    // A milestone is crossed when the whole-number quotient changes. From 480 to 510 the quotient
    // by 500 goes from 0 to 1, so "500Points" plays.
    if (lastScore / m.step != newScore / m.step) {
      PlayOneShotSound(m.sound);
      return;
    }
  }
}

// With playSounds false this still updates the boards and the game over screen, but neither saves
// the highscore nor sends the score. Without a profile there are no boards, so the run counts as
// not won.
void GameManager::HighscoreCheck(bool playSounds) {
  bool any = false;
  PlayerProperties* profile = PlayerProperties::instance.get();
  const size_t boards = profile ? profile->scores.size() : 0;
  for (size_t n = 0; n < boards; ++n) {
    // The call stands left of || so that it runs for every board; the other way round, boards
    // after the first beaten one would be skipped.
    any = CompareScores(score, profile->scores[n], static_cast<int>(n)) || any;
  }
  if (!playSounds) return;
  if (!any) {
    PlaySound("GameOver");
    return;
  }
  // Beating a board does not imply beating the stored highscore, so that is tested separately.
  if (score > highscore) {
    highscore = score;
    if (SettingsStore* store = engine().GetService<SettingsStore>()) {
      store->SetInt(keys::kHighscore, highscore);
      (void)store->Save();  // a failed save is logged by the store; the run goes on
    }
  }
  // The boards hear of the run, and the standings are read again once they have.
  if (PlayfabManager* playfab = PlayfabManager::instance.get()) {
    playfab->SendLeaderBoard(score);
    playfab->Invoke("GetAllLeaderboardsForPlayer", 2.0f);
  }
  PlaySound("Win");
}

// Only a strictly higher score wins; a tie does not. A win is written into the profile, so
// checking the same run again finds a tie and returns false.
bool GameManager::CompareScores(int runScore, int leaderboardScore, int leaderboardNumber) {
  PlayerProperties* profile = PlayerProperties::instance.get();
  if (runScore > leaderboardScore) {
    if (profile && leaderboardNumber >= 0 &&
        leaderboardNumber < static_cast<int>(profile->scores.size())) {
      profile->scores[static_cast<size_t>(leaderboardNumber)] = runScore;
    }
    if (m_GameOverScreen) m_GameOverScreen->UpdateHighscore(leaderboardNumber, runScore, true);
    return true;
  }
  if (m_GameOverScreen)
    m_GameOverScreen->UpdateHighscore(leaderboardNumber, leaderboardScore, false);
  return false;
}

void GameManager::ResetHighscore() {
  SettingsStore* store = engine().GetService<SettingsStore>();
  if (!store) return;
  store->SetInt(keys::kHighscore, 0);
  store->SetInt(keys::kOpenLeaderboardPickedUp, 0);
  (void)store->Save();
}

// The level speeds up even if the player or the main camera is missing; the player's own part
// needs both.
void GameManager::ActivateHyperSpeed() {
  if (LevelManager* level = LevelManager::instance.get()) level->SetLevelSpeed(hyperspeedValue);
  Player* p = FindPlayer();
  const Camera* main = Camera::main(engine());
  if (p && main) p->ActivateHyperSpeed(main->transform().position());
}

void GameManager::ShowHyperspeedButton() {
  if (hyperSpeedButton) hyperSpeedButton->ShowButton();
}

void GameManager::HideHyperspeedButton() {
  if (hyperSpeedButton) hyperSpeedButton->HideButton();
}

}  // namespace qm
