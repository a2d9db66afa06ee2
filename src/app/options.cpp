/*
 * Turns the command line into an Options value or one line of error text, and builds the help
 * text. ParseOptions walks the arguments once and fills a local Options; the first bad argument
 * ends the walk, so a caller gets finished options or an error, not a half-filled mix. The frame
 * limit on screenshots is checked after the walk, because it depends on options that may come in
 * any order.
 */
#include "app/options.h"

#include <array>
#include <charconv>
#include <cmath>
#include <sstream>
#include <string_view>

namespace qm::app {
namespace {

// The --frame-time error text spells this bound out as 0.0001, so the two change together.
constexpr float kMinFrameTime = 1e-4f;  // seconds

// Succeeds only when from_chars uses up the whole text: "12x" stops at the x and fails, as do ""
// and "+12". An unsigned T refuses "-1", and a number too large for T fails instead of wrapping.
template <class T>
bool ParseNumber(const std::string& text, T& out) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, out);
  return ec == std::errc() && ptr == end;
}

// The read must also reach the end of the text: "0.5" does, while "0.5s" stops short and fails.
bool ParseFloat(const std::string& text, float& out) {
  std::istringstream in(text);
  in >> out;
  return in && in.eof() && std::isfinite(out);
}

// Leaves out '/', '?', '#' and '@', which is how ValidBackendUrl turns away a path, query or user
// name. Colons and brackets are let in for ports and IPv6 hosts.
bool ValidHost(std::string_view host) {
  if (host.empty()) return false;
  for (const char c : host) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

bool ValidBackendUrl(const std::string& url) {
  std::string_view rest;
  bool plain = false;
  if (url.rfind("https://", 0) == 0) {
    rest = std::string_view(url).substr(8);
  } else if (url.rfind("http://", 0) == 0) {
    rest = std::string_view(url).substr(7);
    plain = true;
  } else {
    return false;
  }
  while (!rest.empty() && rest.back() == '/') rest.remove_suffix(1);
  if (!ValidHost(rest)) return false;  // a host and port only: no path, query or user
  if (!plain) return true;
  // Plain HTTP carries the session in the clear: only to this machine.
  const size_t colon = rest.rfind(':');
  // An IPv6 host has colons of its own, so it is cut at its bracket: "[::1]:8080" gives "[::1]",
  // and "localhost:8080" gives "localhost". Without a closing bracket npos + 1 wraps to 0, and the
  // empty host is refused.
  std::string_view host =
      rest.front() == '[' ? rest.substr(0, rest.find(']') + 1)
                          : rest.substr(0, colon == std::string_view::npos ? rest.size() : colon);
  return host == "localhost" || host == "[::1]" || host.rfind("127.", 0) == 0;
}

// The id becomes part of a host name, where a dot or slash would change the address.
bool ValidTitleId(const std::string& id) {
  if (id.empty() || id.size() > 32) return false;
  for (const char c : id) {
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  }
  return true;
}

// The limits and defaults quoted here are plain text, so a change to them in ParseOptions or
// Options has to be repeated by hand.
std::string Usage(std::string_view scenes) {
  return "Usage: quillmoor [options]\n"
         "  --headless             run without a window or sound device\n"
         "  --scene NAME           start in scene NAME (" +
         std::string(scenes) + ")\n" + R"(  --frames N             run N frames, then exit
  --seed N               seed of the game's random numbers (default 1)
  --frame-time S         seconds per frame in headless runs (default 1/60)
  --data-dir DIR         where settings and the local back-end live
                         (default $XDG_DATA_HOME/quillmoor)
  --input FILE           scripted input: a JSON list of entries, each with its "frame" and
                         touches {"finger":id,"phase":"down"|"move"|"up","x":px,"y":px},
                         keys {"key":"Space","down":true}, pad {"button":"A","down":true},
                         sticks {"axis":"LeftX","value":0.5}, {"mouse":"down","x":px,"y":px},
                         {"focus":false}, {"frameTime":s} (a recording: replayed as it ran);
                         headless without --frames: up to two seconds after its last
                         entry, and at least 600 frames
  --autoplay             a player substitute plays the run through touches
  --realtime             a headless run keeps to the clock instead of a fixed frame time
  --backend URL          the back-end to play on (https://…, or plain http:// to this machine
                         only); default: the local back-end in the data folder
  --title-id ID          a hosted title: the back-end at https://ID.playfabapi.com
  --summary              print one JSON line with the run's figures at exit
  --verbose              write the log's information lines to stderr too (default: warnings
                         and errors only)
  --window WxH           window size in pixels (default 1920x1080; also the headless screen)
  --fullscreen           start in fullscreen
  --safe-area L,T,R,B    pixels a phone's notch and rounded corners cut from the left, top,
                         right and bottom edges: the HUD and the menus keep out of them
  --screenshot FRAME:FILE  save what a player sees at frame FRAME as a PNG (repeatable)
  --audio-capture FILE   write the mixed sound of the run to a WAV file
  --record FILE          write every input event and frame length of the session to FILE,
                         which --input FILE replays (headless too) to the same run
  --quick-restart on|off   restart from the game-over screen in at most 1.5 s (default on)
  --reduce-flashing on|off a gentle tint instead of the colour flash (default off)
  --reduce-shake on|off    no camera shake (default off)
  --frame-rate-cap N     frames a second when vsync is off (0: the display's rate)
  --no-vsync             do not wait for the display; the frame-rate cap paces the game
                         (the four settings above are kept in the settings store)
  --help                 this text
)";
}

// Reading starts at index 0, so args must not include the program's name, which would be reported
// as an unknown option. When an option is repeated its last value counts, but --screenshot entries
// add up.
ParseResult ParseOptions(const std::vector<std::string>& args) {
  Options o;
  bool framesGiven = false;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i past the value so that the loop does not read it as an option. At the end of the
    // list it returns false and leaves out untouched.
    auto value = [&](std::string& out) -> bool {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    auto fail = [&](const std::string& why) { return ParseResult{std::nullopt, why}; };
    if (a == "--headless") {
      o.headless = true;
    } else if (a == "--summary") {
      o.summary = true;
    } else if (a == "--verbose") {
      o.verbose = true;
    } else if (a == "--fullscreen") {
      o.fullscreen = true;
    } else if (a == "--autoplay") {
      o.autoplay = true;
    } else if (a == "--no-vsync") {
      o.vsync = false;
    } else if (a == "--quick-restart" || a == "--reduce-flashing" || a == "--reduce-shake") {
      if (!value(v) || (v != "on" && v != "off")) return fail(a + " needs on or off");
      // The branch admits three names, so the last arm can only be --reduce-shake. Assigning
      // through the reference marks the optional as set, which keeps "off" distinct from not
      // given.
      std::optional<bool>& setting = a == "--quick-restart"     ? o.quickRestart
                                     : a == "--reduce-flashing" ? o.reduceFlashing
                                                                : o.reduceShake;
      setting = v == "on";
    } else if (a == "--frame-rate-cap") {
      int cap = 0;
      if (!value(v) || !ParseNumber(v, cap) || cap < 0 || cap > 1000) {
        return fail("--frame-rate-cap needs frames a second from 0 (the display's rate) to 1000");
      }
      o.frameRateCap = cap;
    } else if (a == "--safe-area") {
      std::array<int, 4> cut{};
      bool ok = value(v);
      size_t from = 0;
      // For "132,0,132,63" the commas are found at 3, 5 and 9, and the last field runs to the end
      // at 12. A fifth number would therefore land in the last field and fail to parse; with too
      // few, find returns npos and ok ends the loop.
      for (size_t k = 0; ok && k < cut.size(); ++k) {
        const size_t comma = k + 1 < cut.size() ? v.find(',', from) : v.size();
        ok = comma != std::string::npos && ParseNumber(v.substr(from, comma - from), cut[k]) &&
             cut[k] >= 0 && cut[k] <= 16384;
        from = comma + 1;
      }
      if (!ok) {
        return fail(
            "--safe-area needs LEFT,TOP,RIGHT,BOTTOM in pixels, 0 or more, for example "
            "132,0,132,63");
      }
      o.safeArea = cut;
    } else if (a == "--record") {
      if (!value(o.recordFile) || o.recordFile.empty()) return fail("--record needs a file name");
    } else if (a == "--realtime") {
      o.realtime = true;
    } else if (a == "--backend") {
      if (!value(o.backendUrl) || !ValidBackendUrl(o.backendUrl)) {
        return fail(
            "--backend needs https://HOST[:PORT] or http://127.0.0.1:PORT (plain http only to this "
            "machine)");
      }
    } else if (a == "--title-id") {
      if (!value(o.titleId) || !ValidTitleId(o.titleId)) {
        return fail(
            "--title-id needs the title's id: 1 to 32 letters and digits, for example 7F3A2");
      }
    } else if (a == "--help" || a == "-h") {
      // Parsing goes on, so a bad argument after --help still gives an error.
      o.help = true;
    } else if (a == "--scene") {
      if (!value(o.scene) || o.scene.empty()) return fail("--scene needs a scene name");
    } else if (a == "--frames") {
      if (!value(v) || !ParseNumber(v, o.frames) || o.frames < 0) {
        return fail("--frames needs a whole number of frames, 0 or more");
      }
      // The local flag decides on the 600-frame default after the loop; the one in Options lets a
      // caller tell a typed 600 from that default.
      framesGiven = true;
      o.framesGiven = true;
    } else if (a == "--seed") {
      if (!value(v) || !ParseNumber(v, o.seed)) return fail("--seed needs a whole number");
    } else if (a == "--frame-time") {
      // Below a tenth of a millisecond a run would take forever to reach its first second.
      if (!value(v) || !ParseFloat(v, o.frameTime) || o.frameTime < kMinFrameTime ||
          o.frameTime > 1) {
        return fail("--frame-time needs seconds between 0.0001 and 1, for example 0.0166667");
      }
    } else if (a == "--data-dir") {
      if (!value(o.dataDir) || o.dataDir.empty()) return fail("--data-dir needs a folder");
    } else if (a == "--input") {
      if (!value(o.inputFile) || o.inputFile.empty()) return fail("--input needs a JSON file");
    } else if (a == "--audio-capture") {
      if (!value(o.audioCapture) || o.audioCapture.empty()) {
        return fail("--audio-capture needs a WAV file name");
      }
    } else if (a == "--window") {
      const size_t x = value(v) ? v.find('x') : std::string::npos;
      // "1920x1080" splits at 4. A missing value arrives here as npos, and a second x falls into
      // the height text, which then fails to parse.
      if (x == std::string::npos || !ParseNumber(v.substr(0, x), o.windowWidth) ||
          !ParseNumber(v.substr(x + 1), o.windowHeight) || o.windowWidth < 16 ||
          o.windowHeight < 16 || o.windowWidth > 16384 || o.windowHeight > 16384) {
        return fail("--window needs WIDTHxHEIGHT in pixels, for example 1920x1080");
      }
      // Set even when the size equals the default: AddGameServices then leaves the stored window
      // place, scale and fullscreen choice aside.
      o.windowGiven = true;
    } else if (a == "--screenshot") {
      // Splits at the first colon, so the file name may hold more of them. "120:shot.png" gives
      // frame 120 and "shot.png"; "120:" has no name and is refused.
      const size_t colon = value(v) ? v.find(':') : std::string::npos;
      Screenshot s;
      if (colon == std::string::npos || !ParseNumber(v.substr(0, colon), s.frame) || s.frame < 1 ||
          colon + 1 >= v.size()) {
        return fail("--screenshot needs FRAME:FILE with FRAME 1 or more, for example 120:shot.png");
      }
      s.file = v.substr(colon + 1);
      o.screenshots.push_back(s);
    } else {
      return fail("unknown option '" + a + "' (see --help)");
    }
  }
  // A headless run with a script and no --frames plays the script out (see Run).
  if (!framesGiven && o.headless && o.inputFile.empty()) o.frames = 600;
  // Runs after the 600-frame default is in place, so a headless run without a script or --frames
  // refuses a screenshot at frame 601. Negative frames mean no known end, and nothing is refused.
  for (const Screenshot& s : o.screenshots) {
    if (o.frames >= 0 && s.frame > o.frames) {
      return {std::nullopt, "--screenshot " + std::to_string(s.frame) + ":" + s.file +
                                " comes after the run's last frame (" + std::to_string(o.frames) +
                                ")"};
    }
  }
  return {o, {}};
}

}  // namespace qm::app
