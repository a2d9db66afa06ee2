// The glimmet's power stack and what it pays for: the teleport with its beam and pickup line,
// the tutorial's free teleport, hyper speed on the beam; and the slime trail it lays.
#include <cmath>

#include "audio/audio_manager.h"
#include "audio/sounds.h"
#include "platform/core/object_pool.h"
#include "platform/device/device.h"
#include "platform/render/render.h"
#include "platform/store/store.h"
#include "player/hyper_speed_time_bar.h"
#include "player/hyper_speed_ui.h"
#include "player/player.h"
#include "player/power_bar.h"
#include "player/trail_pixel.h"
#include "profile/settings_store_extra.h"
#include "profile/store_keys.h"
#include "run/crown.h"
#include "run/game_manager.h"
#include "run/level_manager.h"
#include "screens/camera_shake.h"
#include "screens/post_process_control.h"

namespace qm {
namespace {

constexpr float kPowerArrivalInterval = 0.1f;  // seconds between the units of one drop
constexpr int kShakePowerLevel = 2;            // at or below: shake and vibrate
constexpr float kBeamParticlesPerUnit = 25;    // per world unit of half the beam's length
constexpr int kPickupLineFrames = 10;          // long enough for the drops to see it
constexpr int kHyperSpeedPoints = 1000;
constexpr float kTrailProbe = 0.02f;   // world units below the trail point
constexpr float kTrailLift = 0.0075f;  // lifts a contact just below a pixel line onto it
constexpr int kTrailPixelsPerStep = 5;

// Null without a game manager or without a button on it, so callers test the result before using
// it.
HyperSpeedUI* HyperSpeedButton() {
  GameManager* game = GameManager::instance.get();
  return game ? game->hyperSpeedButton : nullptr;
}

}  // namespace

// ------------------------------------------------------------------------------- power

void Player::AddPower(int power) { StartRoutine(AddPowerRoutine(power)); }

// The wait follows each unit, so a drop of 3 adds its units at about 0, 0.1 and 0.2 s after the
// routine starts. Units that reach a full stack are lost, as AddPower returns at once.
Routine Player::AddPowerRoutine(int power) {
  for (int i = 0; i < power; ++i) {
    AddPower();
    co_await WaitForSeconds{kPowerArrivalInterval};
  }
}

void Player::AddPower() {
  // Leaving here at a full stack also keeps the button and the blinking below to the one unit that
  // fills it, instead of starting them again at each later unit.
  if (m_PowerLevel == maxPowerLevel) return;
  m_PowerLevel = mathf::Clamp(m_PowerLevel + 1, 0, maxPowerLevel);
  PlayOneShotSound("PowerBarUp", 1.0f + 0.05f * float(m_PowerLevel));
  if (m_PowerBar) m_PowerBar->SetPowerLevel(m_PowerLevel);
  if (m_PowerLevel == maxPowerLevel) {
    if (HyperSpeedUI* button = HyperSpeedButton()) button->ShowButton();
    if (m_PowerBar) m_PowerBar->SetAnimationState(true);
  }
}

// Takes power units, stopping at zero, and gives the signs of a loss. A free tutorial teleport and
// an empty stack leave before any of them, so callers may charge without checking the level first.
void Player::RemovePower(int power) {
  if (tutorialSave || m_PowerLevel == 0) return;
  m_PowerLevel = mathf::Clamp(m_PowerLevel - power, 0, maxPowerLevel);
  // The emptier the stack, the lower and louder.
  if (AudioManager* audio = AudioManager::instance.get()) {
    // With a stack of 10, a loss down to 2 passes 1.6 and 2.6, a loss down to 9 passes 1.95 and
    // 1.2.
    audio->PlayOneSHot("PowerBarUp", 1.5f + 0.05f * float(m_PowerLevel),
                       1.0f + 0.2f * float(maxPowerLevel - m_PowerLevel));
  }
  if (m_PowerBar) m_PowerBar->SetPowerLevel(m_PowerLevel);
  if (!hyperspeedActive && postProcessControl) postProcessControl->ActivateColorAdjust();
  if (m_PowerBar) m_PowerBar->SetAnimationState(false);
  if (HyperSpeedUI* button = HyperSpeedButton()) button->HideButton();
  if (m_PowerLevel > kShakePowerLevel) return;
  if (cameraShake) cameraShake->ShakeElapsedTime = cameraShake->ShakeDuration;
  const SettingsStore* store = engine().GetService<SettingsStore>();
  // Exactly 1 is on, as the settings menu shows it.
  const bool vibration = !store || store->GetInt(keys::kVibration, 1) == 1;
  if (Device* device = engine().GetService<Device>(); device && vibration) device->Vibrate();
}

Object* Player::PowerBarPosition() const {
  return m_PowerBar ? &m_PowerBar->GetTransform() : nullptr;
}

// ---------------------------------------------------------------------------- teleport

void Player::TeleportStart(Vec3 startPos, Vec3 endPos) {
  if (m_PowerLevel <= 0 && !tutorialSave) return;
  TeleportParticles(startPos, endPos);
  StartRoutine(TeleportPickupLine(startPos, endPos));
  // Counting from now gives the first TeleportCost seconds before TeleportActive takes a unit; a
  // stale time would charge on the next call.
  m_TeleportTimer = engine().time();
  m_TeleportActive = true;
  ++teleports_;
  PlaySound("TeleportActivation", engine().random().Range(0.9f, 2.1f));
  PlaySound("TeleportationActive");
  if (teleportBeamParticles) teleportBeamParticles->Play();
  if (crown) crown->HideCrown();
  TogglePlayerVisibility(false);
  transform().SetPosition(endPos);
}

// Moves the hidden glimmet and charges for the time held, at most one unit a call. The empty check
// precedes the charge, so the call that takes the last unit still moves it and the next one ends
// the teleport.
void Player::TeleportActive(Vec3 pos) {
  if (m_PowerLevel == 0 && !tutorialSave) {
    TeleportToPosition();
    return;
  }
  const float now = engine().time();
  if (now - m_TeleportTimer > TeleportCost) {
    RemovePower(1);
    // Restarting from now drops the overshoot: with a cost of 0.5 s and a charge made at 0.52 s,
    // the next is due after 1.02 s.
    m_TeleportTimer = now;
  }
  transform().SetPosition({pos.x, pos.y, transform().position().z});
}

// The position is ignored: the glimmet comes out where the last move left it.
void Player::TeleportToPosition(Vec3 /*position*/) { TeleportToPosition(); }

void Player::TeleportToPosition() {
  StopSound("TeleportationActive");
  PlaySound("TeleportationEnd");
  m_TeleportActive = false;
  TogglePlayerVisibility(true);
  // The closing unit comes on top of those taken while holding: two charges on the way make three
  // in all. With the stack already empty it costs nothing.
  RemovePower(1);
  if (teleportEndBurst) teleportEndBurst->Play();
  if (teleportBeamParticles) teleportBeamParticles->Stop();
  if (crown) crown->ShowCrown();
  StuckInGroundCheck();
}

void Player::TeleportParticles(Vec3 startPos, Vec3 endPos) {
  if (!teleportLine) return;
  const Vec3 from{startPos.x, startPos.y, 0};
  const Vec3 to{endPos.x, endPos.y, 0};
  const float half = Vec3::Distance(from, to) * 0.5f;
  const Vec3 middle = (from + to) * 0.5f;
  Transform& line = teleportLine->transform();
  line.SetPosition(middle);
  line.SetRotation(mathf::LookRotation(to - middle));
  teleportLine->SetShapeRadius(half);
  // The line is centred between its ends, so points 4 units apart give a radius of 2 and a burst
  // of 50 particles.
  teleportLine->SetBurst(0, {0, int(half * kBeamParticlesPerUnit)});
  if (teleportLine->isPlaying()) teleportLine->Stop();
  teleportLine->Play();
}

Routine Player::TeleportPickupLine(Vec3 startPos, Vec3 endPos) {
  if (!teleportPickupLine) co_return;
  Object& line = *teleportPickupLine;
  line.SetActive(true);
  startPos.z = 0;
  endPos.z = 0;
  line.transform().SetPosition(startPos);
  // The line's art is one pixel along its y axis, its pivot at the start end.
  const Vec3 path = endPos - startPos;
  line.transform().SetLocalScale({10, path.Length() * kPixelsPerWorldUnit, 1});
  // Turns the y axis onto the path: a path straight to the right, (1, 0), gives atan2(-1, 0), or
  // -90 degrees.
  const float degrees = std::atan2(-path.x, path.y) * mathf::kRad2Deg;
  line.transform().SetRotation(Quat::Euler(0, 0, degrees));
  for (int i = 1; i <= kPickupLineFrames; ++i) co_await EndOfFrame{};
  line.SetActive(false);
}

void Player::TutorialSave() {
  const LevelManager* level = LevelManager::instance.get();
  if (!level) return;
  const Vec3 target = level->transform().position();
  // The flag must span both calls: it lets TeleportStart run on an empty stack and makes the
  // RemovePower at the end return without a charge.
  tutorialSave = true;
  TeleportStart(transform().position(), target);
  transform().SetPosition(target);
  TeleportToPosition();
  tutorialSave = false;
}

// --------------------------------------------------------------------------- hyper speed

void Player::ActivateHyperSpeed(Vec3 camPos) {
  hyperspeedActive = true;
  hyperSpeedEndTime = engine().time() + hyperSpeedDuration;
  ++hyperSpeeds_;
  transform().SetLocalPosition({camPos.x, camPos.y, transform().position().z});
  PlaySound("Hyperspeed");
  PlaySound("TeleportationActive");
  if (teleportBeamParticles) teleportBeamParticles->Play();
  if (crown) crown->HideCrown();
  TogglePlayerVisibility(false);
  if (hyperSpeedTimeBar) {
    hyperSpeedTimeBar->ShowBar();
    hyperSpeedTimeBar->SetBarLength(1);
  }
}

// Bobs the glimmet, charges for the time and ends the ride when it is up. Running out of power
// does not end it, since RemovePower does nothing at zero; in here the clock decides.
void Player::HyperSpeedActive() {
  const float now = engine().time();
  const Vec3 p = transform().position();
  // Height runs between 0 and hyperSpeedYMoveDistance in world space, whatever height the ride
  // started at: with speed 2 and distance 1, it climbs for half a second and sinks for the next.
  transform().SetPosition(
      {p.x, mathf::PingPong(hyperSpeedYMoveSpeed * now, hyperSpeedYMoveDistance), p.z});
  hyperSpeedCostTimer += engine().deltaTime();
  if (hyperSpeedCostTimer > hyperSpeedCostInterval) {
    hyperSpeedCostTimer = 0;
    RemovePower(1);
  }
  if (hyperSpeedTimeBar)
    hyperSpeedTimeBar->SetBarLength((hyperSpeedEndTime - now) / hyperSpeedDuration);
  if (now > hyperSpeedEndTime) DeactivateHyperSpeed();
}

void Player::DeactivateHyperSpeed() {
  if (GameManager* game = GameManager::instance.get()) {
    game->AddPoints(kHyperSpeedPoints);
    game->PointsGainedOnScreen(kHyperSpeedPoints, transform().position());
  }
  hyperspeedActive = false;
  if (LevelManager* level = LevelManager::instance.get()) level->SetDefaultLevelSpeed();
  StopSound("TeleportationActive");
  TogglePlayerVisibility(true);
  if (teleportEndBurst) teleportEndBurst->Play();
  if (teleportBeamParticles) teleportBeamParticles->Stop();
  if (crown) crown->ShowCrown();
  StuckInGroundCheck();
  if (hyperSpeedTimeBar) hyperSpeedTimeBar->HideBar();
  m_TeleportActive = false;
}

// ---------------------------------------------------------------------------------- trail

void Player::TrailPixelGeneration() {
  const Vec3 offset = trailStartPos ? trailStartPos->transform().localPosition() : Vec3{};
  const Vec3 p = transform().position() + offset;
  trailPixelPlacement = {SnapToPixel(p.x), p.y, p.z};
  // No trail while rising in a spin.
  if (!onGround && attacking) {
    lastTrailPixelPlacement = trailPixelPlacement;
    return;
  }
  const PhysicsWorld* world = engine().FindSceneService<PhysicsWorld>();
  const auto hit =
      world ? world->Raycast(p.xy(), {0, -1}, kTrailProbe, TrailLayerCheck) : std::nullopt;
  if (hit && trailParticles) {
    lastTrailPixelPlacement.y = SnapToPixel(hit->point.y + kTrailLift);
    for (int i = 0; i < kTrailPixelsPerStep; ++i) {
      // Fills the gap from the last point, one pixel each round: an advance of 3 pixels lays 3,
      // one of 8 lays 5 and leaves 3 bare.
      if (lastTrailPixelPlacement.x >= trailPixelPlacement.x) break;
      lastTrailPixelPlacement.x += kWorldUnitsPerPixel;
      if (TrailPixel* pixel = trailParticles->GetObject().GetComponent<TrailPixel>()) {
        pixel->StartTrail(lastTrailPixelPlacement);
      }
    }
  }
  // Set with or without ground below, so a gap in the ground is not bridged on landing and pixels
  // over the cap are not made up later.
  lastTrailPixelPlacement = trailPixelPlacement;
}

}  // namespace qm
