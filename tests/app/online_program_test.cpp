// The real program on its back-ends: the local one in the data folder, an unreachable one, and a
// `quillmoor-backend` that bans the player. Run alone: one case measures how long polls take.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>

#include "platform/net/net.h"
#include "tests/support/program.h"

namespace {

namespace fs = std::filesystem;
using Result = qm::test::ProgramResult;
using qm::test::Field;
using qm::test::LastLine;
using qm::test::RunGame;

class OnlineProgram : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("qm-online-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string DataDir(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(OnlineProgram, FreshFoldersLogInAlikeAndASecondRunReadsTheStandings) {
  const std::string run = "--headless --frames 600 --seed 7 --summary --data-dir ";
  const Result a = RunGame(run + DataDir("a"));
  const Result b = RunGame(run + DataDir("b"));
  ASSERT_EQ(a.exitCode, 0);
  // Resident memory is a cost of the process, not a figure of the run.
  const std::regex rss(",\"peakRssKb\":[0-9]+");
  const std::string line = std::regex_replace(LastLine(a.out), rss, "");
  EXPECT_EQ(line, std::regex_replace(LastLine(b.out), rss, ""));
  EXPECT_EQ(Field(line, "backend"), "\"local\"") << line;
  EXPECT_EQ(Field(line, "backendState"), "\"loggedIn\"") << line;
  EXPECT_EQ(Field(line, "requestsSent"), "3") << line;  // both logins, the generated name
  EXPECT_EQ(Field(line, "requestsFailed"), "0") << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
  EXPECT_EQ(Field(line, "allocationsPerFrame"), "0") << line;
  // The id that owns the account is nowhere in what the program prints.
  std::ifstream idFile(fs::path(DataDir("a")) / "device-id");
  std::string id;
  std::getline(idFile, id);
  ASSERT_EQ(id.size(), 32u);
  EXPECT_EQ(a.out.find(id), std::string::npos);

  const std::string again = LastLine(RunGame(run + DataDir("a")).out);
  EXPECT_EQ(Field(again, "requestsSent"), "6") << again;  // both logins, four standings
  EXPECT_EQ(Field(again, "backendState"), "\"loggedIn\"") << again;
  EXPECT_EQ(Field(again, "errors"), "0") << again;
}

TEST_F(OnlineProgram, AnUnreachableBackEndLeavesTheGameOfflineWithoutHoldingAFrame) {
  // The licence was accepted on an earlier start, so the failed check leads to the menu.
  fs::create_directories(DataDir("a"));
  std::ofstream(fs::path(DataDir("a")) / "settings.json")
      << R"({"values":{"UELA":{"int":1}},"version":1})";
  const Result r = RunGame(
      "--headless --realtime --backend http://127.0.0.1:1 --frames 300 --summary --data-dir " +
      DataDir("a"));
  ASSERT_EQ(r.exitCode, 0);
  const std::string line = LastLine(r.out);
  EXPECT_EQ(Field(line, "scene"), "\"MainMenu\"") << line;
  EXPECT_EQ(Field(line, "backendState"), "\"loggedOut\"") << line;
  ASSERT_FALSE(Field(line, "netPollMaxMs").empty()) << line;
  EXPECT_LT(std::stod(Field(line, "netPollMaxMs")), 2.0) << line;
}

TEST_F(OnlineProgram, ABadBackEndOptionIsOneLineAndExitTwo) {
  const char* bad[] = {"--backend http://example.com",
                       "--backend ftp://127.0.0.1:5",
                       "--backend https://",
                       "--backend https://host/path?x=1",
                       "--title-id a/b",
                       "--title-id",
                       "--backend"};
  for (const char* args : bad) {
    SCOPED_TRACE(args);
    EXPECT_EQ(RunGame(std::string(args) + " --headless --frames 1").exitCode, 2);
  }
}

TEST_F(OnlineProgram, ASecondGameOnTheFolderPlaysOffline) {
  std::thread first(
      [&] { RunGame("--headless --realtime --frames 240 --data-dir " + DataDir("a")); });
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  const Result second = RunGame("--headless --frames 60 --summary --data-dir " + DataDir("a"));
  first.join();
  ASSERT_EQ(second.exitCode, 0);
  const std::string line = LastLine(second.out);
  EXPECT_EQ(Field(line, "backendState"), "\"unavailable\"") << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
}

// A first run makes the account; the back-end's admin bans it (found by the custom id in the
// folder's device-id); the next run stays on "Start" and says why.
TEST_F(OnlineProgram, ABannedPlayerStaysOnTheFirstScene) {
  const fs::path keyFile = dir_ / "admin.key";
  std::ofstream(keyFile) << "admin-key-of-test\n";
  // The back-end program on port 0; its first line says where it listens.
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t server = ::fork();
  if (server == 0) {
    ::dup2(out[1], 1);
    ::close(out[0]);
    std::freopen("/dev/null", "w", stderr);
    ::execl(QM_BACKEND_EXE, QM_BACKEND_EXE, "--db", (dir_ / "b.db").c_str(), "--admin-key-file",
            keyFile.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(out[1]);
  FILE* lines = ::fdopen(out[0], "r");
  char address[128] = {};
  ASSERT_NE(std::fgets(address, sizeof address, lines), nullptr);
  std::string url = std::string("http://") + address;
  while (!url.empty() && (url.back() == '\n' || url.back() == '\r')) url.pop_back();

  const std::string game =
      "--headless --frames 120 --summary --backend " + url + " --data-dir " + DataDir("a");
  ASSERT_EQ(RunGame(game).exitCode, 0);
  std::ifstream idFile(fs::path(DataDir("a")) / "device-id");
  std::string id;
  std::getline(idFile, id);

  qm::net::HttpClient http;
  qm::net::ClientApi api(http, {.baseUrl = url});
  std::string playerId;
  qm::net::ApiCall login = api.LoginWithCustomID(
      {.CustomId = id}, [&](const qm::net::LoginResult& r) { playerId = r.PlayFabId; }, nullptr);
  while (http.openRequests() > 0) http.Poll();
  ASSERT_FALSE(playerId.empty());
  qm::net::HttpRequest ban =
      http.PostJson(url, url + "/Admin/BanUsers",
                    R"({"Bans":[{"PlayFabId":")" + playerId +
                        R"(","Reason":"Testing bans","DurationInHours":24}]})",
                    {"X-SecretKey: admin-key-of-test"}, nullptr);
  while (http.openRequests() > 0) http.Poll();
  ASSERT_EQ(ban.answer().status, 200);

  // The licence was accepted meanwhile, so the check's answer decides.
  std::ofstream(fs::path(DataDir("a")) / "settings.json")
      << R"({"values":{"UELA":{"int":1},"GeneratedName":{"int":0}},"version":1})";
  const fs::path shot = dir_ / "banned.png";
  const Result banned = RunGame(game + " --window 1280x720 --screenshot 60:" + shot.string());
  ::kill(server, SIGTERM);
  ::waitpid(server, nullptr, 0);
  std::fclose(lines);
  ASSERT_EQ(banned.exitCode, 0);
  const std::string line = LastLine(banned.out);
  EXPECT_EQ(Field(line, "scene"), "\"Start\"") << line;
  EXPECT_TRUE(fs::exists(shot));
  if (const char* keep = std::getenv("QM_KEEP_SCREENSHOTS"))
    fs::copy_file(shot, fs::path(keep) / "banned.png", fs::copy_options::overwrite_existing);
}

}  // namespace
