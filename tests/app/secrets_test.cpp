// A whole online session with every log line written out: the game against `quillmoor-backend`
// on loopback logs in (making the account), sets its generated name, plays runs to game over and
// posts them, reads its standings and the top ten in the leaderboard window; the back-end's admin
// bans the player and the next start is refused. No session ticket, custom id (the device's id)
// or admin key may show in anything either program prints or writes, apart from the files that
// keep them on purpose (device-id, the admin key file, the back-end's database).
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "platform/net/net.h"
#include "platform/store/store.h"

namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Secrets : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qm-secrets-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override {
    StopBackend();
    fs::remove_all(dir_);
  }

  // The back-end program on port 0; its first stdout line says where it listens, its log goes
  // to backend.log.
  std::string StartBackend(const std::string& adminKey) {
    std::ofstream(dir_ / "admin.key") << adminKey << "\n";
    int out[2];
    if (::pipe(out) != 0) return {};
    backend_ = ::fork();
    if (backend_ == 0) {
      ::dup2(out[1], 1);
      ::close(out[0]);
      if (!std::freopen((dir_ / "backend.log").c_str(), "w", stderr)) ::_exit(126);
      ::execl(QM_BACKEND_EXE, QM_BACKEND_EXE, "--db", (dir_ / "backend.db").c_str(),
              "--admin-key-file", (dir_ / "admin.key").c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    FILE* lines = ::fdopen(out[0], "r");
    char address[128] = {};
    const bool got = std::fgets(address, sizeof address, lines) != nullptr;
    std::fclose(lines);
    if (!got) return {};
    std::string url = std::string("http://") + address;
    while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();
    return url;
  }
  void StopBackend() {
    if (backend_ <= 0) return;
    ::kill(backend_, SIGTERM);
    ::waitpid(backend_, nullptr, 0);
    backend_ = -1;
  }

  // One game run at every log level; its stdout and stderr are kept as NAME.out and NAME.err.
  int RunGame(const std::string& name, const std::string& args) {
    outputs_.push_back(dir_ / (name + ".out"));
    outputs_.push_back(dir_ / (name + ".err"));
    const std::string command = std::string(QM_GAME_EXE) + " --verbose --headless --summary " +
                                args + " >" + outputs_[outputs_.size() - 2].string() + " 2>" +
                                outputs_.back().string();
    const int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Summary(const std::string& name) const {
    std::string t = ReadFile(dir_ / (name + ".out"));
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t.substr(t.rfind('\n') == std::string::npos ? 0 : t.rfind('\n') + 1);
  }

  fs::path dir_;
  pid_t backend_ = -1;
  std::vector<fs::path> outputs_;
};

TEST_F(Secrets, NoTicketIdOrKeyInAnyOutputOfAWholeOnlineSession) {
  const std::string adminKey = "admin-key-4b1d9e07c3a2";
  const std::string url = StartBackend(adminKey);
  ASSERT_FALSE(url.empty());
  const fs::path data = dir_ / "data";
  const std::string online = " --backend " + url + " --data-dir " + data.string();

  // Runs to game over: the login makes the account and sets the generated name; each run posts
  // its score and reads the standings again.
  ASSERT_EQ(RunGame("runs", "--scene Game --autoplay --seed 3 --frames 7200" + online), 0);
  const std::string runs = Summary("runs");
  EXPECT_NE(runs.find("\"backendState\":\"loggedIn\""), std::string::npos) << runs;
  EXPECT_EQ(runs.find("\"runs\":0,"), std::string::npos) << runs;
  const std::string runLog = ReadFile(dir_ / "runs.err");
  EXPECT_NE(runLog.find("Successful Login/account created!"), std::string::npos) << runLog;
  EXPECT_NE(runLog.find("Updated display name to "), std::string::npos) << runLog;
  EXPECT_NE(runLog.find("Successful Highscore sent"), std::string::npos) << runLog;

  // The main menu's Leaderboards button opens the window on the top ten.
  {
    qm::SettingsStore store(data / "settings.json");
    store.SetInt("UELA", 1);
    store.SetInt("GeneratedName", 0);
    ASSERT_TRUE(store.Save());
  }
  std::ofstream(dir_ / "taps.json") << R"([{"frame":150,"finger":0,"phase":"down","x":960,"y":273},
                                           {"frame":151,"finger":0,"phase":"up","x":960,"y":273}])";
  ASSERT_EQ(RunGame("boards", "--scene MainMenu --frames 400 --input " +
                                  (dir_ / "taps.json").string() + online),
            0);
  const std::string boards = Summary("boards");
  EXPECT_NE(boards.find("\"leaderboard\":\"AllTimeLeaderboard\""), std::string::npos) << boards;
  EXPECT_EQ(boards.find("\"leaderboardRows\":0,"), std::string::npos) << boards;

  // The admin bans the account (found by the folder's custom id); the next start is refused.
  std::string customId;
  std::getline(std::ifstream(data / "device-id"), customId);
  ASSERT_EQ(customId.size(), 32u);
  qm::net::HttpClient http;
  qm::net::HttpRequest login = http.PostJson(url, url + "/Client/LoginWithCustomID",
                                             R"({"CustomId":")" + customId + "\"}", {}, nullptr);
  while (http.openRequests() > 0) http.Poll();
  std::smatch m;
  const std::string answer = login.answer().body;
  ASSERT_TRUE(std::regex_search(answer, m, std::regex(R"re("SessionTicket":"([^"]+)")re")))
      << answer;
  const std::string sessionTicket = m[1];
  ASSERT_TRUE(std::regex_search(answer, m, std::regex(R"re("PlayFabId":"([^"]+)")re"))) << answer;
  const std::string playerId = m[1];
  qm::net::HttpRequest ban = http.PostJson(
      url, url + "/Admin/BanUsers",
      R"({"Bans":[{"PlayFabId":")" + playerId + R"(","Reason":"Testing","DurationInHours":2}]})",
      {"X-SecretKey: " + adminKey}, nullptr);
  while (http.openRequests() > 0) http.Poll();
  ASSERT_EQ(ban.answer().status, 200);
  ASSERT_EQ(RunGame("banned", "--frames 240" + online), 0);
  EXPECT_NE(Summary("banned").find("\"scene\":\"Start\""), std::string::npos) << Summary("banned");
  StopBackend();

  const std::string backendLog = ReadFile(dir_ / "backend.log");
  EXPECT_NE(backendLog.find("POST /Client/GetLeaderboard 200"), std::string::npos) << backendLog;
  EXPECT_NE(backendLog.find("POST /Admin/BanUsers 200"), std::string::npos) << backendLog;

  // Every output, and the settings file (which keeps nothing secret at all).
  std::vector<fs::path> files = outputs_;
  files.push_back(dir_ / "backend.log");
  files.push_back(data / "settings.json");
  // A ticket is the player's id, a dash and 64 hex digits: any of the session's, not only this.
  const std::regex ticket("[0-9A-F]{16}-[0-9A-F]{64}");
  ASSERT_TRUE(std::regex_match(sessionTicket, ticket)) << sessionTicket;
  for (const fs::path& file : files) {
    SCOPED_TRACE(file.filename().string());
    const std::string text = ReadFile(file);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.find(customId), std::string::npos);
    EXPECT_EQ(text.find(adminKey), std::string::npos);
    EXPECT_EQ(text.find(sessionTicket), std::string::npos);
    std::smatch found;
    EXPECT_FALSE(std::regex_search(text, found, ticket)) << found.str();
  }
}

}  // namespace
