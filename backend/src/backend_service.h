// The Client and Admin API calls answered by the back-end, independent of the HTTP transport:
// sessions, bans, statistics with their versions and boards, names and avatars.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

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
};

class BackendService {
 public:
  explicit BackendService(const BackendConfig& config);
  ~BackendService();
  BackendService(const BackendService&) = delete;
  BackendService& operator=(const BackendService&) = delete;

  [[nodiscard]] Status Open();
  void Close();
  // Thread-safe; never throws.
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
  Reply HandleLocked(const Route& route, const CallRequest& request, const nlohmann::json& body);
  [[nodiscard]] bool RollBoards(std::int64_t now);
  void ShiftVersion(Board& board, std::int64_t versionsAdvanced);
  [[nodiscard]] bool LoadBoard(Board& board);
  Reply StoreFailure(const char* what);
  std::optional<Reply> BanReply(std::string_view playerId, std::int64_t now) const;
  std::string NewTicket(std::string_view playerId);
  void PruneSessions(std::int64_t now);

  nlohmann::json ProfileJson(const PlayerRecord& player,
                             const std::optional<ProfileConstraints>& c) const;
  std::optional<nlohmann::json> EntryJson(const BoardEntry& entry, std::size_t position,
                                          const std::optional<ProfileConstraints>& c,
                                          std::int64_t now);
  Reply BoardReply(const Board& board, std::int64_t version, const std::vector<BoardEntry>& entries,
                   std::size_t firstPosition, const std::optional<ProfileConstraints>& c,
                   std::int64_t now);
  // Resolves StatisticName / Version of a read; nullptr with `error` set on failure.
  const LeaderboardIndex* ReadTarget(RequestFields& fields, const Board*& board,
                                     std::int64_t& version, std::optional<Reply>& error);

  Reply LoginWithCustomId(const Caller&, const nlohmann::json& body, std::int64_t now);
  Reply UpdatePlayerStatistics(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply GetLeaderboard(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply GetLeaderboardAroundPlayer(const Caller& caller, const nlohmann::json& body, std::int64_t now);
  Reply UpdateUserTitleDisplayName(const Caller& caller, const nlohmann::json& body, std::int64_t now);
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
  std::mutex mutex_;
  Store store_;
  std::map<std::string, std::unique_ptr<Board>, std::less<>> boards_;
  std::unordered_map<std::string, Session> sessions_;
  std::unordered_map<std::string, std::vector<BanRecord>> activeBans_;  // by PlayFabId
  std::size_t loginsSincePrune_ = 0;
};

// Display names: 3 to 25 characters of valid UTF-8 without control characters. Returns the
// problem, or an empty text when the name is fine.
[[nodiscard]] std::string DisplayNameProblem(std::string_view name);
// The uniqueness key of a display name: case is ignored (ASCII letters).
[[nodiscard]] std::string DisplayNameKey(std::string_view name);
// PlayFabIds are 16 upper-case hexadecimal digits of a 64-bit number.
[[nodiscard]] std::string FormatPlayerId(std::uint64_t id);
[[nodiscard]] std::optional<std::uint64_t> ParsePlayerId(std::string_view text);
// Compares secrets in time that does not depend on where they differ.
[[nodiscard]] bool SecretsEqual(std::string_view a, std::string_view b);

}  // namespace qm::backend
