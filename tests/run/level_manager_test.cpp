/*
 * Checks how LevelManager makes stages from templates, lines up the start stages, draws by
 * difficulty, takes stages back and reports speed changes. Each test builds its own LevelScene,
 * which hands over a manager whose stage objects already exist; tests that need the start stages
 * in place run one frame first. The tests of the draw skip that frame and write the ranges or the
 * default stage straight into the manager's fields.
 */
#include "run/level_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/physics/physics.h"
#include "run/game_manager.h"

namespace qm {
namespace {

// A stage template: a Stage root and a flat tile map `cells` wide.
Template FlatStage(std::string name, int cells,
                   DifficultyLevel difficulty = DifficultyLevel::Flat) {
  // Captures by value, because the function runs when a stage is made, after FlatStage has
  // returned, and one template may be run more than once.
  return Template{std::move(name), [cells, difficulty](Object& root) {
                    root.AddComponent<Stage>().difficulty = difficulty;
                    Object& tiles = root.engine().CreateObject("Tiles", &root);
                    auto& map = tiles.AddComponent<TilemapCollider2D>();
                    (void)map.SetCells(cells, 1,
                                       std::vector<uint8_t>(static_cast<size_t>(cells), 1));
                  }};
}

struct LevelScene {
  Engine engine;
  LevelManager* level = nullptr;
  Object* grid = nullptr;

  explicit LevelScene(int easy = 2, int medium = 2, int hard = 2) {
    // The log is shared by the whole program, so a warning left by an earlier test would satisfy
    // Log::Contains in this one.
    Log::Clear();
    // The batch ends with the constructor, and by then the stage objects have been made from the
    // lists, so templates, ranges and grid must all be set inside it.
    Engine::Batch batch(engine);
    grid = &engine.CreateObject("Grid");
    Object& zone = engine.CreateObject("LevelManager");
    level = &zone.AddComponent<LevelManager>();
    level->defaultStage = FlatStage("default", 40);
    // The widths differ so that a position worked out from the wrong stage's width gives a wrong
    // number.
    level->startStages = {FlatStage("start_a", 40), FlatStage("start_b", 64)};
    for (int i = 0; i < easy; ++i) level->easyStagesTemplates.push_back(FlatStage("easy", 40));
    for (int i = 0; i < medium; ++i)
      level->mediumStagesTemplates.push_back(FlatStage("medium", 40));
    for (int i = 0; i < hard; ++i) level->hardStagesTemplates.push_back(FlatStage("hard", 40));
    level->m_EasyRange = 0.3f;
    level->m_HardRange = 0.8f;
    level->m_TileGrid = grid;
  }
};

TEST(LevelManager, MakesInactiveStagesPerDifficultyAndPlacesTheStartStagesEdgeToEdge) {
  LevelScene s;
  EXPECT_EQ(s.level->easyStages.size(), 2u);
  for (Object* st : s.level->hardStages) {
    EXPECT_FALSE(st->activeSelf());
    // FlatStage gave this template DifficultyLevel::Flat, so Hard has to come from the manager,
    // according to the list that held the template.
    EXPECT_EQ(st->GetComponent<Stage>()->difficulty, DifficultyLevel::Hard);
    EXPECT_EQ(st->parent(), s.grid);
  }
  s.engine.RunFrame(0.02f);
  ASSERT_EQ(s.level->m_ActiveStages.size(), 2u);
  // The row begins at -1.28. The first stage is 40 x 0.16 = 6.4 wide, so the second must begin at
  // 5.12.
  EXPECT_FLOAT_EQ(s.level->m_ActiveStages[0]->transform().position().x, -1.28f);
  EXPECT_NEAR(s.level->m_ActiveStages[1]->transform().position().x, 5.12f, 1e-5);
  // 40 cells of 0.16, then 64 cells: 10.24 more.
  EXPECT_NEAR(s.level->m_currentStageX, 5.12f + 10.24f, 1e-4);
}

TEST(LevelManager, WithoutADefaultStageAnEmptyListGivesNoStage) {
  LevelScene s(0, 0, 0);
  s.level->_defaultStage = nullptr;  // as when the default stage's map did not load
  EXPECT_EQ(s.level->GetRandomStage(), nullptr);
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Failed to get a stage"));
}

TEST(LevelManager, OddsShiftEveryTenthDrawBeforeItsOwnDraw) {
  LevelScene s(0, 0, 0);
  struct Step {
    int call;
    float easy, hard;
  };
  // Calls are counted on from row to row, so the rows must stand in rising order. Each tenth call
  // takes 0.05 off easy and 0.01 off hard, and both stop at 0.05: call 50 brings easy to 0.3 - 5 x
  // 0.05 = 0.05, where it stays, and call 750 brings hard to 0.8 - 75 x 0.01 = 0.05.
  const Step steps[] = {{1, 0.3f, 0.8f},    {9, 0.3f, 0.8f},    {10, 0.25f, 0.79f},
                        {19, 0.25f, 0.79f}, {20, 0.2f, 0.78f},  {49, 0.1f, 0.76f},
                        {50, 0.05f, 0.75f}, {60, 0.05f, 0.74f}, {750, 0.05f, 0.05f},
                        {800, 0.05f, 0.05f}};
  int calls = 0;
  for (const Step& st : steps) {
    while (calls < st.call) {
      EXPECT_EQ(s.level->GetRandomStage(), s.level->_defaultStage);  // every list is empty
      ++calls;
    }
    // Repeated float subtraction gathers rounding errors, hence a tolerance.
    EXPECT_NEAR(s.level->m_EasyRange, st.easy, 1e-4) << "call " << st.call;
    EXPECT_NEAR(s.level->m_HardRange, st.hard, 1e-4) << "call " << st.call;
  }
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Failed to get a stage"));
}

TEST(LevelManager, ExactRangeValuesDrawMediumAndHardIsTestedFirst) {
  LevelScene s;
  struct Case {
    float easy, hard, v;
    DifficultyLevel picked;
  };
  // Both limits are strict: 0.8 is not above hard and 0.3 is not below easy. In the last row the
  // limits have crossed, so 0.045 is above hard and below easy at once, and Hard wins.
  const Case cases[] = {
      {0.3f, 0.8f, 0.8f, DifficultyLevel::Medium},   {0.3f, 0.8f, 0.3f, DifficultyLevel::Medium},
      {0.3f, 0.8f, 0.81f, DifficultyLevel::Hard},    {0.3f, 0.8f, 0.29f, DifficultyLevel::Easy},
      {0.3f, 0.8f, 1.0f, DifficultyLevel::Hard},     {0.3f, 0.8f, 0.0f, DifficultyLevel::Easy},
      {0.05f, 0.04f, 0.045f, DifficultyLevel::Hard},
  };
  for (const Case& c : cases) {
    s.level->m_EasyRange = c.easy;
    s.level->m_HardRange = c.hard;
    EXPECT_EQ(s.level->DifficultyForDraw(c.v), c.picked) << c.v;
  }
}

TEST(LevelManager, RemovedStagesGoBackToTheirListsAndStartStagesGoForGood) {
  LevelScene s(1, 0, 0);
  s.engine.RunFrame(0.02f);
  Object* start = s.level->m_ActiveStages.front();
  s.level->RemoveStage(*start);
  EXPECT_FALSE(start->activeSelf());
  EXPECT_EQ(s.level->m_ActiveStages.size(), 1u);
  // The one easy stage is still in its list, so a total of 1 shows that the removed start stage
  // joined neither list.
  EXPECT_EQ(s.level->easyStages.size() + s.level->mediumStages.size(), 1u);

  s.level->m_EasyRange = 1.0f;  // every draw below 1 is easy
  s.level->m_HardRange = 1.0f;
  Object* easy = s.level->easyStages.front();
  s.level->AddStage(*s.level->GetRandomStage());
  // A stage in the level must be off its list, or it could be drawn a second time while in use.
  EXPECT_TRUE(s.level->easyStages.empty());
  EXPECT_TRUE(easy->activeSelf());
  s.level->RemoveStage(*easy);
  ASSERT_EQ(s.level->easyStages.size(), 1u);
  EXPECT_EQ(s.level->easyStages.front(), easy);
}

TEST(LevelManager, LevelSpeedEventOnlyOnChange) {
  LevelScene s;
  std::vector<float> seen;
  // `seen` is declared before the subscription and so outlives it, as the capture by reference
  // needs.
  Subscription sub = s.level->OnLevelSpeedChange.Subscribe([&](float v) { seen.push_back(v); });
  s.level->SetCurLevelSpeed(0.8f);
  EXPECT_TRUE(seen.empty());
  s.level->SetLevelSpeed(0);
  s.level->SetDefaultLevelSpeed();
  EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.8f}));
}

}  // namespace
}  // namespace qm
