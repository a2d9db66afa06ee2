// Requests per second of the local back-end over loopback HTTP, on boards of 1,000 and
// 1,000,000 players. The big board is written straight into the database before the server
// starts, so the set-up stays short; the server then loads it like any other file. Rates are
// over wall time, as the server works on its own threads.
#include <benchmark/benchmark.h>
#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "backend/backend_server.h"
#include "bench/backend_seed.h"

namespace {

using nlohmann::json;
constexpr const char* kBoard = qm::bench::kSeededBoard;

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
  if (!qm::bench::SeedPlayers((env->dir / "backend.db").string(), players, "bench_backend"))
    return nullptr;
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
