/*
 * Runs the camera shake, the colour flash and the parallax tiles in small engines and checks them
 * frame by frame. The shake tests read the result both at the noise gains and at the main camera,
 * which follows the virtual camera. The flash tests carry one control through successive flashes,
 * because the timer value a flash ends with decides how the next one runs. Frame lengths are
 * chosen so that the expected counts can be worked out by hand.
 */
#include <gtest/gtest.h>

#include "screens/camera_shake.h"
#include "screens/parallax.h"
#include "screens/post_process_control.h"
#include "tests/screens/effects_test_util.h"

namespace qm {
namespace {

// The main camera driven by a virtual camera that carries the noise and the shake.
class CameraShakeTest : public ::testing::Test {
 protected:
  // The batch holds back the components' creation until the end of the function, so the shake
  // already has its virtual camera by then. The two cameras start at heights 0.5 and 0.4, so a
  // height of 0 in a test can only come from the shake.
  void SetUp() override {
    engine.AddService<Renderer>(engine);
    Engine::Batch batch(engine);
    Object& main = engine.CreateObject("Main Camera");
    main.SetTag("MainCamera");
    main.transform().SetPosition({0, 0.5f, -10});
    mainCamera = &main.AddComponent<Camera>();
    Object& rig = engine.CreateObject("VirtualCamera");
    rig.transform().SetPosition({2, 0.4f, -10});
    virtualCamera = &rig.AddComponent<VirtualCamera>();
    noise = &rig.AddComponent<CameraNoise>(CameraNoiseDef{.amplitude = 0.05f, .frequency = 1});
    shake = &rig.AddComponent<CameraShake>();
    shake->virtualCamera = virtualCamera;
  }

  float CameraY() const { return mainCamera->transform().position().y; }

  Engine engine;
  Camera* mainCamera = nullptr;
  VirtualCamera* virtualCamera = nullptr;
  CameraNoise* noise = nullptr;
  CameraShake* shake = nullptr;
};

TEST_F(CameraShakeTest, IdlePinsTheCameraAtHeightZero) {
  shake->transform().SetRotation(Quat::Euler(0, 0, 30));
  engine.RunFrame(test::kFrame);
  // The fixture never assigns the noise; the shake finds it through the virtual camera.
  EXPECT_EQ(shake->virtualCameraNoise, noise);
  EXPECT_EQ(shake->transform().rotation(), Quat::Identity());
  // Only the height is pinned: x and z stay as the rig was placed.
  EXPECT_EQ(shake->transform().position(), Vec3(2, 0, -10));
  EXPECT_EQ(CameraY(), 0);
  EXPECT_EQ(noise->m_AmplitudeGain, 0);
}

// The 0.3 s last 0.3 * 60 = 18 frames; the nineteenth switches the noise off and leaves the timer
// at exactly 0.
TEST_F(CameraShakeTest, DefaultShakeCarriesNoiseForEighteenFramesAtSixtyPerSecond) {
  engine.RunFrame(test::kFrame);
  shake->StartShake();
  EXPECT_EQ(shake->ShakeElapsedTime, 0.3f);
  bool moved = false;
  for (int frame = 1; frame <= 18; ++frame) {
    engine.RunFrame(test::kFrame);
    EXPECT_EQ(noise->m_AmplitudeGain, 1.2f) << frame;
    EXPECT_EQ(noise->m_FrequencyGain, 2.0f) << frame;
    // Collected over all frames, since the noise may pass through 0 in a single one.
    moved = moved || CameraY() != 0;
  }
  EXPECT_TRUE(moved);
  engine.RunFrame(test::kFrame);
  EXPECT_EQ(noise->m_AmplitudeGain, 0);
  EXPECT_EQ(shake->ShakeElapsedTime, 0);
  EXPECT_EQ(CameraY(), 0);
}

TEST_F(CameraShakeTest, NewShakeDuringAShakeRestartsTheFullDuration) {
  engine.RunFrame(test::kFrame);
  shake->StartShake();
  test::RunFrames(engine, 10);
  shake->ShakeElapsedTime = shake->ShakeDuration;  // as a loss of power does it
  test::RunFrames(engine, 18);
  // 28 frames after the start the first shake alone would be long over, so the gain proves that
  // the timer was refilled.
  EXPECT_EQ(noise->m_AmplitudeGain, 1.2f);
  engine.RunFrame(test::kFrame);
  EXPECT_EQ(noise->m_AmplitudeGain, 0);
}

TEST_F(CameraShakeTest, WithoutAVirtualCameraOnlyTheRotationIsReset) {
  shake->virtualCamera = nullptr;
  shake->virtualCameraNoise = nullptr;
  shake->transform().SetRotation(Quat::Euler(0, 0, 45));
  engine.RunFrame(test::kFrame);  // before its first frame: nothing to look up
  shake->StartShake();
  test::RunFrames(engine, 30);
  EXPECT_EQ(shake->transform().rotation(), Quat::Identity());
  // The countdown stands still as well: 30 frames are 0.5 s, yet the whole 0.3 s is left.
  EXPECT_EQ(shake->ShakeElapsedTime, 0.3f);
  EXPECT_EQ(noise->m_AmplitudeGain, 0);
}

class PostProcessControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Object& o = engine.CreateObject("PostProcess");
    volume = &o.AddComponent<PostProcessVolume>(true);
    control = &o.AddComponent<PostProcessControl>();
    control->speed = 4;
  }

  float Hue() const { return volume->colorAdjustments()->hueShift; }

  // Frames until the flash ends (bounded); the lowest hue seen on the way.
  int RunFlash(float frameSeconds, float& lowest) {
    // Returns the number of the frame in which the flash ended, or -1 if it outlasts 200 frames,
    // which is why callers assert a result above 0.
    lowest = 0;
    for (int i = 1; i <= 200; ++i) {
      engine.RunFrame(frameSeconds);
      lowest = std::min(lowest, Hue());
      if (!control->active) return i;
    }
    return -1;
  }

  Engine engine;
  PostProcessVolume* volume = nullptr;
  PostProcessControl* control = nullptr;
};

// At speed 4 a frame of 1/32 s moves the timer by 0.125, a step floats hold exactly. The timer
// starts at 1, so the first frame takes it to 1.125, past the end, and the shift is full at once.
// movingForward is true on the way back and false again at the end.
TEST_F(PostProcessControlTest, FirstFlashJumpsToTheFullShiftAndOnlyRunsBack) {
  EXPECT_EQ(control->colorAdjustments, volume->colorAdjustments());
  EXPECT_EQ(control->timeLeft, 1);
  control->ActivateColorAdjust();
  engine.RunFrame(1.0f / 32);
  EXPECT_EQ(Hue(), -75);
  EXPECT_TRUE(control->movingForward);
  float lowest = 0;
  EXPECT_EQ(RunFlash(1.0f / 32, lowest), 9);  // 1.125 back to 0 in steps of 0.125
  EXPECT_EQ(Hue(), 0);
  EXPECT_FALSE(control->movingForward);
}

// The first flash leaves the timer at 0, so this one has the whole way out to go: 1 / 0.125 = 8
// frames.
TEST_F(PostProcessControlTest, SecondFlashGoesOutAndBackInAQuarterSecondEach) {
  control->ActivateColorAdjust();
  float lowest = 0;
  ASSERT_GT(RunFlash(1.0f / 32, lowest), 0);
  control->ActivateColorAdjust();
  int frames = 0;
  while (Hue() > -75 && frames < 100) {
    engine.RunFrame(1.0f / 32);
    ++frames;
  }
  EXPECT_EQ(frames, 8);  // 0.25 s
  EXPECT_TRUE(control->movingForward);
  EXPECT_EQ(RunFlash(1.0f / 32, lowest), 8);  // another 0.25 s
  EXPECT_EQ(Hue(), 0);
}

TEST_F(PostProcessControlTest, FlashEndedFarBelowZeroEndsAtOnceWithoutShift) {
  control->ActivateColorAdjust();
  float lowest = 0;
  ASSERT_GT(RunFlash(0.1f, lowest), 0);  // steps of 0.4 end it at -0.2
  // The next frame adds only 4 / 60 = 0.067, so from -0.2 the timer is still below zero and the
  // flash ends in that frame.
  ASSERT_LT(control->timeLeft, -0.1f);
  control->ActivateColorAdjust();
  EXPECT_EQ(RunFlash(test::kFrame, lowest), 1);
  EXPECT_EQ(lowest, 0);
}

TEST_F(PostProcessControlTest, VolumeWithoutColourAdjustmentsStillRunsThePulse) {
  Object& o = engine.CreateObject("Bare");
  o.AddComponent<PostProcessVolume>(false);
  auto& bare = o.AddComponent<PostProcessControl>();
  bare.speed = 4;
  EXPECT_EQ(bare.colorAdjustments, nullptr);
  bare.ActivateColorAdjust();
  // 40 frames move the timer by about 2.7 in all, more than the short way out and the way back
  // need together.
  test::RunFrames(engine, 40);
  EXPECT_FALSE(bare.active);
}

TEST(Parallax, TileJumpsOneWidthAheadOnceFarEnoughBehind) {
  SpriteAtlas atlas;
  const Sprite& tile = test::SolidSprite(atlas, "Background_Near", 320, 48);
  struct Case {
    float trackingX;
    float tileX;
    float expectedX;
  };
  // The tile is 3.2 wide, so the limit is 0.6 * 3.2 = 1.92. At 5.2 the tile is still 2.0 behind
  // after its jump, which would allow a second one in the same frame. In the last case 10 - 7.5 =
  // 2.5 is over the limit, giving 7.5 + 3.2 = 10.7.
  const Case cases[] = {{1.92f, 0, 0},     // exactly 0.6 of the width behind: stays
                        {1.93f, 0, 3.2f},  // further: one width ahead
                        {5.2f, 0, 3.2f},   // one jump per frame
                        {-4, 0, 0},        // ahead of the tracked object
                        {10.0f, 7.5f, 10.7f}};
  for (const Case& c : cases) {
    Engine engine;
    Object& tracked = engine.CreateObject("LevelCenter");
    tracked.transform().SetPosition({c.trackingX, 0, 0});
    Object& o = engine.CreateObject("Tile");
    o.transform().SetPosition({c.tileX, 0.4f, 2});
    o.AddComponent<SpriteRenderer>(SpriteRendererDef{.sprite = &tile});
    auto& parallax = o.AddComponent<Parallax>();
    parallax.tracking = &tracked;
    engine.RunFrame(test::kFrame);
    EXPECT_FLOAT_EQ(parallax.length, 3.2f);
    EXPECT_FLOAT_EQ(o.transform().position().x, c.expectedX) << c.trackingX;
    EXPECT_EQ(o.transform().position().y, 0.4f);
    EXPECT_EQ(o.transform().position().z, 2);
  }
}

}  // namespace
}  // namespace qm
