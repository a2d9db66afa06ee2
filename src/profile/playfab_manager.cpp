/*
 * Sends the game's back-end requests and files the answers. A request other than the login first
 * passes IsClientLoggedIn, then goes to Keep together with its callbacks, and the answer arrives
 * later. The callbacks look up PlayerProperties and LeaderboardManager on arrival, since either
 * may be absent by then. A login stores the player's id first, because the board code later
 * compares rows with it; then it settles the name and reads the standings. A board takes one
 * request, or two when the player is not among its first ten.
 */
#include "profile/playfab_manager.h"

#include <algorithm>

#include "platform/device/device.h"
#include "platform/store/store.h"
#include "profile/leaderboard_line.h"
#include "profile/leaderboard_manager.h"
#include "profile/leaderboard_type_extensions.h"
#include "profile/name_generator.h"
#include "profile/player_properties.h"
#include "profile/store_keys.h"

namespace qm {
namespace {

// The order the statistics are posted in.
constexpr LeaderboardType kPostOrder[] = {LeaderboardType::AllTime, LeaderboardType::Monthly,
                                          LeaderboardType::Weekly, LeaderboardType::Daily};

// Shared by the board requests; the login asks for the display name alone.
net::PlayerProfileViewConstraints NameAndAvatar() {
  return {.ShowDisplayName = true, .ShowAvatarUrl = true};
}

}  // namespace

PlayfabManager::PlayfabManager() {
  BindMethod("GetAllLeaderboardsForPlayer", [this] { GetAllLeaderboardsForPlayer(); });
}

void PlayfabManager::onCreate() {
  // Without the claim api_ stays null, so IsClientLoggedIn returns false and no request leaves
  // this component.
  if (!instance.Claim(*this)) return;
  engine().MarkSurvivesSceneLoad(object());
  api_ = engine().GetService<net::ClientApi>();
  names_ = object().GetComponent<NameGenerator>();
  Login();
}

// Owns the call until it has finished. Finished calls are swept out only when a new one is added,
// so the list does not grow over a long session and pending calls are left alone.
void PlayfabManager::Keep(net::ApiCall call) {
  std::erase_if(calls_, [](const net::ApiCall& c) { return c.finished(); });
  calls_.push_back(std::move(call));
}

void PlayfabManager::OnError(const net::ApiError& error) {
  Log::Error("profile", "ERROR: " + error.Report());
}

// Asks again after Login, so a login that completes within the call counts at once. On false the
// callers simply return: their request is not queued for when the login succeeds.
bool PlayfabManager::IsClientLoggedIn() {
  if (!api_) return false;
  if (api_->IsClientLoggedIn()) return true;
  if (!api_->loginInFlight()) Login();
  return api_->IsClientLoggedIn();
}

void PlayfabManager::Login() {
  if (!api_) return;
  const Device* device = engine().GetService<Device>();
  // The device id is the account's key, so without one there is no login attempt.
  if (!device || device->deviceUniqueIdentifier().empty()) return;
  // GetPlayerProfile makes the profile come with the login answer, where OnLoginSucces looks for
  // the display name.
  Keep(api_->LoginWithCustomID(
      {.CustomId = device->deviceUniqueIdentifier(),
       .CreateAccount = true,
       .GetPlayerProfile = true,
       .ProfileConstraints = net::PlayerProfileViewConstraints{.ShowDisplayName = true}},
      [this](const net::LoginResult& r) { OnLoginSucces(r); },
      [this](const net::ApiError& e) { OnError(e); }));
}

void PlayfabManager::OnLoginSucces(const net::LoginResult& result) {
  Log::Info("profile", "Successful Login/account created!");
  Log::Info("profile", "PlayfabID: " + result.PlayFabId);
  PlayerProperties* profile = PlayerProperties::instance.get();
  if (profile) profile->playfabID = result.PlayFabId;
  // No profile means no known name: one is generated, and the standings are not requested on this
  // path.
  if (!result.PlayerProfile) {
    GenerateName();
    return;
  }
  if (result.PlayerProfile->DisplayName) {
    if (profile) profile->username = *LeaderboardLine::DrawnName(result.PlayerProfile->DisplayName);
  } else {
    GenerateName();
  }
  GetAllLeaderboardsForPlayer();
}

// Gives the player a local name at once, before the back-end has answered. SubmitName later
// replaces it with the name the back-end returns; a refusal is only logged here, as no `done` is
// passed.
void PlayfabManager::GenerateName() {
  Log::Info("profile", "Generating Player Name");
  if (!names_) {
    Log::Warning("profile",
                 "PlayfabManager: no NameGenerator on its object; the name stays as it is");
    return;
  }
  const std::string name = names_->GenerateName();
  if (PlayerProperties* profile = PlayerProperties::instance.get()) profile->username = name;
  SubmitName(name);
  if (SettingsStore* store = engine().GetService<SettingsStore>()) {
    store->SetInt(keys::kGeneratedName, 1);
    (void)store->Save();  // a failed save is logged by the store
  }
}

// Posts the same score to the four statistics in a single request: a score of 120 becomes four
// entries of 120.
void PlayfabManager::SendLeaderBoard(int score) {
  if (!IsClientLoggedIn()) return;
  net::UpdatePlayerStatisticsRequest request;
  for (LeaderboardType type : kPostOrder) {
    request.Statistics.push_back({std::string(LeaderboardTypeExtensions::GetString(type)), score});
  }
  Keep(api_->UpdatePlayerStatistics(
      request,
      [](const net::UpdatePlayerStatisticsResult&) {
        Log::Info("profile", "Successful Highscore sent");
      },
      [this](const net::ApiError& e) { OnError(e); }));
}

void PlayfabManager::GetAllLeaderboardsForPlayer() {
  if (!IsClientLoggedIn()) return;
  // Size serves as the number of boards, so the values before it must run from 0 without gaps, and
  // scores and rank need a slot for each.
  for (int index = 0; index < static_cast<int>(LeaderboardType::Size); ++index) {
    const auto type = static_cast<LeaderboardType>(index);
    // One result around the player is the player's own row.
    Keep(api_->GetLeaderboardAroundPlayer(
        {.StatisticName = std::string(LeaderboardTypeExtensions::GetString(type)),
         .MaxResultsCount = 1,
         .ProfileConstraints = NameAndAvatar()},
        // The index travels with the request and ties the answer to its board.
        [index](const net::LeaderboardResult& r) {
          PlayerProperties* profile = PlayerProperties::instance.get();
          // An empty answer leaves the earlier score and rank in place.
          if (!profile || r.Leaderboard.empty()) return;
          const net::PlayerLeaderboardEntry& e = r.Leaderboard.front();
          profile->scores[static_cast<size_t>(index)] = e.StatValue;
          // A score of 0 counts as unranked. With Position 41, a score of 300 stores rank 41,
          // while a score of 0 stores -1, which no real position uses.
          profile->rank[static_cast<size_t>(index)] = e.StatValue != 0 ? e.Position : -1;
        },
        [this](const net::ApiError& e) { OnError(e); }));
  }
}

// Fetches the first ten rows and looks for the player among them. If found, the list is generated
// right away; if not, GetLeaderboardAroundPlayer adds the player's row and generates it instead.
void PlayfabManager::GetLeaderBoard(const std::string& leaderboardType) {
  if (!IsClientLoggedIn()) return;
  Keep(api_->GetLeaderboard(
      {.StatisticName = leaderboardType,
       .StartPosition = 0,
       .MaxResultsCount = 10,
       .ProfileConstraints = NameAndAvatar()},
      [this, leaderboardType](const net::LeaderboardResult& r) {
        // A board no longer shown, or no window at all, takes no answer.
        LeaderboardManager* board = LeaderboardManager::instance.get();
        if (!board || !board->Awaits(leaderboardType)) return;
        // Cleared only once a wanted answer is here, so a failed or outdated request leaves the
        // list untouched.
        board->leaderboardList.clear();
        const PlayerProperties* profile = PlayerProperties::instance.get();
        bool playerListed = false;
        for (const net::PlayerLeaderboardEntry& e : r.Leaderboard) {
          // Matched by id, not by name. Without a profile no row matches and the second request
          // follows.
          if (profile && e.PlayFabId == profile->playfabID) playerListed = true;
          board->leaderboardList.push_back(LeaderboardLine::FromEntry(e));
        }
        if (playerListed) {
          board->GenerateLeaderboardList(10);
        } else {
          // The rows gathered so far stay in the list; the second answer appends to them.
          GetLeaderboardAroundPlayer(leaderboardType);
        }
      },
      [this, leaderboardType](const net::ApiError& e) {
        OnError(e);
        // The type goes along so that the window can tell which board failed.
        if (LeaderboardManager* board = LeaderboardManager::instance.get()) {
          board->FetchFailed(leaderboardType);
        }
      }));
}

// Second half of GetLeaderBoard: it appends to leaderboardList without clearing it, so the top
// rows must already be there.
void PlayfabManager::GetLeaderboardAroundPlayer(const std::string& leaderboardType) {
  if (!IsClientLoggedIn()) return;
  Keep(api_->GetLeaderboardAroundPlayer(
      {.StatisticName = leaderboardType,
       .MaxResultsCount = 1,
       .ProfileConstraints = NameAndAvatar()},
      [leaderboardType](const net::LeaderboardResult& r) {
        if (r.Leaderboard.empty()) return;
        LeaderboardManager* board = LeaderboardManager::instance.get();
        // Checked again, because the player may have switched boards between the two answers.
        if (!board || !board->Awaits(leaderboardType)) return;
        const net::PlayerLeaderboardEntry& e = r.Leaderboard.front();
        board->leaderboardList.push_back(LeaderboardLine::FromEntry(e));
        // Ten rows from the top plus the player's own make 11.
        board->GenerateLeaderboardList(11);
      },
      [this, leaderboardType](const net::ApiError& e) {
        OnError(e);
        if (LeaderboardManager* board = LeaderboardManager::instance.get()) {
          board->FetchFailed(leaderboardType);
        }
      }));
}

// Both callbacks hold a copy of `done`, so it may outlive the caller's own. When logged out, the
// method returns without calling it.
void PlayfabManager::SubmitName(const std::string& name,
                                std::function<void(const NameOutcome&)> done) {
  if (!IsClientLoggedIn()) return;
  Keep(api_->UpdateUserTitleDisplayName(
      {.DisplayName = name},
      [done](const net::UpdateUserTitleDisplayNameResult& r) {
        Log::Info("profile", "Updated display name to " + r.DisplayName + "!");
        if (PlayerProperties* profile = PlayerProperties::instance.get()) {
          // Taken from the answer, not from the name sent, so the profile follows what the
          // back-end holds.
          profile->username = *LeaderboardLine::DrawnName(r.DisplayName);
        }
        if (done) done({.accepted = true, .displayName = r.DisplayName});
      },
      [this, done](const net::ApiError& e) {
        OnError(e);
        if (done) done({.accepted = false, .errorCode = e.errorCode});
      }));
}

void PlayfabManager::UpdateCustomGlimmetColors() {
  if (!IsClientLoggedIn()) return;
  const PlayerProperties* profile = PlayerProperties::instance.get();
  if (!profile) return;
  // The colour settings travel as the avatar URL, a field the board requests ask for through
  // NameAndAvatar.
  Keep(api_->UpdateAvatarUrl(
      {.ImageUrl = profile->customGlimmetSettings()},
      [](const net::UpdateAvatarUrlResult&) {
        Log::Info("profile", "Updated Custom Glimmet Colors!");
      },
      [this](const net::ApiError& e) { OnError(e); }));
}

}  // namespace qm
