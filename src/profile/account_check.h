// The first scene's decision: a player who has not accepted the licence goes to "EULA", every
// other player to "MainMenu"; a banned account stays here and reads why. The check logs in
// without creating an account, so a device whose account is gone is seen (1001).
#pragma once

#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/net/net.h"

namespace qm {

class PixelText;

class AccountCheck : public Component {
 public:
  static constexpr char SCENE_EULA[] = "EULA";
  static constexpr char SCENE_MAINMENU[] = "MainMenu";
  static constexpr int kAccountNotFound = 1001;
  static constexpr int kAccountBanned = 1002;

  // The lines of text on the first scene, top to bottom; the ban message goes here, one line
  // of it ("\n" separated) per text. Scene-configured.
  std::vector<Ref<PixelText>> loadingText;
  // How many pixel-font pixels a line may take before it is cut (the narrowest view).
  int maxLinePixels = 0;  // scene-configured; 0: no cut

  void onCreate() override;
  void onStart() override;

  // The text shown, lines joined with "\n".
  const std::string& shownText() const { return shown_; }

 private:
  void AccountExists();
  void OnAccountExists();
  void OnAccountError(const net::ApiError& error);
  void LoadScene(const char* scene);
  void SetLoadingText(const std::string& text);

  net::ApiCall check_;  // dropped with the scene: a late answer then does nothing
  std::string shown_;
  bool leaving_ = false;
};

}  // namespace qm
