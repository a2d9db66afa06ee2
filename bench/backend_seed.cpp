/*
 * Fills an existing database with numbered players and one score each. SeedPlayers opens the file,
 * starts a transaction, runs two prepared inserts per player and commits, while Exec runs the
 * plain statements and prints their errors. The ok flag carries the first failure onwards, so
 * later inserts are skipped but the clean-up still runs. The tables must exist beforehand, as
 * nothing here creates them.
 */
#include "bench/backend_seed.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstdio>
#include <random>

namespace qm::bench {
namespace {

bool Exec(sqlite3* db, const char* sql, const char* tool) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "%s: %s: %s\n", tool, sql, error != nullptr ? error : "?");
    sqlite3_free(error);
    return false;
  }
  return true;
}

}  // namespace

bool SeedPlayers(const std::string& databasePath, int players, const char* tool) {
  sqlite3* db = nullptr;
  if (sqlite3_open(databasePath.c_str(), &db) != SQLITE_OK) {
    std::fprintf(stderr, "%s: cannot open %s\n", tool, databasePath.c_str());
    // SQLite can hand back a handle even when opening fails, so it is closed here too.
    sqlite3_close(db);
    return false;
  }
  bool ok = Exec(db, "PRAGMA synchronous = OFF", tool) && Exec(db, "BEGIN", tool);
  sqlite3_stmt* player = nullptr;
  sqlite3_stmt* value = nullptr;
  ok = ok &&
       sqlite3_prepare_v2(db,
                          "INSERT INTO players (id, custom_id, display_name, name_key, avatar_url, "
                          "created_ms) VALUES (?1, ?2, ?3, ?4, 'E64D17,3BE617,1', 0)",
                          -1, &player, nullptr) == SQLITE_OK &&
       sqlite3_prepare_v2(db,
                          "INSERT INTO statistic_values (statistic, version, player, value, "
                          "reached_ms) VALUES (?1, 0, ?2, ?3, ?4)",
                          -1, &value, nullptr) == SQLITE_OK;
  // The fixed seed repeats the same scores on every run, from 0 to 999,999.
  std::mt19937 random(42);
  for (int i = 0; ok && i < players; ++i) {
    const std::string customId = "seed-" + std::to_string(i);
    const std::string name = "Player" + std::to_string(i);
    std::string key = name;
    key[0] = 'p';  // the only upper-case letter
    sqlite3_bind_int64(player, 1, i + 1);
    sqlite3_bind_text(player, 2, customId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(player, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(player, 4, key.c_str(), -1, SQLITE_TRANSIENT);
    ok = sqlite3_step(player) == SQLITE_DONE;
    sqlite3_reset(player);
    sqlite3_bind_text(value, 1, kSeededBoard, -1, SQLITE_STATIC);
    sqlite3_bind_int64(value, 2, i + 1);
    sqlite3_bind_int64(value, 3, static_cast<std::int64_t>(random() % 1'000'000));
    sqlite3_bind_int64(value, 4, i);
    ok = ok && sqlite3_step(value) == SQLITE_DONE;
    sqlite3_reset(value);
  }
  // Finalized before the close, which would otherwise report busy; finalizing null does nothing.
  sqlite3_finalize(player);
  sqlite3_finalize(value);
  // After a failure no commit runs, and closing the connection rolls the rows back.
  ok = ok && Exec(db, "COMMIT", tool);
  sqlite3_close(db);
  return ok;
}

}  // namespace qm::bench
