/*
 * Turns a JSON list of timed input events into calls on Input, and writes recorded input back out
 * as such a list. Load passes a file's text to Parse, which checks the entries in order and either
 * returns a script sorted by frame or fails as a whole with a reason. Feed then walks a cursor
 * through the sorted entries as frames go by, while FrameTime looks up durations that are stored
 * apart from the events. The recorder stamps entries with the frame of the latest BeginFrame, so
 * that call comes before the frame's events. It holds either the whole session or a recent stretch
 * in a ring, and ToJson renumbers the frames from the first entry held.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace qm {
namespace {

// The caller that asks for the reason reports it (the program prints its one line); the log
// gets it only when nobody asked.
std::optional<InputScript> Fail(std::string* error, const std::string& message) {
  if (error) {
    *error = message;
  } else {
    Log::Error("input", message);
  }
  return std::nullopt;
}

}  // namespace

std::optional<InputScript> InputScript::Load(const std::string& path, std::string* error) {
  // Binary mode leaves the bytes as they are on disk, so the byte offset in a parse error matches
  // the file.
  std::ifstream in(path, std::ios::binary);
  if (!in) return Fail(error, path + ": cannot open the input script");
  std::ostringstream text;
  text << in.rdbuf();
  return Parse(text.str(), path, error);
}

std::optional<InputScript> InputScript::Parse(std::string_view json, const std::string& source,
                                              std::string* error) {
  nlohmann::json doc;
  try {
    doc = nlohmann::json::parse(json);
  } catch (const nlohmann::json::parse_error& e) {
    // The library reports where through its exception; it goes no further than here.
    return Fail(error, source + ": not valid JSON at byte " + std::to_string(e.byte));
  } catch (const nlohmann::json::exception&) {
    // A number too large for a double (1e400) is the library's only other complaint.
    return Fail(error, source + ": a number is too large");
  }
  if (!doc.is_array()) return Fail(error, source + ": expected a list of entries");
  InputScript script;
  // An upper bound: frameTime entries count towards doc.size() but take no slot in entries_.
  script.entries_.reserve(doc.size());
  for (size_t i = 0; i < doc.size(); ++i) {
    const nlohmann::json& item = doc[i];
    const std::string where = source + ": entry " + std::to_string(i);
    if (!item.is_object()) return Fail(error, where + ": expected an object");
    // Null stands for both a missing key and a value of the wrong type, so one message at the
    // caller covers the two. The pointer leads into doc, which outlives the loop.
    auto number = [&](const char* key) -> const nlohmann::json* {
      auto it = item.find(key);
      return it != item.end() && it->is_number() ? &*it : nullptr;
    };
    InputScriptEntry e;
    const nlohmann::json* frame = number("frame");
    // A float such as 3.0 is refused, since the library does not count it as an integer. A value
    // above the int64_t range turns negative in the cast and is refused too: 18446744073709551615
    // reads as -1.
    if (!frame || !frame->is_number_integer() || frame->get<int64_t>() < 0) {
      return Fail(error, where + ": \"frame\" must be a whole number of 0 or more");
    }
    e.frame = frame->get<uint64_t>();
    auto text = [&](const char* key) -> std::optional<std::string> {
      auto it = item.find(key);
      if (it == item.end() || !it->is_string()) return std::nullopt;
      return it->get<std::string>();
    };
    auto flag = [&](const char* key) -> std::optional<bool> {
      auto it = item.find(key);
      if (it == item.end() || !it->is_boolean()) return std::nullopt;
      return it->get<bool>();
    };
    // The result is the complaint, so nullopt means success. On success e.position has been filled
    // in as a side effect.
    auto point = [&]() -> std::optional<std::string> {
      const nlohmann::json* x = number("x");
      const nlohmann::json* y = number("y");
      if (!x || !y) return where + ": \"x\" and \"y\" must be numbers (screen pixels)";
      const double px = x->get<double>();
      const double py = y->get<double>();
      // Screens are far smaller; beyond this a float could not even hold the value.
      constexpr double kFarthest = 1e7;
      // The check runs on the doubles, before the narrowing, because casting something like 1e300
      // to float is undefined behaviour. Written as !(a <= b) it would also refuse NaN, for which
      // the comparison is false.
      if (!(std::fabs(px) <= kFarthest) || !(std::fabs(py) <= kFarthest)) {
        return where + ": \"x\" and \"y\" must be finite screen pixels";
      }
      e.position = {static_cast<float>(px), static_cast<float>(py)};
      if (mathf::IsBad(e.position.x) || mathf::IsBad(e.position.y)) {
        return where + ": \"x\" and \"y\" must be finite";
      }
      return std::nullopt;
    };
    // Wheel entries share the "phase" key with finger entries, so they are picked out first; the
    // finger branch at the bottom would refuse "wheel" as an unknown phase. A phase that is not a
    // text compares unequal here and falls through.
    if (auto phase = item.find("phase"); phase != item.end() && *phase == "wheel") {
      const nlohmann::json* notches = number("notches");
      const nlohmann::json* x = number("x");
      const nlohmann::json* y = number("y");
      if (!notches || !x || !y) {
        return Fail(error, where + ": a wheel entry needs \"notches\", \"x\" and \"y\" (numbers)");
      }
      e.kind = ScriptEventKind::Wheel;
      e.value = notches->get<float>();
      e.position = {x->get<float>(), y->get<float>()};
      if (mathf::IsBad(e.value) || e.value == 0 || mathf::IsBad(e.position.x) ||
          mathf::IsBad(e.position.y)) {
        return Fail(error,
                    where + ": \"notches\" must be finite and not 0, \"x\" and \"y\" finite");
      }
      script.entries_.push_back(e);
      continue;
    }
    // The order of these branches decides what an entry with several of the keys becomes:
    // frameTime beats focus, then key, button, axis and mouse. An entry with none of them is read
    // as a finger.
    if (item.contains("frameTime")) {
      const nlohmann::json* t = number("frameTime");
      e.kind = ScriptEventKind::FrameTime;
      e.value = t ? t->get<float>() : -1;
      if (!t || mathf::IsBad(e.value) || e.value < 0 || e.value > 1) {
        return Fail(error, where + ": \"frameTime\" must be seconds from 0 to 1");
      }
      // The -1 marks frames without a time of their own, which FrameTime reports as nullopt. If
      // the first time given is for frame 3, the list grows to four slots and 0 to 2 hold -1.
      if (script.frameTimes_.size() <= e.frame) script.frameTimes_.resize(e.frame + 1, -1.0f);
      // A later entry for the same frame replaces the earlier one, as the list holds one time per
      // frame.
      script.frameTimes_[e.frame] = e.value;
      continue;  // not an event
    } else if (item.contains("focus")) {
      const auto f = flag("focus");
      if (!f) return Fail(error, where + ": \"focus\" must be true or false");
      e.kind = ScriptEventKind::Focus;
      e.down = *f;
    } else if (item.contains("key") || item.contains("button")) {
      const bool isKey = item.contains("key");
      const auto name = text(isKey ? "key" : "button");
      const auto down = flag("down");
      if (isKey) {
        const auto key = name ? KeyFromName(*name) : std::nullopt;
        if (!key) return Fail(error, where + ": \"key\" must name a key, such as \"Space\"");
        e.kind = ScriptEventKind::Key;
        // The finger field doubles as the key here, and as the pad button or axis below. Feed and
        // Write cast it back according to kind, so a change to how it is stored has to be made in
        // all three places.
        e.finger = static_cast<int>(*key);
      } else {
        const auto button = name ? GamepadButtonFromName(*name) : std::nullopt;
        if (!button)
          return Fail(error, where + ": \"button\" must name a pad button, such as \"A\"");
        e.kind = ScriptEventKind::PadButton;
        e.finger = static_cast<int>(*button);
      }
      if (!down) return Fail(error, where + ": \"down\" must be true or false");
      e.down = *down;
    } else if (item.contains("axis")) {
      const auto name = text("axis");
      const auto axis = name ? GamepadAxisFromName(*name) : std::nullopt;
      if (!axis)
        return Fail(error,
                    where + ": \"axis\" must be \"LeftX\", \"LeftY\", \"RightX\" or \"RightY\"");
      const nlohmann::json* v = number("value");
      e.kind = ScriptEventKind::PadAxis;
      e.finger = static_cast<int>(*axis);
      e.value = v ? v->get<float>() : 2;
      if (!v || mathf::IsBad(e.value) || e.value < -1 || e.value > 1) {
        return Fail(error, where + ": \"value\" must be a number from -1 to 1");
      }
    } else if (item.contains("mouse")) {
      const auto m = text("mouse");
      // A missing or non-text value leaves m empty. An empty optional equals no string, so it
      // drops through to the error below.
      if (m == "down" || m == "up") {
        e.kind = ScriptEventKind::Mouse;
        e.down = m == "down";
      } else if (m == "move") {
        e.kind = ScriptEventKind::MouseMove;
      } else {
        return Fail(error, where + ": \"mouse\" must be \"down\", \"up\" or \"move\"");
      }
      if (auto bad = point()) return Fail(error, *bad);
    } else {
      const nlohmann::json* finger = number("finger");
      // The range is tested on 64 bits first, so the later get<int>() cannot cut off a large value
      // and let it pass as a small one.
      if (!finger || !finger->is_number_integer() || finger->get<int64_t>() < 0 ||
          finger->get<int64_t>() > 1000) {
        return Fail(error, where + ": \"finger\" must be a whole number from 0 to 1000");
      }
      e.finger = finger->get<int>();
      auto phase = item.find("phase");
      if (phase == item.end() || !phase->is_string()) {
        return Fail(error, where + ": \"phase\" must be \"down\", \"move\" or \"up\"");
      }
      const std::string p = phase->get<std::string>();
      if (p == "down") {
        e.action = FingerAction::Down;
      } else if (p == "move") {
        e.action = FingerAction::Move;
      } else if (p == "up") {
        e.action = FingerAction::Up;
      } else if (p == "cancel") {
        // A cancel carries no position. Changing the kind here is what makes the check below skip
        // "x" and "y".
        e.kind = ScriptEventKind::FingerCancel;
        e.action = FingerAction::Up;
      } else {
        return Fail(error,
                    where + ": \"phase\" must be \"down\", \"move\" or \"up\", not \"" + p + "\"");
      }
      // No branch above assigns ScriptEventKind::Finger, so this test relies on it being the kind
      // a new entry starts with.
      if (e.kind == ScriptEventKind::Finger) {
        if (auto bad = point()) return Fail(error, *bad);
      }
    }
    script.entries_.push_back(e);
  }
  // The sort must be stable: a down and an up on the same frame have to reach Input in the order
  // they were written. The script may therefore list its frames in any order.
  std::stable_sort(
      script.entries_.begin(), script.entries_.end(),
      [](const InputScriptEntry& a, const InputScriptEntry& b) { return a.frame < b.frame; });
  return script;
}

// The cursor next_ moves forward and is not rewound. With entries at frames 2, 5, 5 and 9, Feed(5)
// delivers the first three, a following Feed(4) delivers nothing, and Feed(9) delivers the last.
void InputScript::Feed(Input& input, uint64_t frameNumber) {
  // Entries of frames that were skipped still go in, late rather than never.
  while (next_ < entries_.size() && entries_[next_].frame <= frameNumber) {
    const InputScriptEntry& e = entries_[next_++];
    switch (e.kind) {
      case ScriptEventKind::Finger:
        input.FeedFinger(e.finger, e.action, e.position);
        break;
      case ScriptEventKind::FingerCancel:
        input.FeedFingerCanceled(e.finger);
        break;
      case ScriptEventKind::Mouse:
        input.FeedMouseButton(e.down, e.position);
        break;
      case ScriptEventKind::MouseMove:
        input.FeedMouseMove(e.position);
        break;
      case ScriptEventKind::Key:
        input.FeedKey(static_cast<Key>(e.finger), e.down);
        break;
      case ScriptEventKind::PadButton:
        input.FeedGamepadButton(static_cast<GamepadButton>(e.finger), e.down);
        break;
      case ScriptEventKind::PadAxis:
        input.FeedGamepadAxis(static_cast<GamepadAxis>(e.finger), e.value);
        break;
      case ScriptEventKind::Focus:
        input.FeedFocus(e.down);
        break;
      // Parse keeps frame times out of entries_, so this case merely completes the switch.
      case ScriptEventKind::FrameTime:
        break;
      case ScriptEventKind::Wheel:
        input.FeedMouseWheel(e.value, e.position);
        break;
    }
  }
}

// nullopt covers frames past the last time given as well as gaps marked with -1. A time of 0 is a
// real value and is returned.
std::optional<float> InputScript::FrameTime(uint64_t frameNumber) const {
  if (frameNumber >= frameTimes_.size() || frameTimes_[frameNumber] < 0) return std::nullopt;
  return frameTimes_[frameNumber];
}

// ---------------------------------------------------------------------------------- recorder

namespace {

constexpr size_t kRecordReserve = size_t(1) << 16;  // entries, room for minutes of play
// Spread over those 30 s, 65536 entries leave room for about 2184 a second, frame marks included.
constexpr size_t kRingEntries = size_t(1) << 16;    // 30 s of frames and a busy mouse

// The frame is a separate argument because ToJson renumbers it. Names and keys must stay the ones
// Parse looks for, and since the text is joined without escaping, key, button and axis names must
// hold no quotes or backslashes.
void Write(std::ostringstream& out, const InputScriptEntry& e, uint64_t frame) {
  out << "  {\"frame\": " << frame << ", ";
  auto xy = [&] { out << ", \"x\": " << e.position.x << ", \"y\": " << e.position.y; };
  auto down = [&] { out << ", \"down\": " << (e.down ? "true" : "false"); };
  switch (e.kind) {
    case ScriptEventKind::Finger:
      out << "\"finger\": " << e.finger << ", \"phase\": \""
          << (e.action == FingerAction::Down   ? "down"
              : e.action == FingerAction::Move ? "move"
                                               : "up")
          << "\"";
      xy();
      break;
    case ScriptEventKind::FingerCancel:
      out << "\"finger\": " << e.finger << ", \"phase\": \"cancel\"";
      break;
    case ScriptEventKind::Wheel:
      out << "\"phase\": \"wheel\", \"notches\": " << e.value;
      xy();
      break;
    case ScriptEventKind::Mouse:
      out << "\"mouse\": \"" << (e.down ? "down" : "up") << "\"";
      xy();
      break;
    case ScriptEventKind::MouseMove:
      out << "\"mouse\": \"move\"";
      xy();
      break;
    case ScriptEventKind::Key:
      out << "\"key\": \"" << KeyName(static_cast<Key>(e.finger)) << "\"";
      down();
      break;
    case ScriptEventKind::PadButton:
      out << "\"button\": \"" << GamepadButtonName(static_cast<GamepadButton>(e.finger)) << "\"";
      down();
      break;
    case ScriptEventKind::PadAxis:
      out << "\"axis\": \"" << GamepadAxisName(static_cast<GamepadAxis>(e.finger))
          << "\", \"value\": " << e.value;
      break;
    case ScriptEventKind::Focus:
      out << "\"focus\": " << (e.down ? "true" : "false");
      break;
    case ScriptEventKind::FrameTime:
      out << "\"frameTime\": " << e.value;
      break;
  }
  out << "}";
}

}  // namespace

// One of the two stores is used for the recorder's whole life. The ring gets its full size here
// because Add and DropOld take indexes modulo ring_.size(), which must not be 0.
InputRecorder::InputRecorder(bool keepAll, float keepSeconds)
    : keepAll_(keepAll), keepSeconds_(keepSeconds) {
  if (keepAll_) {
    all_.reserve(kRecordReserve);
  } else {
    ring_.resize(kRingEntries);
  }
}

void InputRecorder::BeginFrame(uint64_t frame, float frameSeconds) {
  // Set before Add, which stamps this number on whatever it stores. The time mark thus comes ahead
  // of the frame's events, and DropOld relies on finding it there.
  frame_ = frame;
  Add({.frame = frame, .kind = ScriptEventKind::FrameTime, .value = frameSeconds});
}

void InputRecorder::Add(InputScriptEntry e) {
  e.frame = frame_;
  if (keepAll_) {
    all_.push_back(e);
    return;
  }
  if (count_ == ring_.size()) {  // full: the oldest goes
    // ringSeconds_ is the sum of the time marks now in the ring, so a mark that leaves must take
    // its share along.
    if (ring_[head_].kind == ScriptEventKind::FrameTime) ringSeconds_ -= ring_[head_].value;
    head_ = (head_ + 1) % ring_.size();
    --count_;
  }
  // The next free slot lies count_ places after the oldest and wraps at the end: with head_ at
  // 65535 and two entries held, in slots 65535 and 0, the new one goes to slot 1.
  ring_[(head_ + count_) % ring_.size()] = e;
  ++count_;
  if (e.kind == ScriptEventKind::FrameTime) {
    ringSeconds_ += e.value;
    DropOld();
  }
}

void InputRecorder::DropOld() {
  // Whole frames leave from the front while the rest still covers the time kept.
  while (count_ > 0) {
    const InputScriptEntry& front = ring_[head_];
    // With 30 s to keep, 30.020 s held and frames of 0.016 s, the first frame goes because 30.004
    // remain; the next stays because 29.988 would be too little. The front can also be an event
    // whose time mark a full ring has already pushed out. Then nothing is dropped here, and
    // further overflow in Add clears it.
    if (front.kind != ScriptEventKind::FrameTime || ringSeconds_ - front.value < keepSeconds_)
      break;
    const uint64_t frame = front.frame;
    // The mark and the events that share its frame number leave together, so no event is left
    // behind without its frame time.
    while (count_ > 0 && ring_[head_].frame == frame) {
      if (ring_[head_].kind == ScriptEventKind::FrameTime) ringSeconds_ -= ring_[head_].value;
      head_ = (head_ + 1) % ring_.size();
      --count_;
    }
  }
}

std::string InputRecorder::ToJson() const {
  std::ostringstream out;
  // Nine significant digits are enough for a float to come back from text with exactly the same
  // value.
  out.precision(9);
  out << "[\n";
  const size_t n = size();
  // Frames are written relative to the first entry held, so a ring that starts at frame 1200
  // replays from 0 and its frame 1203 becomes 3. The subtraction is unsigned, so frame numbers
  // must not fall below the first one during a recording.
  const uint64_t first = n == 0 ? 0 : (keepAll_ ? all_.front().frame : RingAt(0).frame);
  for (size_t i = 0; i < n; ++i) {
    const InputScriptEntry& e = keepAll_ ? all_[i] : RingAt(i);
    Write(out, e, e.frame - first);
    // JSON allows no comma after the last element, hence the test for a following entry.
    out << (i + 1 < n ? ",\n" : "\n");
  }
  out << "]\n";
  return out.str();
}

bool InputRecorder::Save(const std::string& path, std::string* error) const {
  // Opening truncates, so an earlier recording at this path is gone from this point on, before the
  // new text is built.
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file << ToJson();
  if (!file) {
    if (error) *error = path + ": cannot write the recording";
    return false;
  }
  return true;
}

}  // namespace qm
