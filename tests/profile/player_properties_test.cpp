#include "profile/player_properties.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/store/store.h"
#include "profile/settings_store_extra.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class PlayerPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("qm-profile-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    PlayerProperties::instance.Reset();
  }
  void TearDown() override {
    PlayerProperties::instance.Reset();
    fs::remove_all(dir_);
  }
  SettingsStore& AddStore(Engine& e) { return e.AddService<SettingsStore>(dir_ / "settings.json"); }
  PlayerProperties& MakeProfile(Engine& e) {
    return e.CreateObject("Profile").AddComponent<PlayerProperties>();
  }
  fs::path dir_;
};

TEST_F(PlayerPropertiesTest, FirstStartWritesTheDefaultSensitivityBackAndKeepsInitialColours) {
  Engine engine;
  SettingsStore& store = AddStore(engine);
  PlayerProperties& p = MakeProfile(engine);
  EXPECT_FLOAT_EQ(p.teleportSwipeSensitivity(), 0.25f);
  EXPECT_TRUE(store.HasKey("SwipeSensitivity"));
  EXPECT_FLOAT_EQ(store.GetFloat("SwipeSensitivity", -1), 0.25f);
  EXPECT_FALSE(p.useCustomColors);
  EXPECT_EQ(p.username, "Player");
  EXPECT_EQ(p.customGlimmetSettings(), "E64D17,3BE617,0");
  EXPECT_EQ(p.rank, (std::array<int, 4>{-1, -1, -1, -1}));
}

TEST_F(PlayerPropertiesTest, CustomColoursSwitchedOnWithNothingStoredReadTheDefaults) {
  Engine engine;
  SettingsStore& store = AddStore(engine);
  store.SetInt("UseCustomColors", 1);
  PlayerProperties& p = MakeProfile(engine);
  p.shellColor = Color{0, 0, 0, 0};  // prove the load wrote it: make it again from a fresh one
  PlayerProperties::instance.Reset();
  Engine second;
  SettingsStore& s2 = AddStore(second);
  s2.SetInt("UseCustomColors", 1);
  s2.SetString("BodyColor", "nonsense");  // a text that does not parse keeps the initial colour
  PlayerProperties& q = MakeProfile(second);
  EXPECT_TRUE(q.useCustomColors);
  EXPECT_EQ(q.shellColor, (Color{230.0f / 255, 77.0f / 255, 23.0f / 255, 1}));
  EXPECT_EQ(q.bodyColor, (Color{59.0f / 255, 230.0f / 255, 23.0f / 255, 1}));
  EXPECT_EQ(q.customGlimmetSettings(), "E64D17,3BE617,1");
  s2.SetString("ShellColor", "0A0B0C");
  PlayerProperties::instance.Reset();
  Engine third;
  SettingsStore& s3 = AddStore(third);
  s3.SetInt("UseCustomColors", 1);
  s3.SetString("ShellColor", "0A0B0C");
  EXPECT_EQ(MakeProfile(third).customGlimmetSettings().substr(0, 7), "0A0B0C,");
  (void)p;
}

TEST_F(PlayerPropertiesTest, TopLeaderboardNeedsFirstPlaceAndAtLeast503) {
  Engine engine;
  AddStore(engine);
  PlayerProperties& p = MakeProfile(engine);
  struct Case {
    std::array<int, 4> rank, scores;
    int expected;
  };
  const Case cases[] = {
      {{0, 0, 5, -1}, {600, 503, 900, 0}, 1},
      {{0, 0, 0, 0}, {600, 700, 800, 502}, 2},
      {{-1, -1, -1, -1}, {900, 900, 900, 900}, -1},
      {{0, 0, 0, 0}, {503, 503, 503, 503}, 3},
  };
  for (const Case& c : cases) {
    p.rank = c.rank;
    p.scores = c.scores;
    EXPECT_EQ(p.TopLeaderboard(), c.expected);
  }
}

TEST_F(PlayerPropertiesTest, ASecondProfileDestroysItselfAndTheFirstSurvivesSceneLoads) {
  Engine engine;
  AddStore(engine);
  engine.RegisterScene("A", [](Engine& e) { e.CreateObject("Profile").AddComponent<PlayerProperties>(); });
  ASSERT_TRUE(engine.LoadSceneNow("A"));
  PlayerProperties* first = PlayerProperties::instance.get();
  ASSERT_NE(first, nullptr);
  engine.LoadScene("A");
  engine.RunFrame(0.01f);
  engine.RunFrame(0.01f);
  EXPECT_EQ(PlayerProperties::instance.get(), first);
  std::vector<PlayerProperties*> all;
  engine.FindObjectsOfType(all);
  EXPECT_EQ(all.size(), 1u);
}

TEST(SettingsStoreExtra, BooleansAreIntegers) {
  SettingsStore store;
  EXPECT_TRUE(SettingsStoreExtra::GetBool(store, "Vibration", true));
  EXPECT_FALSE(SettingsStoreExtra::GetBool(store, "Vibration"));
  SettingsStoreExtra::SetBool(store, "Vibration", true);
  EXPECT_EQ(store.GetInt("Vibration", 0), 1);
  store.SetInt("Vibration", 2);
  EXPECT_TRUE(SettingsStoreExtra::GetBool(store, "Vibration"));
}

}  // namespace
}  // namespace qm
