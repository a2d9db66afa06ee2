/*
 * Turns a failed condition into one logged error line, then flushes stderr before aborting,
 * because abort need not write out buffered text, or returns false.
 */
#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/log.h"

namespace qm::detail {

bool AssertFailed(const char* condition, const char* mistake, const char* file, int line) {
  const std::string text = std::string(mistake) + " (" + condition + " failed at " + file + ":" +
                           std::to_string(line) + ")";
  Log::Error("assert", text);
#if QM_ASSERTS
  std::fflush(stderr);
  std::abort();
#else
  return false;
#endif
}

}  // namespace qm::detail
