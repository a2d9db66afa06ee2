// Limits of the back-end: per-address logins, live sessions per player, admin ids in canonical
// form, and writes the database refuses.
#include <sqlite3.h>

#include "backend_test_support.h"
#include "store.h"

namespace qm::backend::testing {
namespace {

// Runs the server with limits low enough to reach in a handful of calls. Time is moved with
// SetNow, in milliseconds, so no test has to wait for a window or a ticket to run out.
class BackendLimits : public BackendFixture {
 protected:
  void Configure(BackendConfig& config) override {
    config.loginRateLimitRequests = 4;
    config.loginRateLimitWindowSeconds = 60;
    config.maxSessionsPerPlayer = 2;
    config.ticketLifetimeSeconds = 600;
  }
  // Returns the whole answer and asserts nothing, so a test can examine a refusal as well as a
  // success.
  Answer LoginRaw(const std::string& customId) {
    return client_->Call("/Client/LoginWithCustomID",
                         {{"CustomId", customId}, {"CreateAccount", true}});
  }
};

TEST_F(BackendLimits, LoginsPerAddressAreThrottledUntilTheWindowEnds) {
  // Four different players use up the allowance, which shows that the count belongs to the address
  // and not to the account.
  for (int i = 0; i < 4; ++i) ASSERT_EQ(LoginRaw("player-" + std::to_string(i)).status, 200);
  // 20 s into the 60 s window leaves 40 s, the wait expected in both the body and the header.
  SetNow(now_->load() + 20'000);
  const Answer throttled = LoginRaw("player-9");
  EXPECT_EQ(throttled.status, 429);
  EXPECT_EQ(throttled.ErrorCode(), 1199);
  EXPECT_EQ(throttled.body["error"], "APIClientRequestRateLimitExceeded");
  EXPECT_EQ(throttled.body["retryAfterSeconds"], 40);
  EXPECT_EQ(throttled.retryAfter, "40");
  // The refused login created nothing.
  SetNow(now_->load() + 40'000);
  // Sent without CreateAccount, now that the full 60 s have passed: error 1001 instead of 1199
  // shows that the window has ended and that the account does not exist.
  const Answer later = client_->Call("/Client/LoginWithCustomID", {{"CustomId", "player-9"}});
  EXPECT_EQ(later.ErrorCode(), 1001);
}

TEST_F(BackendLimits, LivePlayerSessionsAreCappedUntilTheFirstExpires) {
  const Answer first = LoginRaw("busy");
  ASSERT_EQ(first.status, 200);
  // The first ticket has 600 - 100 = 500 s left from here, while the second session, opened now,
  // lasts until 700 s.
  SetNow(now_->load() + 100'000);
  ASSERT_EQ(LoginRaw("busy").status, 200);
  // Just the third login so far, below the four allowed per window, so this refusal comes from the
  // session cap.
  const Answer third = LoginRaw("busy");
  EXPECT_EQ(third.status, 429);
  EXPECT_EQ(third.ErrorCode(), 1199);
  EXPECT_EQ(third.body["retryAfterSeconds"], 500);  // the first ticket lives 600 s
  EXPECT_EQ(LoginRaw("someone-else").status, 200);
  // The first ticket still works; once it has run out a new login takes its place.
  EXPECT_EQ(client_->Call("/Client/GetTime", json::object(), first.Data()["SessionTicket"]).status,
            200);
  // The clock reaches exactly 600 s, so a ticket must already count as expired at the end of its
  // lifetime. The second session is still live, leaving one free place.
  SetNow(now_->load() + 500'000);
  EXPECT_EQ(LoginRaw("busy").status, 200);
}

TEST_F(BackendLimits, BansTakeIdsInCanonicalFormAndRefuseUnknownOnes) {
  const Login player = LoginAs("cheat");
  std::string lower = player.playFabId;
  // The cast to unsigned char is needed because std::tolower is undefined for negative values
  // other than EOF.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Error 1000 answers an id of the wrong form, 1030 a well-formed id that belongs to no player.
  // Lower case is accepted, but the answer must carry the id as the login gave it.
  const struct {
    const char* name;
    std::string id;
    int errorCode;  // 0: banned
  } cases[] = {
      {"padded", " " + player.playFabId + " ", 1000},
      {"too short", player.playFabId.substr(1), 1000},
      {"unknown", "00000000000000AB", 1030},
      {"lower case", lower, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer ban =
        Admin("/Admin/BanUsers", {{"Bans", {{{"PlayFabId", c.id}, {"Reason", "test"}}}}});
    EXPECT_EQ(ban.ErrorCode(), c.errorCode) << ban.body.dump();
    if (c.errorCode == 0) {
      ASSERT_EQ(ban.status, 200);
      EXPECT_EQ(ban.Data()["BanData"][0]["PlayFabId"], player.playFabId);
    }
  }
  // Only the canonical ban took: the player is banned and its bans are found under either form.
  EXPECT_EQ(Post(player, "DailyLeaderboard", 1).ErrorCode(), 1002);
  const Answer bans = Admin("/Admin/GetUserBans", {{"PlayFabId", lower}});
  ASSERT_EQ(bans.status, 200);
  // One entry, so the refused attempts in the loop left no ban behind.
  EXPECT_EQ(bans.Data()["BanData"].size(), 1u);
  EXPECT_EQ(Admin("/Admin/RevokeAllBansForUser", {{"PlayFabId", "00000000000000AB"}}).ErrorCode(),
            1030);
  EXPECT_EQ(Admin("/Admin/RevokeAllBansForUser", {{"PlayFabId", lower}}).status, 200);
  EXPECT_EQ(Post(player, "DailyLeaderboard", 1).status, 200);
}

TEST(BackendStore, AValueTheDatabaseRefusesIsAnErrorAndChangesNothing) {
  TempDir dir;
  Store store;
  ASSERT_TRUE(store.Open(dir.File("store.db"), nullptr));
  PlayerRecord player;
  player.id = 42;
  player.customId = "big";
  ASSERT_TRUE(store.Begin());
  ASSERT_TRUE(store.InsertPlayer(player));
  ASSERT_TRUE(store.SetAvatarUrl(42, std::string("E64D17,3BE617,1")));
  ASSERT_TRUE(store.Commit());

  ASSERT_TRUE(store.Begin());
  // One byte over the limit, inside an open transaction that follows a committed one.
  EXPECT_FALSE(store.SetAvatarUrl(42, std::string(Store::kMaxValueBytes + 1, 'a')));
  EXPECT_NE(store.LastError().find("too big"), std::string::npos) << store.LastError();
  // Ends the failed transaction, so the lookup below reads what the first commit stored.
  store.Rollback();
  bool ok = false;
  const auto stored = store.FindPlayer(42, ok);
  ASSERT_TRUE(ok && stored);
  EXPECT_EQ(stored->avatarUrl, "E64D17,3BE617,1");
}

}  // namespace
}  // namespace qm::backend::testing
