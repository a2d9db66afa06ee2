// backend_load: the local back-end under load. Seeds a board of players straight into a new
// database, starts the server on 127.0.0.1 port 0 in this process, and drives each call with N
// keep-alive connections (one thread and one player each) for a bounded time. Prints, per call,
// requests per second, latency percentiles, the cores the server used and the longest wait of
// any connection for its first answer.
//
//   backend_load [--players 1000000] [--connections 8] [--seconds 5] [--calls a,b,...]
//
// Calls: noop (GetTime), top (GetLeaderboard), around (GetLeaderboardAroundPlayer), login,
// post (UpdatePlayerStatistics, four boards, every post a write).
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "backend/backend_server.h"
#include "bench/backend_seed.h"

namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;
constexpr const char* kBoard = qm::bench::kSeededBoard;

struct Options {
  int players = 1'000'000;
  int connections = 8;
  double seconds = 5;
  std::vector<std::string> calls = {"noop", "top", "around", "login", "post"};
};

// One keep-alive connection speaking just enough HTTP/1.1 for the back-end's answers.
class Connection {
 public:
  // A failed connect leaves fd_ at -1, and every later Call then returns 0. TCP_NODELAY sends
  // small requests at once, so that delays in the client's own TCP stack do not enter the
  // latencies.
  explicit Connection(int port) {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const int yes = 1;
    setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      close(fd_);
      fd_ = -1;
    }
  }
  ~Connection() {
    if (fd_ >= 0) close(fd_);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends one request and reads its answer; the HTTP status, or 0 when the connection failed.
  int Call(const std::string& request, std::string* body = nullptr) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error, where SIGPIPE would end the
    // whole process. A partly sent request counts as a failed connection.
    if (fd_ < 0 || send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
                       static_cast<ssize_t>(request.size())) {
      return 0;
    }
    std::size_t headEnd;
    while ((headEnd = buffer_.find("\r\n\r\n")) == std::string::npos) {
      if (!Fill()) return 0;
    }
    // The status follows "HTTP/1.1 ", which is nine characters long.
    const int status = std::atoi(buffer_.c_str() + 9);
    std::size_t length = 0;
    // Only a match inside the head counts, as the body could contain the same text. The name is 16
    // characters long with its colon and space, and without the header the body is taken as empty.
    const std::size_t at = buffer_.find("Content-Length: ");
    if (at != std::string::npos && at < headEnd)
      length = std::strtoul(buffer_.c_str() + at + 16, nullptr, 10);
    while (buffer_.size() < headEnd + 4 + length) {
      if (!Fill()) return 0;
    }
    if (body != nullptr) body->assign(buffer_, headEnd + 4, length);
    // Removes just this answer, so bytes received beyond it stay for the next Call.
    buffer_.erase(0, headEnd + 4 + length);
    return status;
  }

 private:
  bool Fill() {
    char chunk[16384];
    const ssize_t got = recv(fd_, chunk, sizeof chunk, 0);
    // Zero means that the server closed the connection and a negative value is an error; either
    // way the answer cannot be completed.
    if (got <= 0) return false;
    buffer_.append(chunk, static_cast<std::size_t>(got));
    return true;
  }

  int fd_ = -1;
  std::string buffer_;
};

// Builds the whole request as one string so that it can be sent in a single call. An empty ticket
// leaves out the X-Authorization header, as the login needs.
std::string Request(const std::string& path, const std::string& body, const std::string& ticket) {
  std::string text =
      "POST " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
  if (!ticket.empty()) text += "X-Authorization: " + ticket + "\r\n";
  text += "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
  return text;
}

const json kProfile = {{"ShowDisplayName", true}, {"ShowAvatarUrl", true}};

// The i-th request of a connection for one call.
std::string MakeRequest(const std::string& call, int connection, std::int64_t i, int players,
                        const std::string& ticket) {
  if (call == "noop") return Request("/Client/GetTime", "{}", ticket);
  if (call == "top") {
    // Pages spread over the whole board, as the top ten alone would favour any cache.
    const std::int64_t start = ((i * 7919 + connection * 104729) % std::max(1, players - 10));
    // Even requests read the first page and odd ones a scattered page. With a million players,
    // request 3 of connection 2 starts at (23757 + 209458) % 999990 = 233215. The modulus keeps
    // all ten rows of a page inside the board.
    return Request("/Client/GetLeaderboard",
                   json{{"StatisticName", kBoard},
                        {"StartPosition", i % 2 == 0 ? 0 : start},
                        {"MaxResultsCount", 10},
                        {"ProfileConstraints", kProfile}}
                       .dump(),
                   ticket);
  }
  if (call == "around") {
    // No position is sent: the ticket tells the server whose surroundings to return, which is why
    // main logs in players spread over the board.
    return Request(
        "/Client/GetLeaderboardAroundPlayer",
        json{{"StatisticName", kBoard}, {"MaxResultsCount", 1}, {"ProfileConstraints", kProfile}}
            .dump(),
        ticket);
  }
  if (call == "login") {
    // A different seeded player on every login keeps each below its cap of live sessions.
    const std::int64_t who = (i * 64 + connection) % players;
    // Request 2 of connection 3 logs in "seed-131", from 2 * 64 + 3. The modulus keeps the number
    // within the seeded players.
    return Request("/Client/LoginWithCustomID",
                   json{{"CustomId", "seed-" + std::to_string(who)},
                        {"InfoRequestParameters", {{"GetPlayerProfile", true}}}}
                       .dump(),
                   {});
  }
  // post: the game's request, one score to the four boards; a rising score makes it a write.
  const int score = 2'000'000 + static_cast<int>(i);
  json list = json::array();
  for (const char* name :
       {"AllTimeLeaderboard", "MonthlyLeaderboard", "WeeklyLeaderboard", "DailyLeaderboard"}) {
    list.push_back({{"StatisticName", name}, {"Value", score}});
  }
  return Request("/Client/UpdatePlayerStatistics", json{{"Statistics", list}}.dump(), ticket);
}

// Adds user and system time, so work done by the kernel for the sockets is counted too.
double CpuSeconds(int who) {
  rusage usage{};
  getrusage(who, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Result {
  double perSecond = 0;
  double p50Us = 0, p99Us = 0, maxUs = 0;
  double serverCores = 0;
  double firstAnswerMaxMs = 0;
  double firstSentMaxMs = 0;  // the latest a client got its first request out (its own lateness)
  double firstWaitMaxMs = 0;  // the longest a first request waited for its answer
  std::int64_t requests = 0;
  std::int64_t errors = 0;
};

// Runs one call on all connections for the set time. Each thread prepares its requests, reports
// ready and waits for go, so they all start together. Each writes only to its own slot of the
// vectors, which are sized before the threads start, so no lock is needed; main reads the slots
// after joining.
Result Drive(const std::string& call, int port, const Options& options,
             const std::vector<std::string>& tickets) {
  const int n = options.connections;
  std::vector<std::vector<float>> latencies(static_cast<std::size_t>(n));
  std::vector<double> firstAnswerMs(static_cast<std::size_t>(n), 0);
  std::vector<double> firstSentMs(static_cast<std::size_t>(n), 0);
  std::vector<double> clientCpu(static_cast<std::size_t>(n), 0);
  std::atomic<std::int64_t> errors{0};
  std::atomic<int> ready{0};
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  // Not atomic: main writes it before setting go, and the threads read it only after they see go,
  // which makes the value visible to them.
  Clock::time_point start;
  const auto duration = std::chrono::duration<double>(options.seconds);
  for (int c = 0; c < n; ++c) {
    // The index is captured by value because the loop goes on changing it while the threads run.
    threads.emplace_back([&, c] {
      Connection connection(port);
      auto& mine = latencies[static_cast<std::size_t>(c)];
      // Room for about a million samples, 4 MiB per connection, so growing the vector seldom
      // disturbs a measurement.
      mine.reserve(1 << 20);
      // Requests are made before the clock starts, so the loop measures the server.
      std::vector<std::string> requests;
      // The measured loop goes round these 4096 requests by i % 4096, so memory stays bounded
      // however long the run is.
      for (std::int64_t i = 0; i < 4096; ++i) {
        requests.push_back(
            MakeRequest(call, c, i, options.players, tickets[static_cast<std::size_t>(c)]));
      }
      ++ready;
      while (!go) std::this_thread::yield();
      timespec cpuBegin{};
      // Counts this thread's processor time only; the sum over all clients is later taken off the
      // process's total.
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuBegin);
      std::int64_t i = 0;
      while (true) {
        const auto before = Clock::now();
        // The time is checked only between requests, so one already sent is finished and measured
        // even if it ends after the limit.
        if (before - start >= duration) break;
        const int status = connection.Call(requests[static_cast<std::size_t>(i % 4096)]);
        const auto after = Clock::now();
        if (status != 200) {
          ++errors;
          // Status 0 means that the connection is gone, and as it is not opened again, the thread
          // ends. Any other status is counted as an error but keeps its latency sample.
          if (status == 0) break;
        }
        // Both times count from the common start, so a late client can be told from a slow server.
        // They stay 0 if the first request got no answer.
        if (i == 0) {
          firstAnswerMs[static_cast<std::size_t>(c)] =
              std::chrono::duration<double, std::milli>(after - start).count();
          firstSentMs[static_cast<std::size_t>(c)] =
              std::chrono::duration<double, std::milli>(before - start).count();
        }
        mine.push_back(std::chrono::duration<float, std::micro>(after - before).count());
        ++i;
      }
      timespec cpuEnd{};
      clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpuEnd);
      clientCpu[static_cast<std::size_t>(c)] =
          static_cast<double>(cpuEnd.tv_sec - cpuBegin.tv_sec) +
          static_cast<double>(cpuEnd.tv_nsec - cpuBegin.tv_nsec) / 1e9;
    });
  }
  while (ready < n) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Covers the whole process, which holds both the server and the clients, and is read once all
  // the threads are ready so that building the requests is left out.
  const double cpuBefore = CpuSeconds(RUSAGE_SELF);
  start = Clock::now();
  go = true;
  for (std::thread& t : threads) t.join();
  // Taken after the joins, so it includes requests that ran past the limit, and the rate is
  // divided by the time really used.
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpuAfter = CpuSeconds(RUSAGE_SELF);

  std::vector<float> all;
  for (const auto& l : latencies) all.insert(all.end(), l.begin(), l.end());
  std::sort(all.begin(), all.end());
  Result result;
  result.requests = static_cast<std::int64_t>(all.size());
  result.errors = errors;
  result.perSecond = static_cast<double>(all.size()) / wall;
  if (!all.empty()) {
    // With 200 sorted samples the median is item 100 and the 99th percentile item 198, counted
    // from 0. Without samples the figures stay 0.
    result.p50Us = all[all.size() / 2];
    result.p99Us = all[std::min(all.size() - 1, all.size() * 99 / 100)];
    result.maxUs = all.back();
  }
  // For example, 30 s of process time less 10 s in the clients over a 5 s run gives 4 server
  // cores.
  double clients = 0;
  for (double c : clientCpu) clients += c;
  // The process's time less the clients' own threads: what the server's threads used.
  result.serverCores = std::max(0.0, cpuAfter - cpuBefore - clients) / wall;
  result.firstAnswerMaxMs = *std::max_element(firstAnswerMs.begin(), firstAnswerMs.end());
  result.firstSentMaxMs = *std::max_element(firstSentMs.begin(), firstSentMs.end());
  for (std::size_t c = 0; c < firstAnswerMs.size(); ++c) {
    // The difference is taken per connection, as the two maxima may come from different ones. Sent
    // at 1 and answered at 9, next to sent at 8 and answered at 10, gives a wait of 8, where the
    // maxima alone would give 2.
    result.firstWaitMaxMs = std::max(result.firstWaitMaxMs, firstAnswerMs[c] - firstSentMs[c]);
  }
  return result;
}

// Reads flags and values in pairs and returns false for an unknown flag, a missing value or a
// number out of range. Options that are not given keep their defaults.
bool ParseOptions(int argc, char** argv, Options& options) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) return false;
    const std::string value = argv[++i];
    char* end = nullptr;
    if (arg == "--players")
      options.players = static_cast<int>(std::strtol(value.c_str(), &end, 10));
    else if (arg == "--connections")
      options.connections = static_cast<int>(std::strtol(value.c_str(), &end, 10));
    else if (arg == "--seconds")
      options.seconds = std::strtod(value.c_str(), &end);
    else if (arg == "--calls") {
      options.calls.clear();
      std::size_t from = 0;
      // "top,login" gives "top", then "login" up to the end of the text. A trailing comma yields
      // an empty name, which the check below refuses.
      while (from <= value.size()) {
        const std::size_t comma = std::min(value.find(',', from), value.size());
        options.calls.push_back(value.substr(from, comma - from));
        from = comma + 1;
      }
      end = nullptr;
    } else {
      return false;
    }
    // Refuses text after the number, as in "8x". An empty value parses as 0 and fails the range
    // check at the end.
    if (end != nullptr && *end != '\0') return false;
  }
  // Names are checked here because MakeRequest treats whatever it does not recognise as post.
  for (const std::string& call : options.calls) {
    if (call != "noop" && call != "top" && call != "around" && call != "login" && call != "post")
      return false;
  }
  return options.players >= 100 && options.connections >= 1 && options.connections <= 512 &&
         options.seconds > 0 && options.seconds <= 600;
}

}  // namespace

// Creates the schema, seeds the file, starts the server on it, logs in one player per connection
// and then measures the calls one after another. Returns 2 for bad arguments, 1 if a step fails or
// a call had errors, and 0 otherwise.
int main(int argc, char** argv) {
  Options options;
  if (!ParseOptions(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: backend_load [--players N>=100] [--connections 1..512] [--seconds S<=600] "
                 "[--calls noop,top,around,login,post]\n");
    return 2;
  }
  std::random_device random;
  // The random suffix keeps runs at the same time from sharing a database.
  const auto dir =
      std::filesystem::temp_directory_path() / ("qm_backend_load_" + std::to_string(random()));
  std::filesystem::create_directories(dir);
  qm::backend::BackendConfig config;
  config.databasePath = (dir / "backend.db").string();
  config.loginRateLimitRequests = 0;  // one address drives it all
  // All the clients come from the loopback address, so the limit per address must exceed their
  // number; 8 connections give a limit of 24.
  config.maxConnectionsPerAddress = options.connections + 16;
  {
    qm::backend::BackendServer schema(config);  // the server makes the schema; seeding fills it
    if (!schema.Start()) return 1;
    // Stopped before seeding, so that this server is not running on the file while the seeder
    // writes to it.
    schema.Stop();
  }
  auto begin = Clock::now();
  if (!qm::bench::SeedPlayers(config.databasePath, options.players, "backend_load")) return 1;
  const double seedSeconds = std::chrono::duration<double>(Clock::now() - begin).count();
  begin = Clock::now();
  // A second server, started on the full database, so that its start time includes whatever it
  // does with the seeded data.
  qm::backend::BackendServer server(config);
  if (std::string error; !server.Start(&error)) {
    std::fprintf(stderr, "backend_load: %s\n", error.c_str());
    return 1;
  }
  const double startSeconds = std::chrono::duration<double>(Clock::now() - begin).count();

  // One player per connection, spread over the board.
  std::vector<std::string> tickets;
  {
    Connection login(server.Port());
    for (int c = 0; c < options.connections; ++c) {
      // With a million players and 8 connections this picks numbers from 17241 to 862068, away
      // from both ends of the board. The 64-bit cast matters because 512 connections times a
      // million players would overflow an int.
      const int who = static_cast<int>((static_cast<std::int64_t>(c) * 7 + 1) * options.players /
                                       (options.connections * 7 + 2));
      std::string body;
      const int status =
          login.Call(Request("/Client/LoginWithCustomID",
                             json{{"CustomId", "seed-" + std::to_string(who)}}.dump(), {}),
                     &body);
      if (status != 200) {
        std::fprintf(stderr, "backend_load: login failed (%d): %s\n", status, body.c_str());
        return 1;
      }
      // Pushed in connection order, because Drive takes the ticket at the connection's own index.
      tickets.push_back(json::parse(body)["data"]["SessionTicket"]);
    }
  }
  std::printf(
      "players %d, connections %d, %.1f s per call, %u hardware threads; seeded in %.1f s, "
      "server started in %.1f s\n\n",
      options.players, options.connections, options.seconds, std::thread::hardware_concurrency(),
      seedSeconds, startSeconds);
  std::printf(
      "| call | connections | req/s | p50 µs | p99 µs | max µs | server cores | first answer, "
      "slowest connection, ms | latest first request sent, ms | longest first wait, ms | "
      "errors |\n");
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|\n");
  int failures = 0;
  for (const std::string& call : options.calls) {
    const Result r = Drive(call, server.Port(), options, tickets);
    std::printf("| %s | %d | %.0f | %.0f | %.0f | %.0f | %.1f | %.1f | %.1f | %.1f | %lld |\n",
                call.c_str(), options.connections, r.perSecond, r.p50Us, r.p99Us, r.maxUs,
                r.serverCores, r.firstAnswerMaxMs, r.firstSentMaxMs, r.firstWaitMaxMs,
                static_cast<long long>(r.errors));
    // Shows each row as soon as its call is done, also when the output goes to a file or a pipe.
    std::fflush(stdout);
    if (r.errors > 0) ++failures;
  }
  // The server is stopped before its database directory is removed. With the error code, a failed
  // removal neither throws nor changes the exit status.
  server.Stop();
  std::error_code ignored;
  std::filesystem::remove_all(dir, ignored);
  return failures == 0 ? 0 : 1;
}
