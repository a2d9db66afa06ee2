#include "platform/core/assert.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/log.h"

namespace qm::detail {

bool AssertFailed(const char* condition, const char* mistake, SourcePlace where) {
  std::string line = std::string(mistake) + " (" + condition + " failed at " + where.file_name() +
                     ":" + std::to_string(where.line()) + ")";
  Log::Error("assert", line);
#if QM_ASSERTS
  std::fflush(stderr);
  std::abort();
#else
  return false;
#endif
}

}  // namespace qm::detail
