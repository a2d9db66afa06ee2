#include "json_writer.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <nlohmann/json.hpp>

namespace qm::backend {
namespace {

constexpr std::uint64_t kOnes = 0x0101010101010101ull;
constexpr std::uint64_t kHighs = 0x8080808080808080ull;

// A high bit in each byte of x that is below n (n <= 128), and maybe in bytes above such a
// byte: never one when no byte is below n.
constexpr std::uint64_t BytesBelow(std::uint64_t x, std::uint64_t n) {
  return (x - kOnes * n) & ~x & kHighs;
}

bool PlainByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte >= 0x20 && byte < 0x80 && c != '"' && c != '\\';
}

// True when every byte is printable ASCII other than the quote and the backslash: such a text
// is written as it stands. Eight bytes at a time: names and avatar texts are mostly longer.
bool Plain(std::string_view text) {
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t x;
    std::memcpy(&x, text.data() + i, sizeof x);
    const std::uint64_t quote = x ^ (kOnes * '"');
    const std::uint64_t backslash = x ^ (kOnes * '\\');
    if (((x & kHighs) | BytesBelow(x, 0x20) | BytesBelow(quote, 1) | BytesBelow(backslash, 1)) !=
        0) {
      return false;
    }
  }
  for (; i < text.size(); ++i) {
    if (!PlainByte(text[i])) return false;
  }
  return true;
}

constexpr std::size_t kFirstRoom = 256;

}  // namespace

JsonWriter::JsonWriter(std::string& out) : out_(out), length_(out.size()) {
  // One resize up front; writing then only moves a position (the text grows by doubling).
  out_.resize(std::max(out_.capacity(), length_ + kFirstRoom));
}

JsonWriter::~JsonWriter() { out_.resize(length_); }

char* JsonWriter::Room(std::size_t bytes) {
  if (length_ + bytes > out_.size()) out_.resize(std::max(out_.size() * 2, length_ + bytes));
  char* at = out_.data() + length_;
  length_ += bytes;
  return at;
}

bool JsonWriter::Separate() {
  const bool comma = !afterKey_ && !first_;
  afterKey_ = false;
  first_ = false;
  return comma;
}

void JsonWriter::Put(std::string_view text, bool comma) {
  char* at = Room(text.size() + (comma ? 1 : 0));
  if (comma) *at++ = ',';
  std::memcpy(at, text.data(), text.size());
}

void JsonWriter::Open(char bracket) {
  const bool comma = Separate();
  char* at = Room(comma ? 2 : 1);
  if (comma) *at++ = ',';
  *at = bracket;
  first_ = true;
}

void JsonWriter::Close(char bracket) {
  *Room(1) = bracket;
  first_ = false;
}

void JsonWriter::BeginObject() { Open('{'); }
void JsonWriter::EndObject() { Close('}'); }
void JsonWriter::BeginArray() { Open('['); }
void JsonWriter::EndArray() { Close(']'); }

void JsonWriter::Key(std::string_view name) {
  const bool comma = Separate();
  char* at = Room(name.size() + (comma ? 4 : 3));
  if (comma) *at++ = ',';
  *at++ = '"';
  std::memcpy(at, name.data(), name.size());
  at += name.size();
  *at++ = '"';
  *at = ':';
  afterKey_ = true;
}

void JsonWriter::String(std::string_view text) {
  const bool comma = Separate();
  if (Plain(text)) {
    char* at = Room(text.size() + (comma ? 3 : 2));
    if (comma) *at++ = ',';
    *at++ = '"';
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '"';
    return;
  }
  // Escapes, multi-byte characters and bytes that are not UTF-8 are the library's to write,
  // with the same replacement of broken bytes as every other answer.
  Put(nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), comma);
}

void JsonWriter::Integer(std::int64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Put(std::string_view(digits, static_cast<std::size_t>(end - digits)), Separate());
}

void JsonWriter::Unsigned(std::uint64_t value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  Put(std::string_view(digits, static_cast<std::size_t>(end - digits)), Separate());
}

}  // namespace qm::backend
