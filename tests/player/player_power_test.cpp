/*
 * Checks what the player's power stack pays for and what the player sees and hears of it: gains
 * and losses, teleports, hyper speed, the tutorial save and the pixel trail. SetUp readies the
 * services, the art and a test tone; each test then calls Build with a starting power and runs one
 * frame before it acts. The tests call the player directly and read the result from the parts it
 * drives, such as the bar, button, sounds, beam and camera shake. The trail tests share the same
 * fixture but move the glimmet by hand, one physics step at a time.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../platform/audio/audio_test_util.h"
#include "audio/audio_manager.h"
#include "content/assets.h"
#include "content/game_scene.h"
#include "content/layers.h"
#include "platform/core/core.h"
#include "platform/core/object_pool.h"
#include "platform/device/device.h"
#include "platform/physics/physics.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/grounded_check_2d.h"
#include "player/hyper_speed_time_bar.h"
#include "player/hyper_speed_ui.h"
#include "player/player.h"
#include "player/power_bar.h"
#include "player/trail_pixel.h"
#include "profile/store_keys.h"
#include "run/collectibles.h"
#include "run/distance_score_calc.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "screens/camera_shake.h"
#include "screens/post_process_control.h"
#include "tests/support/temp_dir.h"

namespace qm {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

Sound Row(std::string name, audio::Clip clip) {
  Sound s;
  s.name = std::move(name);
  s.clip = std::move(clip);
  return s;
}

// The glimmet with everything its power, teleport, hyper speed and trail reach, made by the run
// scene's own part builders (view with camera, shake and flash; glimmet with its trail pool;
// teleport; power bar, button and time bars) with the game's art; a ground strip, the game
// manager and the level manager beside them; the audio manager on the loopback device, the
// store and the device service.
class PlayerPowerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Log::Clear();
    store = &engine.AddService<SettingsStore>();
    audioService = &engine.AddService<audio::AudioService>(engine, audio::test::LoopbackDef());
    device = &engine.AddService<Device>(engine, nullptr);
    renderer = &engine.AddService<Renderer>(engine);
    std::string error;
    ASSERT_TRUE(renderer->LoadAtlas(content::AssetDir().string(), &error)) << error;
    auto clip = audioService->Device().LoadClip(
        audio::test::WriteSineWav(folder.path(), "tone.wav", 0.5f, 0.25f), &error);
    ASSERT_TRUE(clip) << error;
    tone = *clip;
  }

  void Build(int power, int maxPower = 5) {
    {
      // The inner scope closes this batch before the rest is made, with both sounds already in the
      // manager's list.
      Engine::Batch audioBatch(engine);
      auto& audio = engine.CreateObject("AudioManager").AddComponent<AudioManager>();
      audio.sounds.push_back(Row("PowerBarUp", tone));
      audio.sounds.push_back(Row("TeleportationActive", tone));
    }
    game = &engine.CreateObject("GameManager").AddComponent<GameManager>();
    game->SetGameState(GameState::Running);
    Engine::Batch batch(engine);
    Object& ground = engine.CreateObject("Ground");
    ground.SetLayer(content::kGroundLayer);
    // The box is 0.2 high and its centre 0.1 below 0.4926, so the top is at y 0.4926, where the
    // glimmet is put. It reaches from x -10 to 10.
    ground.transform().SetPosition({0, 0.4926f - 0.1f, 0});
    ground.AddComponent<BoxCollider2D>(Vec2{20, 0.2f});

    const content::RunView view = content::BuildView(engine, renderer);
    level = &engine.CreateObject("LevelManager", view.view).AddComponent<LevelManager>();
    // The speed that the level returns to when a hyper speed ends.
    level->defaultLevelSpeed = 0.8f;
    const content::Glimmet parts = content::BuildGlimmet(engine, renderer);
    const content::Teleport teleport = content::BuildTeleport(engine, renderer, *parts.object);
    const content::PowerUi powerUi = content::BuildPowerUi(engine, renderer, view);
    player = &content::AddPlayer(view, parts, teleport, powerUi);
    // Set while the batch is open; the first test relies on the bar showing this power without any
    // AddPower call.
    player->m_PowerLevel = power;
    player->maxPowerLevel = maxPower;
    game->hyperSpeedButton = powerUi.hyperSpeedButton;

    shake = view.cameraShake;
    flash = view.postProcessControl;
    bar = powerUi.powerBar;
    images = bar->PowerLevelImages;
    button = powerUi.hyperSpeedButton;
    timeBar = powerUi.hyperSpeedTimeBar;
    trail = parts.trailParticles;
    line = teleport.line;
    beam = teleport.beam;
    burst = teleport.endBurst;
    glimmet = parts.object;
    glimmetSprite = parts.sprite;
    // On the ground strip, held where a test puts it: no fall between the steps a test counts.
    glimmet->transform().SetPosition({1.0f, 0.4926f, 0});
    body = glimmet->GetComponent<Rigidbody2D>();
    body->SetGravityScale(0);
    // The points counted here are the player's; the distance's are the level mover's.
    view.view->GetComponent<DistanceScoreCalc>()->SetEnabled(false);
  }

  Sound& SoundNamed(std::string_view name) {
    // An unknown name records a failure, but a reference still has to be returned, so the first
    // sound stands in. That needs a list that is not empty, which Build provides.
    for (Sound& s : AudioManager::instance->sounds) {
      if (s.name == name) return s;
    }
    ADD_FAILURE() << name;
    return AudioManager::instance->sounds.front();
  }

  int LaidTrailPixels() const {
    int n = 0;
    for (Object* o : trail->pooledObjs) n += o->activeSelf();
    return n;
  }

  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.RunFrame(kFrame);
  }

  // Declared before the engine and so destroyed after it: the folder with the tone file outlives
  // the audio service that loaded it.
  test::TempDir folder{"qm-player-power"};
  Engine engine;
  SettingsStore* store = nullptr;
  Renderer* renderer = nullptr;
  audio::AudioService* audioService = nullptr;
  Device* device = nullptr;
  audio::Clip tone;
  // Indexed by power level, so images[4] is the bar with four units.
  std::vector<const Sprite*> images;
  GameManager* game = nullptr;
  LevelManager* level = nullptr;
  CameraShake* shake = nullptr;
  PostProcessControl* flash = nullptr;
  PowerBar* bar = nullptr;
  HyperSpeedUI* button = nullptr;
  HyperSpeedTimeBar* timeBar = nullptr;
  ObjectPool* trail = nullptr;
  ParticleSystem* line = nullptr;
  ParticleSystem* beam = nullptr;
  ParticleSystem* burst = nullptr;
  Object* glimmet = nullptr;
  Rigidbody2D* body = nullptr;
  SpriteRenderer* glimmetSprite = nullptr;
  Player* player = nullptr;
};

TEST_F(PlayerPowerTest, DropOfThreeAtFourOfFiveAddsOneUnitBlinksAndShowsTheButton) {
  Build(4);
  Frames(1);
  EXPECT_EQ(bar->sr->sprite(), images[4]);  // shown before the first frame
  player->AddPower(3);
  EXPECT_EQ(player->m_PowerLevel, 5);
  // The pitch rises with the level reached: 1 + 0.05 x 5 = 1.25 here, and 1.05 at one unit and
  // 1.15 at three in the next test.
  EXPECT_FLOAT_EQ(SoundNamed("PowerBarUp").source.Pitch(), 1.25f);
  EXPECT_EQ(bar->sr->sprite(), images[5]);
  EXPECT_TRUE(bar->isFull);
  EXPECT_EQ(button->buttonState, HyperSpeedUI::ButtonState::MovingInview);
  // Had either later step played the sound, the pitch would no longer be 1. The 30 frames are 0.5
  // s, well past those steps at 0.1 and 0.2 s.
  SoundNamed("PowerBarUp").source.SetPitch(1);
  Frames(30);  // the routine's two later steps find the stack full
  EXPECT_EQ(player->m_PowerLevel, 5);
  EXPECT_FLOAT_EQ(SoundNamed("PowerBarUp").source.Pitch(), 1.0f);
}

TEST_F(PlayerPowerTest, UnitsOfADropArriveATenthOfASecondApart) {
  Build(0);
  Frames(1);
  player->AddPower(3);
  EXPECT_EQ(player->m_PowerLevel, 1);
  EXPECT_FLOAT_EQ(SoundNamed("PowerBarUp").source.Pitch(), 1.05f);
  Frames(5);  // 0.083 s
  EXPECT_EQ(player->m_PowerLevel, 1);
  // Seven frames are 0.117 s, just past the second unit at 0.1 s; the six after them make 0.217 s,
  // just past the third at 0.2 s.
  Frames(2);
  EXPECT_EQ(player->m_PowerLevel, 2);
  Frames(6);
  EXPECT_EQ(player->m_PowerLevel, 3);
  EXPECT_FLOAT_EQ(SoundNamed("PowerBarUp").source.Pitch(), 1.15f);
  EXPECT_FALSE(bar->isFull);
  EXPECT_EQ(button->buttonState, HyperSpeedUI::ButtonState::Hidden);
}

TEST_F(PlayerPowerTest, PowerThreeMinusOnePlaysPitchOnePointSixAtVolumeOnePointSixAndShakes) {
  Build(3);
  Frames(1);
  player->RemovePower(1);
  EXPECT_EQ(player->m_PowerLevel, 2);
  EXPECT_FLOAT_EQ(SoundNamed("PowerBarUp").source.Pitch(), 1.6f);
  // The tone peaks at 0.25; the one-shot plays it at 1.6 times the sound's volume.
  EXPECT_NEAR(audio::test::Peak(audio::test::RenderSeconds(audioService->Device(), 0.05f)), 0.4f,
              0.02f);
  EXPECT_EQ(bar->sr->sprite(), images[2]);
  EXPECT_TRUE(flash->active);
  // No frame has run since the loss, so the shake timer still holds its full length.
  EXPECT_EQ(shake->ShakeElapsedTime, shake->ShakeDuration);
  EXPECT_EQ(device->vibrations(), 1);
}

TEST_F(PlayerPowerTest, LossFeedbackFollowsPowerLeftVibrationSettingAndHyperSpeed) {
  // The first four fields set up the loss of one unit; left and the three flags after it are what
  // is expected from it.
  struct Case {
    int power;
    bool vibration;
    bool hyperSpeed;
    bool tutorialSave;
    int left;
    bool flashes;
    bool shakes;
    bool vibrates;
  };
  // The flash comes with a unit lost outside hyper speed. The shake comes when two units or fewer
  // are left, so 4 to 3 has none and 3 to 2 has one, and hyper speed does not stop it. The
  // vibration needs both the shake and the setting. At power 0 or during a tutorial save nothing
  // is taken and there is no feedback.
  const Case cases[] = {{5, true, false, false, 4, true, false, false},
                        {4, true, false, false, 3, true, false, false},
                        {3, true, false, false, 2, true, true, true},
                        {3, false, false, false, 2, true, true, false},
                        {1, true, true, false, 0, false, true, true},
                        {0, true, false, false, 0, false, false, false},
                        {2, true, false, true, 2, false, false, false}};
  Build(5);
  Frames(1);
  for (const Case& c : cases) {
    player->m_PowerLevel = c.power;
    player->hyperspeedActive = c.hyperSpeed;
    player->tutorialSave = c.tutorialSave;
    store->SetInt(keys::kVibration, c.vibration ? 1 : 0);
    // One player serves all rows and no frame runs between them, so what the last loss changed is
    // put back by hand and the vibrations are compared by difference.
    bar->SetAnimationState(true);
    shake->ShakeElapsedTime = 0;
    flash->active = false;
    const int vibrations = device->vibrations();
    player->RemovePower(1);
    EXPECT_EQ(player->m_PowerLevel, c.left) << c.power;
    EXPECT_EQ(flash->active, c.flashes) << c.power;
    EXPECT_EQ(shake->ShakeElapsedTime > 0, c.shakes) << c.power;
    EXPECT_EQ(device->vibrations() - vibrations, c.vibrates ? 1 : 0) << c.power;
    // A loss that took nothing leaves the bar blinking.
    EXPECT_EQ(bar->isFull, c.left == c.power) << c.power;
  }
}

TEST_F(PlayerPowerTest, LossHidesTheOfferedButton) {
  Build(4);
  Frames(1);
  // One unit, from 4 to the maximum of 5, which is what offers the button.
  player->AddPower();
  ASSERT_EQ(button->buttonState, HyperSpeedUI::ButtonState::MovingInview);
  // Half a second lets the slide finish, so the loss meets a button at rest in view and not one
  // still moving in.
  Frames(30);
  ASSERT_EQ(button->buttonState, HyperSpeedUI::ButtonState::Visable);
  player->RemovePower(1);
  EXPECT_EQ(button->buttonState, HyperSpeedUI::ButtonState::MovingOutview);
  EXPECT_FALSE(bar->isFull);
}

TEST_F(PlayerPowerTest, TeleportWithPowerOneEndsByItselfTheFrameAfterTheStackEmpties) {
  Build(1);
  Frames(1);
  player->TeleportStart(glimmet->transform().position(), {2, 1, 0});
  ASSERT_TRUE(player->m_TeleportActive);
  EXPECT_EQ(player->m_PowerLevel, 1);  // nothing is taken at the start
  EXPECT_EQ(glimmet->transform().position(), Vec3(2, 1, 0));
  // While the beam is up the glimmet is hidden, its collider is only a trigger and its height is
  // frozen. The end of the teleport has to bring back the sprite and the solid collider, which the
  // checks after the loop look at.
  EXPECT_FALSE(glimmetSprite->enabled());
  EXPECT_TRUE(player->col->isTrigger());
  EXPECT_TRUE(body->freezePositionY());
  EXPECT_TRUE(beam->isPlaying());
  int emptiedAt = -1, endedAt = -1;
  for (int frame = 1; frame <= 120 && endedAt < 0; ++frame) {
    engine.RunFrame(kFrame);
    // Repeated after each frame, as for a finger that stays down. The power and the teleport flag
    // are read after this call, so both recorded frames include its effect.
    player->TeleportActive({2.5f, 1.2f, 0});  // the finger held where it is
    if (player->m_PowerLevel == 0 && emptiedAt < 0) emptiedAt = frame;
    if (!player->m_TeleportActive) endedAt = frame;
  }
  // The first frame more than TeleportCost (0.6 s) after the start.
  const int due = static_cast<int>(player->TeleportCost / kFrame);
  // 0.6 s at 60 frames a second is 36 frames, but the cast drops the fraction, so a float quotient
  // just under 36 gives 35. The window of one extra frame allows for that.
  EXPECT_GE(emptiedAt, due);
  EXPECT_LE(emptiedAt, due + 1);
  // Taking the last unit does not end the teleport in the same frame; the next frame finds the
  // stack empty and ends it.
  EXPECT_EQ(endedAt, emptiedAt + 1);
  EXPECT_EQ(player->m_PowerLevel, 0);
  EXPECT_TRUE(glimmetSprite->enabled());
  EXPECT_FALSE(player->col->isTrigger());
  EXPECT_FALSE(beam->isPlaying());
  EXPECT_TRUE(burst->isPlaying());
  EXPECT_EQ(player->teleports(), 1);
}

TEST_F(PlayerPowerTest, WithoutPowerASwipeDoesNothing) {
  Build(0);
  Frames(1);
  // With no power the start is refused as a whole, so there is nothing to undo: the glimmet stays
  // visible and no teleport is counted.
  player->TeleportStart(glimmet->transform().position(), {2, 1, 0});
  EXPECT_FALSE(player->m_TeleportActive);
  EXPECT_FALSE(beam->isPlaying());
  EXPECT_FALSE(line->isPlaying());
  EXPECT_FALSE(player->teleportPickupLine->activeSelf());
  EXPECT_TRUE(glimmetSprite->enabled());
  EXPECT_EQ(player->teleports(), 0);
}

TEST_F(PlayerPowerTest, BeamAndPickupLineSpanThePath) {
  Build(2);
  Frames(1);
  EXPECT_FALSE(player->teleportPickupLine->activeSelf());  // hidden before the first frame
  // The path goes 4 across and 3 up, so it is 5 long, its middle is (3, 2.5) and its direction is
  // (0.8, 0.6). The depths 0.3 and 0.7 must drop out, as both lines are laid at z 0.
  player->TeleportStart({1, 1, 0.3f}, {5, 4, 0.7f});
  const Transform& beamLine = line->transform();
  EXPECT_EQ(beamLine.position(), Vec3(3, 2.5f, 0));
  // Half the path length, since the beam spreads both ways from the middle.
  EXPECT_FLOAT_EQ(line->shapeRadius(), 2.5f);
  EXPECT_EQ(line->GetBurst(0).count, 62);
  EXPECT_TRUE(line->isPlaying());
  // The beam points along its own z axis, while the pickup line below is stretched along its own y
  // axis, so the two need different rotations to follow the same path.
  const Vec3 facing = beamLine.rotation() * Vec3{0, 0, 1};
  EXPECT_NEAR(facing.x, 0.8f, 1e-5f);
  EXPECT_NEAR(facing.y, 0.6f, 1e-5f);

  const Transform& pickup = player->teleportPickupLine->transform();
  EXPECT_TRUE(player->teleportPickupLine->activeSelf());
  // Unlike the beam, the pickup line is placed at the start of the path, not at its middle.
  EXPECT_EQ(pickup.position(), Vec3(1, 1, 0));
  // A length of 5 units at a scale of 100 per unit gives 500; the width stays at 10.
  EXPECT_NEAR(pickup.localScale().y, 500, 1e-3f);
  EXPECT_EQ(pickup.localScale().x, 10);
  const Vec3 along = pickup.rotation() * Vec3{0, 1, 0};
  EXPECT_NEAR(along.x, 0.8f, 1e-5f);
  EXPECT_NEAR(along.y, 0.6f, 1e-5f);
  // The pickup line is still there after nine frames, 0.15 s, and gone after the tenth.
  Frames(9);
  EXPECT_TRUE(player->teleportPickupLine->activeSelf());
  Frames(1);
  EXPECT_FALSE(player->teleportPickupLine->activeSelf());
}

TEST_F(PlayerPowerTest, HyperSpeedOfFiveSecondsTakesFourOrFiveUnitsAndPaysAThousand) {
  Build(5);
  Frames(1);
  // Differs from the default of 0.8, so the speed check after the loop shows that the end of hyper
  // speed restored the default.
  level->SetLevelSpeed(2.4f);
  player->ActivateHyperSpeed({4, 0, -10});
  EXPECT_TRUE(player->hyperspeedActive);
  EXPECT_EQ(glimmet->transform().position().x, 4);
  EXPECT_FALSE(glimmetSprite->enabled());
  EXPECT_TRUE(timeBar->bars[0]->activeSelf());
  EXPECT_EQ(timeBar->bars[0]->transform().localScale().y, 64);
  float highest = 0;
  int frames = 0;
  // The limit of 400 frames stops the loop if hyper speed never ends. Five seconds are 300 frames,
  // so at frame 150 half the time is left and the bar stands near 64 x 0.5 = 32.
  while (player->hyperspeedActive && frames < 400) {
    engine.RunFrame(kFrame);
    ++frames;
    const float y = glimmet->transform().position().y;
    // The glimmet moves up and down by itself during hyper speed, within 0 to 0.3; the check on
    // highest after the loop shows that it does reach the top.
    EXPECT_GE(y, 0);
    EXPECT_LE(y, 0.3f);
    highest = std::max(highest, y);
    if (frames == 150) {
      EXPECT_NEAR(timeBar->bars[0]->transform().localScale().y, 32, 1.5f);
    }
  }
  EXPECT_NEAR(frames, 300, 2);
  EXPECT_GT(highest, 0.29f);
  // The fifth unit falls due at about the moment hyper speed ends, so either count is right.
  const int taken = 5 - player->m_PowerLevel;
  EXPECT_GE(taken, 4);
  EXPECT_LE(taken, 5);
  EXPECT_FALSE(flash->active);  // no colour flash during hyper speed
  EXPECT_EQ(game->score, 1000);
  EXPECT_FLOAT_EQ(level->CurLevelSpeed(), 0.8f);
  EXPECT_TRUE(glimmetSprite->enabled());
  EXPECT_FALSE(timeBar->bars[0]->activeSelf());
  EXPECT_EQ(player->hyperSpeeds(), 1);

  const float carried = player->hyperSpeedCostTimer;
  EXPECT_GT(carried, 0);
  // Time already run up towards the next unit still counts, so starting again does not win it
  // back.
  player->ActivateHyperSpeed({4, 0, -10});
  EXPECT_EQ(player->hyperSpeedCostTimer, carried);  // not reset by a new hyper speed
}

TEST_F(PlayerPowerTest, PickupLineCollectsTheDropsOnThePathAndTheirPowerArrives) {
  Build(2);
  Collectibles* drop = nullptr;
  {
    // The drop's points, power and distance are filled in before this batch closes and before the
    // first frame runs.
    Engine::Batch batch(engine);
    Object& o = engine.CreateObject("Waterdrop");
    o.SetLayer(content::kCollectibleLayer);
    o.transform().SetPosition({2.0f, 1.5f, 0});
    o.AddComponent<CircleCollider2D>(0.05f, ColliderDef{.isTrigger = true});
    drop = &o.AddComponent<Collectibles>();
    drop->points = 10;
    drop->power = 1;
    drop->DestroyDistance = 0.1f;
  }
  Frames(1);
  player->TeleportStart({0.5f, 1.5f, 0}, {3.5f, 1.5f, 0});
  // Three frames are 0.05 s, within the time the pickup line stays up and far from the 0.6 s after
  // which the teleport takes a unit.
  Frames(3);
  EXPECT_TRUE(drop->Collected);
  // The points are paid at the pickup, while the power waits until the drop reaches the bar.
  EXPECT_EQ(game->score, 10);
  // Ending the teleport early costs a unit too: the 0.6 s are not over, yet the power goes from 2
  // to 1.
  player->TeleportToPosition();
  EXPECT_EQ(player->m_PowerLevel, 1);
  Frames(240);  // the drop flies to the power bar and pays its unit there
  EXPECT_EQ(player->m_PowerLevel, 2);
}

TEST_F(PlayerPowerTest, TutorialSaveBringsTheGlimmetBackToTheLevelAtNoCost) {
  Build(0);
  Frames(1);
  glimmet->transform().SetPosition({-3, -2, 0});  // left the view
  // The stack is empty, which stops an ordinary teleport, so the save has to get past that check
  // and must clear its own flag again afterwards.
  player->TutorialSave();
  const Vec3 at = glimmet->transform().position();
  const Vec3 target = level->transform().position();
  EXPECT_EQ(at.x, target.x);
  EXPECT_EQ(at.z, target.z);
  EXPECT_GE(at.y, target.y);  // lifted out of any ground it was put into
  EXPECT_FALSE(player->m_TeleportActive);
  EXPECT_FALSE(player->tutorialSave);
  EXPECT_EQ(player->m_PowerLevel, 0);
  EXPECT_TRUE(glimmetSprite->enabled());
  EXPECT_TRUE(line->isPlaying());  // the beam still shows
  EXPECT_EQ(player->teleports(), 1);
  EXPECT_FALSE(flash->active);  // nothing was charged
}

// The trail point is 0.01 above the ground; one physics step at a time.
class PlayerTrailTest : public PlayerPowerTest {
 protected:
  // Moves the glimmet by dx and runs a frame as long as one fixed step. The step count is asserted
  // because the trail's limit is per step: a frame with two steps, or none, would make the pixel
  // counts meaningless.
  void Step(float dx) {
    Vec3 p = glimmet->transform().position();
    glimmet->transform().SetPosition({p.x + dx, p.y, p.z});
    const uint64_t steps = engine.physicsStepCount();
    engine.RunFrame(engine.fixedDeltaTime());
    ASSERT_EQ(engine.physicsStepCount(), steps + 1);
  }
  // Returns the pixels laid since the last call. The caller's seen holds how many were active
  // then, and the first that many are skipped, so new pixels must come after the old ones in the
  // pool's order. The min keeps the start inside the list if fewer are active now.
  std::vector<Vec3> NewPixels(int& seen) const {
    std::vector<Vec3> out;
    for (Object* o : trail->pooledObjs) {
      if (o->activeSelf()) out.push_back(o->transform().position());
    }
    std::vector<Vec3> fresh(out.begin() + std::min<size_t>(size_t(seen), out.size()), out.end());
    seen = int(out.size());
    return fresh;
  }
};

TEST_F(PlayerTrailTest, FirstPixelAtTheGlimmetThenAtMostFivePerStep) {
  Build(0);
  Frames(1);
  int seen = 0;
  auto first = NewPixels(seen);
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0], glimmet->transform().position());  // exact, not snapped
  Step(0);  // the first step starts from no previous trail point
  (void)NewPixels(seen);
  Step(0);
  EXPECT_TRUE(NewPixels(seen).empty());
  Step(0.08f);  // eight columns: five laid, three left empty
  const auto laid = NewPixels(seen);
  ASSERT_EQ(laid.size(), 5u);
  // One column before the first pixel, so the loop checks that the five stand 0.01 apart with no
  // gap between them.
  const float start = laid[0].x - 0.01f;
  for (size_t i = 0; i < laid.size(); ++i) {
    EXPECT_NEAR(laid[i].x, start + 0.01f * float(i + 1), 1e-4f);
    EXPECT_FLOAT_EQ(laid[i].y, 0.5f);
  }
  Step(0.012f);  // the next step starts from the new place
  const auto next = NewPixels(seen);
  EXPECT_GE(next.size(), 1u);
  EXPECT_LE(next.size(), 2u);
  // The last pixel is in the fifth column, but the trail point has moved on to the eighth. The
  // next pixel must leave that gap open; filling it would put the pixel only 0.01 further on.
  EXPECT_GT(next[0].x, laid.back().x + 0.025f);
}

TEST_F(PlayerTrailTest, GroundContactIsLiftedOntoThePixelLineJustAboveIt) {
  struct Case {
    float groundTop;
    float pixelY;
  };
  Build(0);
  Frames(1);
  int seen = 0;
  float x = 20;
  // The first two tops differ by only 0.0002 but give 0.50 and 0.49, so the change of line lies
  // between them and not at the half pixel, 0.495. The third checks a height below zero: -0.3333
  // goes up to -0.33.
  for (const Case c : {Case{0.4926f, 0.50f}, Case{0.4924f, 0.49f}, Case{-0.3333f, -0.33f}}) {
    // Each strip is 2 wide and starts at x, which moves on by 10 each time from 20, so the strips
    // touch neither each other nor the one from Build, which ends at 10.
    Object& ground = engine.CreateObject("Ground");
    ground.SetLayer(content::kGroundLayer);
    ground.transform().SetPosition({x + 1, c.groundTop - 0.1f, 0});
    ground.AddComponent<BoxCollider2D>(Vec2{2, 0.2f});
    glimmet->transform().SetPosition({x + 0.5f, c.groundTop, 0});
    // Makes this place the previous trail point, so the jump from the last strip is not drawn;
    // anything laid here is thrown away.
    Step(0);
    (void)NewPixels(seen);
    Step(0.03f);
    x += 10;
    const auto laid = NewPixels(seen);
    ASSERT_FALSE(laid.empty()) << c.groundTop;
    for (const Vec3& pixel : laid) EXPECT_FLOAT_EQ(pixel.y, c.pixelY) << c.groundTop;
  }
}

TEST_F(PlayerTrailTest, NothingWhileRisingInASpinOrWithoutGroundBelow) {
  Build(0);
  Frames(1);
  int seen = 0;
  (void)NewPixels(seen);
  game->SetGameState(GameState::Paused);  // the spin flag is left as set here
  // Raising the check by 1 keeps it off the ground for the whole test. The last step still lays a
  // pixel, so the trail goes by the ground below it and not by this check.
  player->GroundCheck->GroundCheck->transform().SetLocalPosition({0, 1, 0});  // never grounded
  player->attacking = true;
  Step(0.05f);
  EXPECT_TRUE(NewPixels(seen).empty());
  player->attacking = false;
  const float groundY = glimmet->transform().position().y;
  glimmet->transform().SetPosition({2.955f, groundY + 0.2f, 0});  // falling, ground far below
  Step(0.05f);
  // The glimmet itself is at 3.055 now, so the trail point lies 0.05 behind it.
  Step(0.05f);  // the trail point is now at x 3.005
  EXPECT_TRUE(NewPixels(seen).empty());
  glimmet->transform().SetPosition({3.055f, groundY, 0});
  Step(0.01f);  // the first step with ground below: one column moved, one pixel
  const auto laid = NewPixels(seen);
  // The trail point goes from 3.005 to 3.015 and so crosses the column at 3.01. One pixel and not
  // a row of them shows that the previous point kept following the glimmet through the steps that
  // laid nothing.
  ASSERT_EQ(laid.size(), 1u);
  EXPECT_FLOAT_EQ(laid[0].x, 3.01f);
}

}  // namespace
}  // namespace qm
