// The licence scene "EULA": the terms of use, the privacy policy and the licence agreement in
// windows over a backdrop, and the Accept button, which stores the acceptance ("UELA") and
// leads on to "MainMenu". The Accept button cannot be pressed while a window is open; Escape
// (pad B) closes an open window as Okay does, and the up and down keys (the stick) scroll its
// text.
#pragma once

#include "platform/core/core.h"

namespace qm {

class Button;

class UELASceneUI : public Component {
 public:
  static constexpr char kNextScene[] = "MainMenu";
  static constexpr float kKeyScrollSpeed = 90;  // text pixels a second with a key held

  Object* termsOfUseWindow = nullptr;     // scene-configured
  Object* privacyPolicyWindow = nullptr;  // scene-configured
  Object* uelaWindow = nullptr;           // scene-configured
  Object* backgroundWindow = nullptr;     // scene-configured: the backdrop behind an open window
  Ref<Button> acceptButton;               // scene-configured

  UELASceneUI();

  void onStart() override;
  void onFrame() override;

  void OnTermsButton();
  void OnPrivacyButton();
  void OnUELAButton();
  void OnOkayButton();
  void OnAcceptButton();

  // The window shown now (null when none).
  Object* openWindow() const;

 private:
  void ShowWindow(Object* window);
};

}  // namespace qm
