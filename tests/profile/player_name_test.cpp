// The name entry of the "MainMenu" scene through clicks on its real keys and buttons, against
// the local back-end on 127.0.0.1 (or a scripted server where an answer must have one shape).
#include "profile/player_name.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/main_menu_scene.h"
#include "menus/main_menu_ui.h"
#include "menus/menu_settings_ui.h"
#include "platform/store/store.h"
#include "profile/leaderboard_manager.h"
#include "profile/player_properties.h"
#include "profile/store_keys.h"
#include "tests/platform/net/fault_server.h"
#include "tests/platform/render/render_test_util.h"
#include "tests/profile/online_world.h"
#include "ui/character.h"
#include "ui/close_button.h"
#include "ui/keyboard.h"
#include "ui/menu_ui.h"
#include "ui/message_box.h"
#include "ui/pixel_text.h"

namespace qm {
namespace {

using test::LocalBackend;
using test::OnlineWorld;

// Logs a device in (creating its account) and gives it a display name.
void AddNamedPlayer(const std::string& url, const std::string& id, const std::string& name) {
  net::HttpClient http;
  net::ClientApi api(http, {.baseUrl = url});
  std::vector<net::ApiCall> calls;
  calls.push_back(api.LoginWithCustomID({.CustomId = id, .CreateAccount = true}, nullptr, nullptr));
  while (http.openRequests() > 0) http.Poll();
  calls.push_back(api.UpdateUserTitleDisplayName({.DisplayName = name}, nullptr, nullptr));
  while (http.openRequests() > 0) http.Poll();
}

// "MainMenu" logged in (or not, with an empty url), its name entry at hand.
struct NameWorld : OnlineWorld {
  PlayerName* name = nullptr;
  MenuUI* menu = nullptr;
  Keyboard* keyboard = nullptr;
  LeaderboardManager* board = nullptr;

  explicit NameWorld(const std::string& url) : OnlineWorld(url) {
    engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
    engine.LoadSceneNow("MainMenu");
    EXPECT_TRUE(RunUntilIdle());
    RunFrames(60);  // the panels open
    name = engine.FindObjectOfType<PlayerName>(true);
    menu = name->object().GetComponent<MenuUI>();
    keyboard = name->keyboard.get();
    board = engine.FindObjectOfType<LeaderboardManager>(true);
  }
  SettingsStore& store() { return *engine.GetService<SettingsStore>(); }
  // For pictures: only the window opened shows.
  void HideMainMenu() { engine.FindObjectOfType<MainMenuUI>(true)->menuUI->CloseMenu(); }
  std::string typed() const { return name->inputField->Utf8Text(); }
  std::string message() const { return name->messageText->Utf8Text(); }
  bool closeShown() const { return name->closeButton->object().activeSelf(); }

  // Opened as the settings page opens it, the keys' dead time passed.
  void ShowFromSettings() {
    name->ShowMenu(false, nullptr);
    RunFrames(30);
  }
  void Press(const char* button) {
    ClickOn(ButtonOf(*name->object().FindChild(std::string(button) + "Button")));
  }
  Character* Key(char16_t c) {
    for (Character* key : keyboard->keys()) {
      if (key->character == c) return key;
    }
    return nullptr;
  }
  // Types through the keys, switching caps as each letter needs.
  void Type(const std::string& text) {
    for (const char c : text) {
      const bool upper = c >= 'A' && c <= 'Z', lower = c >= 'a' && c <= 'z';
      if ((upper && !keyboard->capsOn) || (lower && keyboard->capsOn)) Press("Caps");
      Character* key = Key(static_cast<char16_t>(c));
      ASSERT_NE(key, nullptr) << c;
      ClickOn(*key->object().FindChild("Button"));
    }
  }
};

TEST(Keyboard, FourRowsMadeOnceAndCapsTurnOnlyTheLettersRoundTrip) {
  NameWorld w("");
  w.ShowFromSettings();
  const std::vector<Character*>& keys = w.keyboard->keys();
  ASSERT_EQ(keys.size(), 26u + 10u + 9u);
  ASSERT_EQ(w.keyboard->inputKeys.size(), 26u);
  // Rows: A-M, N-Z, the digits with three special characters, the other six.
  EXPECT_EQ(keys[0]->character, u'A');
  EXPECT_EQ(keys[13]->character, u'N');
  EXPECT_EQ(keys[26]->character, u'0');
  EXPECT_EQ(keys[39]->character, u'!');
  const float y0 = keys[0]->transform().position().y;
  EXPECT_FLOAT_EQ(keys[12]->transform().position().y, y0);
  EXPECT_FLOAT_EQ(keys[13]->transform().position().x, keys[0]->transform().position().x);
  EXPECT_LT(keys[13]->transform().position().y, y0);
  EXPECT_FLOAT_EQ(keys[38]->transform().position().y, keys[26]->transform().position().y);
  EXPECT_LT(keys[39]->transform().position().y, keys[38]->transform().position().y);

  auto letters = [&] {
    std::u16string s;
    for (Character* k : w.keyboard->inputKeys) s.push_back(k->character);
    return s;
  };
  auto glyphOf = [](Character* k) { return k->sr->sprite()->name; };
  w.Press("Caps");
  EXPECT_FALSE(w.keyboard->capsOn);
  EXPECT_EQ(letters(), u"abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(glyphOf(keys[0]), "Char_a");
  EXPECT_EQ(keys[27]->character, u'1');
  EXPECT_EQ(glyphOf(keys[27]), "Char_1");
  w.Press("Caps");
  EXPECT_EQ(letters(), u"ABCDEFGHIJKLMNOPQRSTUVWXYZ");
  EXPECT_EQ(glyphOf(keys[0]), "Char_A");

  // Closed and opened again: the same keys, none made twice.
  const size_t children = w.keyboard->object().children().size();
  w.menu->CloseMenu();
  w.ShowFromSettings();
  EXPECT_EQ(w.keyboard->object().children().size(), children);
  EXPECT_EQ(w.keyboard->keys().size(), keys.size());
}

TEST(PlayerName, KeysTypeUpToTwentyFiveCharactersAndDeletesFollowTheGeneratedName) {
  NameWorld w("");
  PlayerProperties::instance->username = "PipNim";  // generated: "GeneratedName" is 1
  w.ShowFromSettings();
  EXPECT_EQ(w.typed(), "PipNim");
  EXPECT_TRUE(w.name->generatedName);
  w.Press("Delete");  // the first delete takes the whole generated name
  EXPECT_EQ(w.typed(), "");
  w.Press("Delete");  // and a second finds nothing
  EXPECT_EQ(w.typed(), "");
  w.Type("Ab-3");
  EXPECT_EQ(w.typed(), "Ab-3");
  w.Press("Delete");
  EXPECT_EQ(w.typed(), "Ab-");

  // 25 of the widest glyphs fit; a 26th is refused.
  w.Press("Clear");
  w.Type(std::string(26, 'W'));
  EXPECT_EQ(w.typed(), std::string(25, 'W'));
}

TEST(PlayerName, AConfirmOfFewerThanThreeCharactersSendsNothing) {
  LocalBackend backend;
  NameWorld w(backend.url());
  ASSERT_TRUE(w.api->IsClientLoggedIn());
  w.ShowFromSettings();
  const std::string before = PlayerProperties::instance->username;
  for (const char* typed : {"", "Ab"}) {
    SCOPED_TRACE(typed);
    w.Press("Clear");
    w.Type(typed);
    const int sent = w.http->requestsSent();
    w.Press("Enter");
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(w.http->requestsSent(), sent);
    EXPECT_EQ(w.store().GetInt(keys::kGeneratedName, -1), 1);
    EXPECT_EQ(PlayerProperties::instance->username, before);
    EXPECT_TRUE(w.menu->object().activeSelf());
    EXPECT_EQ(w.typed(), typed);
  }
}

// From the boards while the name is the generated one: the name entry comes first, without a
// way back; a taken name says so and offers the close button; a name the back-end takes opens
// the boards 2 s later.
TEST(PlayerName, FromTheBoardsATakenNameStaysAndATakenOneOpensTheBoardsTwoSecondsLater) {
  LocalBackend backend;
  AddNamedPlayer(backend.url(), "someone-else", "Moss");
  NameWorld w(backend.url());
  ASSERT_EQ(w.store().GetInt(keys::kGeneratedName, 0), 1);
  MainMenuUI* mainMenu = w.engine.FindObjectOfType<MainMenuUI>(true);
  mainMenu->OnLeaderboardButton();
  w.RunFrames(60);
  ASSERT_TRUE(w.menu->object().activeSelf());
  EXPECT_FALSE(w.board->object().activeSelf());
  EXPECT_FALSE(w.closeShown());
  EXPECT_TRUE(w.name->toLeaderboards);

  w.Press("Clear");
  w.Type("moss");  // names are told apart without regard to case
  const int sent = w.http->requestsSent();
  w.Press("Enter");
  ASSERT_TRUE(w.name->sending());  // its answer comes with the next frame at the earliest
  w.name->UpdatePlayerName();      // a second confirm while the first is out does nothing
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(w.http->requestsSent(), sent + 1);
  EXPECT_EQ(w.message(), "Name already taken");
  EXPECT_EQ(w.typed(), "moss");
  EXPECT_TRUE(w.menu->object().activeSelf());
  EXPECT_TRUE(w.closeShown());
  EXPECT_EQ(w.store().GetInt(keys::kGeneratedName, 0), 1);
  EXPECT_NE(PlayerProperties::instance->username, "moss");

  w.Type("-ling");
  w.Press("Enter");
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(PlayerProperties::instance->username, "moss-ling");
  EXPECT_EQ(w.store().GetInt(keys::kGeneratedName, 1), 0);
  EXPECT_EQ(w.message(), "");
  w.RunFrames(60);  // one second: the name entry still shows, its buttons hidden
  EXPECT_TRUE(w.menu->object().activeSelf());
  EXPECT_FALSE(w.keyboard->object().activeSelf());
  EXPECT_FALSE(w.board->object().activeSelf());
  w.RunFrames(66);
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_FALSE(w.menu->object().activeSelf());
  EXPECT_TRUE(w.board->object().activeSelf());
  EXPECT_EQ(w.board->windowState(), LeaderboardManager::WindowState::Shown);
  EXPECT_TRUE(w.board->playerLines().back());
  EXPECT_EQ(w.board->builtLines().back().playerName, "moss-ling");
}

// Every refusal keeps the menu with the typed text, says why and offers the way back; the
// flag and the profile's name stay.
TEST(PlayerName, ARefusalShowsItsReasonAndKeepsTheMenu) {
  const std::string login = testing::HttpReply(
      200, "application/json",
      R"({"code":200,"status":"OK","data":{"PlayFabId":"P1","SessionTicket":"T","NewlyCreated":false,)"
      R"("InfoResultPayload":{"PlayerProfile":{"PlayerId":"P1","DisplayName":"Reed"}}}})");
  const std::string empty = testing::HttpReply(
      200, "application/json", R"({"code":200,"status":"OK","data":{"Leaderboard":[]}})");
  auto refusal = [](int code, const char* error) {
    return testing::HttpReply(400, "application/json",
                              std::string(R"({"code":400,"status":"BadRequest","error":")") +
                                  error + R"(","errorCode":)" + std::to_string(code) +
                                  R"(,"errorMessage":"no"})");
  };
  struct Case {
    std::string reply;
    const char* shown;
  };
  const Case cases[] = {
      {refusal(1058, "NameNotAvailable"), "Name already taken"},
      {refusal(1234, "ProfaneDisplayName"), "Name not allowed"},
      {refusal(1000, "InvalidParams"), "Use 3 to 25 characters"},
      {refusal(1110, "InternalServerError"), "No connection"},
      {testing::FaultReply(testing::Fault::Html500), "No connection"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    testing::FaultServer server(testing::Fault::Scripted,
                                {login, empty, empty, empty, empty, c.reply});
    NameWorld w(server.url());
    w.store().SetInt(keys::kGeneratedName, 1);
    ASSERT_TRUE(w.api->IsClientLoggedIn());
    w.board->OpenLeaderboard(nullptr);
    w.RunFrames(30);
    ASSERT_TRUE(w.menu->object().activeSelf());
    w.Type("X");
    w.Press("Enter");
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(w.message(), c.shown);
    EXPECT_EQ(w.typed(), "ReedX");
    EXPECT_TRUE(w.menu->object().activeSelf());
    EXPECT_TRUE(w.closeShown());
    EXPECT_FALSE(w.name->sending());
    EXPECT_EQ(w.store().GetInt(keys::kGeneratedName, 0), 1);
    EXPECT_EQ(PlayerProperties::instance->username, "Reed");
    EXPECT_NE(server.requests().back().find("ReedX"), std::string::npos);
    w.RunFrames(150);  // nothing opens later
    EXPECT_FALSE(w.board->object().activeSelf());
  }
}

// From the settings: the close button is there from the start, it goes back to the settings
// page, and a name the back-end takes brings the settings page back too.
TEST(PlayerName, FromTheSettingsTheMenuHasItsCloseButtonAndReturnsThere) {
  LocalBackend backend;
  NameWorld w(backend.url());
  MenuSettingsUI* settings = w.engine.FindObjectOfType<MenuSettingsUI>(true);
  MenuUI& main = *settings->mainSettingsMenu;
  w.engine.FindObjectOfType<MainMenuUI>(true)->OnSettingsButton();
  w.RunFrames(60);
  ASSERT_TRUE(main.object().activeSelf());
  w.ClickOn(test::UiFlowWorld::ButtonOf(*w.engine.FindByName("NameButton")));
  ASSERT_TRUE(w.menu->object().activeSelf());
  EXPECT_FALSE(main.object().activeSelf());
  EXPECT_FALSE(w.name->toLeaderboards);
  EXPECT_TRUE(w.closeShown());
  w.ClickOn(w.name->closeButton->object());
  EXPECT_FALSE(w.menu->object().activeSelf());
  EXPECT_TRUE(main.object().activeSelf());

  w.RunFrames(30);
  w.ClickOn(test::UiFlowWorld::ButtonOf(*w.engine.FindByName("NameButton")));
  w.RunFrames(30);
  w.Press("Clear");
  w.Type("Heron");
  w.Press("Enter");
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(PlayerProperties::instance->username, "Heron");
  EXPECT_FALSE(w.menu->object().activeSelf());
  EXPECT_TRUE(main.object().activeSelf());
  EXPECT_FALSE(w.board->object().activeSelf());
}

TEST(PlayerName, WhileLoggedOutTheSettingsNameButtonOpensTheNoConnectionBoxAndThePageStays) {
  NameWorld w("");
  MenuSettingsUI* settings = w.engine.FindObjectOfType<MenuSettingsUI>(true);
  w.engine.FindObjectOfType<MainMenuUI>(true)->OnSettingsButton();
  w.RunFrames(60);
  w.ClickOn(test::UiFlowWorld::ButtonOf(*w.engine.FindByName("NameButton")));
  EXPECT_TRUE(settings->MessageBoxNoConnection->object().activeSelf());
  EXPECT_TRUE(settings->mainSettingsMenu->object().activeSelf());
  EXPECT_FALSE(w.menu->object().activeSelf());
}

TEST(PlayerName, TheMenuWithCapsOffAsAPicture) {
  NameWorld w("");
  PlayerProperties::instance->username = "Heron";
  w.store().SetInt(keys::kGeneratedName, 0);
  w.HideMainMenu();
  w.ShowFromSettings();
  w.Press("Caps");
  w.Type("-moor");
  w.RunFrames(2);
  EXPECT_EQ(w.typed(), "Heron-moor");
  EXPECT_TRUE(test::MatchesGolden(w.renderer->frame(), "name_entry_caps_off"));
}

// A top ten without the player, whose own place is 58th: eleven rows, the last one the
// player's in the highlight colour, each figure in its entry's colours.
TEST(LeaderboardWindow, APlaceFarDownTheBoardIsTheEleventhRowHighlighted) {
  auto reply = [](const std::string& data) {
    return testing::HttpReply(200, "application/json",
                              R"({"code":200,"status":"OK","data":)" + data + "}");
  };
  const std::string login =
      reply(R"({"PlayFabId":"P1","SessionTicket":"T","NewlyCreated":false,)"
            R"("InfoResultPayload":{"PlayerProfile":{"PlayerId":"P1","DisplayName":"Reed"}}})");
  const std::string none = reply(R"({"Leaderboard":[]})");
  const char* names[] = {"Sorrel",  "Bramble", "Tansy",  "Yarrow", "Sedge",
                         "Burdock", "Clover",  "Nettle", "Rowan",  "Hazel"};
  const char* colours[] = {"2B5FD9,F2C12E,1", "E43B44,FEE761,1", "",
                           "63C74D,193C3E,1", "B55088,EAD4AA,0", "2CE8F5,124E89,1",
                           "F77622,3E2731,1", "8B9BB4,262B44,1", "FEAE34,733E39,1",
                           "A22633,E4A672,1"};
  std::string top = R"({"Leaderboard":[)";
  for (int i = 0; i < 10; ++i) {
    if (i > 0) top += ",";
    top += R"({"PlayFabId":"O)" + std::to_string(i) + R"(","DisplayName":")" + names[i] +
           R"(","StatValue":)" + std::to_string(9000 - 700 * i) + R"(,"Position":)" +
           std::to_string(i);
    top += *colours[i] ? std::string(R"(,"Profile":{"AvatarUrl":")") + colours[i] + R"("}})"
                       : std::string("}");
  }
  top += "]}";
  const std::string mine = reply(
      R"({"Leaderboard":[{"PlayFabId":"P1","DisplayName":"Reed","StatValue":640,"Position":57,)"
      R"("Profile":{"AvatarUrl":"3E8948,FEE761,1"}}]})");
  testing::FaultServer server(testing::Fault::Scripted,
                              {login, none, none, none, none, reply(top), mine});
  NameWorld w(server.url());
  w.store().SetInt(keys::kGeneratedName, 0);
  w.HideMainMenu();
  w.board->OpenLeaderboard(nullptr);
  ASSERT_TRUE(w.RunUntilIdle());
  w.RunFrames(30);  // the buttons' dead time
  ASSERT_EQ(w.board->windowState(), LeaderboardManager::WindowState::Shown);
  const auto& lines = w.board->builtLines();
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.back().rank, 58);
  EXPECT_EQ(lines.back().playerName, "Reed");
  std::vector<bool> highlighted(10, false);
  highlighted.push_back(true);
  EXPECT_EQ(w.board->playerLines(), highlighted);
  const Object& last = *w.board->leaderboardTable->children().back();
  EXPECT_EQ(last.FindChild("Rank")->children().size(), 2u);  // "58"
  EXPECT_TRUE(test::MatchesGolden(w.renderer->frame(), "leaderboard_58"));
}

}  // namespace
}  // namespace qm
