// Writes JSON straight into a text, for the answers that are read most (board pages): no
// document tree, no allocation beyond the text itself. The output is byte for byte what the JSON
// library prints for the same document (keys are written in the order given, so callers give
// them sorted, as the library keeps them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qm::backend {

class JsonWriter {
 public:
  // Appends to `out`; the text has its final length once the writer is gone.
  explicit JsonWriter(std::string& out);
  ~JsonWriter();
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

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
  // Room for `bytes` more at the write position, which moves past them.
  char* Room(std::size_t bytes);
  // True when a value here needs a comma before it; the next value then follows this one.
  bool Separate();
  void Put(std::string_view text, bool comma);
  void Open(char bracket);
  void Close(char bracket);

  std::string& out_;
  std::size_t length_;     // bytes written; `out_` is longer until the writer is gone
  bool first_ = true;      // nothing written yet in the open object or array
  bool afterKey_ = false;  // the next value belongs to the key just written
};

}  // namespace qm::backend
