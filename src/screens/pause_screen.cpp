/*
 * Drives the pause as a state machine: Running to Paused, Paused to Resuming, and from there back
 * to Running or to Paused again. onFrame reads the input and makes these moves, while the buttons
 * call the same methods. Pause and EndPause are the pair that stops and restarts game time and
 * silences and restores the mixer, so each way out of a pause goes through EndPause.
 */
#include "screens/pause_screen.h"

#include <cmath>
#include <string>

#include "audio/audio_manager.h"
#include "audio/mixer_group_extensions.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "run/game_manager.h"
#include "scenes/level_loader.h"
#include "scenes/transition_manager.h"
#include "screens/game_over_mobile.h"
#include "ui/menu_ui.h"
#include "ui/pixel_text.h"

namespace qm {

void PauseScreen::onCreate() {
  // A second screen removes itself while the first one lives; an instance whose object is already
  // destroyed is replaced.
  if (instance && instance.get() != this && !instance->object().destroyed()) {
    engine().Destroy(object());
    return;
  }
  instance = this;
  if (panel) panel->SetActive(false);
}

// The two tutorial waits count as a run in progress. Pause itself does not check this, so a caller
// must.
bool PauseScreen::CanPause() const {
  const GameManager* game = GameManager::instance.get();
  if (!game) return false;
  const GameState s = game->gameState();
  if (s != GameState::Running && s != GameState::TapAndPickupTutorialPause &&
      s != GameState::SwipeTutorialPause) {
    return false;
  }
  const TransitionManager* transition = TransitionManager::instance.get();
  return !(transition && transition->TransitionRunning());
}

void PauseScreen::onFrame() {
  const Input* input = engine().GetService<Input>();
  if (!input) return;
  const bool pressed = input->GetButtonDown("Pause");
  if (input->focusLostThisFrame()) focusPausePending_ = true;
  // Getting the focus back cancels a pause that was still waiting for CanPause.
  if (input->focused()) focusPausePending_ = false;
  switch (state_) {
    case State::Running:
      if ((pressed || focusPausePending_) && CanPause()) Pause();
      break;
    case State::Paused:
      // While a settings page is over the panel, Escape is the page's (it goes back).
      if (panel && !panel->activeSelf()) break;
      if (pressed || input->GetButtonDown("Cancel")) Resume();
      break;
    case State::Resuming: {
      // Pressing pause or losing the focus during the countdown returns to the panel, and the next
      // Resume counts from the full time.
      if (pressed || focusPausePending_) {
        Pause();
        break;
      }
      // Game time stands still here, so the countdown needs the unscaled time.
      remaining_ -= engine().unscaledDeltaTime();
      if (remaining_ <= 0) {
        EndPause();
        break;
      }
      // With 1.5 seconds and 3 steps, a step is 0.5: 1.2 seconds left shows 3, 0.9 shows 2 and 0.1
      // shows 1.
      const float step = resumeCountdown / static_cast<float>(std::max(1, countdownSteps));
      ShowCount(static_cast<int>(std::ceil(remaining_ / step)));
      break;
    }
  }
  // A waiting focus loss is kept only while running; otherwise it would pause the run again after
  // it resumes.
  focusPausePending_ = focusPausePending_ && state_ == State::Running;
}

void PauseScreen::Pause() {
  // Coming from Resuming, the sounds are still silenced.
  if (state_ == State::Running) SilenceSounds(true);
  state_ = State::Paused;
  engine().SetPaused(true);
  ShowCount(0);
  if (panel) panel->SetActive(true);
  // The title is written only while it has no characters, so later pauses reuse it.
  if (titleText && titleText->chars.empty()) {
    titleText->SetText("Paused");
    if (!textLayer.empty()) titleText->SetSoringLayer(textLayer);
  }
}

void PauseScreen::Resume() {
  // A second press during the countdown does not restart it.
  if (state_ != State::Paused) return;
  if (panel) panel->SetActive(false);
  state_ = State::Resuming;
  remaining_ = resumeCountdown;
  shownCount_ = -1;
}

void PauseScreen::EndPause() {
  if (panel) panel->SetActive(false);
  ShowCount(0);
  engine().SetPaused(false);
  SilenceSounds(false);
  state_ = State::Running;
}

void PauseScreen::OnRestartButton() {
  // Ends the pause before the restart, so the new run does not begin with game time stopped or the
  // sounds silenced.
  EndPause();
  RestartRun(engine(), 0);
}

void PauseScreen::OnMainMenuButton() {
  EndPause();
  if (AudioManager* audio = AudioManager::instance.get()) audio->Stop("Roll");
  if (LevelLoader* loader = LevelLoader::instance.get()) {
    loader->LoadLevel("MainMenu");
  } else {
    engine().LoadScene("MainMenu");
  }
}

void PauseScreen::onDisable() {
  // The scene goes (or the screen with it): the engine must not stay paused.
  if (state_ != State::Running) EndPause();
}

void PauseScreen::ShowCount(int n) {
  // The countdown calls this every frame; the text is rebuilt only when the number changes.
  if (n == shownCount_ || !countdownText) return;
  shownCount_ = n;
  if (n <= 0) {
    countdownText->ReturnCharactersToPool();
  } else {
    countdownText->SetText(std::to_string(n));
  }
}

void PauseScreen::SilenceSounds(bool silent) {
  AudioManager* audio = AudioManager::instance.get();
  // Silencing twice would save the silenced levels as the ones to restore.
  if (!audio || !audio->mixer || silent == silenced_) return;
  audio::Mixer& mixer = *audio->mixer;
  const std::string_view sfx = MixerGroupExtensions::GetString(MixerGroup::SFX);
  const std::string_view music = MixerGroupExtensions::GetString(MixerGroup::Music);
  // The mixer only: the stored volumes stay as the player set them.
  if (silent) {
    sfxBefore_ = mixer.GetFloat(sfx).value_or(0);
    // The duck is relative: music at -5 dB with musicDuck -12 plays at -17 dB.
    musicBefore_ = mixer.GetFloat(music).value_or(0);
    (void)mixer.SetFloat(sfx, audio::kSilenceDecibels);
    (void)mixer.SetFloat(music, musicBefore_ + musicDuck);
  } else {
    (void)mixer.SetFloat(sfx, sfxBefore_);
    (void)mixer.SetFloat(music, musicBefore_);
  }
  silenced_ = silent;
}

void PauseScreen::OnSettingsButton() {
  // The settings open only from the paused panel, not during the countdown.
  if (state_ != State::Paused || !settingsMenu) return;
  if (panelMenu) {
    panelMenu->CloseMenu();
  } else if (panel) {
    panel->SetActive(false);
  }
  settingsMenu->OpenMenu(panelMenu.get(), true);
}

}  // namespace qm
