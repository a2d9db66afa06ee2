// The state machine of one run and the keeper of its score: the countdown, the start, tutorial
// pauses, game over, points with their milestone sounds, and the highscore check.
#pragma once

#include <string_view>

#include "platform/core/core.h"
#include "run/game_state.h"

namespace qm {

class Player;
class ObjectPool;
class PixelPerfectCamera;
class HyperSpeedUI;
class GameOverMobile;

class GameManager : public Component {
 public:
  GameState curGameState = GameState::Paused;  // read and written through gameState()
  GameStateChange OnGameStateChange;
  float m_StartTimer = 0;                      // game time at which the countdown ends
  float m_TimeToStart = 0;                     // seconds; scene-configured
  GameOverMobile* m_GameOverScreen = nullptr;  // scene-configured
  Ref<Player> player;
  int score = 0;
  int highscore = 0;
  ObjectPool* pointsGainedTextPool = nullptr;  // scene-configured
  Object* leaderboard = nullptr;               // scene-configured
  bool isTutorial = false;                     // scene-configured
  static inline Instance<GameManager> instance;
  PixelPerfectCamera* cam = nullptr;
  HyperSpeedUI* hyperSpeedButton = nullptr;  // scene-configured
  float hyperspeedValue = 0;                 // world units per second; scene-configured

  GameState gameState() const { return curGameState; }
  void SetGameState(GameState state);

  bool IsGameFinished() const { return curGameState == GameState::Finished; }
  bool GameStarted() const { return curGameState == GameState::Running; }
  bool IsGamePaused() const { return curGameState != GameState::Running; }

  void PauseGame();
  void TapPauseTutorial();
  void SwipePauseTutorial();
  void ContinueTutorial();
  void PausePlayerControl();
  void FinishGame();
  void Restart();
  void AddPoints(int points);
  void PointsGainedOnScreen(int points, Vec3 pos);
  void ResetPointsGainedVisuals();
  void CheckScoreSoundPlay(int lastScore, int newScore);
  void HighscoreCheck(bool playSounds);
  bool CompareScores(int score, int leaderboardScore, int leaderboardNumber);
  void ResetHighscore();
  void ActivateHyperSpeed();
  void ShowHyperspeedButton();
  void HideHyperspeedButton();

  void onCreate() override;
  void onStart() override;
  void onFrame() override;

  // Drops collected in this run, for the run summary; the drops report their pickups.
  void DropCollected() { ++dropsCollected_; }
  int dropsCollected() const { return dropsCollected_; }

 private:
  Player* FindPlayer();
  int dropsCollected_ = 0;
  bool warnedNoFont_ = false;
  void SetUpscale(bool on);
};

}  // namespace qm
