// Scripted touches: loading, clear errors for bad files, playback by frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/core.h"
#include "platform/input/input.h"

namespace qm {
namespace {

std::string WriteTemp(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / name;
  std::ofstream(path) << text;
  return path.string();
}

TEST(InputScript, PlaysEachEntryAtItsFrame) {
  const std::string path = WriteTemp("qm_input_script_ok.json", R"([
    { "frame": 3, "finger": 0, "phase": "up", "x": 110, "y": 20 },
    { "frame": 1, "finger": 0, "phase": "down", "x": 100, "y": 20 },
    { "frame": 2, "finger": 0, "phase": "move", "x": 105.5, "y": 20 }
  ])");
  std::string error;
  auto script = InputScript::Load(path, &error);
  ASSERT_TRUE(script.has_value()) << error;
  ASSERT_EQ(script->entries().size(), 3u);
  EXPECT_EQ(script->entries()[0].frame, 1u) << "sorted by frame";
  EXPECT_EQ(script->lastFrame(), 3u);

  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  std::vector<TouchPhase> phases;
  for (uint64_t frame = 1; frame <= 4; ++frame) {
    script->Feed(input, frame);
    engine.RunFrame(0.02f);
    if (input.touchCount() > 0) phases.push_back(input.GetTouch(0).phase);
  }
  EXPECT_EQ(phases,
            (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Moved, TouchPhase::Ended}));
  EXPECT_TRUE(script->finished());
  std::filesystem::remove(path);
}

TEST(InputScript, SkippedFramesStillFeedTheirEntries) {
  auto script = InputScript::Parse(
      R"([{ "frame": 2, "finger": 1, "phase": "down", "x": 1, "y": 2 }])", "inline");
  ASSERT_TRUE(script.has_value());
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  script->Feed(input, 5);
  engine.RunFrame(0.02f);
  ASSERT_EQ(input.touchCount(), 1u);
  EXPECT_EQ(input.GetTouch(0).fingerId, 1);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{1, 2}));
}

TEST(InputScript, BadInputIsReportedWithFileAndEntry) {
  struct Case {
    const char* text;
    const char* want;  // part of the error
  };
  const Case cases[] = {
      {"[{ \"frame\": 1 ", "s.json: not valid JSON at byte 15"},
      {"{}", "s.json: expected a list"},
      {"[1]", "s.json: entry 0: expected an object"},
      {R"([{"frame":1,"finger":0,"phase":"down","x":1,"y":1},{"frame":-1,"finger":0,"phase":"up","x":1,"y":1}])",
       "s.json: entry 1: \"frame\""},
      {R"([{"frame":1.5,"finger":0,"phase":"down","x":1,"y":1}])", "entry 0: \"frame\""},
      {R"([{"frame":1,"phase":"down","x":1,"y":1}])", "entry 0: \"finger\""},
      {R"([{"frame":1,"finger":0,"phase":"tap","x":1,"y":1}])",
       "entry 0: \"phase\" must be \"down\", \"move\" or \"up\", not \"tap\""},
      {R"([{"frame":1,"finger":0,"phase":"down","x":"1","y":1}])",
       "entry 0: \"x\" and \"y\" must be numbers"},
      {R"([{"frame":1,"finger":0,"phase":"down","x":1e300,"y":1}])",
       "entry 0: \"x\" and \"y\" must be finite"},
      // Numbers beyond a double stop the reader with its message, not the program.
      {R"([{"frame":1,"finger":0,"phase":"down","x":1e400,"y":1}])",
       "s.json: a number is too large"},
      {R"([{"frame":1e400,"finger":0,"phase":"down","x":1,"y":1}])",
       "s.json: a number is too large"},
      {R"([{"frame":1,"finger":18446744073709551615,"phase":"down","x":1,"y":1}])",
       "entry 0: \"finger\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string error;
    EXPECT_FALSE(InputScript::Parse(c.text, "s.json", &error).has_value());
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
  }
  std::string error;
  EXPECT_FALSE(InputScript::Load("/nonexistent/dir/script.json", &error).has_value());
  EXPECT_NE(error.find("/nonexistent/dir/script.json"), std::string::npos) << error;
}

TEST(InputScript, TurnsTheMouseWheelForOneFrame) {
  auto script = InputScript::Parse(R"([
    { "frame": 1, "phase": "wheel", "notches": -2, "x": 30, "y": 40 }
  ])", "wheel.json");
  ASSERT_TRUE(script.has_value());
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  std::vector<float> notches;
  for (uint64_t frame = 0; frame <= 2; ++frame) {
    script->Feed(input, frame);
    engine.RunFrame(0.02f);
    notches.push_back(input.wheelNotches());
  }
  EXPECT_EQ(notches, (std::vector<float>{0, -2, 0}));
  EXPECT_EQ(input.wheelPosition(), (Vec2{30, 40}));
  EXPECT_EQ(input.touchCount(), 0u);

  std::string error;
  EXPECT_FALSE(InputScript::Parse(R"([{ "frame": 1, "phase": "wheel", "x": 1, "y": 2 }])", "bad.json", &error));
  EXPECT_NE(error.find("bad.json: entry 0"), std::string::npos) << error;
}

}  // namespace
}  // namespace qm
