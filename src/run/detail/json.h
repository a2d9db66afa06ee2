// A small JSON reader for the stage maps: the whole document into a tree of values, with the
// line and column of the first error. Numbers are doubles (exact for every integer a map holds,
// flipped tile ids included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qm::json {

enum class Kind { Null, Bool, Number, String, Array, Object };

class Value {
 public:
  Value() = default;

  Kind kind() const { return kind_; }
  bool isNull() const { return kind_ == Kind::Null; }
  bool isBool() const { return kind_ == Kind::Bool; }
  bool isNumber() const { return kind_ == Kind::Number; }
  bool isString() const { return kind_ == Kind::String; }
  bool isArray() const { return kind_ == Kind::Array; }
  bool isObject() const { return kind_ == Kind::Object; }

  bool asBool() const { return boolean_; }
  double asNumber() const { return number_; }
  const std::string& asString() const { return text_; }
  const std::vector<Value>& items() const { return items_; }
  const std::vector<std::pair<std::string, Value>>& members() const { return members_; }

  // The member of that name, or null when this is not an object or has none.
  const Value* Find(std::string_view key) const;

  static Value MakeBool(bool b);
  static Value MakeNumber(double d);
  static Value MakeString(std::string s);
  static Value MakeArray(std::vector<Value> items);
  static Value MakeObject(std::vector<std::pair<std::string, Value>> members);

 private:
  Kind kind_ = Kind::Null;
  bool boolean_ = false;
  double number_ = 0;
  std::string text_;
  std::vector<Value> items_;
  std::vector<std::pair<std::string, Value>> members_;
};

struct ParseError {
  int line = 1;    // 1-based
  int column = 1;  // 1-based, in bytes
  std::string message;
};

// The document, or nullopt with the first error in `error`.
[[nodiscard]] std::optional<Value> Parse(std::string_view text, ParseError* error = nullptr);

}  // namespace qm::json
