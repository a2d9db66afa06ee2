/*
 * Reads typed fields out of a parsed JSON object and checks JSON text before and during parsing.
 * The typed readers go through one lookup, note a problem under the field's prefixed name and
 * return an empty result, so a caller can read on and report the faults together. An empty result
 * alone does not tell an absent optional field from a wrong one; the shared problem list does.
 */
#include "request_fields.h"

namespace qm::backend {

// The prefix makes the name a path: with prefix "Statistics[2]." and name "Value" the message is
// filed under "Statistics[2].Value", after earlier ones for that field.
void RequestFields::Problem(std::string_view name, std::string message) {
  problems_[prefix_ + std::string(name)].push_back(std::move(message));
}

const nlohmann::json* RequestFields::Field(std::string_view name, bool required) {
  // On a JSON value that is not an object, find gives end(), so its required fields are reported
  // as missing. The pointer returned below points into the caller's document and is good only as
  // long as that stays unchanged.
  auto it = object_.find(name);
  if (it == object_.end() || it->is_null()) {
    if (required) Problem(name, "is required");
    return nullptr;
  }
  return &*it;
}

std::optional<std::string> RequestFields::String(std::string_view name, bool required) {
  const nlohmann::json* field = Field(name, required);
  if (field == nullptr) return std::nullopt;
  if (!field->is_string()) {
    Problem(name, "must be a string");
    return std::nullopt;
  }
  return field->get<std::string>();
}

std::optional<std::int64_t> RequestFields::Integer(std::string_view name, bool required,
                                                   std::int64_t min, std::int64_t max) {
  const nlohmann::json* field = Field(name, required);
  if (field == nullptr) return std::nullopt;
  const auto outOfRange = [&] {
    Problem(name, "must be an integer from " + std::to_string(min) + " to " + std::to_string(max));
    return std::nullopt;
  };
  if (field->is_number_unsigned()) {
    const auto value = field->get<std::uint64_t>();
    // Compared as unsigned before the cast: 18446744073709551615 cast first would turn into -1 and
    // could pass for a small number.
    if (value > static_cast<std::uint64_t>(max)) return outOfRange();
    return static_cast<std::int64_t>(value);
  }
  if (field->is_number_integer()) {
    const auto value = field->get<std::int64_t>();
    if (value < min || value > max) return outOfRange();
    return value;
  }
  // Fractions such as 1.5, strings and other types end here and get the same message as a number
  // out of range.
  return outOfRange();
}

std::optional<bool> RequestFields::Bool(std::string_view name, bool required) {
  const nlohmann::json* field = Field(name, required);
  if (field == nullptr) return std::nullopt;
  if (!field->is_boolean()) {
    Problem(name, "must be true or false");
    return std::nullopt;
  }
  return field->get<bool>();
}

const nlohmann::json* RequestFields::Object(std::string_view name, bool required) {
  const nlohmann::json* field = Field(name, required);
  if (field == nullptr) return nullptr;
  if (!field->is_object()) {
    Problem(name, "must be an object");
    return nullptr;
  }
  return field;
}

const nlohmann::json* RequestFields::Array(std::string_view name, bool required) {
  const nlohmann::json* field = Field(name, required);
  if (field == nullptr) return nullptr;
  if (!field->is_array()) {
    Problem(name, "must be an array");
    return nullptr;
  }
  return field;
}

// Parses only to learn the fault and throws the result away. The nesting check comes first, so a
// text that is too deep never reaches the parser.
std::string JsonProblem(std::string_view text) {
  if (const auto depth = NestingDepthOver(text, kMaxJsonDepth)) {
    return "byte " + std::to_string(*depth) + ": nested deeper than " +
           std::to_string(kMaxJsonDepth) + " levels";
  }
  try {
    const nlohmann::json parsed = nlohmann::json::parse(text);
  } catch (const nlohmann::json::parse_error& e) {
    std::string what = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag.
    if (const auto tag = what.find("] ");
        what.rfind("[json.", 0) == 0 && tag != std::string::npos) {
      what.erase(0, tag + 2);
    }
    return "byte " + std::to_string(e.byte) + ": " + what;
  } catch (const nlohmann::json::exception&) {
    // The library names the number it could not hold; its text stays out of the answer and logs.
    return "a number is too large to be held";
  }
  return {};
}

// Counts brackets outside strings without checking that they match: with limit 2, "[[[" gives 2,
// the offset of the third bracket. Unmatched closers can take the depth below zero, but the parser
// stops at such a closer anyway.
std::optional<std::size_t> NestingDepthOver(std::string_view text, int limit) {
  int depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      // Skips the escaped character, so that \" does not end the string and brackets after it are
      // not counted.
      if (c == '\\')
        ++i;
      else if (c == '"')
        inString = false;
    } else if (c == '"') {
      inString = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return i;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return std::nullopt;
}

std::optional<nlohmann::json> ParseRequestJson(std::string_view text) {
  if (NestingDepthOver(text, kMaxJsonDepth)) return std::nullopt;
  // Without exceptions a number too large for a double, like any other fault, gives a discarded
  // value; JsonProblem says which.
  nlohmann::json parsed = nlohmann::json::parse(text, nullptr, false);
  // A discarded value is not a JSON null: the text "null" parses and is returned as a null value.
  if (parsed.is_discarded()) return std::nullopt;
  return parsed;
}

std::optional<ProfileConstraints> ReadProfileConstraints(RequestFields& fields,
                                                         std::string_view name) {
  const nlohmann::json* object = fields.Object(name, false);
  if (object == nullptr) return std::nullopt;
  ErrorDetails unused;
  // The flags are read with a reader and problem list of their own, then refiled below through the
  // caller's reader, which adds its own prefix. A text in ShowAvatarUrl thus ends up under name +
  // ".ShowAvatarUrl".
  RequestFields flags(*object, unused);
  ProfileConstraints constraints;
  for (auto& [key, value] : object->items()) {
    const auto flag = flags.Bool(key, false);
    // A flag that is false, null or of the wrong type asks for nothing; a true one whose name does
    // not begin with "Show" is ignored.
    if (!flag || !*flag) continue;
    if (key == "ShowDisplayName")
      constraints.showDisplayName = true;
    else if (key == "ShowAvatarUrl")
      constraints.showAvatarUrl = true;
    else if (key.rfind("Show", 0) == 0)
      constraints.asksForMore = true;
  }
  for (auto& [key, texts] : unused) {
    for (auto& text : texts) fields.Problem(std::string(name) + "." + key, text);
  }
  return constraints;
}

}  // namespace qm::backend
