// Pausing a run: Escape, P or the pad's Start, or the window losing focus or being minimised,
// stops game time (no physics, no timed waits, the level and the glimmet hold), silences the
// effects and ducks the music, and shows the pause panel with Continue, Restart and Main menu.
// Continuing counts down (in real time) before game time runs again, so the player is not
// thrown straight into a pit. Only a run in progress pauses: a focus loss during the start
// countdown or a scene change pauses once the run is under way, if the window is still away.
#pragma once

#include <string>

#include "platform/core/core.h"

namespace qm {

class MenuUI;
class PixelText;

class PauseScreen : public Component {
 public:
  enum class State { Running, Paused, Resuming };

  static inline Instance<PauseScreen> instance;

  Object* panel = nullptr;       // inactive until paused; scene-configured
  Ref<MenuUI> panelMenu;         // the panel as a menu, which the settings pages go back to
  Ref<MenuUI> settingsMenu;      // the settings menu's main page (optional)
  Ref<PixelText> titleText;      // "Paused", on the panel; scene-configured
  std::string textLayer;         // the sorting layer of the panel's texts; scene-configured
  Ref<PixelText> countdownText;  // the numbers of the resume countdown; scene-configured
  float resumeCountdown = 1.5f;  // seconds of real time from Continue to the run
  int countdownSteps = 3;        // "3", "2", "1"
  float musicDuck = -12;         // decibels the music drops while paused

  void onCreate() override;
  void onFrame() override;
  void onDisable() override;

  void Pause();
  // Starts the countdown back into the run.
  void Resume();
  void OnContinueButton() { Resume(); }
  void OnRestartButton();
  void OnMainMenuButton();
  // The settings pages over the paused run; closing them comes back to the panel.
  void OnSettingsButton();

  State state() const { return state_; }
  bool paused() const { return state_ != State::Running; }

 private:
  bool CanPause() const;
  void EndPause();
  void SilenceSounds(bool silent);
  void ShowCount(int n);

  State state_ = State::Running;
  float remaining_ = 0;
  int shownCount_ = -1;
  bool focusPausePending_ = false;
  bool silenced_ = false;
  float sfxBefore_ = 0;
  float musicBefore_ = 0;
};

}  // namespace qm
