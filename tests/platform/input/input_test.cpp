// The touch list, the Space tap, virtual axes and buttons, the screen.
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/core/core.h"

namespace qm {
namespace {

// One step of a Play list: what is fed before the frame, and the complete touch list expected
// after it in order of finger id.
struct Frame {
  std::function<void(Input&)> feed;
  std::vector<Touch> want;
};

void ExpectTouches(const Input& input, const std::vector<Touch>& want, size_t frame) {
  SCOPED_TRACE("frame " + std::to_string(frame));
  // ASSERT leaves this function when the counts differ, so the loop does not ask for a touch that
  // is not there. It does not end the test: Play goes on with the next frame.
  ASSERT_EQ(input.touchCount(), want.size());
  for (size_t i = 0; i < want.size(); ++i) {
    const Touch& t = input.GetTouch(i);
    EXPECT_EQ(t.fingerId, want[i].fingerId);
    EXPECT_EQ(t.phase, want[i].phase);
    EXPECT_EQ(t.position, want[i].position);
    EXPECT_EQ(t.deltaPosition, want[i].deltaPosition);
  }
}

// One engine runs through the whole list, so a touch begun in one step is still down in the next.
void Play(const std::vector<Frame>& frames) {
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  for (size_t i = 0; i < frames.size(); ++i) {
    // Calling an empty std::function throws, and the tables use nullptr or Feed{} for steps
    // without input.
    if (frames[i].feed) frames[i].feed(input);
    engine.RunFrame(0.02f);
    ExpectTouches(input, frames[i].want, i);
  }
}

enum class Device { Mouse, Finger };

class TouchPhases : public ::testing::TestWithParam<Device> {};

TEST_P(TouchPhases, ThePointerGoesThroughBeganMovedStationaryEnded) {
  const bool mouse = GetParam() == Device::Mouse;
  using Feed = std::function<void(Input&)>;
  // The three helpers return functions that Play runs later, so the inner lambda copies the point
  // and the mouse flag; a reference to p would be dangling by then.
  auto down = [mouse](Vec2 p) -> Feed {
    return [=](Input& in) {
      mouse ? in.FeedMouseButton(true, p) : in.FeedFinger(0, FingerAction::Down, p);
    };
  };
  auto move = [mouse](Vec2 p) -> Feed {
    return
        [=](Input& in) { mouse ? in.FeedMouseMove(p) : in.FeedFinger(0, FingerAction::Move, p); };
  };
  auto up = [mouse](Vec2 p) -> Feed {
    return [=](Input& in) {
      mouse ? in.FeedMouseButton(false, p) : in.FeedFinger(0, FingerAction::Up, p);
    };
  };
  using P = TouchPhase;
  Play({
      {mouse ? move({5, 5}) : Feed{}, {}},  // a mouse without its button is no touch
      {down({10, 20}), {{0, P::Began, {10, 20}, {}}}},
      {nullptr, {{0, P::Stationary, {10, 20}, {}}}},
      {move({13, 24}), {{0, P::Moved, {13, 24}, {3, 4}}}},
      {[&](Input& in) {
         // Two moves within a frame give one Moved touch, measured from the last frame and not
         // from the first move: (20, 30) minus (13, 24) is (7, 6).
         move({14, 24})(in);
         move({20, 30})(in);
       },
       {{0, P::Moved, {20, 30}, {7, 6}}}},
      {up({21, 30}), {{0, P::Ended, {21, 30}, {1, 0}}}},
      {nullptr, {}},
      {mouse ? move({50, 50}) : Feed{}, {}},
  });
}

// The same steps run for both devices and expect the same touches, since a pressed mouse is listed
// as finger 0.
INSTANTIATE_TEST_SUITE_P(Input, TouchPhases, ::testing::Values(Device::Mouse, Device::Finger));

TEST(Input, TouchesAreListedByFingerIdAndAQuickTapStillShowsBothEnds) {
  using P = TouchPhase;
  Play({
      {[](Input& in) {
         // Fed as 3 then 1, listed as 1 then 3.
         in.FeedFinger(3, FingerAction::Down, {30, 0});
         in.FeedFinger(1, FingerAction::Down, {10, 0});
       },
       {{1, P::Began, {10, 0}, {}}, {3, P::Began, {30, 0}, {}}}},
      // Finger 2 goes down and up within one frame; finger 1 is cancelled by the platform.
      {[](Input& in) {
         // A touch shows one phase per frame, so the release has to wait: finger 2 is Began at
         // (20, 0) now and Ended at (21, 0), with a delta of (1, 0), in the next frame. The
         // canceled finger is gone by then.
         in.FeedFinger(2, FingerAction::Down, {20, 0});
         in.FeedFinger(2, FingerAction::Up, {21, 0});
         in.FeedFingerCanceled(1);
       },
       {{1, P::Canceled, {10, 0}, {}},
        {2, P::Began, {20, 0}, {}},
        {3, P::Stationary, {30, 0}, {}}}},
      {nullptr, {{2, P::Ended, {21, 0}, {1, 0}}, {3, P::Stationary, {30, 0}, {}}}},
      {[](Input& in) {
         in.FeedFinger(3, FingerAction::Up, {30, 0});
       },
       {{3, P::Ended, {30, 0}, {}}}},
      {nullptr, {}},
  });
}

TEST(Input, SpaceIsATapAtTheScreensCentre) {
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  // The expected position follows from this size: half of 800x400 is (400, 200).
  input.SetScreenSize(800, 400);
  input.FeedKey(Key::Space, true);
  input.FeedKey(Key::Space, false);  // pressed and released between two frames
  engine.RunFrame(0.02f);
  ASSERT_EQ(input.touchCount(), 1u);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Began);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{400, 200}));
  EXPECT_TRUE(input.GetKeyDown(Key::Space));
  engine.RunFrame(0.02f);
  ASSERT_EQ(input.touchCount(), 1u);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
  EXPECT_EQ(input.GetTouch(0).position, (Vec2{400, 200}));
  // The key is already up. What this frame lists is the end of the tap, held back so that both
  // ends are seen.
  EXPECT_FALSE(input.GetKey(Key::Space));
  engine.RunFrame(0.02f);
  EXPECT_EQ(input.touchCount(), 0u);
  // Held, it is a finger resting at the centre.
  input.FeedKey(Key::Space, true);
  engine.RunFrame(0.02f);
  // The first frame reports Began, this one a resting finger.
  engine.RunFrame(0.02f);
  ASSERT_EQ(input.touchCount(), 1u);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Stationary);
}

// The expected values are for the frame in which the input arrives. One frame later the
// button-down answers must be false, while vertical and submitHeld still apply.
struct AxisCase {
  const char* name;
  std::function<void(Input&)> feed;
  float vertical;
  bool verticalDown, submitDown, submitHeld, cancelDown;
};

TEST(Input, VirtualAxesAndButtonsFollowKeysAndGamepad) {
  // W and Down cancel to 0 on the axis, yet they count as a press of Vertical. A stick at -0.8
  // passes through unchanged and counts as a press too; at 0.1 it reads as 0 and as no press.
  const AxisCase cases[] = {
      {"up arrow", [](Input& i) { i.FeedKey(Key::Up, true); }, 1, true, false, false, false},
      {"S", [](Input& i) { i.FeedKey(Key::S, true); }, -1, true, false, false, false},
      {"W and Down",
       [](Input& i) {
         i.FeedKey(Key::W, true);
         i.FeedKey(Key::Down, true);
       },
       0, true, false, false, false},
      {"pad up", [](Input& i) { i.FeedGamepadButton(GamepadButton::DPadUp, true); }, 1, true, false,
       false, false},
      {"stick down", [](Input& i) { i.FeedGamepadAxis(GamepadAxis::LeftY, -0.8f); }, -0.8f, true,
       false, false, false},
      {"stick rest", [](Input& i) { i.FeedGamepadAxis(GamepadAxis::LeftY, 0.1f); }, 0, false, false,
       false, false},
      {"enter", [](Input& i) { i.FeedKey(Key::Enter, true); }, 0, false, true, true, false},
      {"pad A", [](Input& i) { i.FeedGamepadButton(GamepadButton::A, true); }, 0, false, true, true,
       false},
      {"escape", [](Input& i) { i.FeedKey(Key::Escape, true); }, 0, false, false, false, true},
      {"pad B", [](Input& i) { i.FeedGamepadButton(GamepadButton::B, true); }, 0, false, false,
       false, true},
  };
  for (const AxisCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new engine for each case, because a key fed as down stays down until its release is fed.
    Engine engine;
    Input& input = engine.AddService<Input>(engine);
    c.feed(input);
    engine.RunFrame(0.02f);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), c.vertical);
    EXPECT_EQ(input.GetButtonDown("Vertical"), c.verticalDown);
    EXPECT_EQ(input.GetButtonDown("Submit"), c.submitDown);
    EXPECT_EQ(input.GetButton("Submit"), c.submitHeld);
    EXPECT_EQ(input.GetButtonDown("Cancel"), c.cancelDown);
    engine.RunFrame(0.02f);  // held: no longer pressed in this frame
    EXPECT_FALSE(input.GetButtonDown("Vertical"));
    EXPECT_FALSE(input.GetButtonDown("Submit"));
    EXPECT_EQ(input.GetButton("Submit"), c.submitHeld);
    EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), c.vertical);
  }
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  // Names without a binding read as 0 or false and are not an error.
  EXPECT_FLOAT_EQ(input.GetAxis("Sideways"), 0);
  EXPECT_FALSE(input.GetButton("Jump"));
}

TEST(Input, RemembersWhetherTheLastInputWasKeysOrPointer) {
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  EXPECT_EQ(input.lastInputSource(), InputSource::None);
  input.FeedKey(Key::Down, true);
  engine.RunFrame(0.02f);
  EXPECT_EQ(input.lastInputSource(), InputSource::KeyboardOrGamepad);
  input.FeedMouseMove({3, 3});
  engine.RunFrame(0.02f);
  EXPECT_EQ(input.lastInputSource(), InputSource::KeyboardOrGamepad)
      << "a moving mouse is no input";
  // From here on the presses alternate between pointer and keys or pad, so each has to change the
  // answer that the one before left.
  input.FeedMouseButton(true, {3, 3});
  engine.RunFrame(0.02f);
  EXPECT_EQ(input.lastInputSource(), InputSource::TouchOrMouse);
  input.FeedGamepadButton(GamepadButton::A, true);
  engine.RunFrame(0.02f);
  EXPECT_EQ(input.lastInputSource(), InputSource::KeyboardOrGamepad);
  input.FeedFinger(4, FingerAction::Down, {1, 1});
  engine.RunFrame(0.02f);
  EXPECT_EQ(input.lastInputSource(), InputSource::TouchOrMouse);
}

TEST(Input, ScreenSizeSafeAreaAndOrientation) {
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  input.SetScreenSize(2400, 1080);
  EXPECT_EQ(input.orientation(), ScreenOrientation::Landscape);
  EXPECT_EQ(input.safeArea(), (Rect{0, 0, 2400, 1080})) << "the whole screen on desktop";
  input.SetSafeArea({80, 0, 2240, 1080});
  EXPECT_EQ(input.safeArea(), (Rect{80, 0, 2240, 1080}));
  // A new screen size replaces the safe area set for the old one with the whole screen, so
  // SetSafeArea has to come after SetScreenSize and be repeated when the size changes.
  input.SetScreenSize(1080, 2400);
  EXPECT_EQ(input.orientation(), ScreenOrientation::Portrait);
  EXPECT_EQ(input.screenWidth(), 1080);
  EXPECT_EQ(input.safeArea(), (Rect{0, 0, 1080, 2400}));
}

TEST(Input, BadNumbersFromTheFeedAreDropped) {
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  // One coordinate that is not finite drops the whole event, the press included, so no touch is
  // listed.
  input.FeedFinger(0, FingerAction::Down, {NAN, 1});
  input.FeedMouseButton(true, {1, INFINITY});
  input.FeedGamepadAxis(GamepadAxis::LeftY, NAN);
  engine.RunFrame(0.02f);
  EXPECT_EQ(input.touchCount(), 0u);
  EXPECT_FLOAT_EQ(input.GetAxis("Vertical"), 0);
}

}  // namespace
}  // namespace qm

namespace qm {
namespace {

// Key fingers: what is held decides which finger is down; they press nothing on the screen.
TEST(Input, JumpAndTeleportKeysHoldTheirFingers) {
  struct Case {
    const char* name;
    std::function<void(Input&)> feed;
    std::vector<int> fingers;  // ids down after the frame
  };
  // Space, W, Up and pad A hold the jump finger; X, Ctrl and the right shoulder button hold the
  // teleport finger. W stops jumping while Ctrl is down, but pad A still jumps beside the shoulder
  // button, so both fingers are down then.
  const Case cases[] = {
      {"Space", [](Input& i) { i.FeedKey(Key::Space, true); }, {kJumpFingerId}},
      {"W", [](Input& i) { i.FeedKey(Key::W, true); }, {kJumpFingerId}},
      {"Up", [](Input& i) { i.FeedKey(Key::Up, true); }, {kJumpFingerId}},
      {"pad A", [](Input& i) { i.FeedGamepadButton(GamepadButton::A, true); }, {kJumpFingerId}},
      {"X", [](Input& i) { i.FeedKey(Key::X, true); }, {kTeleportFingerId}},
      {"Ctrl and W: W steers",
       [](Input& i) {
         i.FeedKey(Key::Ctrl, true);
         i.FeedKey(Key::W, true);
       },
       {kTeleportFingerId}},
      {"pad shoulder and A",
       [](Input& i) {
         i.FeedGamepadButton(GamepadButton::RightShoulder, true);
         i.FeedGamepadButton(GamepadButton::A, true);
       },
       {kTeleportFingerId, kJumpFingerId}},
      {"Enter and arrows: no finger",
       [](Input& i) {
         i.FeedKey(Key::Enter, true);
         i.FeedKey(Key::Left, true);
       },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine engine;
    Input& input = engine.AddService<Input>(engine);
    input.SetScreenSize(800, 400);
    input.SetKeyFingerOrigin({100, 150});
    c.feed(input);
    engine.RunFrame(0.02f);
    std::vector<int> ids;
    for (const Touch& t : input.touches()) {
      ids.push_back(t.fingerId);
      EXPECT_EQ(t.phase, TouchPhase::Began);
    }
    // Both lists are sorted, so a case may name its fingers in any order.
    std::sort(ids.begin(), ids.end());
    std::vector<int> want = c.fingers;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(ids, want);
    // The touches here come from keys and pad, so they must not make the source look like a
    // pointer.
    EXPECT_EQ(input.lastInputSource(), InputSource::KeyboardOrGamepad);
  }
}

TEST(Input, TheTeleportFingerMovesWhereTheSteeringPoints) {
  Engine engine;
  Input& input = engine.AddService<Input>(engine, InputDef{.steerSpeed = 1.0f});
  input.SetScreenSize(800, 400);
  input.SetKeyFingerOrigin({100, 150});
  input.FeedKey(Key::X, true);
  engine.RunFrame(0.1f);  // nothing steered: forward, 0.1 s at one screen height a second
  ASSERT_EQ(input.touchCount(), 1u);
  // 400 pixels of height times 1.0 times 0.1 s is 40 pixels, so x goes from 100 to 140 within the
  // frame in which the finger begins.
  EXPECT_NEAR(input.GetTouch(0).position.x, 140, 0.01f);
  // With the stick down, y falls by the same 40 pixels, from 150 to 110. x stays at 140: the
  // finger goes on from where it was and no longer moves forward.
  input.FeedGamepadAxis(GamepadAxis::LeftY, -1);
  engine.RunFrame(0.1f);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Moved);
  EXPECT_NEAR(input.GetTouch(0).position.y, 110, 0.01f);
  EXPECT_NEAR(input.GetTouch(0).position.x, 140, 0.01f);
  input.FeedKey(Key::X, false);
  engine.RunFrame(0.1f);
  EXPECT_EQ(input.GetTouch(0).phase, TouchPhase::Ended);
}

TEST(Input, FocusLossIsSeenInItsFrame) {
  Engine engine;
  Input& input = engine.AddService<Input>(engine);
  input.FeedFocus(false);
  engine.RunFrame(0.02f);
  // The loss is reported for one frame, while focused() stays false until FeedFocus(true).
  EXPECT_TRUE(input.focusLostThisFrame());
  EXPECT_FALSE(input.focused());
  engine.RunFrame(0.02f);
  EXPECT_FALSE(input.focusLostThisFrame());
  input.FeedFocus(true);
  engine.RunFrame(0.02f);
  EXPECT_TRUE(input.focused());
}

}  // namespace
}  // namespace qm
