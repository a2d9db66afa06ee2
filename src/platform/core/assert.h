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

// Logs the failure; stops the program in builds with asserts. Returns false.
bool AssertFailed(const char* condition, const char* mistake, const char* file, int line);

}  // namespace qm::detail

// A macro for what a function cannot give: the condition's own text and where it stands
// (std::source_location would do the place, but clang 14, which the fuzz build and clang-tidy
// use, cannot compile it against this library).
#define QM_ASSERT(condition, mistake) \
  (static_cast<bool>(condition) ||    \
   ::qm::detail::AssertFailed(#condition, mistake, __FILE__, __LINE__))
