/*
 * Runs the licence scene's buttons, which are bound by name. Which window is open is not stored
 * but read from the windows' active flags by openWindow. ShowWindow and OnOkayButton are a pair:
 * the first disables Accept, the second enables it again, so windows should be opened and closed
 * through them.
 */
#include "profile/uela_scene_ui.h"

#include "platform/input/input.h"
#include "platform/render/rich_text.h"
#include "platform/store/store.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "scenes/level_loader.h"
#include "ui/button.h"

namespace qm {

UELASceneUI::UELASceneUI() {
  BindMethod("OnTermsButton", [this] { OnTermsButton(); });
  BindMethod("OnPrivacyButton", [this] { OnPrivacyButton(); });
  BindMethod("OnUELAButton", [this] { OnUELAButton(); });
  BindMethod("OnOkayButton", [this] { OnOkayButton(); });
  BindMethod("OnAcceptButton", [this] { OnAcceptButton(); });
}

void UELASceneUI::onStart() {
  const SettingsStore* store = engine().GetService<SettingsStore>();
  if (store && SettingsStoreExtra::GetBool(*store, keys::kLicenceAccepted, false)) {
    Log::Info("profile", "EULA Accepted go to Main Menu");
  }
}

void UELASceneUI::onFrame() {
  const Input* input = engine().GetService<Input>();
  Object* window = openWindow();
  // Cancel and scrolling matter only while a window is open.
  if (!input || !window) return;
  if (input->GetButtonDown("Cancel")) {
    OnOkayButton();
    return;
  }
  const float axis = input->GetAxis("Vertical");
  if (axis == 0) return;
  if (RichText* text = window->GetComponentInChildren<RichText>()) {
    // A positive axis lowers the scroll offset. Held at 1 for half a second it moves the text 90 *
    // 0.5 = 45 pixels, whatever the frame rate.
    text->SetScroll(text->scroll() - axis * kKeyScrollSpeed * engine().deltaTime());
  }
}

void UELASceneUI::OnTermsButton() { ShowWindow(termsOfUseWindow); }

void UELASceneUI::OnPrivacyButton() { ShowWindow(privacyPolicyWindow); }

void UELASceneUI::OnUELAButton() { ShowWindow(uelaWindow); }

void UELASceneUI::ShowWindow(Object* window) {
  if (Button* accept = acceptButton.get()) accept->ToggleInteractable(false);
  if (window) window->SetActive(true);
  if (Object* backdrop = backgroundWindow) backdrop->SetActive(true);
}

void UELASceneUI::OnOkayButton() {
  // Hides all of them, so it need not know which one was open.
  for (Object* window : {termsOfUseWindow, privacyPolicyWindow, uelaWindow, backgroundWindow}) {
    if (window) window->SetActive(false);
  }
  if (Button* accept = acceptButton.get()) accept->ToggleInteractable(true);
}

void UELASceneUI::OnAcceptButton() {
  // A press that reaches here while a window is open (a key, a script) does not count.
  if (openWindow()) return;
  // Disabled first, so a second press cannot start the load again.
  if (Button* accept = acceptButton.get()) accept->ToggleInteractable(false);
  if (LevelLoader* loader = LevelLoader::instance.get()) {
    loader->LoadLevel(kNextScene);
  } else {
    Log::Error("profile", "UELASceneUI: no scene loader; cannot go on to \"MainMenu\"");
  }
  if (SettingsStore* store = engine().GetService<SettingsStore>()) {
    SettingsStoreExtra::SetBool(*store, keys::kLicenceAccepted, true);
    // Saved now: a game closed or killed before the next save would ask again.
    (void)store->Save();
  }
}

// The backdrop is left out, as it is no window of its own. If several are active, the first in
// this order is returned.
Object* UELASceneUI::openWindow() const {
  for (Object* window : {termsOfUseWindow, privacyPolicyWindow, uelaWindow}) {
    if (window && window->activeSelf()) return window;
  }
  return nullptr;
}

}  // namespace qm
