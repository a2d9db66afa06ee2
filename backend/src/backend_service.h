// The Client and Admin API calls answered by the back-end, independent of the HTTP transport:
// sessions, bans, statistics with their versions and boards, names and avatars.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "api_error.h"
#include "backend/backend_config.h"
#include "leaderboard_index.h"
#include "request_fields.h"
#include "store.h"

namespace qm::backend {

// What the transport hands over of one request.
struct CallRequest {
  std::string_view method;
  std::string_view path;
  std::string_view contentType;
  const std::string* ticket = nullptr;     // X-Authorization, when sent
  const std::string* secretKey = nullptr;  // X-SecretKey, when sent
  std::string_view body;
  std::string_view remoteAddress;  // the client's IP address, for per-address limits
};

class BackendService {
 public:
  explicit BackendService(const BackendConfig& config);
  ~BackendService();
  BackendService(const BackendService&) = delete;
  BackendService& operator=(const BackendService&) = delete;

  [[nodiscard]] bool Open(std::string* error);
  void Close();
  // Thread-safe; never throws. Reads run side by side under a shared lock; writes are taken one
  // at a time and are committed to the file before memory changes and before the answer.
  [[nodiscard]] Reply Handle(const CallRequest& request);

 private:
  struct Board {
    StatisticDef def;
    StatisticState state;
    LeaderboardIndex current;
    LeaderboardIndex previous;  // the version before `state.version`
  };
  struct Session {
    std::uint64_t player = 0;
    std::string playerId;
    std::int64_t expiresMs = 0;
    std::int64_t windowStartMs = 0;
    int windowCount = 0;
  };
  // Tickets are looked up on every call; shards keep concurrent callers off one lock.
  struct SessionShard {
    std::mutex mutex;
    std::unordered_map<std::string, Session> sessions;
  };
  static constexpr std::size_t kSessionShards = 16;
  struct LiveTicket {
    std::int64_t expiresMs = 0;
    std::string ticket;
  };
  // Fixed-window counter of one client address's logins.
  struct AddressWindow {
    std::int64_t startMs = 0;
    int count = 0;
  };
  // What boards and profiles show of a player; kept in memory beside the boards.
  struct Profile {
    std::optional<std::string> displayName;
    std::optional<std::string> avatarUrl;
  };
  // A board row copied out under the shared lock, turned into JSON after it is released.
  struct Row {
    BoardEntry entry;
    std::size_t position = 0;
    Profile profile;
    bool known = false;
  };
  // The caller of an authenticated call.
  struct Caller {
    std::uint64_t player = 0;
    std::string playerId;
  };
  enum class Access { Anonymous, Ticket, SecretKey };
  using Handler = Reply (BackendService::*)(const Caller&, const nlohmann::json&, std::int64_t);
  struct Route {
    std::string_view path;
    Access access;
    Handler handler;
  };

  static const std::vector<Route>& Routes();

  std::int64_t Now() const;
  Reply HandleRoute(const Route& route, const CallRequest& request, const nlohmann::json& body);
  // Starts the versions whose reset has fallen due; false when the file refused it.
  [[nodiscard]] bool EnsureRolled(std::int64_t now);
  [[nodiscard]] bool RollBoards(std::int64_t now);  // with writeMutex_ held
  void ShiftVersion(Board& board, std::int64_t versionsAdvanced);
  [[nodiscard]] bool LoadBoard(Board& board);
  Reply StoreFailure(const char* what);  // with writeMutex_ held
  std::optional<Reply> BanReply(std::string_view playerId, std::int64_t now) const;
  std::optional<Reply> Authenticate(const std::string* ticket, std::int64_t now, Caller& caller);
  std::string NewTicket(std::string_view playerId);
  SessionShard& ShardOf(const std::string& ticket);
  void PruneSessions(std::int64_t now);
  std::optional<Reply> ThrottleLogin(std::string_view address, std::int64_t now);
  std::optional<Reply> SessionCapReply(std::uint64_t player, std::int64_t now);

  nlohmann::json ProfileJson(std::uint64_t player, const Profile& profile,
                             const std::optional<ProfileConstraints>& c) const;
  // With stateMutex_ held (shared): the rows of `entries` with their profiles.
  void CopyRows(const std::vector<BoardEntry>& entries, std::size_t firstPosition,
                std::vector<Row>& rows) const;
  Reply BoardReply(std::int64_t version, std::optional<std::int64_t> nextReset,
                   const std::vector<Row>& rows, const std::optional<ProfileConstraints>& c) const;
  // Resolves StatisticName / Version of a read; nullptr with `error` set on failure.
  const LeaderboardIndex* ReadTarget(RequestFields& fields, const Board*& board,
                                     std::int64_t& version, std::optional<Reply>& error);
  // A PlayFabId of an admin call in canonical form, or a problem / an unknown-player error.
  std::optional<std::string> AdminPlayerId(RequestFields& fields,
                                           std::optional<Reply>& error) const;

  Reply LoginWithCustomId(const Caller&, const nlohmann::json& body, std::int64_t now);
  Reply UpdatePlayerStatistics(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply GetLeaderboard(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply GetLeaderboardAroundPlayer(const Caller& caller, const nlohmann::json& body,
                                   std::int64_t now);
  Reply UpdateUserTitleDisplayName(const Caller& caller, const nlohmann::json& body,
                                   std::int64_t now);
  Reply UpdateAvatarUrl(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply GetPlayerProfile(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply GetTime(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply BanUsers(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply RevokeAllBansForUser(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply GetUserBans(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply IncrementPlayerStatisticVersion(const Caller& caller, const nlohmann::json& body,
                                        std::int64_t now);
  Reply ResetUserStatistics(const Caller& caller, const nlohmann::json& body, std::int64_t now);

  BackendConfig config_;
  // Lock order: writeMutex_, then stateMutex_, then a session shard or loginMutex_.
  std::mutex writeMutex_;  // store_, and one write at a time
  std::shared_mutex
      stateMutex_;  // boards_, profiles_, activeBans_: shared to read, unique to change
  Store store_;
  std::map<std::string, std::unique_ptr<Board>, std::less<>> boards_;
  std::unordered_map<std::uint64_t, Profile> profiles_;                 // every player
  std::unordered_map<std::string, std::vector<BanRecord>> activeBans_;  // by PlayFabId
  std::array<SessionShard, kSessionShards> sessionShards_;
  std::unordered_map<std::uint64_t, std::vector<LiveTicket>> ticketsOfPlayer_;  // writeMutex_
  std::size_t loginsSincePrune_ = 0;                                            // writeMutex_
  std::mutex loginMutex_;
  std::unordered_map<std::string, AddressWindow> loginsByAddress_;  // loginMutex_
};

// Display names: 3 to 25 characters of valid UTF-8 without control characters. Returns the
// problem, or an empty text when the name is fine.
[[nodiscard]] std::string DisplayNameProblem(std::string_view name);
// The uniqueness key of a display name: case is ignored (ASCII letters).
[[nodiscard]] std::string DisplayNameKey(std::string_view name);
// PlayFabIds are 16 upper-case hexadecimal digits of a 64-bit number.
[[nodiscard]] std::string FormatPlayerId(std::uint64_t id);
// The same 16 digits written into `text`, without a terminator.
void WritePlayerId(std::uint64_t id, char (&text)[16]);
[[nodiscard]] std::optional<std::uint64_t> ParsePlayerId(std::string_view text);
// Compares secrets in time that does not depend on where they differ.
[[nodiscard]] bool SecretsEqual(std::string_view a, std::string_view b);

}  // namespace qm::backend
