/*
 * Runs the real server binary as a child process and judges it from outside: by the address it
 * prints, its HTTP answers, its exit code, its log and its SQLite file. A test starts a Program,
 * reads the first line to learn the port, talks to it through ApiClient, then sends a signal and
 * waits for the end. Reading that line comes first because it also shows that the server has got
 * as far as announcing its address. The crash tests restart the server on the same database and
 * compare what it kept with what it had answered.
 */
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "backend_test_support.h"

namespace qm::backend::testing {
namespace {

// quillmoor-backend run as a child process, stdout on a pipe and stderr in a file.
class Program {
 public:
  // The child redirects its output and becomes the server, while the parent keeps the read end of
  // the pipe. The arguments are taken by value because execv wants pointers to mutable characters.
  Program(std::vector<std::string> args, const std::string& stderrPath,
          const std::string& adminKeyEnv = {}) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      // Truncating means that a log path shared by several runs holds just the output of the
      // latest one.
      const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      dup2(err, STDERR_FILENO);
      close(out[0]);
      // Set after the fork, so the key reaches the child and the test's own environment stays as
      // it was.
      if (!adminKeyEnv.empty()) setenv("QM_BACKEND_ADMIN_KEY", adminKeyEnv.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(QM_BACKEND_EXE)};
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(QM_BACKEND_EXE, argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
      // from the test process, and 127 matches none of the exit codes the tests expect.
      _exit(127);
    }
    // With the parent's copy of the write end closed, a child that dies before printing gives end
    // of file, and FirstLine returns instead of blocking.
    close(out[1]);
    stdout_ = out[0];
  }
  // Cleans up when a failed assertion leaves a test early. A process that Wait has already reaped
  // is not signalled, since the system may have given its id to another one.
  ~Program() {
    if (pid_ > 0 && !exited_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (stdout_ >= 0) close(stdout_);
  }
  // Blocks until a newline or the end of the output, so a program that ends without printing
  // yields an empty string. Reading single bytes leaves anything after the newline in the pipe.
  std::string FirstLine() {
    std::string line;
    char c;
    while (read(stdout_, &c, 1) == 1 && c != '\n') line += c;
    return line;
  }
  // The exit code, or -1 when the program did not end within the time.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(10)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (std::chrono::steady_clock::now() < end) {
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        exited_ = true;
        // Death by signal is reported the way shells do it: SIGKILL, number 9, becomes 137.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }
  void Signal(int signal) { kill(pid_, signal); }

 private:
  pid_t pid_ = -1;
  int stdout_ = -1;
  bool exited_ = false;
};

std::string ReadAll(const std::string& path) {
  std::ifstream file(path);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

TEST(BackendProgram, ServesOnAPrintedPortLogsRequestsAndStopsOnSignals) {
  TempDir dir;
  // Both passes share one database, so the second login with CreateAccount meets the account made
  // in the first.
  for (int signal : {SIGTERM, SIGINT}) {
    const std::string log = dir.File("stderr.txt");
    // Port 0 lets the system choose a free port, which is why the real one has to be read from the
    // output.
    Program program({"--listen", "127.0.0.1:0", "--db", dir.File("backend.db")}, log,
                    "env-admin-key");
    const std::string address = program.FirstLine();
    ASSERT_EQ(address.rfind("127.0.0.1:", 0), 0u) << address;
    const int port = std::stoi(address.substr(10));
    ASSERT_GT(port, 0);
    ApiClient client(port);
    const Answer login =
        client.Call("/Client/LoginWithCustomID", {{"CustomId", "cli"}, {"CreateAccount", true}});
    ASSERT_EQ(login.status, 200);
    const std::string ticket = login.Data()["SessionTicket"];
    EXPECT_EQ(client.Call("/Client/GetTime", json::object(), ticket).status, 200);
    // The key from the environment opens the admin surface.
    EXPECT_EQ(client
                  .Post("/Admin/GetUserBans", json{{"PlayFabId", login.Data()["PlayFabId"]}}.dump(),
                        {}, "env-admin-key")
                  .status,
              200);
    program.Signal(signal);
    EXPECT_EQ(program.Wait(), 0);
    // Read after the program has ended, when nothing more can be added to the log.
    const std::string text = ReadAll(log);
    EXPECT_NE(text.find("POST /Client/LoginWithCustomID 200 "), std::string::npos) << text;
    EXPECT_NE(text.find("POST /Client/GetTime 200 "), std::string::npos) << text;
    // Neither the session ticket nor the admin key may show up in the log.
    EXPECT_EQ(text.find(ticket), std::string::npos);
    EXPECT_EQ(text.find("env-admin-key"), std::string::npos);
  }
}

TEST(BackendProgram, KilledMidWriteKeepsEveryAnsweredWriteAndAWholeFile) {
  TempDir dir;
  const std::string db = dir.File("backend.db");
  const std::string log = dir.File("stderr.txt");
  std::atomic<int> acknowledged{0};
  {
    Program program({"--db", db}, log);
    const std::string address = program.FirstLine();
    ASSERT_FALSE(address.empty());
    ApiClient client(std::stoi(address.substr(address.rfind(':') + 1)));
    const Answer login =
        client.Call("/Client/LoginWithCustomID", {{"CustomId", "crash"}, {"CreateAccount", true}});
    ASSERT_EQ(login.status, 200);
    const std::string ticket = login.Data()["SessionTicket"];
    std::atomic<bool> stop{false};
    // Sends 1, 2, 3 and so on, one at a time over its own client. The last acknowledged value
    // therefore tells how far the board must have come, with at most one request open at the kill.
    std::thread writer([&] {
      ApiClient own(std::stoi(address.substr(address.rfind(':') + 1)));
      for (int value = 1; !stop; ++value) {
        const Answer answer = own.Call(
            "/Client/UpdatePlayerStatistics",
            {{"Statistics", {{{"StatisticName", "AllTimeLeaderboard"}, {"Value", value}}}}},
            ticket);
        if (answer.status != 200) break;  // the server is gone
        acknowledged = value;
      }
    });
    while (acknowledged < 50) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // SIGKILL cannot be caught, so the server gets no chance to flush or close anything.
    program.Signal(SIGKILL);
    EXPECT_EQ(program.Wait(), 128 + SIGKILL);
    stop = true;
    writer.join();
  }
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  sqlite3_stmt* check = nullptr;
  // Runs on the file as the kill left it, after SQLite has recovered from any leftover journal. A
  // sound database gives a single row, "ok".
  ASSERT_EQ(sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
  sqlite3_finalize(check);
  sqlite3_close(handle);

  Program again({"--db", db}, log);
  const std::string address = again.FirstLine();
  ApiClient client(std::stoi(address.substr(address.rfind(':') + 1)));
  // No CreateAccount here: the login succeeds only if the account itself survived the kill.
  const Answer login = client.Call("/Client/LoginWithCustomID", {{"CustomId", "crash"}});
  ASSERT_EQ(login.status, 200);
  const Answer mine = client.Call("/Client/GetLeaderboardAroundPlayer",
                                  {{"StatisticName", "AllTimeLeaderboard"}, {"MaxResultsCount", 1}},
                                  login.Data()["SessionTicket"]);
  const int kept = mine.Data()["Leaderboard"][0]["StatValue"];
  // Every answered write is there; at most the one in flight went further.
  EXPECT_GE(kept, acknowledged.load());
  EXPECT_LE(kept, acknowledged.load() + 1);
  again.Signal(SIGTERM);
  EXPECT_EQ(again.Wait(), 0);
}

TEST(BackendProgram, BadArgumentsAndUnusableFilesEndWithAnError) {
  TempDir dir;
  const std::string log = dir.File("stderr.txt");
  const std::string hugeNumber = dir.File("huge.json");
  std::ofstream(hugeNumber) << R"({"ticketLifetimeSeconds": 1e400})";
  // Exit code 2 stands for a command line that cannot be accepted, 1 for a database or
  // configuration file that cannot be used.
  const struct {
    std::vector<std::string> args;
    int code;
    const char* mention;
  } cases[] = {
      {{"--listen", "127.0.0.1:0"}, 2, "--db"},
      {{"--db", dir.File("a.db"), "--listen", "nowhere"}, 2, "HOST:PORT"},
      {{"--db", dir.File("a.db"), "--frobnicate", "1"}, 2, "--frobnicate"},
      {{"--db", dir.File("no/such/dir/a.db")}, 1, "no/such/dir"},
      {{"--db", dir.File("a.db"), "--config", dir.File("missing.json")}, 1, "missing.json"},
      {{"--db", dir.File("a.db"), "--config", hugeNumber}, 1, "too large"},
      {{"--db", dir.File("a.db"), "--cors", "http://127.0.0.1:8080/game"}, 2, "--cors"},
      {{"--db", dir.File("a.db"), "--cors", "*"}, 2, "--cors"},
  };
  for (const auto& c : cases) {
    // No signal is sent: the program has to end by itself within the default ten seconds of Wait.
    Program program(c.args, log);
    EXPECT_EQ(program.Wait(), c.code);
    EXPECT_NE(ReadAll(log).find(c.mention), std::string::npos) << ReadAll(log);
  }
}

// The program killed with SIGKILL at a random moment of many concurrent writes, five times over
// one file: every write answered 200 is there after each restart, the file passes its integrity
// check, and the boards the server rebuilds from it equal the file's own ordering.
TEST(BackendProgram, KilledDuringConcurrentWritesKeepsEveryAnsweredOne) {
  TempDir dir;
  const std::string db = dir.File("backend.db");
  const std::string log = dir.File("stderr.txt");
  const std::string config = dir.File("config.json");
  // All writers log in again and again from one address, and an answer other than 200 ends a
  // writer, so neither the login rate nor the session cap may get in the way.
  std::ofstream(config) << R"({"loginRateLimit": {"requests": 0}, "maxSessionsPerPlayer": 100000})";
  constexpr int kWriters = 16;
  constexpr int kWritesPerRound = 1000;
  // What the server has confirmed, gathered over all rounds. The writer threads share it, so the
  // maps are touched under the mutex, but requests are sent without holding it to keep them
  // concurrent.
  struct Acknowledged {
    std::mutex mutex;
    std::map<std::string, std::string> accounts;  // custom id -> PlayFabId
    std::map<std::string, int> best;              // PlayFabId -> highest value answered 200
    // PlayFabId -> the last name answered 200, and a name still in flight when the server died.
    std::map<std::string, std::pair<std::string, std::string>> names;
  } acked;
  // The fixed seed repeats the same kill counts on each run; the interleaving of the threads still
  // varies.
  std::mt19937 random(7);
  // Gives 0 when the program ended without printing an address, which the port assertion in the
  // round loop catches.
  const auto portOf = [](Program& program) {
    const std::string address = program.FirstLine();
    return address.empty() ? 0 : std::stoi(address.substr(address.rfind(':') + 1));
  };
  // Compares a freshly started server with the confirmed state and with the database file. It must
  // run while no writer is active, or the served board and the stored one could differ. The reader
  // account posts no score and so adds no row.
  const auto verify = [&](int port, const std::string& when) {
    SCOPED_TRACE(when);
    ApiClient client(port);
    const Answer reader =
        client.Call("/Client/LoginWithCustomID", {{"CustomId", "reader"}, {"CreateAccount", true}});
    ASSERT_EQ(reader.status, 200);
    const std::string ticket = reader.Data()["SessionTicket"];
    std::lock_guard lock(acked.mutex);
    for (const auto& [customId, playFabId] : acked.accounts) {
      const Answer again = client.Call("/Client/LoginWithCustomID", {{"CustomId", customId}});
      ASSERT_EQ(again.status, 200) << customId;
      EXPECT_EQ(again.Data()["PlayFabId"], playFabId);
    }
    // The board as the server rebuilt it, page by page ...
    std::vector<std::pair<std::string, int>> served;
    // A page shorter than 100 rows is the last. With exactly 200 rows the loop asks for positions
    // 0, 100 and 200 and stops at the empty third page.
    for (int start = 0;; start += 100) {
      const Answer page = client.Call("/Client/GetLeaderboard",
                                      {{"StatisticName", "AllTimeLeaderboard"},
                                       {"StartPosition", start},
                                       {"MaxResultsCount", 100}},
                                      ticket);
      ASSERT_EQ(page.status, 200);
      for (const json& row : page.Data()["Leaderboard"])
        served.emplace_back(row["PlayFabId"], row["StatValue"]);
      if (page.Data()["Leaderboard"].size() < 100) break;
    }
    std::map<std::string, int> onBoard(served.begin(), served.end());
    for (const auto& [player, value] : acked.best) {
      ASSERT_TRUE(onBoard.contains(player)) << player;
      // More than the confirmed value is allowed, because a write may have been stored just before
      // the kill cut off its answer.
      EXPECT_GE(onBoard[player], value) << player;
    }
    for (const auto& [player, name] : acked.names) {
      const Answer profile =
          client.Call("/Client/GetPlayerProfile", {{"PlayFabId", player}}, ticket);
      const std::string now = profile.Data()["PlayerProfile"].value("DisplayName", "");
      EXPECT_TRUE(now == name.first || now == name.second) << player << " is named " << now;
    }
    // ... equals the file's own order of the same board.
    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* rows = nullptr;
    // The id is printed as 16 upper-case hex digits to match PlayFabId. Ties in value go to the
    // earlier time, then to the lower id, and the served board must follow the same order.
    ASSERT_EQ(sqlite3_prepare_v2(handle,
                                 "SELECT printf('%016X', player), value FROM statistic_values "
                                 "WHERE statistic = 'AllTimeLeaderboard' AND version = 0 "
                                 "ORDER BY value DESC, reached_ms, printf('%016X', player)",
                                 -1, &rows, nullptr),
              SQLITE_OK);
    std::vector<std::pair<std::string, int>> stored;
    while (sqlite3_step(rows) == SQLITE_ROW) {
      stored.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(rows, 0)),
                          sqlite3_column_int(rows, 1));
    }
    sqlite3_finalize(rows);
    sqlite3_close(handle);
    EXPECT_EQ(served, stored);
  };

  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    Program program({"--db", db, "--config", config}, log);
    const int port = portOf(program);
    ASSERT_GT(port, 0);
    // Checks the previous round before new writers change the data; the first round has nothing to
    // check.
    if (round > 0) verify(port, "after the kill of round " + std::to_string(round - 1));
    std::atomic<int> issued{0};
    std::atomic<int> answered{0};
    // Between 100 and 800 of at most 1000 requests, so the kill normally falls while writers are
    // still busy.
    const int killAt = std::uniform_int_distribution<int>(100, 800)(random);
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
      writers.emplace_back([&, w] {
        ApiClient client(port);
        std::string ticket;
        std::string playFabId;
        // The atomic increment claims one request from a budget shared by all writers, while k
        // counts the turns of this thread alone.
        for (int k = 0; issued++ < kWritesPerRound; ++k) {
          // A writer must log in before anything else; after that it rotates through login, score
          // and rename.
          const int kind = ticket.empty() ? 0 : k % 3;
          if (kind == 0) {
            // Logins of new and known accounts.
            const std::string customId =
                "writer-" + std::to_string(w) + "-" + std::to_string((round * 7 + k) % 5);
            // The writer number in the id keeps accounts from being shared between threads. In
            // round 0 the logins at k = 0, 3, 6, 9, 12 use suffixes 0, 3, 1, 4, 2, so five
            // accounts are visited in turn.
            const Answer answer = client.Call("/Client/LoginWithCustomID",
                                              {{"CustomId", customId}, {"CreateAccount", true}});
            // The usual way out after the kill: the request fails and nothing is recorded for it.
            if (answer.status != 200) return;
            ticket = answer.Data()["SessionTicket"];
            playFabId = answer.Data()["PlayFabId"];
            std::lock_guard lock(acked.mutex);
            acked.accounts[customId] = playFabId;
          } else if (kind == 1) {
            // Unique per writer and turn, since w stays below 16: round 2, k = 4, w = 3 gives
            // 200000 + 64 + 3 = 200067. Within a round k * 16 + w cannot reach 16000, so a later
            // round always beats an earlier one.
            const int value = round * 100'000 + k * kWriters + w;
            const Answer answer = client.Call(
                "/Client/UpdatePlayerStatistics",
                {{"Statistics", {{{"StatisticName", "AllTimeLeaderboard"}, {"Value", value}}}}},
                ticket);
            if (answer.status != 200) return;
            std::lock_guard lock(acked.mutex);
            acked.best[playFabId] = std::max(acked.best[playFabId], value);
          } else {
            const std::string name =
                "R" + std::to_string(round) + "W" + std::to_string(w) + "K" + std::to_string(k);
            {
              std::lock_guard lock(acked.mutex);
              // Noted before sending, because after a kill nobody can tell whether this rename was
              // stored. An account without a confirmed name gets no entry, so its name is not
              // checked.
              if (acked.names.contains(playFabId)) acked.names[playFabId].second = name;
            }
            const Answer answer =
                client.Call("/Client/UpdateUserTitleDisplayName", {{"DisplayName", name}}, ticket);
            if (answer.status != 200) return;
            std::lock_guard lock(acked.mutex);
            // Once answered, this is the one acceptable name until the next rename is sent.
            acked.names[playFabId] = {name, name};
          }
          ++answered;
        }
      });
    }
    // The second condition ends the wait when the request budget runs out before the chosen count
    // is reached.
    while (answered < killAt && issued < kWritesPerRound)
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    program.Signal(SIGKILL);
    EXPECT_EQ(program.Wait(), 128 + SIGKILL);
    // The writers refer to variables of this round, so they must finish before it ends.
    for (std::thread& t : writers) t.join();

    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
    sqlite3_stmt* check = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(handle, "PRAGMA integrity_check", -1, &check, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(check), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(check, 0)), "ok");
    sqlite3_finalize(check);
    sqlite3_close(handle);
  }
  // The loop checks each kill at the start of the following round, so the fifth needs this extra
  // start.
  Program last({"--db", db, "--config", config}, log);
  verify(portOf(last), "after the last kill");
  last.Signal(SIGTERM);
  EXPECT_EQ(last.Wait(), 0);
}

}  // namespace
}  // namespace qm::backend::testing
