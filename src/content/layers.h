// Physics layers and sorting layers of the game's scenes: numbers every builder shares.
#pragma once

namespace qm::content {

// Physics layers (0..31).
inline constexpr int kDefaultLayer = 0;
inline constexpr int kUiLayer = 5;
inline constexpr int kGroundLayer = 8;         // stage tiles the glimmet stands on
inline constexpr int kPlayerLayer = 9;         // the glimmet's colliders
inline constexpr int kCollectibleLayer = 10;   // water drops
inline constexpr int kStageTriggerLayer = 11;  // stage triggers ("StageTrigger")
inline constexpr int kZoneLayer = 12;          // the level manager's zone
inline constexpr int kTutorialLayer = 13;      // tutorial zones
inline constexpr int kParticleLayer = 14;      // slime and drip particles that hit the ground

// Sorting layers, back to front.
inline constexpr const char* kSortingLayers[] = {"Background",   "Parallax",  "Level",   "Default",
                                                 "Collectibles", "Player",    "Effects", "UI",
                                                 "Popup",        "Transition"};
// The run's HUD (score, power bar, hyper speed button and bars) draws at the back of the "UI"
// layer, so the name entry and the leaderboards, which open over a finished run from order -20
// up, cover it instead of showing the score through their corner.
inline constexpr int kHudSortingOrder = -40;

}  // namespace qm::content
