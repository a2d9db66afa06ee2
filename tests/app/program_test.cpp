// Runs the real program, as a player or a script would.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

struct Result {
  int exitCode = -1;
  std::string out;
};

Result RunGame(const std::string& args) {
  const std::string command = std::string(QM_GAME_EXE) + " " + args + " 2>/dev/null";
  Result r;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (!pipe) return r;
  std::array<char, 4096> buf{};
  size_t n;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
  const int status = ::pclose(pipe);
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

std::string LastLine(const std::string& text) {
  std::string t = text;
  while (!t.empty() && t.back() == '\n') t.pop_back();
  const size_t nl = t.rfind('\n');
  return nl == std::string::npos ? t : t.substr(nl + 1);
}

// The text of a top-level field's value in a summary line ("" when absent).
std::string Field(const std::string& line, const std::string& key) {
  const std::string quoted = "\"" + key + "\":";
  const size_t at = line.find(quoted);
  if (at == std::string::npos) return "";
  const size_t begin = at + quoted.size();
  size_t end = begin;
  int depth = 0;
  while (end < line.size() && !(depth == 0 && (line[end] == ',' || line[end] == '}'))) {
    if (line[end] == '{') ++depth;
    if (line[end] == '}') --depth;
    ++end;
  }
  return line.substr(begin, end - begin);
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qm-program-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string DataDir(const char* name) const { return (dir_ / name).string(); }
  fs::path dir_;
};

TEST_F(Program, SeededHeadlessRunsRepeatAndReportTheirFigures) {
  const Result a = RunGame("--headless --frames 600 --seed 7 --summary --data-dir " + DataDir("a"));
  const Result b = RunGame("--headless --frames 600 --seed 7 --summary --data-dir " + DataDir("b"));
  ASSERT_EQ(a.exitCode, 0);
  ASSERT_EQ(b.exitCode, 0);
  const std::string line = LastLine(a.out);
  EXPECT_EQ(line, LastLine(b.out));
  EXPECT_EQ(Field(line, "frames"), "600") << line;
  EXPECT_EQ(Field(line, "gameTime"), "10") << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
  EXPECT_EQ(Field(line, "allocationsPerFrame"), "0") << line;
  for (const char* key : {"scene", "warnings", "sceneLoads", "sceneLoadsByName"}) {
    EXPECT_FALSE(Field(line, key).empty()) << key << " in " << line;
  }
}

TEST_F(Program, BadOptionOrUnknownSceneExitsWithTwo) {
  EXPECT_EQ(RunGame("--frames banana").exitCode, 2);
  EXPECT_EQ(RunGame("--headless --scene Nowhere --data-dir " + DataDir("c")).exitCode, 2);
  EXPECT_EQ(RunGame("--help").exitCode, 0);
}

}  // namespace
