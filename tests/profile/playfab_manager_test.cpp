// The game's back-end side over real HTTP on 127.0.0.1: the local back-end for the real flows,
// a scripted socket server where an answer must have an exact shape.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "content/main_menu_scene.h"
#include "content/start_scene.h"
#include "content/survivors.h"
#include "menus/main_menu_ui.h"
#include "platform/store/store.h"
#include "profile/account_check.h"
#include "profile/account_page.h"
#include "profile/leaderboard_manager.h"
#include "profile/links.h"
#include "profile/name_generator.h"
#include "profile/player_properties.h"
#include "profile/settings_menu_playfab_id.h"
#include "profile/store_keys.h"
#include "run/game_manager.h"
#include "tests/platform/net/fault_server.h"
#include "tests/profile/online_world.h"
#include "ui/char_loader.h"
#include "ui/message_box.h"
#include "ui/pixel_text.h"

namespace qm {
namespace {

using test::LocalBackend;
using test::OnlineWorld;

// Stands in for the licence scene, so the account check's route shows.
void BuildLicenceStandIn(Engine& engine) {
  content::EnsureSurvivors(engine);
  engine.CreateObject("LicenceStandIn");
}

// Registers the places the account check can lead to: a new player ends in "EULA", a known one in
// "MainMenu", and a banned one stays in "Start". Call it before the first scene is loaded.
void RegisterFlow(OnlineWorld& w) {
  w.engine.RegisterScene("Start", content::BuildStartScene);
  w.engine.RegisterScene("EULA", BuildLicenceStandIn);
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
}

// The service pointer is dereferenced directly, so this relies on the world having put a
// SettingsStore into its engine.
SettingsStore& Store(OnlineWorld& w) { return *w.engine.GetService<SettingsStore>(); }

// Logs a device in (creating its account) and posts a score, straight through the Client API.
void AddPlayer(net::HttpClient& http, const std::string& url, const std::string& id, int score,
               const std::string& name) {
  net::ClientApi api(http, {.baseUrl = url});
  std::vector<net::ApiCall> calls;
  // The handles go into calls, which keeps them until the function returns, after both polling
  // loops have drained the client.
  calls.push_back(api.LoginWithCustomID({.CustomId = id, .CreateAccount = true}, nullptr, nullptr));
  while (http.openRequests() > 0) http.Poll();
  // The loop above has finished the login by now; the name and the scores belong to the logged-in
  // player and cannot go out before it.
  calls.push_back(api.UpdateUserTitleDisplayName({.DisplayName = name}, nullptr, nullptr));
  // Only two of the four boards get the score, so the weekly one stays without an entry, which a
  // test below relies on.
  calls.push_back(api.UpdatePlayerStatistics(
      {.Statistics = {{"DailyLeaderboard", score}, {"AllTimeLeaderboard", score}}}, nullptr,
      nullptr));
  while (http.openRequests() > 0) http.Poll();
}

TEST(AccountCheck, ANewDeviceIsSentToTheLicenceAndGetsAnAccountAndAGeneratedName) {
  LocalBackend backend;
  OnlineWorld w(backend.url());
  RegisterFlow(w);
  w.engine.LoadSceneNow("Start");
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(w.engine.sceneName(), "EULA");
  const PlayerProperties& profile = *PlayerProperties::instance;
  EXPECT_FALSE(profile.playfabID.empty());
  EXPECT_GE(profile.username.size(), 3u);
  // "Player" is the name a profile starts with, so anything else shows that the generated name has
  // arrived.
  EXPECT_NE(profile.username, "Player");
  EXPECT_EQ(Store(w).GetInt(keys::kGeneratedName, 0), 1);
  EXPECT_TRUE(Log::Contains(LogLevel::Info, "Generating Player Name"));
  EXPECT_TRUE(Log::Contains(LogLevel::Info, "Updated display name to " + profile.username + "!"));
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
  // Both logins and the name; a new player's standings are not read.
  EXPECT_EQ(w.http->requestsSent(), 3);
}

TEST(AccountCheck, AnAcceptedLicenceWithoutAnAccountIsAskedAgain) {
  LocalBackend backend;
  OnlineWorld w(backend.url());
  RegisterFlow(w);
  // The flag says the licence was accepted while the fresh back-end knows no account for the
  // device, and this contradiction is what the test is about.
  Store(w).SetInt(keys::kLicenceAccepted, 1);
  w.engine.LoadSceneNow("Start");
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_TRUE(Log::Contains(LogLevel::Info, "Account does not exist"));
  // The fallback is 1, so the check passes only if a 0 was really written, not if the key were
  // merely absent.
  EXPECT_EQ(Store(w).GetInt(keys::kLicenceAccepted, 1), 0);
  EXPECT_EQ(w.engine.sceneName(), "EULA");
}

TEST(AccountCheck, AKnownAccountGoesToTheMainMenuAndReadsItsStandings) {
  LocalBackend backend;
  {
    net::HttpClient http;
    // The same device id as the one the world logs in with, so the game finds this account with
    // its name and its score of 321.
    AddPlayer(http, backend.url(), "device-of-test", 321, "Fenwick");
  }
  OnlineWorld w(backend.url());
  RegisterFlow(w);
  Store(w).SetInt(keys::kLicenceAccepted, 1);
  w.engine.LoadSceneNow("Start");
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(w.engine.sceneName(), "MainMenu");
  const PlayerProperties& profile = *PlayerProperties::instance;
  EXPECT_EQ(profile.username, "Fenwick");
  EXPECT_EQ(profile.scores[0], 321);  // daily
  // Ranks count from 0, so the only player on the board has rank 0, while -1 stands for no rank.
  EXPECT_EQ(profile.rank[0], 0);
  EXPECT_EQ(profile.scores[1], 0);  // never posted: no rank
  EXPECT_EQ(profile.rank[1], -1);
  EXPECT_EQ(w.http->requestsSent(), 6);  // both logins, four standings
}

TEST(AccountCheck, ABannedAccountStaysOnTheFirstSceneAndReadsWhy) {
  LocalBackend backend("admin-key-of-test");
  std::string playerId;
  {
    net::HttpClient http;
    net::ClientApi api(http, {.baseUrl = backend.url()});
    // The ban request needs the id the back-end gave out, not the device's own id, so the login
    // callback keeps it.
    net::ApiCall login = api.LoginWithCustomID(
        {.CustomId = "device-of-test", .CreateAccount = true},
        [&](const net::LoginResult& r) { playerId = r.PlayFabId; }, nullptr);
    while (http.openRequests() > 0) http.Poll();
    // The ban goes out as a plain request, since it is not a player's call; its key header has to
    // match the one the back-end was built with.
    net::HttpRequest ban = http.PostJson(
        backend.url(), backend.url() + "/Admin/BanUsers",
        R"({"Bans":[{"PlayFabId":")" + playerId + R"(","Reason":"cheating","DurationInHours":2}]})",
        {"X-SecretKey: admin-key-of-test"}, nullptr);
    while (http.openRequests() > 0) http.Poll();
    // Stops here if the ban was refused; otherwise the test would fail later with a puzzling scene
    // name.
    ASSERT_EQ(ban.answer().status, 200) << ban.answer().body;
  }
  OnlineWorld w(backend.url());
  RegisterFlow(w);
  Store(w).SetInt(keys::kLicenceAccepted, 1);
  w.engine.LoadSceneNow("Start");
  ASSERT_TRUE(w.RunUntilIdle());
  // Half a second of further frames, so a scene change that comes late would still be caught.
  w.RunFrames(30);
  EXPECT_EQ(w.engine.sceneName(), "Start");
  const AccountCheck* check = w.engine.FindObjectOfType<AccountCheck>();
  ASSERT_NE(check, nullptr);
  const std::string shown = check->shownText();
  EXPECT_EQ(shown.substr(0, shown.find('\n')), "Account Banned!");
  // The end of the ban lies two hours after the test runs, so only the first two digits of its
  // year can be fixed here.
  EXPECT_NE(shown.find("\nReason: cheating\nExpires: 20"), std::string::npos) << shown;
}

// Ban details of any shape show what there is, line by line.
TEST(AccountCheck, BanDetailsOfAnyShapeShowWhatThereIs) {
  // In errorDetails each member name is a reason and the first element of its list the expiry.
  // Without details the two lines below the title stay empty, an empty list gives a reason alone,
  // and of the two bans in the last case b is shown with "Indefinite" while its second element is
  // ignored.
  struct Case {
    const char* details;  // the errorDetails member, or empty for none
    const char* shown;
  };
  const Case cases[] = {
      {"", "Account Banned!\n\n"},
      {R"(,"errorDetails":{"spam":[]})", "Account Banned!\nReason: spam\n"},
      {R"(,"errorDetails":{"a":["2030-01-01T00:00:00Z"],"b":["Indefinite","x"]})",
       "Account Banned!\nReason: b\nExpires: Indefinite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.details);
    // The braces are put together by hand: details starts with its own comma, so an empty one
    // still leaves valid JSON.
    const std::string body =
        std::string(R"({"code":400,"status":"BadRequest","error":"AccountBanned",)") +
        R"("errorCode":1002,"errorMessage":"banned")" + c.details + "}";
    testing::FaultServer server(testing::Fault::Scripted,
                                {testing::HttpReply(400, "application/json", body)});
    OnlineWorld w(server.url());
    RegisterFlow(w);
    Store(w).SetInt(keys::kLicenceAccepted, 1);
    w.engine.LoadSceneNow("Start");
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(w.engine.sceneName(), "Start");
    ASSERT_NE(w.engine.FindObjectOfType<AccountCheck>(), nullptr);
    EXPECT_EQ(w.engine.FindObjectOfType<AccountCheck>()->shownText(), c.shown);
  }
}

// The profile's standings from answers of a given shape: each answer writes its own board.
TEST(PlayfabManager, StandingsGoToTheirOwnBoardAndNoScoreMeansNoRank) {
  // Wraps the entries in a complete leaderboard answer; an empty text gives a valid answer with an
  // empty list.
  auto around = [](const char* entries) {
    return testing::HttpReply(200, "application/json",
                              std::string(R"({"code":200,"status":"OK","data":{"Leaderboard":[)") +
                                  entries + R"(],"Version":0}})");
  };
  const std::string login = testing::HttpReply(
      200, "application/json",
      R"({"code":200,"status":"OK","data":{"PlayFabId":"P1","SessionTicket":"T","NewlyCreated":false,)"
      R"("InfoResultPayload":{"PlayerProfile":{"PlayerId":"P1","DisplayName":"Reed"}}}})");
  // The answers are used in order: the login, then daily, weekly, monthly and all-time. Daily has
  // a score of 0 at position 3, which must become rank -1, and monthly has no entry at all.
  testing::FaultServer server(
      testing::Fault::Scripted,
      {login, around(R"({"PlayFabId":"P1","StatValue":0,"Position":3})"),
       around(R"({"PlayFabId":"P1","StatValue":250,"Position":4})"), around(""),
       around(R"({"PlayFabId":"P1","StatValue":900,"Position":0})")});
  OnlineWorld w(server.url());
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
  w.engine.LoadSceneNow("MainMenu");
  PlayerProperties& profile = *PlayerProperties::instance;
  // The marks 7 and 5 appear in none of the answers, so they show which slots were left alone.
  // They are set before the world runs on, because the answers are handled only while it runs.
  // Monthly keeps 7 and 5, and the others are overwritten.
  profile.scores = {7, 7, 7, 7};
  profile.rank = {5, 5, 5, 5};
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(profile.username, "Reed");
  EXPECT_EQ(profile.scores, (std::array<int, 4>{0, 250, 7, 900}));
  EXPECT_EQ(profile.rank, (std::array<int, 4>{-1, 4, 5, 0}));
  // The four standings went out daily, weekly, monthly, all-time.
  const std::vector<std::string> requests = server.requests();
  // One login and four standings; the assertion also guards the indexing below.
  ASSERT_EQ(requests.size(), 5u);
  const char* names[] = {"DailyLeaderboard", "WeeklyLeaderboard", "MonthlyLeaderboard",
                         "AllTimeLeaderboard"};
  // Request 0 is the login, hence the shift by one.
  for (size_t i = 0; i < 4; ++i) EXPECT_NE(requests[i + 1].find(names[i]), std::string::npos);
}

TEST(PlayfabManager, ScoresArePostedAllTimeFirstAndTheStandingsReadAgainTwoSecondsAfterAWin) {
  LocalBackend backend;
  OnlineWorld w(backend.url());
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
  w.engine.LoadSceneNow("MainMenu");
  ASSERT_TRUE(w.RunUntilIdle());
  ASSERT_TRUE(w.api->IsClientLoggedIn());
  // Taken after the login and its standings are through, so the counts below cover only what the
  // win causes.
  const int before = w.http->requestsSent();
  GameManager& game = w.engine.CreateObject("GameManager").AddComponent<GameManager>();
  w.engine.RunFrame(1.0f / 60);
  game.score = 640;
  game.HighscoreCheck(true);
  ASSERT_TRUE(w.RunUntilIdle());
  // Just the post so far: the standings must not be read at once.
  EXPECT_EQ(w.http->requestsSent(), before + 1);
  EXPECT_TRUE(Log::Contains(LogLevel::Info, "Successful Highscore sent"));
  // At 60 frames a second this is two seconds and five frames, just past the delay. The total then
  // is before + 5, one post and four standings.
  w.RunFrames(60 * 2 + 5);
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(w.http->requestsSent(), before + 5);
  const PlayerProperties& profile = *PlayerProperties::instance;
  // One post feeds all four boards, and the only player there is first on each.
  EXPECT_EQ(profile.scores, (std::array<int, 4>{640, 640, 640, 640}));
  EXPECT_EQ(profile.rank, (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(PlayfabManager, TheStatisticsGoOutAllTimeMonthlyWeeklyDaily) {
  const std::string login = testing::HttpReply(
      200, "application/json",
      R"({"code":200,"status":"OK","data":{"PlayFabId":"P1","SessionTicket":"T","NewlyCreated":false,)"
      R"("InfoResultPayload":{"PlayerProfile":{"PlayerId":"P1","DisplayName":"Reed"}}}})");
  const std::string empty = testing::HttpReply(
      200, "application/json", R"({"code":200,"status":"OK","data":{"Leaderboard":[]}})");
  testing::FaultServer server(testing::Fault::Scripted, {login, empty});
  OnlineWorld w(server.url());
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
  w.engine.LoadSceneNow("MainMenu");
  ASSERT_TRUE(w.RunUntilIdle());
  PlayfabManager::instance->SendLeaderBoard(77);
  ASSERT_TRUE(w.RunUntilIdle());
  // The score post is the latest request the server has seen, so it is the last in the list.
  const std::string post = server.requests().back();
  const size_t a = post.find("AllTimeLeaderboard"), m = post.find("MonthlyLeaderboard"),
               wk = post.find("WeeklyLeaderboard"), d = post.find("DailyLeaderboard");
  // npos is the largest size_t, so a missing name could pass for a late one. With d known to be
  // found, the chain a < m < wk < d holds only if the other three were found too.
  ASSERT_NE(d, std::string::npos) << post;
  EXPECT_LT(a, m);
  EXPECT_LT(m, wk);
  EXPECT_LT(wk, d);
  EXPECT_NE(post.find("\"Value\":77"), std::string::npos);
}

// A board with ten built-in lines, in the scene the test runs.
LeaderboardManager& AddBoard(OnlineWorld& w) {
  Object& o = w.engine.CreateObject("Leaderboards");
  LeaderboardManager& board = o.AddComponent<LeaderboardManager>();
  // The window takes only answers for the board it shows, so a test using this helper has to ask
  // for "AllTimeLeaderboard" to fill it.
  board.curLeaderboardType = LeaderboardType::AllTime;
  for (int i = 0; i < 10; ++i) {
    // Built-in scores run from 10 to 19, and the rank of 0 is a placeholder, since ranks are given
    // when the lines are generated.
    board.defaultLeaderboardList.emplace_back(0, "Bot" + std::to_string(i), 10 + i, std::nullopt);
  }
  w.engine.RunFrame(1.0f / 60);
  // Puts the window into its loading state, from which an answer takes it to Shown; a dropped
  // answer leaves it there.
  board.ShowLoadingText();
  return board;
}

TEST(PlayfabManager, ATopTenWithThePlayerBuildsTenLinesWithoutElevenWithTheirOwnPlace) {
  for (const bool playerInTopTen : {true, false}) {
    SCOPED_TRACE(playerInTopTen ? "in the top ten" : "below it");
    // A new back-end for each round, so the players of the first do not show up on the boards of
    // the second.
    LocalBackend backend;
    {
      net::HttpClient http;
      for (int i = 0; i < 11; ++i) {
        // With 5 points each, the eleven others fall behind the player's 500 and the player is
        // first. With 1000 to 1010 they are all ahead, which puts the player twelfth.
        AddPlayer(http, backend.url(), "other-" + std::to_string(i), playerInTopTen ? 5 : 1000 + i,
                  "Other" + std::to_string(i));
      }
      AddPlayer(http, backend.url(), "device-of-test", 500, "Myself");
    }
    OnlineWorld w(backend.url());
    w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
    w.engine.LoadSceneNow("MainMenu");
    ASSERT_TRUE(w.RunUntilIdle());
    LeaderboardManager& board = AddBoard(w);
    PlayfabManager::instance->GetLeaderBoard("AllTimeLeaderboard");
    ASSERT_TRUE(w.RunUntilIdle());
    EXPECT_EQ(board.windowState(), LeaderboardManager::WindowState::Shown);
    const auto& lines = board.builtLines();
    // Below the top ten the player's own line is added to the ten, which makes eleven.
    ASSERT_EQ(lines.size(), playerInTopTen ? 10u : 11u);
    const LeaderboardLine& mine = playerInTopTen ? lines[0] : lines.back();
    EXPECT_EQ(mine.playerName, "Myself");
    // The eleventh line carries rank 12, so the place comes from the back-end and not from the
    // line's number in the window.
    EXPECT_EQ(mine.rank, playerInTopTen ? 1 : 12);
    EXPECT_TRUE(playerInTopTen ? board.playerLines()[0] : board.playerLines().back());
  }
}

TEST(PlayfabManager, ABoardAnswerWithoutItsWindowIsDropped) {
  LocalBackend backend;
  OnlineWorld w(backend.url());
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
  w.engine.LoadSceneNow("MainMenu");
  ASSERT_TRUE(w.RunUntilIdle());
  LeaderboardManager& board = AddBoard(w);
  PlayfabManager::instance->GetLeaderBoard("DailyLeaderboard");  // the window shows all-time
  ASSERT_TRUE(w.RunUntilIdle());
  // Still loading: the daily answer came back but was not written into the all-time window.
  EXPECT_EQ(board.windowState(), LeaderboardManager::WindowState::Loading);
  // From here on the board must not be touched, so the checks that follow look only at the log.
  w.engine.Destroy(board.object());
  PlayfabManager::instance->GetLeaderBoard("AllTimeLeaderboard");
  ASSERT_TRUE(w.RunUntilIdle());  // nothing to write into, nothing written
  EXPECT_EQ(Log::Count(LogLevel::Error), 0u);
}

// Offline: the leaderboard button shows the notice and starts one login; every failure is one
// error line; once the back-end is there, the next login succeeds. A win meanwhile is not posted
// later, and the local highscore stays.
TEST(PlayfabManager, OfflineThePlayerSeesTheNoticeAndTheNextLoginSucceedsOnceTheBackEndIsBack) {
  // A port nobody listens on makes each connection fail, and the back-end started later can take
  // the same one.
  const int port = testing::FaultServer::ClosedPort();
  OnlineWorld w("http://127.0.0.1:" + std::to_string(port));
  w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
  w.engine.LoadSceneNow("MainMenu");
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(Log::Count(LogLevel::Error), 1u);  // the first login
  MainMenuUI* menu = w.engine.FindObjectOfType<MainMenuUI>();
  ASSERT_NE(menu, nullptr);
  GameManager& game = w.engine.CreateObject("GameManager").AddComponent<GameManager>();
  w.engine.RunFrame(1.0f / 60);
  game.score = 800;
  game.HighscoreCheck(true);  // logged out: starts a login, posts nothing
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_EQ(Log::Count(LogLevel::Error), 2u);
  // The highscore is stored on the device whether or not the player is logged in.
  EXPECT_EQ(Store(w).GetInt(keys::kHighscore, 0), 800);

  const int sent = w.http->requestsSent();
  menu->OnLeaderboardButton();
  EXPECT_TRUE(menu->MessageBoxNoConnection->object().activeSelf());
  menu->OnLeaderboardButton();  // a login is under way: no second one
  ASSERT_TRUE(w.RunUntilIdle());
  // Two presses, one request: the second press found the first login still running.
  EXPECT_EQ(w.http->requestsSent(), sent + 1);
  EXPECT_EQ(Log::Count(LogLevel::Error), 3u);

  // The world's address was fixed when it was built, so the back-end has to appear on that very
  // port to be found.
  LocalBackend backend({}, port);
  menu->OnLeaderboardButton();
  ASSERT_TRUE(w.RunUntilIdle());
  EXPECT_TRUE(w.api->IsClientLoggedIn());
  // Three seconds are longer than the two-second wait before standings are read after a win, so a
  // late post of the 800 would have shown up by then.
  w.RunFrames(60 * 3);
  ASSERT_TRUE(w.RunUntilIdle());
  // The won run was never posted: the boards know nothing of 800.
  EXPECT_EQ(PlayerProperties::instance->scores, (std::array<int, 4>{0, 0, 0, 0}));
  EXPECT_EQ(Store(w).GetInt(keys::kHighscore, 0), 800);
}

TEST(LeaderboardLine, ReadsTheAvatarColourText) {
  struct Case {
    std::optional<std::string> text;
    bool custom;
    Color shell;
    Color body;
  };
  const Color none{0, 0, 0, 0};
  // No text gives no custom colours, and the flag at the end decides when all three parts are
  // there. A lone "E64D17" has neither a body colour nor a flag: it counts as custom, yet both
  // colours stay zero.
  const Case cases[] = {
      {"E64D17,3BE617,1",
       true,
       {230 / 255.0f, 77 / 255.0f, 23 / 255.0f, 1},
       {59 / 255.0f, 230 / 255.0f, 23 / 255.0f, 1}},
      {"E64D17,3BE617,0",
       false,
       {230 / 255.0f, 77 / 255.0f, 23 / 255.0f, 1},
       {59 / 255.0f, 230 / 255.0f, 23 / 255.0f, 1}},
      {std::nullopt, false, none, none},
      {"E64D17", true, none, none},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text.value_or("(none)"));
    const LeaderboardLine line(1, "x", 5, c.text);
    EXPECT_EQ(line.useCustomColors, c.custom);
    // Steps from r through the other channels, which relies on Color holding its four floats in a
    // row. The tolerance of 1e-4 is far below one colour step, 1/255 or about 0.004, so a channel
    // off by one fails.
    for (int i = 0; i < 4; ++i) {
      EXPECT_NEAR((&line.shellColor.r)[i], (&c.shell.r)[i], 1e-4);
      EXPECT_NEAR((&line.bodyColor.r)[i], (&c.body.r)[i], 1e-4);
    }
  }
}

TEST(LeaderboardManager, FillsUpWithBuiltInLinesSortsAndRanks) {
  OnlineWorld w("");
  LeaderboardManager& board = w.engine.CreateObject("Board").AddComponent<LeaderboardManager>();
  // Ten built-in lines with scores 100, 90 and so on down to 10.
  for (int i = 0; i < 10; ++i)
    board.defaultLeaderboardList.emplace_back(0, "Bot" + std::to_string(i), 100 - i * 10,
                                              std::nullopt);
  // The player's line is found by this name, so it has to match the "Me" entry below.
  PlayerProperties::instance->username = "Me";
  board.leaderboardList = {
      {1, "A", 300, std::nullopt}, {2, "Me", 95, std::nullopt}, {3, "B", 95, std::nullopt}};
  // Three given lines leave room for seven built-in ones, Bot0 to Bot6. Sorted, the scores are
  // 300, 100, 95, 95, 90, 80, 70, 60, 50, 40, and the ranks are given anew: "Me" came in as 2 and
  // ends as 3.
  board.GenerateLeaderboardList(10);
  const auto& lines = board.builtLines();
  ASSERT_EQ(lines.size(), 10u);
  std::vector<std::string> names;
  for (size_t i = 0; i < lines.size(); ++i) {
    names.push_back(lines[i].playerName.value_or(""));
    EXPECT_EQ(lines[i].rank, static_cast<int>(i) + 1);
  }
  // Equal scores keep the order they came in: Me before B, both before Bot1 (90).
  EXPECT_EQ(names, (std::vector<std::string>{"A", "Bot0", "Me", "B", "Bot1", "Bot2", "Bot3", "Bot4",
                                             "Bot5", "Bot6"}));
  EXPECT_TRUE(board.playerLines()[2]);
  // Never more lines than there are built-in ones to fill with.
  board.leaderboardList.clear();
  // Eleven lines are asked for, but with the list empty only the ten built-in ones are there.
  board.GenerateLeaderboardList(11);
  EXPECT_EQ(board.builtLines().size(), 10u);
}

TEST(NameGenerator, NamesAreThreeToTwentyFiveCharactersAndRepeatWithTheSeed) {
  auto names = [](uint64_t seed, std::vector<std::string> particles) {
    // Each call builds its own engine, so the random sequence starts again from the seed; a shared
    // engine would carry on where the last call stopped.
    Engine engine(EngineDef{.seed = seed});
    NameGenerator& g = engine.CreateObject("Names").AddComponent<NameGenerator>();
    g.nameParticles = std::move(particles);
    std::vector<std::string> out;
    for (int i = 0; i < 50; ++i) out.push_back(g.GenerateName());
    return out;
  };
  // An ordinary set and two extremes: a single letter is too short for a name by itself, and with
  // a particle of 21 letters two in a row would make 42, well over the limit of 25.
  const std::vector<std::string> particles[] = {
      {"Moss", "Fen", "Dew"}, {"a"}, {"Thistlewhistlebramble"}};
  for (const auto& p : particles) {
    for (const std::string& name : names(7, p)) {
      EXPECT_GE(name.size(), 3u) << name;
      EXPECT_LE(name.size(), 25u) << name;
    }
  }
  EXPECT_EQ(names(7, particles[0]), names(7, particles[0]));
  EXPECT_NE(names(7, particles[0]), names(8, particles[0]));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// The window of the "MainMenu" scene, opened by its button while logged in.
struct MenuWithBoard {
  // The order of the members matters: the world is built from the back-end's address, and being
  // declared later it is also destroyed first, while the back-end still runs.
  LocalBackend backend;
  OnlineWorld w{backend.url()};
  LeaderboardManager* board = nullptr;
  MenuWithBoard() {
    w.engine.RegisterScene("MainMenu", content::BuildMainMenuScene);
    w.engine.LoadSceneNow("MainMenu");
    // EXPECT rather than ASSERT, because the fatal assertions return from the function and cannot
    // be used in a constructor.
    EXPECT_TRUE(w.RunUntilIdle());
    w.engine.GetService<SettingsStore>()->SetInt(keys::kGeneratedName, 0);
    MainMenuUI* menu = w.engine.FindObjectOfType<MainMenuUI>();
    board = menu->leaderboards->GetComponent<LeaderboardManager>();
    menu->OnLeaderboardButton();
    // Gives the window a second of frames to open and send its request before the wait for the
    // answers.
    w.RunFrames(60);
    EXPECT_TRUE(w.RunUntilIdle());
  }
};

TEST(LeaderboardWindow, OpensFromTheMainMenuWithBuiltInLinesAndThePlayerLast) {
  MenuWithBoard m;
  ASSERT_EQ(m.board->windowState(), LeaderboardManager::WindowState::Shown);
  const auto& lines = m.board->builtLines();
  // The new account has no score, so the ten built-in lines fill the top and the player's own line
  // follows as the eleventh.
  ASSERT_EQ(lines.size(), 11u);
  EXPECT_EQ(lines.back().playerName, PlayerProperties::instance->username);
  EXPECT_TRUE(m.board->playerLines().back());
  // A score of 0 shows no rank and the score 00000.
  Object* table = m.board->leaderboardTable;
  ASSERT_EQ(table->children().size(), 11u);
  const Object& last = *table->children().back();
  EXPECT_EQ(last.FindChild("Rank")->children().size(), 0u);
  // Each character is an object of its own, so the number of children is the length of the text:
  // five for 00000, and one below for the first line's rank 1.
  EXPECT_EQ(last.FindChild("Score")->children().size(), 5u);
  EXPECT_EQ(table->children().front()->FindChild("Rank")->children().size(), 1u);
}

TEST(LeaderboardWindow, PagingWrapsBothWaysAndTakesNoNewCharactersTheSecondTime) {
  MenuWithBoard m;
  const LeaderboardType start = m.board->curLeaderboardType;
  // Starts at one end of the boards so that the left arrow has to wrap to all-time and the right
  // arrow back to daily.
  m.board->curLeaderboardType = LeaderboardType::Daily;
  m.board->OnLeftArrow();
  EXPECT_EQ(m.board->curLeaderboardType, LeaderboardType::AllTime);
  m.board->OnRightArrow();
  EXPECT_EQ(m.board->curLeaderboardType, LeaderboardType::Daily);
  (void)start;
  // Four steps to the right go once round the four boards and end where they began, so both rounds
  // show the same boards.
  auto pageAll = [&] {
    for (int i = 0; i < 4; ++i) {
      m.board->OnRightArrow();
      m.w.RunFrames(3);
      ASSERT_TRUE(m.w.RunUntilIdle());
      EXPECT_EQ(m.board->windowState(), LeaderboardManager::WindowState::Shown);
    }
  };
  pageAll();
  // The pool has grown to what one full round needs; if paging did not hand its characters back,
  // the second round would make it grow further.
  const size_t pooled = CharLoader::instance->characterPool->pooledObjs.size();
  pageAll();
  EXPECT_EQ(CharLoader::instance->characterPool->pooledObjs.size(), pooled);
  m.board->OnCloseButton();
  // Closing only switches the object off; it is not destroyed, so the pointer can still be read.
  EXPECT_FALSE(m.board->object().activeSelf());
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(AccountPage, CarriesThePercentEncodedIdAndNeedsOne) {
  const std::string site = links::kWebEndpoint;
  EXPECT_EQ(AccountDeletionPage("ABC123"),
            site + "/deleteaccount/?playfabID=ABC123&game=Quillmoor");
  // An unencoded & would end the parameter and cut the id short, so it becomes %26, and the blank
  // becomes %20.
  EXPECT_EQ(AccountDeletionPage("A&B C"),
            site + "/deleteaccount/?playfabID=A%26B%20C&game=Quillmoor");
  // Without an id there is no address at all, so a caller has to handle the empty optional.
  EXPECT_EQ(AccountDeletionPage(""), std::nullopt);
}

TEST(SettingsMenuPlayfabID, ShowsTheIdEachTimeItIsShown) {
  OnlineWorld w("");
  Object& o = w.engine.CreateObject("PlayerId");
  PixelText& text = o.AddComponent<PixelText>();
  SettingsMenuPlayfabID& id = o.AddComponent<SettingsMenuPlayfabID>();
  id.text = &text;
  w.engine.RunFrame(1.0f / 60);  // the text is ready from its first frame on
  // Switching off and on again is what makes the component write the id into the text, so the test
  // does it once before the id is set and once after.
  o.SetActive(false);
  o.SetActive(true);
  EXPECT_EQ(text.Utf8Text(), "PlayerID; ");  // before the first login
  PlayerProperties::instance->playfabID = "C0FFEE";
  o.SetActive(false);
  o.SetActive(true);
  EXPECT_EQ(text.Utf8Text(), "PlayerID; C0FFEE");
}

}  // namespace
}  // namespace qm
