// Leaving the colours page uploads the avatar colour text through the game's back-end client:
// to the local back-end on 127.0.0.1 while logged in, nowhere while logged out.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "colours/menu_custom_glimmet_colors.h"
#include "content/main_menu_scene.h"
#include "menus/main_menu_ui.h"
#include "menus/menu_settings_ui.h"
#include "profile/player_properties.h"
#include "tests/platform/net/fault_server.h"
#include "tests/profile/online_world.h"
#include "ui/close_button.h"
#include "ui/menu_ui.h"

namespace qm {
namespace {

using test::LocalBackend;
using test::OnlineWorld;

void LoadMainMenu(OnlineWorld& w) {
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
  w.engine.LoadSceneNow("MainMenu");
  EXPECT_TRUE(w.RunUntilIdle());
  w.RunFrames(60);
}

TEST(AvatarUpload, LeavingTheColoursPageUploadsTheColoursWhileLoggedIn) {
  LocalBackend backend;
  OnlineWorld w(backend.url());
  LoadMainMenu(w);
  ASSERT_TRUE(w.api->IsClientLoggedIn());
  w.engine.FindObjectOfType<MainMenuUI>(true)->OnSettingsButton();
  w.RunFrames(60);
  w.ClickOn(test::UiFlowWorld::ButtonOf(*w.engine.FindByName("ColoursButton")));
  MenuUI& page = *w.engine.FindObjectOfType<MenuSettingsUI>(true)->CustomGlimmetColorsMenu;
  ASSERT_TRUE(page.object().activeSelf());
  w.engine.FindObjectOfType<MenuCustomGlimmetColors>(true)->OnCustomColorOnOffButton();
  w.ClickOn(page.closeButton->object());  // leaving saves
  ASSERT_FALSE(page.object().activeSelf());
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_TRUE(Log::Contains(LogLevel::Info, "Updated Custom Glimmet Colors!"));

  // The back-end now hands the colours out with the player's entry.
  std::optional<std::string> avatar;
  net::ApiCall call = w.api->GetLeaderboardAroundPlayer(
      {.StatisticName = "AllTimeLeaderboard",
       .MaxResultsCount = 1,
       .ProfileConstraints = net::PlayerProfileViewConstraints{.ShowAvatarUrl = true}},
      [&avatar](const net::LeaderboardResult& r) {
        if (!r.Leaderboard.empty() && r.Leaderboard[0].Profile) {
          avatar = r.Leaderboard[0].Profile->AvatarUrl;
        }
      },
      nullptr);
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(avatar, "E64D17,3BE617,1");
  EXPECT_EQ(avatar, PlayerProperties::instance->customGlimmetSettings());
}

TEST(AvatarUpload, LoggedOutTheColoursStayOnTheDevice) {
  // Every answer is a refusal: the game never logs in.
  testing::FaultServer server(testing::Fault::Scripted,
                              {testing::FaultReply(testing::Fault::Html500)});
  OnlineWorld w(server.url());
  LoadMainMenu(w);
  ASSERT_FALSE(w.api->IsClientLoggedIn());
  const size_t before = server.requests().size();
  w.engine.FindObjectOfType<MenuCustomGlimmetColors>(true)->SaveCustomGlimmetColors();
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_TRUE(Log::Contains(LogLevel::Info, "Saving Custom Colors"));
  EXPECT_FALSE(Log::Contains(LogLevel::Info, "Updated Custom Glimmet Colors!"));
  const std::vector<std::string> requests = server.requests();
  ASSERT_GT(requests.size(), before);  // the save's check starts a login, and only that
  for (size_t i = before; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].find("UpdateAvatarUrl"), std::string::npos) << requests[i];
    EXPECT_NE(requests[i].find("LoginWithCustomID"), std::string::npos) << requests[i];
  }
}

}  // namespace
}  // namespace qm
