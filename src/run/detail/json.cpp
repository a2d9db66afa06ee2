/*
 * Turns JSON text into a tree of Value objects by recursive descent. Parse() runs a Parser, whose
 * ParseValue() picks a branch by the next character and is called again from ParseObject() and
 * ParseArray() for nested values. The parsing methods share the cursor pos_ and on success leave
 * it just past what they consumed. A failure is recorded by Fail() and travels up as an empty
 * optional, so no partial tree is returned.
 */
#include "run/detail/json.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace qm::json {

// Searches in document order, so for {"a":1,"a":2} the first value, 1, is found. The pointer
// refers into this Value and must not outlive it.
const Value* Value::Find(std::string_view key) const {
  if (kind_ != Kind::Object) return nullptr;
  for (const auto& [name, value] : members_) {
    if (name == key) return &value;
  }
  return nullptr;
}

// The factories fill only the field that belongs to their kind; the others keep their defaults, so
// asNumber() on a string reads 0.
Value Value::MakeBool(bool b) {
  Value v;
  v.kind_ = Kind::Bool;
  v.boolean_ = b;
  return v;
}
Value Value::MakeNumber(double d) {
  Value v;
  v.kind_ = Kind::Number;
  v.number_ = d;
  return v;
}
Value Value::MakeString(std::string s) {
  Value v;
  v.kind_ = Kind::String;
  v.text_ = std::move(s);
  return v;
}
Value Value::MakeArray(std::vector<Value> items) {
  Value v;
  v.kind_ = Kind::Array;
  v.items_ = std::move(items);
  return v;
}
Value Value::MakeObject(std::vector<std::pair<std::string, Value>> members) {
  Value v;
  v.kind_ = Kind::Object;
  v.members_ = std::move(members);
  return v;
}

namespace {

// Deep enough for any map, shallow enough that a hostile file cannot exhaust the stack.
constexpr int kMaxDepth = 64;

// Good for one document: the cursor and the first error are never reset. The text is viewed, not
// copied, so it must stay alive while parsing.
class Parser {
 public:
  explicit Parser(std::string_view text) : text_(text) {}

  // Space may surround the single value, but other text after it, as in "1 2", discards the value
  // already parsed. `error` may be null and is written only on failure.
  std::optional<Value> Document(ParseError* error) {
    SkipSpace();
    std::optional<Value> v = ParseValue(0);
    if (v) {
      SkipSpace();
      if (pos_ != text_.size()) {
        v.reset();
        Fail("unexpected text after the document");
      }
    }
    if (!v && error) *error = error_;
    return v;
  }

 private:
  bool AtEnd() const { return pos_ >= text_.size(); }
  // The end reads as '\0', which matches none of the characters the callers test for, so they need
  // no end check of their own.
  char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

  // Counts line and column from the start of the text up to pos_, so the cursor must stand on the
  // offending character before the call. Later errors are dropped, which keeps the first and most
  // precise one.
  void Fail(std::string message) {
    if (failed_) return;
    failed_ = true;
    int line = 1, column = 1;
    for (size_t i = 0; i < pos_ && i < text_.size(); ++i) {
      if (text_[i] == '\n') {
        ++line;
        column = 1;
      } else {
        ++column;
      }
    }
    error_ = {line, column, std::move(message)};
  }

  void SkipSpace() {
    while (!AtEnd()) {
      const char c = text_[pos_];
      if (c != ' ' && c != '\t' && c != '\n' && c != '\r') break;
      ++pos_;
    }
  }

  // Compares just the word's own length: "truex" passes here, and the x is refused by whatever
  // reads next. Near the end substr() returns a shorter piece, which simply does not match.
  bool Literal(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) {
      Fail("unknown literal");
      return false;
    }
    pos_ += word.size();
    return true;
  }

  std::optional<Value> ParseValue(int depth) {
    // The outermost value has depth 0 and each container passes depth + 1, so a value at depth 64
    // is read and one at 65 fails.
    if (depth > kMaxDepth) {
      Fail("nesting too deep");
      return std::nullopt;
    }
    if (AtEnd()) {
      Fail("unexpected end of text");
      return std::nullopt;
    }
    switch (Peek()) {
      case '{':
        return ParseObject(depth);
      case '[':
        return ParseArray(depth);
      case '"': {
        std::optional<std::string> s = ParseString();
        if (!s) return std::nullopt;
        return Value::MakeString(std::move(*s));
      }
      case 't':
        return Literal("true") ? std::optional(Value::MakeBool(true)) : std::nullopt;
      case 'f':
        return Literal("false") ? std::optional(Value::MakeBool(false)) : std::nullopt;
      case 'n':
        return Literal("null") ? std::optional(Value()) : std::nullopt;
      default:
        // Any other character lands here, so a stray one is reported by ParseNumber() as
        // unexpected.
        return ParseNumber();
    }
  }

  std::optional<Value> ParseObject(int depth) {
    ++pos_;  // {
    std::vector<std::pair<std::string, Value>> members;
    SkipSpace();
    if (Peek() == '}') {
      ++pos_;
      return Value::MakeObject(std::move(members));
    }
    for (;;) {
      SkipSpace();
      if (Peek() != '"') {
        Fail("expected a member name in quotes");
        return std::nullopt;
      }
      std::optional<std::string> key = ParseString();
      if (!key) return std::nullopt;
      SkipSpace();
      if (Peek() != ':') {
        Fail("expected ':' after a member name");
        return std::nullopt;
      }
      ++pos_;
      SkipSpace();
      std::optional<Value> v = ParseValue(depth + 1);
      if (!v) return std::nullopt;
      // Duplicate names are all kept, in document order.
      members.emplace_back(std::move(*key), std::move(*v));
      SkipSpace();
      if (Peek() == ',') {
        ++pos_;
        // The loop now insists on another name, so a trailing comma as in {"a":1,} is an error.
        continue;
      }
      if (Peek() == '}') {
        ++pos_;
        return Value::MakeObject(std::move(members));
      }
      Fail("expected ',' or '}' in an object");
      return std::nullopt;
    }
  }

  std::optional<Value> ParseArray(int depth) {
    ++pos_;  // [
    std::vector<Value> items;
    SkipSpace();
    if (Peek() == ']') {
      ++pos_;
      return Value::MakeArray(std::move(items));
    }
    for (;;) {
      SkipSpace();
      std::optional<Value> v = ParseValue(depth + 1);
      if (!v) return std::nullopt;
      items.push_back(std::move(*v));
      SkipSpace();
      if (Peek() == ',') {
        ++pos_;
        // A ']' right after a comma reaches ParseValue() and fails there, so [1,] is refused.
        continue;
      }
      if (Peek() == ']') {
        ++pos_;
        return Value::MakeArray(std::move(items));
      }
      Fail("expected ',' or ']' in an array");
      return std::nullopt;
    }
  }

  // Writes one code point as one to four UTF-8 bytes, six bits in each trailing byte. For example
  // 0x20AC takes the three-byte branch and becomes E2 82 AC.
  static void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out += static_cast<char>(cp);
    } else if (cp < 0x800) {
      out += static_cast<char>(0xC0 | (cp >> 6));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
      out += static_cast<char>(0xE0 | (cp >> 12));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (cp >> 18));
      out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }

  std::optional<uint32_t> Hex4() {
    if (pos_ + 4 > text_.size()) {
      Fail("short \\u escape");
      return std::nullopt;
    }
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = text_[pos_++];
      v <<= 4;
      if (c >= '0' && c <= '9')
        v |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f')
        v |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F')
        v |= static_cast<uint32_t>(c - 'A' + 10);
      else {
        // Steps back onto the bad digit, so that the reported column points at it.
        --pos_;
        Fail("bad hexadecimal digit in a \\u escape");
        return std::nullopt;
      }
    }
    return v;
  }

  std::optional<std::string> ParseString() {
    ++pos_;  // "
    std::string out;
    for (;;) {
      if (AtEnd()) {
        Fail("unterminated string");
        return std::nullopt;
      }
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      // The cast matters where char is signed: bytes of multi-byte UTF-8 text would be negative
      // there and be refused as control characters.
      if (static_cast<unsigned char>(c) < 0x20) {
        Fail("control character in a string");
        return std::nullopt;
      }
      if (c != '\\') {
        out += c;
        ++pos_;
        continue;
      }
      ++pos_;
      if (AtEnd()) {
        Fail("unterminated escape");
        return std::nullopt;
      }
      const char e = text_[pos_++];
      switch (e) {
        case '"':
          out += '"';
          break;
        case '\\':
          out += '\\';
          break;
        case '/':
          out += '/';
          break;
        case 'b':
          out += '\b';
          break;
        case 'f':
          out += '\f';
          break;
        case 'n':
          out += '\n';
          break;
        case 'r':
          out += '\r';
          break;
        case 't':
          out += '\t';
          break;
        case 'u': {
          std::optional<uint32_t> cp = Hex4();
          if (!cp) return std::nullopt;
          if (*cp >= 0xD800 && *cp < 0xDC00 && text_.substr(pos_, 2) == "\\u") {
            pos_ += 2;
            std::optional<uint32_t> low = Hex4();
            if (!low) return std::nullopt;
            if (*low >= 0xDC00 && *low < 0xE000) {
              *cp = 0x10000 + ((*cp - 0xD800) << 10) + (*low - 0xDC00);
            }
          }
          AppendUtf8(out, *cp);
          break;
        }
        default:
          --pos_;
          Fail("unknown escape in a string");
          return std::nullopt;
      }
    }
  }

  // Walks the number's characters before converting, because strtod() alone would also accept
  // forms such as "inf" or hexadecimal.
  std::optional<Value> ParseNumber() {
    const size_t start = pos_;
    if (Peek() == '-') ++pos_;
    if (!(Peek() >= '0' && Peek() <= '9')) {
      // Goes back over a '-' so that the error points at the start of the value.
      pos_ = start;
      Fail("unexpected character");
      return std::nullopt;
    }
    while (Peek() >= '0' && Peek() <= '9') ++pos_;
    if (Peek() == '.') {
      ++pos_;
      if (!(Peek() >= '0' && Peek() <= '9')) {
        Fail("expected a digit after '.'");
        return std::nullopt;
      }
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    }
    if (Peek() == 'e' || Peek() == 'E') {
      ++pos_;
      if (Peek() == '+' || Peek() == '-') ++pos_;
      if (!(Peek() >= '0' && Peek() <= '9')) {
        Fail("expected a digit in the exponent");
        return std::nullopt;
      }
      while (Peek() >= '0' && Peek() <= '9') ++pos_;
    }
    // strtod() needs a terminated string, which a view into the text does not provide.
    const std::string digits(text_.substr(start, pos_ - start));
    // strtod() does not clear errno on success, so an old ERANGE would make a good number fail the
    // test below.
    errno = 0;
    const double d = std::strtod(digits.c_str(), nullptr);
    // A number such as 1e999 is refused rather than stored as infinity.
    if (errno == ERANGE || !std::isfinite(d)) {
      pos_ = start;
      Fail("number out of range");
      return std::nullopt;
    }
    return Value::MakeNumber(d);
  }

  std::string_view text_;
  size_t pos_ = 0;
  bool failed_ = false;
  ParseError error_;
};

}  // namespace

std::optional<Value> Parse(std::string_view text, ParseError* error) {
  return Parser(text).Document(error);
}

}  // namespace qm::json
