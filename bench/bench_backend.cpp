// Requests per second of the local back-end over loopback HTTP, on boards of 1,000 and
// 1,000,000 players. The big board is written straight into the database before the server
// starts, so the set-up stays short; the server then loads it like any other file. Rates are
// over wall time, as the server works on its own threads.
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "backend/backend_server.h"

namespace {

using nlohmann::json;
constexpr const char* kBoard = "AllTimeLeaderboard";

bool Exec(sqlite3* db, const char* sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
    std::fprintf(stderr, "bench_backend: %s: %s\n", sql, error != nullptr ? error : "?");
    sqlite3_free(error);
    return false;
  }
  return true;
}

// Players "seed-0".."seed-(n-1)" with names, avatars and an all-time score each.
bool Seed(const std::string& path, int players) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) return false;
  bool ok = Exec(db, "PRAGMA synchronous = OFF") && Exec(db, "BEGIN");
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
  std::mt19937 random(42);
  for (int i = 0; ok && i < players; ++i) {
    const std::string customId = "seed-" + std::to_string(i);
    const std::string name = "Player" + std::to_string(i);
    sqlite3_bind_int64(player, 1, i + 1);
    sqlite3_bind_text(player, 2, customId.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(player, 3, name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(player, 4, name.c_str(), -1, SQLITE_TRANSIENT);  // already lower-case free
    ok = sqlite3_step(player) == SQLITE_DONE;
    sqlite3_reset(player);
    sqlite3_bind_text(value, 1, kBoard, -1, SQLITE_STATIC);
    sqlite3_bind_int64(value, 2, i + 1);
    sqlite3_bind_int64(value, 3, static_cast<std::int64_t>(random() % 1'000'000));
    sqlite3_bind_int64(value, 4, i);
    ok = ok && sqlite3_step(value) == SQLITE_DONE;
    sqlite3_reset(value);
  }
  sqlite3_finalize(player);
  sqlite3_finalize(value);
  ok = ok && Exec(db, "COMMIT");
  sqlite3_close(db);
  return ok;
}

struct Environment {
  std::filesystem::path dir;
  std::unique_ptr<qm::backend::BackendServer> server;
  std::unique_ptr<httplib::Client> client;
  std::string ticket;  // a seeded player in the middle of the board
  double seedSeconds = 0;
  double startSeconds = 0;  // opening the file and loading the boards

  ~Environment() {
    client.reset();
    if (server) server->Stop();
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
  }

  httplib::Result Post(const char* path, const std::string& body) {
    httplib::Headers headers;
    if (!ticket.empty()) headers.emplace("X-Authorization", ticket);
    return client->Post(path, headers, body, "application/json");
  }
};

qm::backend::BackendConfig Config(const std::filesystem::path& dir) {
  qm::backend::BackendConfig config;
  config.databasePath = (dir / "backend.db").string();
  return config;
}

Environment* EnvironmentFor(int players) {
  static std::map<int, std::unique_ptr<Environment>> environments;
  auto& slot = environments[players];
  if (slot) return slot.get();
  auto env = std::make_unique<Environment>();
  env->dir =
      std::filesystem::temp_directory_path() / ("qm_bench_backend_" + std::to_string(players));
  std::filesystem::remove_all(env->dir);
  std::filesystem::create_directories(env->dir);
  {
    // The server makes the schema; the seeding fills it.
    qm::backend::BackendServer schema(Config(env->dir));
    if (!schema.Start()) return nullptr;
    schema.Stop();
  }
  using Clock = std::chrono::steady_clock;
  auto begin = Clock::now();
  if (!Seed((env->dir / "backend.db").string(), players)) return nullptr;
  env->seedSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
  begin = Clock::now();
  env->server = std::make_unique<qm::backend::BackendServer>(Config(env->dir));
  if (!env->server->Start()) return nullptr;
  env->startSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
  env->client = std::make_unique<httplib::Client>("127.0.0.1", env->server->Port());
  env->client->set_keep_alive(true);
  env->client->set_tcp_nodelay(true);
  const std::string login =
      json{{"CustomId", "seed-" + std::to_string(players / 2)}, {"CreateAccount", false}}.dump();
  auto answer = env->Post("/Client/LoginWithCustomID", login);
  if (!answer || answer->status != 200) return nullptr;
  env->ticket = json::parse(answer->body)["data"]["SessionTicket"];
  slot = std::move(env);
  return slot.get();
}

// Runs one request per iteration and reports requests per second.
template <typename MakeBody>
void RunRequests(benchmark::State& state, const char* path, MakeBody makeBody) {
  const int players = static_cast<int>(state.range(0));
  Environment* env = EnvironmentFor(players);
  if (env == nullptr) {
    state.SkipWithError("back-end set-up failed");
    return;
  }
  std::int64_t i = 0;
  for (auto _ : state) {
    auto answer = env->Post(path, makeBody(i++));
    if (!answer || answer->status != 200) {
      state.SkipWithError((std::string("request failed: ") + path).c_str());
      break;
    }
    benchmark::DoNotOptimize(answer->body.data());
  }
  state.SetItemsProcessed(state.iterations());
  state.counters["players"] = players;
  state.counters["seed_s"] = env->seedSeconds;
  state.counters["start_s"] = env->startSeconds;
}

void BM_BackendNoOp(benchmark::State& state) {
  RunRequests(state, "/Client/GetTime", [](std::int64_t) { return std::string("{}"); });
}

void BM_BackendLogin(benchmark::State& state) {
  const std::string body = json{{"CustomId", "seed-" + std::to_string(state.range(0) / 3)},
                                {"InfoRequestParameters", {{"GetPlayerProfile", true}}}}
                               .dump();
  RunRequests(state, "/Client/LoginWithCustomID", [&](std::int64_t) { return body; });
}

void BM_BackendPostStatistics(benchmark::State& state) {
  // The game's request: one score to all four boards; a rising score makes every post a write.
  RunRequests(state, "/Client/UpdatePlayerStatistics", [](std::int64_t i) {
    const int score = 1'000'000 + static_cast<int>(i);
    json list = json::array();
    for (const char* name :
         {"AllTimeLeaderboard", "MonthlyLeaderboard", "WeeklyLeaderboard", "DailyLeaderboard"}) {
      list.push_back({{"StatisticName", name}, {"Value", score}});
    }
    return json{{"Statistics", list}}.dump();
  });
}

const json kProfile = {{"ShowDisplayName", true}, {"ShowAvatarUrl", true}};

void BM_BackendGetLeaderboard(benchmark::State& state) {
  // Pages spread over the whole board, as the top ten alone would favour a cache.
  const std::int64_t players = state.range(0);
  RunRequests(state, "/Client/GetLeaderboard", [players](std::int64_t i) {
    const std::int64_t start = (i * 7919) % std::max<std::int64_t>(1, players - 10);
    return json{{"StatisticName", kBoard},
                {"StartPosition", i % 2 == 0 ? 0 : start},
                {"MaxResultsCount", 10},
                {"ProfileConstraints", kProfile}}
        .dump();
  });
}

void BM_BackendGetLeaderboardAroundPlayer(benchmark::State& state) {
  const std::string body =
      json{{"StatisticName", kBoard}, {"MaxResultsCount", 1}, {"ProfileConstraints", kProfile}}
          .dump();
  RunRequests(state, "/Client/GetLeaderboardAroundPlayer", [&](std::int64_t) { return body; });
}

}  // namespace

BENCHMARK(BM_BackendNoOp)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BackendLogin)->Arg(1000)->Arg(1'000'000)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BackendPostStatistics)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_BackendGetLeaderboard)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
BENCHMARK(BM_BackendGetLeaderboardAroundPlayer)
    ->Arg(1000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();
