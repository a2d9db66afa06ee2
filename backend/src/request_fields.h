// Typed reading of a request body's fields; each problem is collected under the field's name so
// that one answer lists them all.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "api_error.h"

namespace qm::backend {

class RequestFields {
 public:
  // `prefix` names the object in messages, e.g. "Statistics[2]." for an array element.
  RequestFields(const nlohmann::json& object, ErrorDetails& problems, std::string prefix = {})
      : object_(object), problems_(problems), prefix_(std::move(prefix)) {}

  // A missing optional field (or a JSON null) is nullopt; a field of the wrong type is a problem.
  std::optional<std::string> String(std::string_view name, bool required);
  std::optional<std::int64_t> Integer(std::string_view name, bool required, std::int64_t min,
                                      std::int64_t max);
  std::optional<bool> Bool(std::string_view name, bool required);
  // The field as an object or array, or nullptr when absent or of the wrong type.
  const nlohmann::json* Object(std::string_view name, bool required);
  const nlohmann::json* Array(std::string_view name, bool required);

  void Problem(std::string_view name, std::string message);

 private:
  const nlohmann::json* Field(std::string_view name, bool required);

  const nlohmann::json& object_;
  ErrorDetails& problems_;
  std::string prefix_;
};

// Bodies and config files never need deeper nesting than this; deeper texts are refused before
// they are parsed.
constexpr int kMaxJsonDepth = 64;

// Where a text stops being JSON, e.g. "byte 17: syntax error ..."; empty when it parses.
[[nodiscard]] std::string JsonProblem(std::string_view text);
// The byte where `text` opens its (limit + 1)th nested array or object, if it does.
[[nodiscard]] std::optional<std::size_t> NestingDepthOver(std::string_view text, int limit);
// The parsed text, or nullopt for anything that is not JSON within the nesting limit (including
// numbers too large for a double). Never throws.
[[nodiscard]] std::optional<nlohmann::json> ParseRequestJson(std::string_view text);

// A PlayerProfileViewConstraints object. Clients may see a player's display name and avatar URL
// (the title's client profile options); asking for any other field is refused.
struct ProfileConstraints {
  bool showDisplayName = false;
  bool showAvatarUrl = false;
  bool asksForMore = false;  // a flag beyond the two above is true
};

// nullopt when the field is absent; problems are collected in `fields`.
[[nodiscard]] std::optional<ProfileConstraints> ReadProfileConstraints(RequestFields& fields,
                                                                       std::string_view name);

}  // namespace qm::backend
