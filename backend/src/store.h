// The back-end's SQLite file: schema and its migrations, and one plain function per query.
// Every statement binds its values; nothing from a request is ever pasted into SQL text.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "backend/backend_config.h"

struct sqlite3;
struct sqlite3_stmt;

namespace qm::backend {

struct PlayerRecord {
  std::uint64_t id = 0;
  std::string customId;
  std::optional<std::string> displayName;
  std::optional<std::string> avatarUrl;
  std::int64_t createdMs = 0;
  std::optional<std::int64_t> lastLoginMs;
};

struct StatisticState {
  std::string name;
  std::int64_t version = 0;
  std::int64_t versionStartedMs = 0;
  std::optional<std::int64_t> nextResetMs;
};

struct StoredValue {
  std::uint64_t player = 0;
  std::int64_t value = 0;
  std::int64_t reachedMs = 0;
};

struct BanRecord {
  std::int64_t id = 0;
  std::string playerId;
  std::string reason;
  std::int64_t createdMs = 0;
  std::optional<std::int64_t> expiresMs;  // none: permanent
  bool active = true;
};

class Store {
 public:
  // The schema version this build writes; older files are migrated on open.
  static constexpr int kSchemaVersion = 1;
  // No text or blob the back-end stores comes near this; a larger one is refused, not truncated.
  static constexpr int kMaxValueBytes = 1'000'000;

  Store() = default;
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  [[nodiscard]] bool Open(const std::string& path, std::string* error);
  void Close();
  [[nodiscard]] const std::string& LastError() const { return lastError_; }

  [[nodiscard]] bool Begin();
  [[nodiscard]] bool Commit();
  void Rollback();

  [[nodiscard]] std::optional<PlayerRecord> FindPlayerByCustomId(std::string_view customId,
                                                                 bool& ok);
  [[nodiscard]] std::optional<PlayerRecord> FindPlayer(std::uint64_t id, bool& ok);
  [[nodiscard]] bool PlayerIdTaken(std::uint64_t id, bool& ok);
  [[nodiscard]] bool InsertPlayer(const PlayerRecord& player);
  [[nodiscard]] bool SetLastLogin(std::uint64_t id, std::int64_t ms);
  // False with `taken` set when another player holds the same name key.
  [[nodiscard]] bool SetDisplayName(std::uint64_t id, std::string_view name,
                                    std::string_view nameKey, bool& taken);
  [[nodiscard]] bool SetAvatarUrl(std::uint64_t id, const std::optional<std::string>& url);
  // Every player's id, display name and avatar URL.
  [[nodiscard]] bool LoadProfiles(
      const std::function<void(std::uint64_t, std::optional<std::string>,
                               std::optional<std::string>)>& each);

  [[nodiscard]] bool LoadStatistics(std::vector<StatisticState>& out);
  [[nodiscard]] bool SaveStatistic(const StatisticState& state);

  [[nodiscard]] bool LoadValues(std::string_view statistic, std::int64_t version,
                                const std::function<void(const StoredValue&)>& each);
  [[nodiscard]] std::optional<StoredValue> FindValue(std::string_view statistic,
                                                     std::int64_t version, std::uint64_t player,
                                                     bool& ok);
  [[nodiscard]] bool SaveValue(std::string_view statistic, std::int64_t version,
                               const StoredValue& value);
  [[nodiscard]] bool DeletePlayerValues(std::uint64_t player);

  // Inserts the ban and fills in its id.
  [[nodiscard]] bool InsertBan(BanRecord& ban);
  [[nodiscard]] bool LoadActiveBans(std::vector<BanRecord>& out);
  [[nodiscard]] bool BansOf(std::string_view playerId, std::vector<BanRecord>& out);
  [[nodiscard]] bool DeactivateBan(std::int64_t banId);

 private:
  sqlite3_stmt* Prepare(const char* sql);
  [[nodiscard]] bool Execute(const char* sql);
  [[nodiscard]] bool Migrate();
  bool Fail(const char* what);
  bool Fail(const char* what, int result);
  // True for SQLITE_DONE; otherwise records what failed.
  bool Done(int result, const char* what);

  sqlite3* db_ = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements_;
  std::string lastError_;
};

}  // namespace qm::backend
