// Writes JSON straight into a text, for the answers that are read most (board pages): no
// document tree, no allocation beyond the text itself. The output is byte for byte what the JSON
// library prints for the same document (keys are written in the order given, so callers give
// them sorted, as the library keeps them).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace qm::backend {

class JsonWriter {
 public:
  explicit JsonWriter(std::string& out) : out_(out) {}

  void BeginObject();
  void EndObject();
  void BeginArray();
  void EndArray();
  // An object key: one of our own names, plain ASCII needing no escapes.
  void Key(std::string_view name);
  void String(std::string_view text);
  void Integer(std::int64_t value);
  void Unsigned(std::uint64_t value);

 private:
  void Separate();

  std::string& out_;
  bool first_ = true;      // nothing written yet in the open object or array
  bool afterKey_ = false;  // the next value belongs to the key just written
};

}  // namespace qm::backend
