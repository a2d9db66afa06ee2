/*
 * Checks how a PlayerProperties component loads itself from a SettingsStore, and what becomes of
 * stored values that are missing, unparsable or out of range. The fixture's tests add the store to
 * an Engine first and the profile after it, since the profile reads its settings as it is added.
 * PlayerProperties::instance is static and outlives the engines, so the fixture clears it around
 * each test, and tests that build several profiles clear it in between. The boolean helpers are
 * tried on a store built without a path.
 */
#include "profile/player_properties.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/store/store.h"
#include "profile/settings_store_extra.h"

namespace qm {
namespace {

namespace fs = std::filesystem;

class PlayerPropertiesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Process id and test name together keep test processes that run side by side from sharing one
    // settings.json.
    dir_ = fs::temp_directory_path() /
           ("qm-profile-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    // An instance left over from an earlier test would make the next profile count as a second
    // one, and a second one destroys itself.
    PlayerProperties::instance.Reset();
  }
  void TearDown() override {
    PlayerProperties::instance.Reset();
    fs::remove_all(dir_);
  }
  // Call this before MakeProfile; a test that prepares a settings.json writes it before this call.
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
  // The fallback of -1 differs from the expected value, so 0.25 can only come from the store
  // itself.
  EXPECT_FLOAT_EQ(store.GetFloat("SwipeSensitivity", -1), 0.25f);
  EXPECT_FALSE(p.useCustomColors);
  EXPECT_EQ(p.username, "Player");
  // Shell colour, body colour and the custom colours flag: E6, 4D, 17 hex are 230, 77, 23, and 3B,
  // E6, 17 are 59, 230, 23.
  EXPECT_EQ(p.customGlimmetSettings(), "E64D17,3BE617,0");
  EXPECT_EQ(p.rank, (std::array<int, 4>{-1, -1, -1, -1}));
}

TEST_F(PlayerPropertiesTest, CustomColoursSwitchedOnWithNothingStoredReadTheDefaults) {
  Engine engine;
  SettingsStore& store = AddStore(engine);
  store.SetInt("UseCustomColors", 1);
  PlayerProperties& p = MakeProfile(engine);
  p.shellColor = Color{0, 0, 0, 0};  // prove the load wrote it: make it again from a fresh one
  // The first engine is still alive here, so its profile has to give up the instance before
  // another engine makes its own.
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
  // Only the shell part up to its comma is compared: the stored text has to come back unchanged
  // after being parsed into a Color and written out again.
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
  // The answer is the highest board index with rank 0 and a score of 503 or more, or -1. In the
  // first case boards 0 and 1 qualify and board 2 fails on rank 5, giving 1; in the second, board
  // 3 misses by one point with 502, giving 2.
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
  engine.RegisterScene(
      "A", [](Engine& e) { e.CreateObject("Profile").AddComponent<PlayerProperties>(); });
  ASSERT_TRUE(engine.LoadSceneNow("A"));
  PlayerProperties* first = PlayerProperties::instance.get();
  ASSERT_NE(first, nullptr);
  // Unlike LoadSceneNow this only asks for the load; the frames below carry it out, and the scene
  // then builds its own Profile beside the surviving one.
  engine.LoadScene("A");
  engine.RunFrame(0.01f);
  engine.RunFrame(0.01f);
  EXPECT_EQ(PlayerProperties::instance.get(), first);
  std::vector<PlayerProperties*> all;
  engine.FindObjectsOfType(all);
  // The unchanged instance alone would not show that the duplicate is gone, so the live components
  // are counted too.
  EXPECT_EQ(all.size(), 1u);
}

TEST(SettingsStoreExtra, BooleansAreIntegers) {
  SettingsStore store;
  EXPECT_TRUE(SettingsStoreExtra::GetBool(store, "Vibration", true));
  // Still false after the read above, so a fallback of true is handed back without being stored.
  EXPECT_FALSE(SettingsStoreExtra::GetBool(store, "Vibration"));
  SettingsStoreExtra::SetBool(store, "Vibration", true);
  EXPECT_EQ(store.GetInt("Vibration", 0), 1);
  // A stored 2 reads as true as well, so the value is not compared with 1.
  store.SetInt("Vibration", 2);
  EXPECT_TRUE(SettingsStoreExtra::GetBool(store, "Vibration"));
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Looks through all records since the last Log::Clear, so a caller must clear the log first or an
// older warning may match.
bool WarnedWith(std::string_view part) {
  for (const LogRecord& r : Log::Records()) {
    if (r.level == LogLevel::Warning && r.message.find(part) != std::string::npos) return true;
  }
  return false;
}

// A settings file edited by hand: every number out of its range is clamped with a warning,
// and every number in range is left exactly as it was.
TEST_F(PlayerPropertiesTest, OutOfRangeStoredNumbersAreClampedWithAWarning) {
  struct Case {
    const char* entry;  // the stored entry, as the file holds it
    const char* key;
    // A double holds 2147483647 exactly, which a float cannot; the fractions used, such as -12.5
    // and 0.25, are exact in both, so the strict comparison below works.
    double want;
    const char* warning;  // part of the warning; "" = none
  };
  const Case cases[] = {
      {R"("MasterVolume":{"float":1e30})", "MasterVolume", 0, "MasterVolume 1e+30 is out of range"},
      {R"("MusicVolume":{"float":-1000})", "MusicVolume", -80, "MusicVolume -1000 is out of range"},
      {R"("SFXVolume":{"float":-12.5})", "SFXVolume", -12.5, ""},
      // A sensitivity outside (0, 1] is none the settings make: it reads as the default.
      {R"("SwipeSensitivity":{"float":0})", "SwipeSensitivity", 0.25f,
       "swipe sensitivity out of range"},
      {R"("SwipeSensitivity":{"float":-3})", "SwipeSensitivity", 0.25f,
       "swipe sensitivity out of range"},
      {R"("SwipeSensitivity":{"float":1.5})", "SwipeSensitivity", 0.25f,
       "swipe sensitivity out of range"},
      {R"("SwipeSensitivity":{"float":0.5})", "SwipeSensitivity", 0.5f, ""},
      {R"("ShellSat":{"float":7})", "ShellSat", 1, "ShellSat 7 is out of range"},
      {R"("highscore":{"int":3000000000})", "highscore", 2147483647, "does not fit an int"},
      {R"("highscore":{"int":18446744073709551615})", "highscore", 2147483647,
       "does not fit an int"},
      {R"("highscore":{"int":-5})", "highscore", 0, "highscore -5 is out of range"},
      {R"("highscore":{"int":1234})", "highscore", 1234, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Without this, a warning from an earlier case would satisfy this one or spoil its count of
    // zero.
    Log::Clear();
    PlayerProperties::instance.Reset();
    fs::create_directories(dir_);
    // The temporary stream closes at the end of the statement, so the whole file is on disk before
    // the store is made. The ShellSat case gives {"version":1,"values":{"ShellSat":{"float":7}}}.
    std::ofstream(dir_ / "settings.json") << R"({"version":1,"values":{)" << c.entry << "}}";
    Engine engine;
    SettingsStore& store = AddStore(engine);
    MakeProfile(engine);
    // Only highscore is stored as an int. No case expects -1, so a key that went missing fails the
    // comparison.
    const double got = std::string(c.key) == "highscore"
                           ? static_cast<double>(store.GetInt(c.key, -1))
                           : static_cast<double>(store.GetFloat(c.key, -1));
    EXPECT_DOUBLE_EQ(got, c.want);
    if (*c.warning) {
      EXPECT_TRUE(WarnedWith(c.warning));
    } else {
      EXPECT_EQ(Log::Count(LogLevel::Warning), 0u);
    }
  }
}

TEST_F(PlayerPropertiesTest, AnUnknownFileVersionIsReadWithAWarning) {
  Log::Clear();
  fs::create_directories(dir_);
  // The entry has the same form as under version 1, so the 0.5 must come through despite the
  // unknown number.
  std::ofstream(dir_ / "settings.json")
      << R"({"version":7,"values":{"SwipeSensitivity":{"float":0.5}}})";
  Engine engine;
  AddStore(engine);
  EXPECT_FLOAT_EQ(MakeProfile(engine).teleportSwipeSensitivity(), 0.5f);
  EXPECT_TRUE(WarnedWith("has an unknown version (7)"));
}

}  // namespace
}  // namespace qm
