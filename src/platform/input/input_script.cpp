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
  script.entries_.reserve(doc.size());
  for (size_t i = 0; i < doc.size(); ++i) {
    const nlohmann::json& item = doc[i];
    const std::string where = source + ": entry " + std::to_string(i);
    if (!item.is_object()) return Fail(error, where + ": expected an object");
    auto number = [&](const char* key) -> const nlohmann::json* {
      auto it = item.find(key);
      return it != item.end() && it->is_number() ? &*it : nullptr;
    };
    InputScriptEntry e;
    const nlohmann::json* frame = number("frame");
    if (!frame || !frame->is_number_integer() || frame->get<int64_t>() < 0) {
      return Fail(error, where + ": \"frame\" must be a whole number of 0 or more");
    }
    e.frame = frame->get<uint64_t>();
    if (auto phase = item.find("phase"); phase != item.end() && *phase == "wheel") {
      const nlohmann::json* notches = number("notches");
      const nlohmann::json* x = number("x");
      const nlohmann::json* y = number("y");
      if (!notches || !x || !y) {
        return Fail(error, where + ": a wheel entry needs \"notches\", \"x\" and \"y\" (numbers)");
      }
      e.wheelNotches = notches->get<float>();
      e.position = {x->get<float>(), y->get<float>()};
      if (mathf::IsBad(e.wheelNotches) || e.wheelNotches == 0 || mathf::IsBad(e.position.x) ||
          mathf::IsBad(e.position.y)) {
        return Fail(error, where + ": \"notches\" must be finite and not 0, \"x\" and \"y\" finite");
      }
      script.entries_.push_back(e);
      continue;
    }
    const nlohmann::json* finger = number("finger");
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
    } else {
      return Fail(error,
                  where + ": \"phase\" must be \"down\", \"move\" or \"up\", not \"" + p + "\"");
    }
    const nlohmann::json* x = number("x");
    const nlohmann::json* y = number("y");
    if (!x || !y) return Fail(error, where + ": \"x\" and \"y\" must be numbers (screen pixels)");
    const double px = x->get<double>();
    const double py = y->get<double>();
    // Screens are far smaller; beyond this a float could not even hold the value.
    constexpr double kFarthest = 1e7;
    if (!(std::fabs(px) <= kFarthest) || !(std::fabs(py) <= kFarthest)) {
      return Fail(error, where + ": \"x\" and \"y\" must be finite screen pixels");
    }
    e.position = {static_cast<float>(px), static_cast<float>(py)};
    if (mathf::IsBad(e.position.x) || mathf::IsBad(e.position.y)) {
      return Fail(error, where + ": \"x\" and \"y\" must be finite");
    }
    script.entries_.push_back(e);
  }
  std::stable_sort(
      script.entries_.begin(), script.entries_.end(),
      [](const InputScriptEntry& a, const InputScriptEntry& b) { return a.frame < b.frame; });
  return script;
}

void InputScript::Feed(Input& input, uint64_t frameNumber) {
  // Entries of frames that were skipped still go in, late rather than never.
  while (next_ < entries_.size() && entries_[next_].frame <= frameNumber) {
    const InputScriptEntry& e = entries_[next_++];
    if (e.wheelNotches != 0) {
      input.FeedMouseWheel(e.wheelNotches, e.position);
    } else {
      input.FeedFinger(e.finger, e.action, e.position);
    }
  }
}

}  // namespace qm
