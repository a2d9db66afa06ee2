// Scripted touches: loading, clear errors for bad files, playback by frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/core/core.h"
#include "platform/input/input.h"
#include "tests/support/temp_dir.h"

namespace qm {
namespace {

// The scripts live in the test program's own folder, removed at its end.
std::string WriteTemp(const std::string& name, const std::string& text) {
  // Static, so the first call makes the folder and later calls share it.
  static const test::TempDir folder("qm-input-script");
  const auto path = folder.path() / name;
  // The unnamed stream closes at the end of the statement, so the text is in the file before the
  // path is returned.
  std::ofstream(path) << text;
  return path.string();
}

TEST(InputScript, PlaysEachEntryAtItsFrame) {
  // Listed as 3, 1, 2 so that the order checked below has to come from the loader's sorting.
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
  // Feed comes before RunFrame, which turns what was fed into the touch list. The fourth frame
  // feeds nothing and must add no phase, because an ended touch is listed for one frame.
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
  // Feed delivers entries up to the given frame that are still waiting, so the entry for frame 2
  // arrives at frame 5.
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
  // The first text is 14 bytes long, so byte 15 is just past its end. 1e300 fits a double but not
  // a float, so it is refused as not finite; 1e400 does not fit a double either and fails in the
  // JSON reader, whose message names no entry. 18446744073709551615 is the largest unsigned 64-bit
  // number, too large for a finger id.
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
    // The second argument is the name that the errors begin with; the text itself is the first
    // argument.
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
  ])",
                                   "wheel.json");
  ASSERT_TRUE(script.has_value());
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  std::vector<float> notches;
  // Frame 0 comes before the entry and frame 2 after it, so the list shows the notches arriving
  // once and falling back to 0. The wheel's position stays readable after that.
  for (uint64_t frame = 0; frame <= 2; ++frame) {
    script->Feed(input, frame);
    engine.RunFrame(0.02f);
    notches.push_back(input.wheelNotches());
  }
  EXPECT_EQ(notches, (std::vector<float>{0, -2, 0}));
  EXPECT_EQ(input.wheelPosition(), (Vec2{30, 40}));
  EXPECT_EQ(input.touchCount(), 0u);

  std::string error;
  EXPECT_FALSE(InputScript::Parse(R"([{ "frame": 1, "phase": "wheel", "x": 1, "y": 2 }])",
                                  "bad.json", &error));
  EXPECT_NE(error.find("bad.json: entry 0"), std::string::npos) << error;
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

TEST(InputScript, KeysButtonsSticksMouseFocusAndFrameTimes) {
  std::string error;
  // An entry's kind follows from the field it carries, such as frameTime, key, button, axis,
  // mouse, focus or phase. Several entries may share a frame and are then fed together.
  auto script = InputScript::Parse(R"([
    {"frame": 0, "frameTime": 0.02},
    {"frame": 0, "key": "Enter", "down": true},
    {"frame": 0, "button": "Start", "down": true},
    {"frame": 0, "axis": "LeftX", "value": -0.75},
    {"frame": 0, "mouse": "down", "x": 5, "y": 6},
    {"frame": 1, "frameTime": 0.05},
    {"frame": 1, "focus": false},
    {"frame": 1, "finger": 3, "phase": "cancel"}
  ])",
                                   "s.json", &error);
  ASSERT_TRUE(script.has_value()) << error;
  EXPECT_TRUE(script->hasFrameTimes());
  EXPECT_FLOAT_EQ(*script->FrameTime(1), 0.05f);
  // The script gives no time for frame 2, so the caller gets an empty value and has to choose a
  // length itself.
  EXPECT_FALSE(script->FrameTime(2).has_value());
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  script->Feed(input, 0);
  engine.RunFrame(0.02f);
  // Buttons are asked for by their virtual names: Enter arrives as Submit and the pad's Start as
  // Pause.
  EXPECT_TRUE(input.GetButtonDown("Submit"));
  EXPECT_TRUE(input.GetButtonDown("Pause"));
  EXPECT_FLOAT_EQ(input.GetAxis("Horizontal"), -0.75f);
  ASSERT_EQ(input.touchCount(), 1u);  // the mouse is finger 0
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{5, 6}));
  script->Feed(input, 1);
  // The frame's length is the caller's argument, 0.02 here although the script says 0.05 for frame
  // 1. FrameTime was checked by itself above.
  engine.RunFrame(0.02f);
  EXPECT_TRUE(input.focusLostThisFrame());

  // Each text breaks one rule. H is a known key, so what fails there is the missing "down"; 3 lies
  // outside the stick's range of -1 to 1.
  const struct {
    const char* text;
    const char* want;
  } bad[] = {
      {R"([{"frame":0,"key":"Hyper","down":true}])", "entry 0: \"key\" must name a key"},
      {R"([{"frame":0,"key":"H"}])", "entry 0: \"down\" must be true or false"},
      {R"([{"frame":0,"button":"Z","down":true}])", "entry 0: \"button\" must name a pad button"},
      {R"([{"frame":0,"axis":"LeftX","value":3}])",
       "entry 0: \"value\" must be a number from -1 to 1"},
      {R"([{"frame":0,"mouse":"wheel","x":1,"y":1}])", "entry 0: \"mouse\" must be"},
      {R"([{"frame":0,"frameTime":-1}])", "entry 0: \"frameTime\" must be seconds"},
      {R"([{"frame":0,"focus":1}])", "entry 0: \"focus\" must be true or false"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.text);
    EXPECT_FALSE(InputScript::Parse(c.text, "s.json", &error).has_value());
    EXPECT_NE(error.find(c.want), std::string::npos) << error;
  }
}

// What an Input was fed comes back out of a recording and plays the same way.
TEST(InputRecorder, ARecordingReplaysWhatWasFed) {
  // Declared before the engine, so it outlives the input it is added to.
  InputRecorder recorder(/*keepAll=*/true);
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  input.AddRecorder(&recorder);
  // BeginFrame sets the frame that the following feeds belong to, so it has to come before them.
  // The recorder takes down the Feed calls themselves, which is why no RunFrame is needed here.
  recorder.BeginFrame(0, 0.02f);
  input.FeedKey(Key::Space, true);
  input.FeedFinger(2, FingerAction::Down, {10.5f, 20});
  recorder.BeginFrame(1, 0.03f);
  input.FeedGamepadAxis(GamepadAxis::RightY, 0.5f);
  input.FeedFocus(false);
  std::string error;
  auto script = InputScript::Parse(recorder.ToJson(), "recording", &error);
  ASSERT_TRUE(script.has_value()) << error;
  // Four feeds make four entries; the two frame times are not among them and are read through
  // FrameTime.
  ASSERT_EQ(script->entries().size(), 4u);
  EXPECT_EQ(script->entries()[0].kind, ScriptEventKind::Key);
  EXPECT_EQ(script->entries()[1].position, (Vec2{10.5f, 20}));
  EXPECT_EQ(script->entries()[2].frame, 1u);
  EXPECT_FLOAT_EQ(script->entries()[2].value, 0.5f);
  EXPECT_EQ(script->entries()[3].kind, ScriptEventKind::Focus);
  EXPECT_FLOAT_EQ(*script->FrameTime(0), 0.02f);
  EXPECT_FLOAT_EQ(*script->FrameTime(1), 0.03f);
}

TEST(InputRecorder, TheRollingRecordingKeepsTheLastSecondsFromFrameZero) {
  InputRecorder recorder(/*keepAll=*/false, /*keepSeconds=*/1.0f);
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  input.AddRecorder(&recorder);
  // A hundred frames of 0.1 s are recorded and one second is kept: frames 90 to 99, renumbered 0
  // to 9 so that the recording plays from its own start.
  for (uint64_t f = 0; f < 100; ++f) {
    recorder.BeginFrame(f, 0.1f);
    // The key changes state in each frame, so the first and the last of the kept frames both have
    // an entry to check.
    input.FeedKey(Key::W, f % 2 == 0);
  }
  std::string error;
  auto script = InputScript::Parse(recorder.ToJson(), "last", &error);
  ASSERT_TRUE(script.has_value()) << error;
  EXPECT_EQ(script->lastFrame(), 9u);  // ten frames of 0.1 s: the last second
  EXPECT_EQ(script->entries().front().frame, 0u);
  EXPECT_TRUE(script->FrameTime(9).has_value());
  EXPECT_FALSE(script->FrameTime(10).has_value());
}

}  // namespace
}  // namespace qm
