// The local back-end over real HTTP. Sections: BackendServer (logins, statistics and boards,
// bans, names, tickets, reset periods, malformed requests, restarts, admin calls) · without an
// admin key · throttled · aggregations · start and stop · a titled server.
#include <sqlite3.h>

#include <fstream>
#include <thread>

#include "backend_test_support.h"

namespace qm::backend::testing {
namespace {

using std::chrono::year;

// The test that loops over these names gives each board the same assertions, so a name added here
// must be a statistic the fixture's default configuration serves. BackendServerAggregations
// replaces that configuration, and there a post to DailyLeaderboard is answered with 1195.
const char* const kBoards[] = {"DailyLeaderboard", "WeeklyLeaderboard", "MonthlyLeaderboard",
                               "AllTimeLeaderboard"};
// Sent as ProfileConstraints. Rows carry a Profile object only when the request has constraints,
// and these two flags decide whether the name and the avatar appear inside it.
const json kProfileFlags = {{"ShowDisplayName", true}, {"ShowAvatarUrl", true}};

// The helpers return the raw Answer without asserting on it, so the same call serves tests that
// expect success and tests that expect an error code. Each takes a Login and not just a client,
// because one client_ speaks for many players and only the ticket tells them apart.
class BackendServerTest : public BackendFixture {
 protected:
  // The count comes before the start in the parameter list, the other way round from the request
  // fields: Top(login, board, 10, 10) asks for ten rows from position 10.
  Answer Top(const Login& login, const std::string& statistic, int count = 10, int start = 0) {
    return client_->Call("/Client/GetLeaderboard",
                         {{"StatisticName", statistic},
                          {"StartPosition", start},
                          {"MaxResultsCount", count},
                          {"ProfileConstraints", kProfileFlags}},
                         login.ticket);
  }
  // No PlayFabId is sent, so the server centres the window on the owner of the ticket. The count
  // is the size of the whole window, not the number of neighbours on each side.
  Answer Around(const Login& login, const std::string& statistic, int count = 1) {
    return client_->Call("/Client/GetLeaderboardAroundPlayer",
                         {{"StatisticName", statistic},
                          {"MaxResultsCount", count},
                          {"ProfileConstraints", kProfileFlags}},
                         login.ticket);
  }
  Answer Rename(const Login& login, const std::string& name) {
    return client_->Call("/Client/UpdateUserTitleDisplayName", {{"DisplayName", name}},
                         login.ticket);
  }
};

using BackendServer = BackendServerTest;

TEST_F(BackendServer, NewCustomIdWithoutCreateAccountIsAccountNotFound) {
  const Answer answer = client_->Call("/Client/LoginWithCustomID",
                                      {{"CustomId", "device-1"}, {"CreateAccount", false}});
  EXPECT_EQ(answer.status, 400);
  EXPECT_EQ(answer.body["error"], "AccountNotFound");
  EXPECT_EQ(answer.ErrorCode(), 1001);
  // The body's code repeats the HTTP status, while errorCode holds the API's own number, here
  // 1001. Tests that check only ErrorCode() are looking at the second one.
  EXPECT_EQ(answer.body["code"], 400);
}

// The same request is sent three times, so any difference between the answers comes from the
// account's state: just created, existing without a name, and named.
TEST_F(BackendServer, CreateAccountMakesOneAccountWithoutProfileUntilNamed) {
  const json request = {
      {"CustomId", "device-1"},
      {"CreateAccount", true},
      {"InfoRequestParameters",
       {{"GetPlayerProfile", true}, {"ProfileConstraints", {{"ShowDisplayName", true}}}}}};
  const Answer first = client_->Call("/Client/LoginWithCustomID", request);
  ASSERT_EQ(first.status, 200) << first.body.dump();
  EXPECT_TRUE(first.Data()["NewlyCreated"].get<bool>());
  // For an account made by this very call the profile is left out altogether. The second login
  // does get a profile with its PlayerId, but without a DisplayName key.
  EXPECT_FALSE(first.Data()["InfoResultPayload"].contains("PlayerProfile"));
  const std::string id = first.Data()["PlayFabId"];
  EXPECT_EQ(id.size(), 16u);
  EXPECT_FALSE(first.Data()["SessionTicket"].get<std::string>().empty());

  const Answer second = client_->Call("/Client/LoginWithCustomID", request);
  ASSERT_EQ(second.status, 200);
  EXPECT_FALSE(second.Data()["NewlyCreated"].get<bool>());
  EXPECT_EQ(second.Data()["PlayFabId"], id);
  const json& profile = second.Data()["InfoResultPayload"]["PlayerProfile"];
  EXPECT_EQ(profile["PlayerId"], id);
  EXPECT_FALSE(profile.contains("DisplayName"));  // the game generates one in this case

  // Login is filled in the order ticket, then id. Both are strings, so swapping them would compile
  // and only show up as a failed call.
  ASSERT_EQ(Rename({second.Data()["SessionTicket"], id}, "DuneRunner").status, 200);
  const Answer third = client_->Call("/Client/LoginWithCustomID", request);
  EXPECT_EQ(third.Data()["InfoResultPayload"]["PlayerProfile"]["DisplayName"], "DuneRunner");
}

TEST_F(BackendServer, FourStatisticsReadBackOnBothBoardsWithProfiles) {
  const Login me = LoginAs("device-me");
  ASSERT_EQ(Rename(me, "Glimmet").status, 200);
  ASSERT_EQ(
      client_->Call("/Client/UpdateAvatarUrl", {{"ImageUrl", "E64D17,3BE617,1"}}, me.ticket).status,
      200);
  const Answer posted =
      client_->Call("/Client/UpdatePlayerStatistics",
                    {{"Statistics",
                      {{{"StatisticName", "AllTimeLeaderboard"}, {"Value", 4200}},
                       {{"StatisticName", "MonthlyLeaderboard"}, {"Value", 4200}},
                       {{"StatisticName", "WeeklyLeaderboard"}, {"Value", 4200}},
                       {{"StatisticName", "DailyLeaderboard"}, {"Value", 4200}}}}},
                    me.ticket);
  ASSERT_EQ(posted.status, 200) << posted.body.dump();
  // A successful post answers with an empty object as its data, not with null or a missing field.
  EXPECT_EQ(posted.Data(), json::object());
  const Login other = LoginAs("device-other");
  // The second player beats 4200 on every board, which puts the first player at position 1.
  // Without that, a position counted inside the returned window could not be told from one counted
  // over the whole board, since both would be 0.
  for (const char* board : kBoards) ASSERT_EQ(Post(other, board, 9000).status, 200);

  for (const char* board : kBoards) {
    SCOPED_TRACE(board);
    const Answer top = Top(me, board);
    ASSERT_EQ(top.status, 200) << top.body.dump();
    const json& rows = top.Data()["Leaderboard"];
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]["PlayFabId"], other.playFabId);
    EXPECT_EQ(rows[0]["Position"], 0);
    EXPECT_EQ(rows[1]["PlayFabId"], me.playFabId);
    EXPECT_EQ(rows[1]["Position"], 1);
    EXPECT_EQ(rows[1]["StatValue"], 4200);
    EXPECT_EQ(rows[1]["DisplayName"], "Glimmet");
    EXPECT_EQ(rows[1]["Profile"]["AvatarUrl"], "E64D17,3BE617,1");
    EXPECT_FALSE(rows[0].contains("DisplayName"));  // that player never set a name
    EXPECT_EQ(top.Data()["Version"], 0);
    // A statistic that never resets has no NextReset key at all, so clients must test for the key
    // before reading it.
    EXPECT_EQ(top.Data().contains("NextReset"), std::string(board) != "AllTimeLeaderboard");

    const Answer around = Around(me, board);
    ASSERT_EQ(around.status, 200);
    ASSERT_EQ(around.Data()["Leaderboard"].size(), 1u);
    const json& mine = around.Data()["Leaderboard"][0];
    EXPECT_EQ(mine["Position"], 1);
    EXPECT_EQ(mine["StatValue"], 4200);
    EXPECT_EQ(mine["DisplayName"], "Glimmet");
    EXPECT_EQ(mine["Profile"]["AvatarUrl"], "E64D17,3BE617,1");
  }
  // Max keeps the best run: a lower score changes nothing.
  ASSERT_EQ(Post(me, "DailyLeaderboard", 10).status, 200);
  // The lower post of 10 is still answered with 200. Only reading the value back shows that 4200
  // was kept.
  EXPECT_EQ(Around(me, "DailyLeaderboard").Data()["Leaderboard"][0]["StatValue"], 4200);
}

TEST_F(BackendServer, TopTenAndAroundPlayerOutsideTheTopTen) {
  // Scores fall by ten with each index, from 1000 for players[0] to 880 for players[12], so a
  // player's index is also the expected position.
  std::vector<Login> players;
  for (int i = 0; i < 13; ++i) {
    players.push_back(LoginAs("device-" + std::to_string(i)));
    ASSERT_EQ(Post(players.back(), "AllTimeLeaderboard", 1000 - i * 10).status, 200);
  }
  // This reference points into the vector, which is sound only because nothing is added to players
  // after the loop.
  const Login& twelfth = players[11];  // position 11
  const Answer top = Top(twelfth, "AllTimeLeaderboard");
  const json& rows = top.Data()["Leaderboard"];
  ASSERT_EQ(rows.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(rows[i]["Position"], i);
    EXPECT_EQ(rows[i]["PlayFabId"], players[i].playFabId);
    EXPECT_EQ(rows[i]["StatValue"], 1000 - i * 10);
  }
  const Answer one = Around(twelfth, "AllTimeLeaderboard", 1);
  ASSERT_EQ(one.Data()["Leaderboard"].size(), 1u);
  EXPECT_EQ(one.Data()["Leaderboard"][0]["Position"], 11);
  EXPECT_EQ(one.Data()["Leaderboard"][0]["PlayFabId"], twelfth.playFabId);

  // A window of five around position 11 of 13 ends at the bottom of the board.
  const Answer five = Around(twelfth, "AllTimeLeaderboard", 5);
  const json& window = five.Data()["Leaderboard"];
  ASSERT_EQ(window.size(), 5u);
  // Centred on 11, five rows would cover 9 to 13, but the last position is 12. The window slides
  // up to 8 to 12 and keeps its full size instead of being cut to four rows.
  EXPECT_EQ(window[0]["Position"], 8);
  EXPECT_EQ(window[4]["Position"], 12);
  // A page further down counts positions over the whole board.
  const Answer page = Top(twelfth, "AllTimeLeaderboard", 10, 10);
  // Thirteen scores read from position 10 leave positions 10, 11 and 12, so the page is shorter
  // than the ten rows asked for and this is no error.
  ASSERT_EQ(page.Data()["Leaderboard"].size(), 3u);
  EXPECT_EQ(page.Data()["Leaderboard"][0]["Position"], 10);

  const Login newcomer = LoginAs("device-new");
  // A player without a score still gets one row, with position 0 and value 0. That row is made for
  // the answer only: the full read below asks for 100 rows and still finds 13.
  const Answer none = Around(newcomer, "AllTimeLeaderboard", 1);
  ASSERT_EQ(none.Data()["Leaderboard"].size(), 1u);
  EXPECT_EQ(none.Data()["Leaderboard"][0]["Position"], 0);
  EXPECT_EQ(none.Data()["Leaderboard"][0]["StatValue"], 0);
  EXPECT_EQ(Top(newcomer, "AllTimeLeaderboard", 100).Data()["Leaderboard"].size(), 13u);
}

TEST_F(BackendServer, EqualValuesRankByWhoReachedThemFirst) {
  // The later scorer logs in first, so ordering ties by the age of the account would give the
  // wrong result and fail the test.
  const Login late = LoginAs("late");
  const Login early = LoginAs("early");
  ASSERT_EQ(Post(early, "AllTimeLeaderboard", 500).status, 200);
  // The server's clock moves only when the test moves it, in milliseconds. Without this step both
  // posts would carry the same time and the tie would have nothing to be decided by.
  SetNow(now_->load() + 1000);
  ASSERT_EQ(Post(late, "AllTimeLeaderboard", 500).status, 200);
  SetNow(now_->load() + 1000);
  // Posting the same value again does not move the first to reach it.
  ASSERT_EQ(Post(early, "AllTimeLeaderboard", 500).status, 200);
  // The rows are copied rather than bound by reference, because the Answer they come from is a
  // temporary that ends with this statement.
  const json rows = Top(late, "AllTimeLeaderboard").Data()["Leaderboard"];
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0]["PlayFabId"], early.playFabId);
  EXPECT_EQ(rows[1]["PlayFabId"], late.playFabId);
}

TEST_F(BackendServer, ConcurrentClientsLeaveAConsistentBoard) {
  constexpr int kClients = 8;
  constexpr int kPosts = 40;
  std::vector<std::thread> clients;
  // The threads only count failures here, and the check is made once on the test's own thread
  // after they have all been joined.
  std::atomic<int> failures{0};
  for (int c = 0; c < kClients; ++c) {
    // The index is captured by value because the loop goes on changing it while the thread runs.
    // The other captures are references to locals, which stay alive because the threads are joined
    // before the function ends.
    clients.emplace_back([&, c] {
      // Each thread opens its own client, so the requests really overlap on the server instead of
      // queuing on one shared connection object.
      ApiClient own(server_->Port());
      const Answer login =
          own.Call("/Client/LoginWithCustomID",
                   {{"CustomId", "racer-" + std::to_string(c)}, {"CreateAccount", true}});
      if (login.status != 200) {
        ++failures;
        return;
      }
      const std::string ticket = login.Data()["SessionTicket"];
      for (int i = 1; i <= kPosts; ++i) {
        // Each client has its own range of scores: client 6 posts 6001 to 6040 and client 7 posts
        // 7001 to 7040. The final order is therefore known whatever the timing, as long as kPosts
        // stays below 1000.
        const json post = {
            {"Statistics", {{{"StatisticName", "AllTimeLeaderboard"}, {"Value", c * 1000 + i}}}}};
        if (own.Call("/Client/UpdatePlayerStatistics", post, ticket).status != 200) ++failures;
        if (own.Call("/Client/GetLeaderboardAroundPlayer",
                     {{"StatisticName", "AllTimeLeaderboard"}}, ticket)
                .status != 200) {
          ++failures;
        }
      }
    });
  }
  for (std::thread& t : clients) t.join();
  EXPECT_EQ(failures.load(), 0);
  // The reader logs in but never posts, so it adds no row and the board holds exactly one row for
  // each client.
  const json rows = Top(LoginAs("reader"), "AllTimeLeaderboard", 100).Data()["Leaderboard"];
  ASSERT_EQ(rows.size(), static_cast<std::size_t>(kClients));
  for (int i = 0; i < kClients; ++i) {
    EXPECT_EQ(rows[i]["Position"], i);
    // The best client comes first with its last and highest post: row 0 must be (8 - 1 - 0) * 1000
    // + 40 = 7040, and row 7 must be 40.
    EXPECT_EQ(rows[i]["StatValue"], (kClients - 1 - i) * 1000 + kPosts);
  }
}

TEST_F(BackendServer, BannedAccountAnswersAccountBannedWithReasonAndExpiry) {
  const Login player = LoginAs("cheater");
  const Answer ban = Admin(
      "/Admin/BanUsers",
      {{"Bans",
        {{{"PlayFabId", player.playFabId}, {"Reason", "speed hack"}, {"DurationInHours", 2}}}}});
  ASSERT_EQ(ban.status, 200) << ban.body.dump();
  // The test clock stands at 12:00 on that day, so two hours give 14:00. The time is written as
  // UTC text with whole seconds.
  EXPECT_EQ(ban.Data()["BanData"][0]["Expires"], "2026-12-23T14:00:00Z");

  const Answer login = client_->Call("/Client/LoginWithCustomID",
                                     {{"CustomId", "cheater"}, {"CreateAccount", true}});
  EXPECT_EQ(login.ErrorCode(), 1002);
  EXPECT_EQ(login.body["error"], "AccountBanned");
  // The details map the reason for the ban to a list holding its expiry, rather than using fixed
  // field names.
  EXPECT_EQ(login.body["errorDetails"], json({{"speed hack", {"2026-12-23T14:00:00Z"}}}));
  // The ticket from before the ban stops working at once.
  EXPECT_EQ(Post(player, "AllTimeLeaderboard", 1).ErrorCode(), 1002);

  // The clock is set to the exact expiry, not past it, so a ban no longer holds at the moment it
  // names. The old ticket then works again without a new login, which shows that a ban blocks
  // tickets but does not discard them.
  SetNow(UtcMs(year{2026} / 12 / 23, 14));  // the ban has run out
  EXPECT_EQ(Post(player, "AllTimeLeaderboard", 1).status, 200);

  // With no DurationInHours the ban has no end, and the login error gives Indefinite where a time
  // would stand.
  ASSERT_EQ(Admin("/Admin/BanUsers", {{"Bans", {{{"PlayFabId", player.playFabId}}}}}).status, 200);
  EXPECT_EQ(
      client_->Call("/Client/LoginWithCustomID", {{"CustomId", "cheater"}}).body["errorDetails"],
      json({{"", {"Indefinite"}}}));
  const Answer revoked = Admin("/Admin/RevokeAllBansForUser", {{"PlayFabId", player.playFabId}});
  ASSERT_EQ(revoked.status, 200);
  // Two bans have been issued by now and the first has run out, yet a single entry is reported as
  // revoked.
  EXPECT_EQ(revoked.Data()["BanData"].size(), 1u);
  EXPECT_EQ(client_->Call("/Client/LoginWithCustomID", {{"CustomId", "cheater"}}).status, 200);
}

TEST_F(BackendServer, DisplayNamesAreUniqueWithoutRegardToCase) {
  const Login first = LoginAs("a");
  const Login second = LoginAs("b");
  ASSERT_EQ(Rename(first, "Skyhop").status, 200);
  const Answer taken = Rename(second, "SKYHOP");
  EXPECT_EQ(taken.ErrorCode(), 1058);
  EXPECT_EQ(taken.body["error"], "NameNotAvailable");
  // The owner may change the case of its own name.
  const Answer own = Rename(first, "SkyHop");
  ASSERT_EQ(own.status, 200);
  EXPECT_EQ(own.Data()["DisplayName"], "SkyHop");
  // A taken name blocks only the whole name, so a longer one that begins with it is still free.
  EXPECT_EQ(Rename(second, "Skyhopper").status, 200);
}

TEST_F(BackendServer, BadDisplayNamesAreInvalidParamsWithDetails) {
  const Login player = LoginAs("a");
  // Raw request bodies, so that bytes which are not UTF-8 reach the server as they are.
  const std::string cases[] = {
      R"({"DisplayName":"ab"})",        R"({"DisplayName":")" + std::string(26, 'x') + R"("})",
      R"({"DisplayName":"tab\there"})", R"({"DisplayName":"nul\u0000x"})",
      R"({"DisplayName":"   \u0085"})", "{\"DisplayName\":\"\xC3\x28zz\"}",
      R"({"DisplayName":42})",
  };
  // The bodies cover a name that is too short, one that is too long, control characters, nothing
  // but white space, broken UTF-8 and a value that is not a string. All share code 1000, so the
  // trace of the body is what tells a failing case apart.
  for (const std::string& body : cases) {
    SCOPED_TRACE(body);
    const Answer answer = client_->Post("/Client/UpdateUserTitleDisplayName", body, player.ticket);
    EXPECT_EQ(answer.ErrorCode(), 1000);
    // A fault in the value is reported under the field's name, but a body that cannot be parsed
    // has no fields to name and is reported under body. Either key is accepted here.
    EXPECT_TRUE(answer.body["errorDetails"].contains("DisplayName") ||
                answer.body["errorDetails"].contains("body"));
  }
  // This and the next line hold the limits from the inside: 3 and 25 characters are accepted,
  // while 2 and 26 are refused above.
  EXPECT_EQ(Rename(player, "\xC3\xA9t\xC3\xA9").status, 200);  // 3 characters in 5 bytes
  EXPECT_EQ(Rename(player, std::string(25, 'y')).status, 200);
}

TEST_F(BackendServer, CallsWithoutAUsableTicketAreNotAuthenticated) {
  const Login player = LoginAs("a");
  // The last case is a real ticket with one character added, so a lookup that compared only the
  // beginning would wrongly let it through.
  const std::string cases[] = {"", "not-a-ticket", player.ticket + "0"};
  for (const std::string& ticket : cases) {
    const Answer answer =
        client_->Call("/Client/GetLeaderboard",
                      {{"StatisticName", "DailyLeaderboard"}, {"StartPosition", 0}}, ticket);
    EXPECT_EQ(answer.ErrorCode(), 1074) << ticket;
    EXPECT_EQ(answer.body["error"], "NotAuthenticated");
  }
  SetNow(now_->load() + 25LL * 3600 * 1000);  // past the ticket's lifetime
  EXPECT_EQ(Post(player, "AllTimeLeaderboard", 1).ErrorCode(), 1074);
}

TEST_F(BackendServer, ResetPeriodsRollOverAtUtcBoundaries) {
  // The server started on Wednesday 2026-12-23 12:00; by Sunday night the daily board has reset
  // four times and the others not at all.
  SetNow(UtcMs(year{2026} / 12 / 27, 23, 59, 59));
  // The login comes after the jump in time, because a ticket taken at the start would have expired
  // during the four days.
  const Login player = LoginAs("runner");
  for (const char* board : kBoards) ASSERT_EQ(Post(player, board, 700).status, 200);
  // The midnights that begin the 24th, 25th, 26th and 27th have passed, and each adds one to the
  // version that started at 0.
  EXPECT_EQ(Top(player, "DailyLeaderboard").Data()["Version"], 4);
  EXPECT_EQ(Top(player, "WeeklyLeaderboard").Data()["NextReset"], "2026-12-28T00:00:00Z");
  EXPECT_EQ(Top(player, "MonthlyLeaderboard").Data()["NextReset"], "2027-01-01T00:00:00Z");

  // Only two seconds have passed on the clock, but they cross both a day and a week boundary, so
  // the same ticket can be used on both sides of the reset.
  SetNow(UtcMs(year{2026} / 12 / 28, 0, 0, 1));  // Monday
  const struct {
    const char* board;
    int version;
    std::size_t rows;
  } expected[] = {{"DailyLeaderboard", 5, 0},
                  {"WeeklyLeaderboard", 1, 0},
                  {"MonthlyLeaderboard", 0, 1},
                  {"AllTimeLeaderboard", 0, 1}};
  for (const auto& e : expected) {
    SCOPED_TRACE(e.board);
    const Answer top = Top(player, e.board);
    EXPECT_EQ(top.Data()["Version"], e.version);
    EXPECT_EQ(top.Data()["Leaderboard"].size(), e.rows);
  }
  EXPECT_EQ(Top(player, "DailyLeaderboard").Data()["NextReset"], "2026-12-29T00:00:00Z");
  EXPECT_EQ(Top(player, "WeeklyLeaderboard").Data()["NextReset"], "2027-01-04T00:00:00Z");

  // The previous version can still be read.
  const Answer old =
      client_->Call("/Client/GetLeaderboard",
                    {{"StatisticName", "WeeklyLeaderboard"}, {"StartPosition", 0}, {"Version", 0}},
                    player.ticket);
  ASSERT_EQ(old.Data()["Leaderboard"].size(), 1u);
  EXPECT_EQ(old.Data()["Leaderboard"][0]["StatValue"], 700);
  // Writes to the old version are taken only for a short grace after the reset.
  const json lateWrite = {
      {"Statistics", {{{"StatisticName", "DailyLeaderboard"}, {"Value", 900}, {"Version", 4}}}}};
  EXPECT_EQ(client_->Call("/Client/UpdatePlayerStatistics", lateWrite, player.ticket).status, 200);
  SetNow(UtcMs(year{2026} / 12 / 28, 0, 0, 30));
  EXPECT_EQ(client_->Call("/Client/UpdatePlayerStatistics", lateWrite, player.ticket).ErrorCode(),
            1197);

  // Three days later the daily board has moved three versions on; older ones are gone.
  SetNow(UtcMs(year{2026} / 12 / 31, 9));
  const Login later = LoginAs("runner");  // the first ticket has run out by now
  // Version 5 was current on the 28th, and the midnights of the 29th, 30th and 31st make it 8.
  EXPECT_EQ(Top(later, "DailyLeaderboard").Data()["Version"], 8);
  // Version 5 is now three behind and answers 1277, whereas the weekly version read earlier was
  // only one behind and still available.
  EXPECT_EQ(
      client_
          ->Call("/Client/GetLeaderboard",
                 {{"StatisticName", "DailyLeaderboard"}, {"StartPosition", 0}, {"Version", 5}},
                 later.ticket)
          .ErrorCode(),
      1277);
  // A manual reset starts a version at once and keeps the scheduled one.
  const Answer manual =
      Admin("/Admin/IncrementPlayerStatisticVersion", {{"StatisticName", "AllTimeLeaderboard"}});
  ASSERT_EQ(manual.status, 200) << manual.body.dump();
  // The all-time board has no scheduled reset, so its version changes only through this admin
  // call. It goes from 0 to 1 and starts empty, while the monthly board stays at 0.
  EXPECT_EQ(manual.Data()["StatisticVersion"]["Version"], 1);
  EXPECT_EQ(Top(later, "AllTimeLeaderboard").Data()["Leaderboard"].size(), 0u);
  EXPECT_EQ(Top(later, "MonthlyLeaderboard").Data()["Version"], 0);
  // The versions survive a restart.
  RestartServer();
  const Login again = LoginAs("runner");
  const Answer daily = Top(again, "DailyLeaderboard");
  ASSERT_EQ(daily.status, 200) << daily.body.dump();
  // The version must be exactly what it was before the restart. A count begun again from the new
  // start time would give 0 here.
  EXPECT_EQ(daily.Data()["Version"], 8);
  EXPECT_EQ(Top(again, "AllTimeLeaderboard").Data()["Version"], 1);
}

TEST_F(BackendServer, MalformedRequestsAnswerTheErrorEnvelope) {
  const Login player = LoginAs("a");
  // Each case sends its body as raw text, since several could not be built as a JSON value at all.
  // One valid ticket serves them all, so no refusal can be put down to authentication.
  const struct {
    const char* name;
    const char* path;
    std::string body;
    int errorCode;
    const char* detailKey;  // nullptr: no details expected
  } cases[] = {
      {"not JSON", "/Client/UpdatePlayerStatistics", "{\"Statistics\": [", 1000, "body"},
      {"not an object", "/Client/GetLeaderboard", "[1,2]", 1000, "body"},
      {"missing field", "/Client/GetLeaderboard", R"({"StatisticName":"DailyLeaderboard"})", 1000,
       "StartPosition"},
      {"wrong type", "/Client/GetLeaderboard", R"({"StatisticName":7,"StartPosition":0})", 1000,
       "StatisticName"},
      {"negative count", "/Client/GetLeaderboard",
       R"({"StatisticName":"DailyLeaderboard","StartPosition":0,"MaxResultsCount":-5})", 1000,
       "MaxResultsCount"},
      {"huge count", "/Client/GetLeaderboardAroundPlayer",
       R"({"StatisticName":"DailyLeaderboard","MaxResultsCount":1000000000000})", 1000,
       "MaxResultsCount"},
      {"negative start", "/Client/GetLeaderboard",
       R"({"StatisticName":"DailyLeaderboard","StartPosition":-1})", 1000, "StartPosition"},
      {"unknown statistic", "/Client/GetLeaderboard",
       R"({"StatisticName":"Nope","StartPosition":0})", 1195, nullptr},
      {"unknown posted", "/Client/UpdatePlayerStatistics",
       R"({"Statistics":[{"StatisticName":"Nope","Value":1}]})", 1195, nullptr},
      {"value too big", "/Client/UpdatePlayerStatistics",
       R"({"Statistics":[{"StatisticName":"DailyLeaderboard","Value":3000000000}]})", 1000,
       "Statistics[0].Value"},
      {"fractional value", "/Client/UpdatePlayerStatistics",
       R"({"Statistics":[{"StatisticName":"DailyLeaderboard","Value":1.5}]})", 1000,
       "Statistics[0].Value"},
      {"empty list", "/Client/UpdatePlayerStatistics", R"({"Statistics":[]})", 1000, "Statistics"},
      {"duplicate", "/Client/UpdatePlayerStatistics",
       R"({"Statistics":[{"StatisticName":"DailyLeaderboard","Value":1},{"StatisticName":"DailyLeaderboard","Value":2}]})",
       1253, nullptr},
      {"bad around id", "/Client/GetLeaderboardAroundPlayer",
       R"({"StatisticName":"DailyLeaderboard","PlayFabId":"x'; DROP TABLE players;--"})", 1000,
       "PlayFabId"},
      {"unknown around id", "/Client/GetLeaderboardAroundPlayer",
       R"({"StatisticName":"DailyLeaderboard","PlayFabId":"0000000000000001"})", 1001, nullptr},
      {"private profile field", "/Client/GetPlayerProfile",
       R"({"ProfileConstraints":{"ShowDisplayName":true,"ShowLastLogin":true}})", 1303, nullptr},
      {"oversized", "/Client/UpdateAvatarUrl", "{\"ImageUrl\":\"" + std::string(70000, 'a') + "\"}",
       1071, nullptr},
      {"number beyond a double", "/Client/UpdatePlayerStatistics",
       R"({"Statistics":[{"StatisticName":"DailyLeaderboard","Value":1e400}]})", 1000, "body"},
      {"nested too deep", "/Client/GetLeaderboard",
       R"({"StatisticName":"DailyLeaderboard","StartPosition":0,"X":)" + std::string(100, '[') +
           std::string(100, ']') + "}",
       1000, "body"},
      {"avatar over 2 kB", "/Client/UpdateAvatarUrl",
       "{\"ImageUrl\":\"" + std::string(2049, 'a') + "\"}", 1000, "ImageUrl"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = client_->Post(c.path, c.body, player.ticket);
    // This must stop the case when it fails, because the checks below read fields from the body
    // and need it to have parsed as JSON.
    ASSERT_FALSE(answer.body.is_discarded());
    EXPECT_EQ(answer.ErrorCode(), c.errorCode) << answer.body.dump();
    EXPECT_TRUE(answer.body.contains("error"));
    EXPECT_FALSE(answer.body.value("errorMessage", "").empty());
    if (c.detailKey != nullptr) {
      // The key is a path to the faulty value, with an index for list entries: a score of
      // 3000000000, above the 32-bit limit of 2147483647, is reported as Statistics[0].Value.
      EXPECT_TRUE(answer.body["errorDetails"].contains(c.detailKey));
    }
  }
  // Nothing of a refused body reaches the log.
  for (const std::string& line : LogLines())
    EXPECT_EQ(line.find("1e400"), std::string::npos) << line;
  // The empty object would fail for its missing fields if it were read, so the separate code 1144
  // shows that the content type is judged before them.
  const Answer wrongType =
      client_->Post("/Client/GetLeaderboard", "{}", player.ticket, {}, "text/plain");
  EXPECT_EQ(wrongType.ErrorCode(), 1144);
  EXPECT_EQ(client_->Post("/Client/NoSuchCall", "{}", player.ticket).status, 404);
  // Nothing above was stored, and the server still answers.
  const Answer top = Top(player, "DailyLeaderboard");
  ASSERT_EQ(top.status, 200);
  // The duplicate case held a first entry that is valid alone. The empty board shows that a post
  // is taken whole or not at all.
  EXPECT_EQ(top.Data()["Leaderboard"].size(), 0u);
}

TEST_F(BackendServer, RestartKeepsAccountsNamesAvatarsAndScores) {
  const Login player = LoginAs("device-keep");
  ASSERT_EQ(Rename(player, "Keeper").status, 200);
  ASSERT_EQ(
      client_->Call("/Client/UpdateAvatarUrl", {{"ImageUrl", "000000,FFFFFF,0"}}, player.ticket)
          .status,
      200);
  ASSERT_EQ(Post(player, "WeeklyLeaderboard", 321).status, 200);
  // A second, higher score makes the expected position after the restart 1 instead of 0, so the
  // check covers the order of the stored board as well as the player's own value.
  ASSERT_EQ(Post(LoginAs("device-top"), "WeeklyLeaderboard", 999).status, 200);

  RestartServer();
  // CreateAccount is left out and NewlyCreated must be false, so the login has to find the account
  // in the database file.
  const Answer login =
      client_->Call("/Client/LoginWithCustomID",
                    {{"CustomId", "device-keep"},
                     {"InfoRequestParameters",
                      {{"GetPlayerProfile", true}, {"ProfileConstraints", kProfileFlags}}}});
  ASSERT_EQ(login.status, 200);
  EXPECT_FALSE(login.Data()["NewlyCreated"].get<bool>());
  EXPECT_EQ(login.Data()["PlayFabId"], player.playFabId);
  EXPECT_EQ(login.Data()["InfoResultPayload"]["PlayerProfile"]["DisplayName"], "Keeper");
  EXPECT_EQ(login.Data()["InfoResultPayload"]["PlayerProfile"]["AvatarUrl"], "000000,FFFFFF,0");
  const Login again{login.Data()["SessionTicket"], player.playFabId};
  const json mine = Around(again, "WeeklyLeaderboard").Data()["Leaderboard"][0];
  EXPECT_EQ(mine["StatValue"], 321);
  EXPECT_EQ(mine["Position"], 1);
  // The name is tried in lower case by another account, so the rule that ignores case must hold
  // for names loaded from the file too.
  EXPECT_EQ(Rename(LoginAs("device-x"), "keeper").ErrorCode(), 1058);
  // Tickets live in memory only: the old one is gone with the old process.
  EXPECT_EQ(Post(player, "WeeklyLeaderboard", 1).ErrorCode(), 1074);
}

TEST_F(BackendServer, AdminCallsNeedTheSecretKey) {
  const Login player = LoginAs("a");
  const json ban = {{"Bans", {{{"PlayFabId", player.playFabId}}}}};
  EXPECT_EQ(Admin("/Admin/BanUsers", ban, "").ErrorCode(), 1089);
  EXPECT_EQ(Admin("/Admin/BanUsers", ban, "test-admin-key-7f3b").ErrorCode(), 1089);
  // The right key with one more character must fail, so the comparison has to cover the full
  // length.
  EXPECT_EQ(Admin("/Admin/BanUsers", ban, std::string(kAdminKey) + "x").ErrorCode(), 1089);
  // A session ticket is no admin key.
  EXPECT_EQ(client_->Post("/Admin/BanUsers", ban.dump(), player.ticket).ErrorCode(), 1089);
  // This post shows that none of the refused bans took effect. It also produces the log line
  // searched for at the end of the test.
  EXPECT_EQ(Post(player, "DailyLeaderboard", 5).status, 200);
  for (const std::string& line : LogLines()) {
    EXPECT_EQ(line.find(kAdminKey), std::string::npos) << line;
    EXPECT_EQ(line.find(player.ticket), std::string::npos) << line;
  }
  // The list is kept in a local so that begin and end belong to the same container.
  const auto lines = LogLines();
  EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                         [](const std::string& l) {
                           // Searching backwards from index 0 can match only at the very start, so
                           // this tests for a prefix. The time in between varies, and only the
                           // text around it is fixed.
                           return l.rfind("POST /Client/UpdatePlayerStatistics 200 ", 0) == 0 &&
                                  l.ends_with(" ms");
                         }),
            lines.end());
}

// Configure is private here, but the fixture still reaches it through the virtual call, because
// access is checked against the base class.
class BackendServerWithoutAdmin : public BackendFixture {
  void Configure(BackendConfig& config) override {
    config.adminKey.clear();
    config.allowClientStatistics = false;
  }
};

TEST_F(BackendServerWithoutAdmin, AdminSurfaceIsOffAndClientPostingCanBeRefused) {
  const Login player = LoginAs("a");
  const Answer ban = Admin("/Admin/BanUsers", {{"Bans", {{{"PlayFabId", player.playFabId}}}}});
  // With no admin key configured the path answers 404 like an unknown call, and not 1089 as it
  // does for a wrong key.
  EXPECT_EQ(ban.status, 404);
  EXPECT_EQ(Admin("/Admin/BanUsers", {{"Bans", json::array()}}, "").status, 404);
  // Logging in still works with this setting; only posting scores from the client is refused, with
  // a code of its own.
  const Answer post = Post(player, "DailyLeaderboard", 5);
  EXPECT_EQ(post.ErrorCode(), 1082);
  EXPECT_EQ(post.body["error"], "APINotEnabledForGameClientAccess");
}

class BackendServerThrottled : public BackendFixture {
  void Configure(BackendConfig& config) override {
    config.rateLimitRequests = 3;
    config.rateLimitWindowSeconds = 10;
  }
};

TEST_F(BackendServerThrottled, TicketOverTheRateIsThrottledUntilTheWindowEnds) {
  const Login player = LoginAs("a");
  // All three posts fall at the same moment of the test clock and use up the budget. They succeed
  // right after the login, so the login does not count against the ticket.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(Post(player, "DailyLeaderboard", i).status, 200);
  SetNow(now_->load() + 4000);
  const Answer throttled = Post(player, "DailyLeaderboard", 9);
  EXPECT_EQ(throttled.status, 429);
  EXPECT_EQ(throttled.body["code"], 429);
  EXPECT_EQ(throttled.ErrorCode(), 1199);
  // The window of 10 seconds began with the first post and 4 have passed, so 6 remain. The body
  // gives this as a number and retryAfter gives it as text.
  EXPECT_EQ(throttled.body["retryAfterSeconds"], 6);
  EXPECT_EQ(throttled.retryAfter, "6");
  // Another player's ticket has its own budget.
  EXPECT_EQ(Post(LoginAs("b"), "DailyLeaderboard", 1).status, 200);
  // The clock now stands 4 + 6 = 10 seconds after the first post, exactly at the end of the
  // window. The refused request in between has not made the wait longer.
  SetNow(now_->load() + 6000);
  EXPECT_EQ(Post(player, "DailyLeaderboard", 9).status, 200);
}

class BackendServerAggregations : public BackendFixture {
  void Configure(BackendConfig& config) override {
    // Assigning the list replaces the default statistics instead of adding to them, which is why
    // DailyLeaderboard is unknown in this test.
    config.statistics = {{"Last", Aggregation::Last, ResetPeriod::Never},
                         {"Min", Aggregation::Min, ResetPeriod::Never},
                         {"Sum", Aggregation::Sum, ResetPeriod::Hour}};
    config.titleId = "7F3A2";
  }
};

TEST_F(BackendServerAggregations, ConfiguredStatisticsAggregateAsSet) {
  const Answer login =
      client_->Call("/Client/LoginWithCustomID",
                    {{"TitleId", "7F3A2"}, {"CustomId", "a"}, {"CreateAccount", true}});
  ASSERT_EQ(login.status, 200);
  const Login player{login.Data()["SessionTicket"], login.Data()["PlayFabId"]};
  // Each statistic receives 50 and then 20. Last and Min both end at 20, and Sum at 70, while
  // keeping the maximum would have left 50.
  const struct {
    const char* name;
    int first, second, expected;
  } cases[] = {{"Last", 50, 20, 20}, {"Min", 50, 20, 20}, {"Sum", 50, 20, 70}};
  for (const auto& c : cases) {
    ASSERT_EQ(Post(player, c.name, c.first).status, 200);
    ASSERT_EQ(Post(player, c.name, c.second).status, 200);
    const Answer read = client_->Call("/Client/GetLeaderboardAroundPlayer",
                                      {{"StatisticName", c.name}}, player.ticket);
    EXPECT_EQ(read.Data()["Leaderboard"][0]["StatValue"], c.expected) << c.name;
  }
  // Sum already holds 70, so adding 2147483647 would pass the 32-bit limit. The value is valid by
  // itself, which is why the code is 1308 and not the 1000 given for a bad parameter.
  EXPECT_EQ(Post(player, "Sum", 2147483647).ErrorCode(), 1308);
  EXPECT_EQ(Post(player, "DailyLeaderboard", 1).ErrorCode(), 1195);  // not configured here
  // Once a title is configured, a login naming another one is refused even though the custom id
  // exists.
  EXPECT_EQ(client_->Call("/Client/LoginWithCustomID", {{"TitleId", "OTHER"}, {"CustomId", "a"}})
                .ErrorCode(),
            1004);
}

TEST(BackendServerStart, RefusesFilesItCannotUse) {
  TempDir dir;
  const std::string junk = dir.File("junk.db");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the server tries to open it.
  std::ofstream(junk) << "this is not a database, just some text that is long enough.............";
  const std::string newer = dir.File("newer.db");
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(newer.c_str(), &db), SQLITE_OK);
    // user_version is a number SQLite keeps in the file header for the application's own use.
    // Setting it turns an otherwise valid, empty database into one marked with a version the
    // server must refuse.
    ASSERT_EQ(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
  }
  // The third path lies in a directory that does not exist. SQLite creates a missing file but not
  // its directory, so opening fails.
  for (const std::string& file : {junk, newer, dir.File("missing-dir/x.db")}) {
    BackendConfig config;
    config.databasePath = file;
    // The full name is needed because the alias BackendServer in this namespace means the test
    // fixture and would hide the real class.
    qm::backend::BackendServer server(config);
    std::string error;
    EXPECT_FALSE(server.Start(&error)) << file;
    // The message must contain the path, so that whoever starts the server can see which file was
    // refused.
    EXPECT_NE(error.find(file), std::string::npos) << error;
    EXPECT_FALSE(server.Running());
  }
}

}  // namespace
}  // namespace qm::backend::testing

namespace qm::backend::testing {
namespace {

TEST(BackendServerStart, StopRightAfterStartEndsPromptly) {
  TempDir dir;
  // All rounds use one file: the first creates it and the other 19 reopen it, so each Stop must
  // let go of the database before the next Start.
  for (int i = 0; i < 20; ++i) {
    BackendConfig config;
    config.databasePath = dir.File("quick.db");
    qm::backend::BackendServer server(config);
    ASSERT_TRUE(server.Start());
    EXPECT_GT(server.Port(), 0);
    server.Stop();
    EXPECT_FALSE(server.Running());
  }
}

class BackendServerTitled : public BackendFixture {
  // With a title set, each Profile object also carries a TitleId, which the expected rows below
  // include.
  void Configure(BackendConfig& config) override { config.titleId = "7F3A2"; }
};

// Board pages are written without the JSON library: each must be the very text the library
// prints for the expected document (sorted keys, no spaces, its escapes), for every mix of
// profile flags, names that need escapes or are not ASCII, and players without name or avatar.
TEST_F(BackendServerTitled, BoardPagesAreTheTextTheJsonLibraryWritesForTheRows) {
  // The id and ticket start empty and are filled in by the logins. The ticket is written a second
  // time after the restart, while the id stays the same.
  struct Player {
    const char* customId;
    std::optional<std::string> name;
    std::optional<std::string> avatar;
    int score;
    std::string id;
    std::string ticket;
  };
  std::vector<Player> players = {
      {"a", "Qu\"ote-name", "E64D17,3BE617,1", 900, {}, {}},
      {"b", "Ünïcødé ☃ name", std::nullopt, 800, {}, {}},
      {"c", std::nullopt, "00FF00,FF00FF,0", 700, {}, {}},
      {"d", std::nullopt, std::nullopt, 600, {}, {}},
      // A control character only in the tail, or only in the first eight bytes, of a text
      // (avatars are any text); a backslash alone.
      {"e", "Long-ASCII-name-0123", "tail-only-control\x1f", 500, {}, {}},
      {"f", "Back\\slash-name", "\x01-early-only-control", 400, {}, {}},
  };
  // The loop takes each player by reference because it stores the id and ticket in the list.
  // Scores fall from 900 to 400, so the index in the list is also the position on the board.
  for (Player& p : players) {
    const Answer login =
        client_->Call("/Client/LoginWithCustomID",
                      {{"TitleId", "7F3A2"}, {"CustomId", p.customId}, {"CreateAccount", true}});
    ASSERT_EQ(login.status, 200) << login.text;
    p.id = login.Data()["PlayFabId"];
    p.ticket = login.Data()["SessionTicket"];
    if (p.name) {
      ASSERT_EQ(
          client_->Call("/Client/UpdateUserTitleDisplayName", {{"DisplayName", *p.name}}, p.ticket)
              .status,
          200);
    }
    if (p.avatar) {
      ASSERT_EQ(
          client_->Call("/Client/UpdateAvatarUrl", {{"ImageUrl", *p.avatar}}, p.ticket).status,
          200);
    }
    ASSERT_EQ(Post({p.ticket, p.id}, "DailyLeaderboard", p.score).status, 200);
  }
  // A file edited by hand may hold a text that is not UTF-8: replaced as in every other answer.
  players[3].avatar = "\xff\xfe-not-utf8-avatar";
  // The server is stopped before the file is changed from outside, so it reads the edited row when
  // it opens the database again and cannot hold a lock during the update.
  StopServer();
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir_.File("backend.db").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* update = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE players SET avatar_url = ?1 WHERE custom_id = 'd'", -1,
                                 &update, nullptr),
              SQLITE_OK);
    // A length of -1 makes SQLite read up to the terminating zero, and SQLITE_TRANSIENT makes it
    // take its own copy of the text.
    sqlite3_bind_text(update, 1, players[3].avatar->c_str(), -1, SQLITE_TRANSIENT);
    EXPECT_EQ(sqlite3_step(update), SQLITE_DONE);
    // The statement has to be finalized first, since sqlite3_close refuses to close a connection
    // that still has one.
    sqlite3_finalize(update);
    sqlite3_close(db);
  }
  StartServer();
  for (Player& p : players) {
    const Answer login = client_->Call("/Client/LoginWithCustomID",
                                       {{"TitleId", "7F3A2"}, {"CustomId", p.customId}});
    ASSERT_EQ(login.status, 200) << login.text;
    p.ticket = login.Data()["SessionTicket"];
  }
  // The arguments ask for compact output, leave non-ASCII characters as UTF-8 and put the
  // replacement character in place of invalid bytes. With the default handler the avatar of player
  // d would make dump throw.
  const auto text = [](const json& document) {
    return document.dump(-1, ' ', false, json::error_handler_t::replace);
  };
  // An absent value means the request has no ProfileConstraints field, and an empty object means
  // the field is sent with no flag set. The first gives rows without a Profile, the second a
  // Profile with only PlayerId and TitleId.
  const struct {
    const char* what;
    std::optional<json> constraints;
  } cases[] = {
      {"no constraints", std::nullopt},
      {"name and avatar", json{{"ShowDisplayName", true}, {"ShowAvatarUrl", true}}},
      {"avatar only", json{{"ShowDisplayName", false}, {"ShowAvatarUrl", true}}},
      {"neither", json::object()},
  };
  // The name at row level depends only on whether the player has one, while the name inside
  // Profile also needs its flag. For avatar only, player b has DisplayName in the row but not in
  // the Profile.
  const auto expectedRow = [](const Player& p, int position, const std::optional<json>& c) {
    json row = {{"PlayFabId", p.id}, {"Position", position}, {"StatValue", p.score}};
    if (p.name) row["DisplayName"] = *p.name;
    if (c) {
      json profile = {{"PlayerId", p.id}, {"TitleId", "7F3A2"}};
      if (c->value("ShowDisplayName", false) && p.name) profile["DisplayName"] = *p.name;
      if (c->value("ShowAvatarUrl", false) && p.avatar) profile["AvatarUrl"] = *p.avatar;
      row["Profile"] = profile;
    }
    return row;
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    json top = {{"StatisticName", "DailyLeaderboard"}, {"StartPosition", 0}};
    json around = {{"StatisticName", "DailyLeaderboard"}, {"MaxResultsCount", 1}};
    if (c.constraints) top["ProfileConstraints"] = around["ProfileConstraints"] = *c.constraints;
    const Answer page = client_->Call("/Client/GetLeaderboard", top, players[0].ticket);
    ASSERT_EQ(page.status, 200) << page.text;
    json rows = json::array();
    for (std::size_t i = 0; i < players.size(); ++i) {
      rows.push_back(expectedRow(players[i], static_cast<int>(i), c.constraints));
    }
    const json& data = page.Data();
    // This has to stop the test on failure, because reading a missing key from a const JSON object
    // is undefined. The value itself is taken over from the answer, as the reset time is not what
    // is compared here.
    ASSERT_TRUE(data.contains("NextReset"));
    const json expected = {
        {"code", 200},
        {"status", "OK"},
        {"data", {{"Leaderboard", rows}, {"Version", 0}, {"NextReset", data["NextReset"]}}}};
    // The raw text is compared, not the parsed document, since parsing would hide differences in
    // key order, spacing and escapes.
    EXPECT_EQ(page.text, text(expected));

    const Answer mine =
        client_->Call("/Client/GetLeaderboardAroundPlayer", around, players[1].ticket);
    ASSERT_EQ(mine.status, 200) << mine.text;
    // The braces around the single row make it a list of one. Player b is second by score, so the
    // position must be 1 even though the row stands first in this answer.
    const json expectedMine = {{"code", 200},
                               {"status", "OK"},
                               {"data",
                                {{"Leaderboard", {expectedRow(players[1], 1, c.constraints)}},
                                 {"Version", 0},
                                 {"NextReset", data["NextReset"]}}}};
    EXPECT_EQ(mine.text, text(expectedMine));
  }
}

}  // namespace
}  // namespace qm::backend::testing
