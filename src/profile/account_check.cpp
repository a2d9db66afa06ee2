#include "profile/account_check.h"

#include "platform/device/device.h"
#include "platform/store/store.h"
#include "profile/store_keys.h"
#include "ui/char_loader.h"
#include "ui/pixel_text.h"

namespace qm {

void AccountCheck::onCreate() {
  // 1. A licence not yet accepted sends the player to it at once.
  const SettingsStore* store = engine().GetService<SettingsStore>();
  if (!store || store->GetInt(keys::kLicenceAccepted, 0) == 0) {
    Log::Info("profile", "Accept UELA");
    LoadScene(SCENE_EULA);
  }
  // 2. The check goes out now, ahead of the back-end client's own login.
  AccountExists();
}

void AccountCheck::onStart() {
  if (shown_.empty()) SetLoadingText("\nLoading");
}

void AccountCheck::AccountExists() {
  Log::Info("profile", "Checking if account exists");
  net::ClientApi* api = engine().GetService<net::ClientApi>();
  const Device* device = engine().GetService<Device>();
  if (!api || !device || device->deviceUniqueIdentifier().empty()) {
    // Offline from the start: nothing to ask; the game goes on (to the licence first when it
    // is not yet accepted).
    if (!leaving_) LoadScene(SCENE_MAINMENU);
    return;
  }
  check_ = api->LoginWithCustomID(
      {.CustomId = device->deviceUniqueIdentifier(),
       .CreateAccount = false,
       .GetPlayerProfile = true},
      [this](const net::LoginResult&) { OnAccountExists(); },
      [this](const net::ApiError& e) { OnAccountError(e); });
}

void AccountCheck::OnAccountExists() {
  if (leaving_) return;
  Log::Info("profile", "Account exist");
  LoadScene(SCENE_MAINMENU);
}

void AccountCheck::OnAccountError(const net::ApiError& error) {
  if (leaving_) return;  // the scene is on its way out; its answer counts for nothing
  if (error.errorCode == kAccountNotFound) {
    Log::Info("profile", "Account does not exist");
    if (SettingsStore* store = engine().GetService<SettingsStore>()) {
      store->SetInt(keys::kLicenceAccepted, 0);
      (void)store->Save();
    }
    LoadScene(SCENE_EULA);
    return;
  }
  if (error.errorCode == kAccountBanned) {
    // Whatever the details hold: no entry, an empty list, many entries (the last one shows).
    std::string text = "Account Banned!";
    for (const auto& [reason, texts] : error.errorDetails) {
      text = "Account Banned!\nReason: " + reason;
      if (!texts.empty()) text += "\nExpires: " + texts.front();
    }
    SetLoadingText(text);
    Log::Info("profile", text);
    return;
  }
  Log::Error("profile", "ERROR: " + error.Report());
  LoadScene(SCENE_MAINMENU);
}

void AccountCheck::LoadScene(const char* scene) {
  leaving_ = true;
  if (engine().HasScene(scene)) {
    engine().LoadScene(scene);
    return;
  }
  // A build without the licence scene goes on to the main menu.
  Log::Warning("profile", std::string("AccountCheck: no scene \"") + scene + "\"; going to \"" +
                              SCENE_MAINMENU + "\"");
  engine().LoadScene(SCENE_MAINMENU);
}

void AccountCheck::SetLoadingText(const std::string& text) {
  shown_.clear();
  const CharLoader* font = CharLoader::instance.get();
  size_t begin = 0;
  for (size_t i = 0; i < loadingText.size(); ++i) {
    std::string line;
    if (begin <= text.size()) {
      const size_t end = text.find('\n', begin);
      line = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
      begin = end == std::string::npos ? text.size() + 1 : end + 1;
    }
    // Cut to the view, a whole character at a time.
    if (font && maxLinePixels > 0) {
      std::u16string chars;
      AppendUtf16(line, chars);
      int width = 0;
      size_t keep = 0;
      for (; keep < chars.size(); ++keep) {
        width += font->GetPixelWidth(chars[keep]);
        if (width > maxLinePixels) break;
      }
      if (keep < chars.size()) {
        size_t cut = 0;
        for (size_t seen = 0; cut < line.size() && seen < keep; ++seen) {
          const unsigned char c = static_cast<unsigned char>(line[cut]);
          cut += c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        }
        line.resize(std::min(cut, line.size()));
      }
    }
    if (PixelText* t = loadingText[i].get()) t->SetText(line);
    if (i > 0) shown_ += "\n";
    shown_ += line;
  }
}

}  // namespace qm
