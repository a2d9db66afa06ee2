// Programming mistakes: QM_ASSERT(condition, "what the caller got wrong") is true when the
// condition holds. When it does not, the line is logged as an error with the condition and the
// place; builds with asserts (dev, ci, asan) then stop, so the mistake is found where it is
// made; release builds go on, and the caller returns something safe:
//
//   if (!QM_ASSERT(seconds > 0, "fixed step of zero or less: a scene set no step?")) return;
//
// Bad outside input (files, answers, options) is never asserted: it gets its clear error.
#pragma once

namespace qm::detail {

// Where an assert stands. std::source_location does the same, but Debian's clang 14 (the fuzz
// preset) cannot build it with libstdc++ 12; these builtins work in both compilers.
struct SourcePlace {
  const char* file = "";
  unsigned lineNumber = 0;
  const char* file_name() const { return file; }
  unsigned line() const { return lineNumber; }
  static SourcePlace current(const char* file = __builtin_FILE(),
                             unsigned line = __builtin_LINE()) {
    return {file, line};
  }
};

// Logs the failure; stops the program in builds with asserts. Returns false.
bool AssertFailed(const char* condition, const char* mistake, SourcePlace where);

}  // namespace qm::detail

// A macro for the one thing a function cannot give: the condition's own text.
#define QM_ASSERT(condition, mistake) \
  (static_cast<bool>(condition) ||    \
   ::qm::detail::AssertFailed(#condition, mistake, ::qm::detail::SourcePlace::current()))
