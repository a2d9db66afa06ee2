/*
 * Keeps players, statistic versions, their values and bans in one SQLite connection. Open sets up
 * the connection and brings the schema up to date, and must succeed before a query is run. A query
 * method takes a cached statement from Prepare, wraps it in a Query that binds, steps and finally
 * resets it, and reports failure through its result or an ok flag, with the text left in
 * lastError_. Begin, Commit and Rollback let a caller group several of these calls into one
 * transaction.
 */
#include "store.h"

#include <sqlite3.h>

#include <bit>

namespace qm::backend {
namespace {

// Resets a cached statement when the query is done, whatever the path out.
class Query {
 public:
  // Takes a statement owned by the store's cache, or null when Prepare failed. The destructor only
  // rewinds it, and finalizing is left to Store::Close.
  explicit Query(sqlite3_stmt* statement) : statement_(statement) {}
  ~Query() {
    if (statement_ != nullptr) {
      // A statement left in the middle of its rows would keep its read open and refuse new
      // bindings. Resetting does not clear the parameters, so that is a step of its own.
      sqlite3_reset(statement_);
      sqlite3_clear_bindings(statement_);
    }
  }
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  // Must be checked before binding or stepping, since those pass the pointer straight to SQLite.
  [[nodiscard]] bool Valid() const { return statement_ != nullptr; }
  Query& Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the text at once, so the view need not live until Step.
    // Parameter indexes start at 1, while result columns start at 0.
    Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  // A std::string converts equally well to a string_view and to an optional string, so without
  // this overload such calls would be ambiguous.
  Query& Bind(int index, const std::string& text) { return Bind(index, std::string_view(text)); }
  Query& Bind(int index, std::int64_t number) {
    Check(sqlite3_bind_int64(statement_, index, number));
    return *this;
  }
  // SQLite integers are signed 64-bit, so the id keeps its bits and may change its sign: 2^64 - 1
  // is stored as -1, and Player turns it back. Comparing for equality works, but SQL ordering by
  // id would not follow the unsigned order.
  Query& BindPlayer(int index, std::uint64_t player) {
    return Bind(index, std::bit_cast<std::int64_t>(player));
  }
  Query& Bind(int index, const std::optional<std::int64_t>& number) {
    if (number) return Bind(index, *number);
    Check(sqlite3_bind_null(statement_, index));
    return *this;
  }
  Query& Bind(int index, const std::optional<std::string>& text) {
    if (text) return Bind(index, std::string_view(*text));
    Check(sqlite3_bind_null(statement_, index));
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code. A value refused at binding (too big, say) would
  // leave its parameter NULL, so the statement is not run at all.
  int Step() { return bindResult_ != SQLITE_OK ? bindResult_ : sqlite3_step(statement_); }

  [[nodiscard]] std::int64_t Int(int column) const {
    return sqlite3_column_int64(statement_, column);
  }
  [[nodiscard]] std::uint64_t Player(int column) const {
    return std::bit_cast<std::uint64_t>(Int(column));
  }
  [[nodiscard]] bool IsNull(int column) const {
    return sqlite3_column_type(statement_, column) == SQLITE_NULL;
  }
  [[nodiscard]] std::optional<std::int64_t> OptionalInt(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Int(column);
  }
  [[nodiscard]] std::string Text(int column) const {
    // The text is fetched before its size because fetching may convert the value, and the size
    // must be that of the converted text. The copy is needed as SQLite's pointer ends with the
    // next step or reset.
    const auto* text = sqlite3_column_text(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    return text == nullptr ? std::string() : std::string(reinterpret_cast<const char*>(text), size);
  }
  [[nodiscard]] std::optional<std::string> OptionalText(int column) const {
    if (IsNull(column)) return std::nullopt;
    return Text(column);
  }

 private:
  // Keeps the first refusal only, so a chain of Bind calls can run to its end and Step still
  // reports what went wrong first.
  void Check(int result) {
    if (result != SQLITE_OK && bindResult_ == SQLITE_OK) bindResult_ = result;
  }

  sqlite3_stmt* statement_;
  int bindResult_ = SQLITE_OK;
};

// The version is set by the same script, so it commits or rolls back with the tables. name_key may
// be NULL for many players, as SQLite counts NULLs as distinct under UNIQUE. The values table is
// stored in primary key order, which keeps one version of one statistic together for LoadValues;
// the index on player serves DeletePlayerValues. AUTOINCREMENT keeps the id of a deleted ban from
// being given out again.
constexpr const char* kSchemaV1 = R"sql(
CREATE TABLE players (
  id INTEGER PRIMARY KEY,
  custom_id TEXT NOT NULL UNIQUE,
  display_name TEXT,
  name_key TEXT UNIQUE,
  avatar_url TEXT,
  created_ms INTEGER NOT NULL,
  last_login_ms INTEGER
);
CREATE TABLE statistics (
  name TEXT PRIMARY KEY,
  version INTEGER NOT NULL,
  version_started_ms INTEGER NOT NULL,
  next_reset_ms INTEGER
);
CREATE TABLE statistic_values (
  statistic TEXT NOT NULL,
  version INTEGER NOT NULL,
  player INTEGER NOT NULL,
  value INTEGER NOT NULL,
  reached_ms INTEGER NOT NULL,
  PRIMARY KEY (statistic, version, player)
) WITHOUT ROWID;
CREATE INDEX statistic_values_player ON statistic_values (player);
CREATE TABLE bans (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  player_id TEXT NOT NULL,
  reason TEXT NOT NULL,
  created_ms INTEGER NOT NULL,
  expires_ms INTEGER,
  active INTEGER NOT NULL
);
CREATE INDEX bans_player ON bans (player_id);
PRAGMA user_version = 1;
)sql";

// Reads by position, so each SELECT passed here must list id, custom_id, display_name, avatar_url,
// created_ms and last_login_ms in this order.
PlayerRecord ReadPlayer(const Query& q) {
  PlayerRecord player;
  player.id = q.Player(0);
  player.customId = q.Text(1);
  player.displayName = q.OptionalText(2);
  player.avatarUrl = q.OptionalText(3);
  player.createdMs = q.Int(4);
  player.lastLoginMs = q.OptionalInt(5);
  return player;
}

// Also reads by position; LoadActiveBans and BansOf must keep the same column list.
BanRecord ReadBan(const Query& q) {
  BanRecord ban;
  ban.id = q.Int(0);
  ban.playerId = q.Text(1);
  ban.reason = q.Text(2);
  ban.createdMs = q.Int(3);
  ban.expiresMs = q.OptionalInt(4);
  ban.active = q.Int(5) != 0;
  return ban;
}

}  // namespace

Store::~Store() { Close(); }

// Statements are finalized first because sqlite3_close refuses with SQLITE_BUSY while any remain.
// Clearing the map and the pointer makes a second call do nothing, which Open and the destructor
// rely on.
void Store::Close() {
  for (auto& [sql, statement] : statements_) sqlite3_finalize(statement);
  statements_.clear();
  if (db_ != nullptr) {
    sqlite3_close(db_);
    db_ = nullptr;
  }
}

// Returns false in every case, so callers can write "condition || Fail(...)". The message belongs
// to the connection's latest call, so it has to be read before another SQLite call replaces it.
bool Store::Fail(const char* what) {
  lastError_ = std::string(what) + ": " + (db_ != nullptr ? sqlite3_errmsg(db_) : "no database");
  return false;
}

bool Store::Fail(const char* what, int result) {
  // A refused bind leaves no message on the connection; the code says what went wrong.
  lastError_ = std::string(what) + ": " + sqlite3_errstr(result);
  return false;
}

bool Store::Open(const std::string& path, std::string* error) {
  Close();
  // NOMUTEX leaves out SQLite's lock around the connection, so callers must not use one store from
  // two threads at the same time.
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
  if (sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) != SQLITE_OK) {
    // A failed open usually still yields a handle that carries the message, so the text is taken
    // before Close frees it.
    Fail("cannot open the database");
    Close();
    // The qualified name is needed because the member functions called Fail hide the one in the
    // namespace.
    return backend::Fail(error, path + ": " + lastError_);
  }
  // Waits up to five seconds for another connection's lock before a call returns SQLITE_BUSY.
  sqlite3_busy_timeout(db_, 5000);
  sqlite3_limit(db_, SQLITE_LIMIT_LENGTH, kMaxValueBytes);
  // WAL keeps the file whole through a crash; FULL makes every answered write durable.
  if (!Execute("PRAGMA journal_mode = WAL") || !Execute("PRAGMA synchronous = FULL") ||
      !Execute("PRAGMA foreign_keys = ON") || !Migrate()) {
    std::string message = path + ": " + lastError_;
    Close();
    return backend::Fail(error, std::move(message));
  }
  return true;
}

bool Store::Execute(const char* sql) {
  char* message = nullptr;
  if (sqlite3_exec(db_, sql, nullptr, nullptr, &message) != SQLITE_OK) {
    lastError_ = message != nullptr ? message : sqlite3_errmsg(db_);
    // SQLite allocated the message, so it must be freed by SQLite; freeing null does nothing.
    sqlite3_free(message);
    return false;
  }
  return true;
}

// Reads the version stored in the file and compares it with kSchemaVersion. A new file reports 0
// and gets the whole schema, an equal version needs no write, and a higher one is refused before
// anything is changed.
bool Store::Migrate() {
  // Stays -1 if no row comes back, which tells a failed read from the 0 of a new file.
  int version = -1;
  {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db_, "PRAGMA user_version", -1, &statement, nullptr) != SQLITE_OK) {
      return Fail("not a back-end database");
    }
    if (sqlite3_step(statement) == SQLITE_ROW) version = sqlite3_column_int(statement, 0);
    sqlite3_finalize(statement);
  }
  if (version < 0) return Fail("cannot read the schema version");
  if (version > kSchemaVersion) {
    lastError_ = "the database was written by a newer back-end (schema " + std::to_string(version) +
                 ", this build knows " + std::to_string(kSchemaVersion) + ")";
    return false;
  }
  if (version == kSchemaVersion) return true;
  // Each step moves the file one schema version up, inside one transaction.
  if (!Execute("BEGIN IMMEDIATE")) return false;
  if (version == 0 && !Execute(kSchemaV1)) {
    std::string error = lastError_;
    // Undoes the tables already created, so the next Open finds version 0 again and can start
    // afresh.
    Rollback();
    lastError_ = "schema migration failed: " + error;
    return false;
  }
  return Execute("COMMIT");
}

// Meant for statements that return no rows: SQLITE_ROW would be reported as a failure too.
bool Store::Done(int result, const char* what) {
  if (result == SQLITE_DONE) return true;
  // Errors of sqlite3_step leave their message on the connection; refused binds do not.
  return result == SQLITE_TOOBIG || result == SQLITE_RANGE || result == SQLITE_NOMEM
             ? Fail(what, result)
             : Fail(what);
}

// Compiles each statement once and keeps it until Close. The map's key is the pointer and not the
// text, so callers must pass string literals, whose address stays the same and outlives the store.
// As a cached statement is shared, a query must not be started again while its own rows are still
// being read. Null means failure, with lastError_ already set.
sqlite3_stmt* Store::Prepare(const char* sql) {
  auto it = statements_.find(sql);
  if (it != statements_.end()) return it->second;
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db_, sql, -1, &statement, nullptr) != SQLITE_OK) {
    Fail("prepare");
    return nullptr;
  }
  statements_.emplace(sql, statement);
  return statement;
}

// IMMEDIATE takes the write lock at the start, so a rival writer shows up here and not at some
// later write in the middle of the transaction.
bool Store::Begin() { return Execute("BEGIN IMMEDIATE") || Fail("begin"); }
bool Store::Commit() { return Execute("COMMIT") || Fail("commit"); }
void Store::Rollback() {
  // Autocommit is 0 only while a transaction is open. Some errors make SQLite roll back on its
  // own, and then there is nothing left to undo. lastError_ is not touched, so the cause of the
  // rollback can still be read.
  if (db_ != nullptr && sqlite3_get_autocommit(db_) == 0) {
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

// Three outcomes: a record with ok true, none with ok true when no such player exists, and none
// with ok false when the query failed. FindPlayer and FindValue follow the same pattern.
std::optional<PlayerRecord> Store::FindPlayerByCustomId(std::string_view customId, bool& ok) {
  Query q(
      Prepare("SELECT id, custom_id, display_name, avatar_url, created_ms, last_login_ms "
              "FROM players WHERE custom_id = ?1"));
  ok = q.Valid();
  if (!ok) return std::nullopt;
  q.Bind(1, customId);
  const int rc = q.Step();
  if (rc == SQLITE_ROW) return ReadPlayer(q);
  ok = rc == SQLITE_DONE || Fail("find player");
  return std::nullopt;
}

std::optional<PlayerRecord> Store::FindPlayer(std::uint64_t id, bool& ok) {
  Query q(
      Prepare("SELECT id, custom_id, display_name, avatar_url, created_ms, last_login_ms "
              "FROM players WHERE id = ?1"));
  ok = q.Valid();
  if (!ok) return std::nullopt;
  q.BindPlayer(1, id);
  const int rc = q.Step();
  if (rc == SQLITE_ROW) return ReadPlayer(q);
  ok = rc == SQLITE_DONE || Fail("find player");
  return std::nullopt;
}

// A failed query also returns false, so ok must be read before the id is taken as free.
bool Store::PlayerIdTaken(std::uint64_t id, bool& ok) {
  Query q(Prepare("SELECT 1 FROM players WHERE id = ?1"));
  ok = q.Valid();
  if (!ok) return false;
  q.BindPlayer(1, id);
  const int rc = q.Step();
  ok = rc == SQLITE_ROW || rc == SQLITE_DONE || Fail("player id");
  return rc == SQLITE_ROW;
}

// Display name, name key and avatar start as NULL whatever the record holds; SetDisplayName and
// SetAvatarUrl fill them later. An id or custom id already in use breaks a constraint and returns
// false.
bool Store::InsertPlayer(const PlayerRecord& player) {
  Query q(
      Prepare("INSERT INTO players (id, custom_id, display_name, name_key, avatar_url, "
              "created_ms, last_login_ms) VALUES (?1, ?2, NULL, NULL, NULL, ?3, ?4)"));
  if (!q.Valid()) return false;
  q.BindPlayer(1, player.id)
      .Bind(2, player.customId)
      .Bind(3, player.createdMs)
      .Bind(4, player.lastLoginMs);
  return Done(q.Step(), "insert player");
}

// An UPDATE that matches no row still ends with SQLITE_DONE, so true does not prove that the
// player exists. The same goes for the other updates by id.
bool Store::SetLastLogin(std::uint64_t id, std::int64_t ms) {
  Query q(Prepare("UPDATE players SET last_login_ms = ?2 WHERE id = ?1"));
  if (!q.Valid()) return false;
  q.BindPlayer(1, id).Bind(2, ms);
  return Done(q.Step(), "last login");
}

bool Store::SetDisplayName(std::uint64_t id, std::string_view name, std::string_view nameKey,
                           bool& taken) {
  taken = false;
  Query q(Prepare("UPDATE players SET display_name = ?2, name_key = ?3 WHERE id = ?1"));
  if (!q.Valid()) return false;
  q.BindPlayer(1, id).Bind(2, name).Bind(3, nameKey);
  const int rc = q.Step();
  if (rc == SQLITE_DONE) return true;
  // name_key is the only UNIQUE column this statement changes, so this error means that another
  // row holds the key. A player who saves their own key again does not conflict with themselves.
  // lastError_ is not set in this case; taken is the answer.
  if (rc == SQLITE_CONSTRAINT && sqlite3_extended_errcode(db_) == SQLITE_CONSTRAINT_UNIQUE) {
    taken = true;
    return false;
  }
  return Done(rc, "display name");
}

// An empty optional writes NULL and so removes the stored address.
bool Store::SetAvatarUrl(std::uint64_t id, const std::optional<std::string>& url) {
  Query q(Prepare("UPDATE players SET avatar_url = ?2 WHERE id = ?1"));
  if (!q.Valid()) return false;
  q.BindPlayer(1, id).Bind(2, url);
  return Done(q.Step(), "avatar url");
}

// Calls back once per row while the statement is still open, so the callback must not call
// LoadProfiles on this store.
bool Store::LoadProfiles(const std::function<void(std::uint64_t, std::optional<std::string>,
                                                  std::optional<std::string>)>& each) {
  Query q(Prepare("SELECT id, display_name, avatar_url FROM players"));
  if (!q.Valid()) return false;
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) each(q.Player(0), q.OptionalText(1), q.OptionalText(2));
  return rc == SQLITE_DONE || Fail("load profiles");
}

// Appends to out without clearing it, and rows read before an error stay there.
bool Store::LoadStatistics(std::vector<StatisticState>& out) {
  Query q(Prepare("SELECT name, version, version_started_ms, next_reset_ms FROM statistics"));
  if (!q.Valid()) return false;
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) {
    out.push_back({q.Text(0), q.Int(1), q.Int(2), q.OptionalInt(3)});
  }
  return rc == SQLITE_DONE || Fail("load statistics");
}

// Inserts the statistic, or overwrites all its other columns when the name exists. A state without
// nextResetMs therefore clears a stored reset time.
bool Store::SaveStatistic(const StatisticState& state) {
  Query q(
      Prepare("INSERT INTO statistics (name, version, version_started_ms, next_reset_ms) "
              "VALUES (?1, ?2, ?3, ?4) ON CONFLICT (name) DO UPDATE SET "
              "version = excluded.version, version_started_ms = excluded.version_started_ms, "
              "next_reset_ms = excluded.next_reset_ms"));
  if (!q.Valid()) return false;
  q.Bind(1, state.name)
      .Bind(2, state.version)
      .Bind(3, state.versionStartedMs)
      .Bind(4, state.nextResetMs);
  return Done(q.Step(), "save statistic");
}

// Returns the rows of a single version, in no promised order. Rows of other versions stay in the
// table, so moving to a new version needs no delete.
bool Store::LoadValues(std::string_view statistic, std::int64_t version,
                       const std::function<void(const StoredValue&)>& each) {
  Query q(
      Prepare("SELECT player, value, reached_ms FROM statistic_values "
              "WHERE statistic = ?1 AND version = ?2"));
  if (!q.Valid()) return false;
  q.Bind(1, statistic).Bind(2, version);
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) each({q.Player(0), q.Int(1), q.Int(2)});
  return rc == SQLITE_DONE || Fail("load values");
}

std::optional<StoredValue> Store::FindValue(std::string_view statistic, std::int64_t version,
                                            std::uint64_t player, bool& ok) {
  Query q(
      Prepare("SELECT player, value, reached_ms FROM statistic_values "
              "WHERE statistic = ?1 AND version = ?2 AND player = ?3"));
  ok = q.Valid();
  if (!ok) return std::nullopt;
  q.Bind(1, statistic).Bind(2, version).BindPlayer(3, player);
  const int rc = q.Step();
  if (rc == SQLITE_ROW) return StoredValue{q.Player(0), q.Int(1), q.Int(2)};
  ok = rc == SQLITE_DONE || Fail("find value");
  return std::nullopt;
}

// Replaces an existing value without comparing the two: a stored 500 becomes 300 if 300 is passed.
// Rules such as keeping the best score are up to the caller.
bool Store::SaveValue(std::string_view statistic, std::int64_t version, const StoredValue& value) {
  Query q(
      Prepare("INSERT INTO statistic_values (statistic, version, player, value, reached_ms) "
              "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (statistic, version, player) DO UPDATE "
              "SET value = excluded.value, reached_ms = excluded.reached_ms"));
  if (!q.Valid()) return false;
  q.Bind(1, statistic)
      .Bind(2, version)
      .BindPlayer(3, value.player)
      .Bind(4, value.value)
      .Bind(5, value.reachedMs);
  return Done(q.Step(), "save value");
}

// Removes the player's values in every statistic and every version, while the row in players
// stays.
bool Store::DeletePlayerValues(std::uint64_t player) {
  Query q(Prepare("DELETE FROM statistic_values WHERE player = ?1"));
  if (!q.Valid()) return false;
  q.BindPlayer(1, player);
  return Done(q.Step(), "delete values");
}

bool Store::InsertBan(BanRecord& ban) {
  Query q(
      Prepare("INSERT INTO bans (player_id, reason, created_ms, expires_ms, active) "
              "VALUES (?1, ?2, ?3, ?4, ?5)"));
  if (!q.Valid()) return false;
  q.Bind(1, ban.playerId)
      .Bind(2, ban.reason)
      .Bind(3, ban.createdMs)
      .Bind(4, ban.expiresMs)
      .Bind(5, std::int64_t{ban.active ? 1 : 0});
  if (!Done(q.Step(), "insert ban")) return false;
  // The id column is the table's rowid, so the connection's last inserted rowid is the new ban's
  // id. It is read only after success, as a failed insert would leave the id of an earlier row.
  ban.id = sqlite3_last_insert_rowid(db_);
  return true;
}

// Goes by the active flag alone and does not look at expires_ms, so a ban past its end is still
// returned until DeactivateBan clears the flag.
bool Store::LoadActiveBans(std::vector<BanRecord>& out) {
  Query q(
      Prepare("SELECT id, player_id, reason, created_ms, expires_ms, active FROM bans "
              "WHERE active = 1 ORDER BY id"));
  if (!q.Valid()) return false;
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) out.push_back(ReadBan(q));
  return rc == SQLITE_DONE || Fail("load bans");
}

// Includes bans that are no longer active, oldest id first.
bool Store::BansOf(std::string_view playerId, std::vector<BanRecord>& out) {
  Query q(
      Prepare("SELECT id, player_id, reason, created_ms, expires_ms, active FROM bans "
              "WHERE player_id = ?1 ORDER BY id"));
  if (!q.Valid()) return false;
  q.Bind(1, playerId);
  int rc;
  while ((rc = q.Step()) == SQLITE_ROW) out.push_back(ReadBan(q));
  return rc == SQLITE_DONE || Fail("bans of player");
}

// Only clears the flag; the row stays, so BansOf still lists it.
bool Store::DeactivateBan(std::int64_t banId) {
  Query q(Prepare("UPDATE bans SET active = 0 WHERE id = ?1"));
  if (!q.Valid()) return false;
  q.Bind(1, banId);
  return Done(q.Step(), "revoke ban");
}

}  // namespace qm::backend
