// The real program plays `assets/input/leaderboards.json` on a new device: Accept on the licence,
// then Leaderboards with the generated name, so the name entry first; Del, "Glim_42" typed with a
// caps switch, Enter; the boards 2 s after the back-end takes the name. A second start on the
// folder keeps it.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/program.h"
#include "tests/support/temp_dir.h"

namespace {

using qm::test::Field;
using qm::test::LastLine;
using qm::test::RunGame;

TEST(LeaderboardsProgram, TheScriptNamesThePlayerAndOpensTheBoards) {
  const qm::test::TempDir temp("qm-leaderboards");
  const std::string dir = temp.File("data");  // not there yet: a new device
  const qm::test::ProgramResult first =
      RunGame("--headless --input " + std::string(QM_SOURCE_DIR) +
              "/assets/input/leaderboards.json --summary --data-dir " + dir);
  const std::string line = LastLine(first.out);
  EXPECT_EQ(first.exitCode, 0);
  EXPECT_EQ(Field(line, "displayName"), "\"Glim_42\"") << line;
  EXPECT_EQ(Field(line, "generatedName"), "0") << line;
  EXPECT_EQ(Field(line, "leaderboard"), "\"AllTimeLeaderboard\"") << line;
  EXPECT_EQ(Field(line, "leaderboardRows"), "11") << line;
  EXPECT_EQ(Field(line, "errors"), "0") << line;
  EXPECT_EQ(Field(line, "uela"), "1") << line;
  EXPECT_EQ(Field(line, "sceneLoadsByName"), R"({"EULA":1,"MainMenu":1,"Start":1})") << line;

  // The name is the account's now: the next start logs in with it.
  const qm::test::ProgramResult second =
      RunGame("--headless --scene MainMenu --frames 120 --summary --data-dir " + dir);
  const std::string again = LastLine(second.out);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(Field(again, "displayName"), "\"Glim_42\"") << again;
  EXPECT_EQ(Field(again, "generatedName"), "0") << again;
}

}  // namespace
