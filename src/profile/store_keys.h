// Every key the game keeps in the settings store, with the default a reader gets when the key
// is absent. Flags are integers 0 and 1.
#pragma once

namespace qm::keys {

inline constexpr char kLicenceAccepted[] = "UELA";  // int flag, default 0
inline constexpr char kHighscore[] = "highscore";   // int, default: the highscore held
inline constexpr char kOpenLeaderboardPickedUp[] = "OpenLeaderboardPickedUp";  // int, written only
inline constexpr char kGeneratedName[] = "GeneratedName";        // int flag, default 1
inline constexpr char kVibration[] = "Vibration";                // int flag, default 1
inline constexpr char kSwipeSensitivity[] = "SwipeSensitivity";  // float, default 0.25
inline constexpr char kUseCustomColors[] = "UseCustomColors";    // int flag, default 0
inline constexpr char kShellColor[] = "ShellColor";              // six hex digits, default "E64D17"
inline constexpr char kBodyColor[] = "BodyColor";                // six hex digits, default "3BE617"
inline constexpr char kShellHue[] = "ShellHue";                  // float, default 0
inline constexpr char kShellSat[] = "ShellSat";                  // float, default 0.9
inline constexpr char kShellVal[] = "ShellVal";                  // float, default 0.9
inline constexpr char kBodyHue[] = "BodyHue";                    // float, default 0
inline constexpr char kBodySat[] = "BodySat";                    // float, default 0.9
inline constexpr char kBodyVal[] = "BodyVal";                    // float, default 0.9
inline constexpr char kMasterVolume[] = "MasterVolume";          // float dB, default 0
inline constexpr char kSFXVolume[] = "SFXVolume";                // float dB, default 0
inline constexpr char kMusicVolume[] = "MusicVolume";            // float dB, default 0
inline constexpr char kInterfaceVolume[] = "InterfaceVolume";    // float dB, default 0
// The desktop game's own keys.
inline constexpr char kQuickRestart[] = "QuickRestart";      // int flag, default 1
inline constexpr char kReduceFlashing[] = "ReduceFlashing";  // int flag, default 0
inline constexpr char kReduceShake[] = "ReduceShake";        // int flag, default 0
inline constexpr char kFrameRateCap[] = "FrameRateCap";      // int frames a second, 0 = display's
inline constexpr char kWindowWidth[] = "WindowWidth";        // int pixels, 0 = not kept yet
inline constexpr char kWindowHeight[] = "WindowHeight";      // int pixels
inline constexpr char kWindowX[] = "WindowX";                // int pixels; absent: centred
inline constexpr char kWindowY[] = "WindowY";                // int pixels
inline constexpr char kFullscreen[] = "Fullscreen";          // int flag, default 0; F11 switches it
inline constexpr char kWindowScale[] = "WindowScale";  // int 3, 4 or 6 times 320x180; 0 = as left

inline constexpr float kDefaultSwipeSensitivity = 0.25f;
inline constexpr char kDefaultShellColor[] = "E64D17";
inline constexpr char kDefaultBodyColor[] = "3BE617";
inline constexpr float kDefaultSatVal = 0.9f;

}  // namespace qm::keys
