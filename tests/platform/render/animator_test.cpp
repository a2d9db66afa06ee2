// The animation controller in a real scene: events at their time, states switched by bool
// parameters and triggers, playback speed, sprite frames and property curves.
#include <memory>

#include "tests/platform/render/render_test_util.h"

namespace qm {
namespace {

// Records when the animation event's method was called.
class EventProbe : public Component {
 public:
  // The clip event finds this lambda by its string, so the name bound here must match the one in
  // the Idle clip's event list. Each call stores the engine's time, which lets a test check when
  // the event came as well as how often.
  EventProbe() {
    BindMethod("OnHalfway", [this] { calls.push_back(engine().time()); });
  }
  std::vector<float> calls;
};

// Puts one object with a renderer, a probe and an animator into a fresh scene. The controller
// offers two looping sprite clips switched by a bool, and one curve clip started by a trigger.
struct AnimatorScene {
  AnimatorScene() : scene(), object(scene.engine.CreateObject("animated")) {
    // Each sprite is a separate object, so the tests can tell which frame is shown by comparing
    // pointers.
    for (int i = 0; i < 4; ++i) {
      std::vector<Pixel> px(1, PackPixel(uint8_t(60 * i), 0, 0));
      frames.push_back(
          &scene.renderer.AddAtlas().AddSprite("F" + std::to_string(i), "Test", 1, 1, px));
    }
    // Two frames at 4 per second give a clip of 0.5 s, each frame lasting 0.25 s. The event at 0.5
    // therefore sits exactly where the loop wraps.
    auto idle = std::make_shared<AnimationClip>(
        AnimationClip::FromFrames("Idle", {frames[0], frames[1]}, 4, true));
    idle->events.push_back({0.5f, "OnHalfway"});
    auto run = std::make_shared<AnimationClip>(
        AnimationClip::FromFrames("Run", {frames[2], frames[3]}, 4, true));
    // This clip has no sprite frames to derive a length from, so its length is set by hand to
    // match the last curve keys.
    auto count = std::make_shared<AnimationClip>();
    count->name = "Countdown";
    count->length = 1;
    count->curves.push_back({AnimatedProperty::ScaleX, {{0, 0}, {0.5f, 2}, {1, 1}}});
    count->curves.push_back({AnimatedProperty::ColorAlpha, {{0, 1}, {1, 0}}});
    auto controller = std::make_shared<AnimatorController>();
    controller->parameters = {{"Running", ParameterType::Bool},
                              {"StartCountdown", ParameterType::Trigger}};
    controller->states = {{"Idle", idle}, {"Run", run}, {"Countdown", count}};
    // The last transition names no source state. The trigger test takes it straight from Idle.
    controller->transitions = {
        {"Idle", "Run", {{ConditionMode::If, "Running"}}},
        {"Run", "Idle", {{ConditionMode::IfNot, "Running"}}},
        {"", "Countdown", {{ConditionMode::Trigger, "StartCountdown"}}},
    };
    renderer = &object.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = frames[0]});
    probe = &object.AddComponent<EventProbe>();
    animator = &object.AddComponent<Animator>(controller);
  }
  void Frames(int n, float dt = 0.1f) {
    for (int i = 0; i < n; ++i) scene.engine.RunFrame(dt);
  }

  // Must be declared before object: members are initialised in declaration order, and object is
  // created from this scene's engine.
  test::RenderScene scene;
  Object& object;
  std::vector<const Sprite*> frames;
  SpriteRenderer* renderer = nullptr;
  EventProbe* probe = nullptr;
  Animator* animator = nullptr;
};

TEST(Animator, EventCallsTheMethodAtItsTime) {
  AnimatorScene a;
  a.Frames(4);  // 0.4 s of a 0.5 s clip: not yet
  EXPECT_TRUE(a.probe->calls.empty());
  a.Frames(1);
  ASSERT_EQ(a.probe->calls.size(), 1u);
  EXPECT_NEAR(a.probe->calls[0], 0.5f, 1e-4f);
  a.Frames(5);  // the looping clip passes its event once more, at 1.0 s
  ASSERT_EQ(a.probe->calls.size(), 2u);
  EXPECT_NEAR(a.probe->calls[1], 1.0f, 1e-4f);
}

TEST(Animator, BoolParameterSwitchesStates) {
  AnimatorScene a;
  a.Frames(1);
  EXPECT_TRUE(a.animator->IsInState("Idle"));
  a.animator->SetBool("Running", true);
  a.Frames(1);
  EXPECT_TRUE(a.animator->IsInState("Run"));
  EXPECT_EQ(a.renderer->sprite(), a.frames[2]);  // entered and played 0.1 s
  a.Frames(2);
  EXPECT_EQ(a.renderer->sprite(), a.frames[3]);  // 0.3 s at 4 frames per second
  a.animator->SetBool("Running", false);
  // Idle starts again from zero on re-entry: 0.1 s at 4 frames per second is 0.4, which is still
  // its first frame.
  a.Frames(1);
  EXPECT_TRUE(a.animator->IsInState("Idle"));
  EXPECT_EQ(a.renderer->sprite(), a.frames[0]);
}

TEST(Animator, SpeedZeroFreezesIt) {
  AnimatorScene a;
  a.Frames(1);
  a.animator->SetSpeed(0);
  const float t = a.animator->stateTime();
  const Sprite* shown = a.renderer->sprite();
  // Two seconds are four full lengths of the Idle clip, so any time leaking through would fire the
  // event.
  a.Frames(20);
  EXPECT_EQ(a.animator->stateTime(), t);
  EXPECT_EQ(a.renderer->sprite(), shown);
  EXPECT_TRUE(a.probe->calls.empty());
  a.animator->SetSpeed(2);  // and twice as fast afterwards: 0.1 + 2 * 0.2 = 0.5 s
  a.Frames(2);
  EXPECT_EQ(a.probe->calls.size(), 1u);
}

TEST(Animator, TriggerStartsCurvesOnceAndIsUsedUp) {
  AnimatorScene a;
  // A zero scale beforehand means that the 0.4 read below can only come from the curve.
  a.object.transform().SetLocalScale({0, 0, 0});
  a.animator->SetTrigger("StartCountdown");
  a.Frames(1);  // entered, then 0.1 s in
  EXPECT_TRUE(a.animator->IsInState("Countdown"));
  EXPECT_FALSE(a.animator->GetBool("StartCountdown"));
  // 0.1 s is a fifth of the way to the key at 0.5 s, and a fifth of 2 is 0.4. Alpha falls evenly
  // from 1 to 0 over the second, so it stands at 0.9.
  EXPECT_NEAR(a.object.transform().localScale().x, 0.4f, 1e-5f);
  EXPECT_NEAR(a.renderer->color().a, 0.9f, 1e-5f);
  // Now at 0.5 s, the curve's peak. Getting there also shows the trigger was spent: entering the
  // state anew each frame would keep the scale at 0.4.
  a.Frames(4);
  EXPECT_NEAR(a.object.transform().localScale().x, 2.0f, 1e-5f);
  a.Frames(10);  // the clip does not loop: it holds its last values
  EXPECT_NEAR(a.object.transform().localScale().x, 1.0f, 1e-5f);
  EXPECT_NEAR(a.renderer->color().a, 0.0f, 1e-5f);
  EXPECT_TRUE(a.animator->IsInState("Countdown"));
}

TEST(Animator, UnknownParameterWarnsAndChangesNothing) {
  AnimatorScene a;
  // Emptied first, so that the warning found below must come from this SetBool.
  Log::Clear();
  a.animator->SetBool("Jumping", true);
  EXPECT_TRUE(Log::Contains(LogLevel::Warning, "Animator: no parameter Jumping"));
  EXPECT_FALSE(a.animator->GetBool("Jumping"));
  // A speed that is not a number is refused and the default of 1 stays.
  a.animator->SetSpeed(NAN);
  EXPECT_EQ(a.animator->speed(), 1.0f);
}

}  // namespace
}  // namespace qm
