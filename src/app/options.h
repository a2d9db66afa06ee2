// The command line of `quillmoor`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qm::app {

struct Screenshot {
  int64_t frame = 0;
  std::string file;
};

struct Options {
  bool headless = false;
  std::string scene;    // empty: the game's first scene
  int64_t frames = -1;  // -1: run until the window closes (headless: 600)
  uint64_t seed = 1;
  float frameTime = 1.0f / 60;  // seconds per frame in headless runs
  std::string dataDir;          // empty: $XDG_DATA_HOME/quillmoor
  std::string inputFile;        // scripted touches
  bool summary = false;
  bool verbose = false;    // information lines on stderr too (the log's every level)
  int windowWidth = 1920;  // pixels; also the headless screen size
  int windowHeight = 1080;
  bool fullscreen = false;
  std::vector<Screenshot> screenshots;
  std::string audioCapture;  // WAV file of the mixed output
  bool autoplay = false;
  bool realtime = false;   // headless runs keep to the clock (60 frames a second)
  std::string backendUrl;  // a remote back-end; empty: the title id's, else the local one
  std::string titleId;     // a hosted title: https://ID.playfabapi.com
  bool help = false;
  bool framesGiven = false;  // --frames was on the command line
  bool windowGiven = false;  // --window was on the command line (else the size kept)
  std::string recordFile;    // --record: every input event and frame length of a session
  // Settings the command line sets (and the store keeps): unset = as stored.
  std::optional<bool> quickRestart;
  std::optional<bool> reduceFlashing;
  std::optional<bool> reduceShake;
  std::optional<int> frameRateCap;  // frames a second without vsync; 0 = the display's rate
  // --safe-area L,T,R,B: screen pixels a phone's notch and corners cut from each edge.
  std::optional<std::array<int, 4>> safeArea;
  bool vsync = true;
};

struct ParseResult {
  std::optional<Options> options;
  std::string error;  // one line for stderr when options is empty
};

ParseResult ParseOptions(const std::vector<std::string>& args);
// https to any host, plain http to this machine only; a host and port, nothing after.
bool ValidBackendUrl(const std::string& url);
bool ValidTitleId(const std::string& id);
// The help text; `scenes` names the scenes --scene accepts.
std::string Usage(std::string_view scenes);

}  // namespace qm::app
