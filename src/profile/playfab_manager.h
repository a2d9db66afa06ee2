// The game's one back-end client for the life of the process: logs in with the device's id
// (creating the account), keeps the display name, posts scores to the four statistics, reads the
// player's standings, fetches boards for the leaderboard window and uploads the colours.
// Without the network service (as in most tests) it stays logged out, quietly.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/core.h"
#include "platform/net/net.h"

namespace qm {

class NameGenerator;

// What became of a name sent with SubmitName.
struct NameOutcome {
  bool accepted = false;
  int errorCode = 0;        // the back-end's number when refused; 0 without an answer
  std::string displayName;  // the name the back-end now holds, when accepted
};

class PlayfabManager : public Component {
 public:
  static inline Instance<PlayfabManager> instance;

  PlayfabManager();
  void onCreate() override;

  // True while logged in. Otherwise starts a login (unless one is under way) and returns false.
  bool IsClientLoggedIn();
  void Login();
  void SendLeaderBoard(int score);
  void GetAllLeaderboardsForPlayer();
  void GetLeaderBoard(const std::string& leaderboardType);
  void GetLeaderboardAroundPlayer(const std::string& leaderboardType);
  // The outcome also goes to `done` (may be empty), once, unless the call never left.
  void SubmitName(const std::string& name, std::function<void(const NameOutcome&)> done = {});
  void UpdateCustomGlimmetColors();

  void OnLoginSucces(const net::LoginResult& result);
  void OnError(const net::ApiError& error);

  // State for the run summary.
  net::ClientApi* api() const { return api_; }

 private:
  void GenerateName();
  void Keep(net::ApiCall call);

  net::ClientApi* api_ = nullptr;
  NameGenerator* names_ = nullptr;
  std::vector<net::ApiCall> calls_;  // dropping one would cancel it
};

}  // namespace qm
