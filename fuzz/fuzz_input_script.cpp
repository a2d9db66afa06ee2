// The --input script reader: any bytes are a script or a clear error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/core/log.h"
#include "platform/input/input.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  qm::Log::SetEchoLevel(qm::LogLevel::Error);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string error;
  qm::Log::Clear();
  const auto script = qm::InputScript::Parse(text, "fuzz.json", &error);
  if (!script) {
    if (error.rfind("fuzz.json: ", 0) != 0) __builtin_trap();
    return 0;
  }
  uint64_t last = 0;
  for (const qm::InputScriptEntry& e : script->entries()) {
    if (e.frame < last || e.finger < 0 || e.finger > 1000) __builtin_trap();  // sorted, in range
    last = e.frame;
  }
  return 0;
}
