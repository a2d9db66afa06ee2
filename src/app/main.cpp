/*
 * Parses the command line, then exits early on a parse error or help request, or lets Run decide
 * the exit code.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/options.h"
#include "content/scenes.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const qm::app::ParseResult parsed = qm::app::ParseOptions(args);
  if (!parsed.options) {
    std::fprintf(stderr, "quillmoor: %s\n", parsed.error.c_str());
    // Same code Run returns for bad input, so callers need only one check.
    return 2;
  }
  if (parsed.options->help) {
    std::fputs(qm::app::Usage(qm::content::SceneList()).c_str(), stdout);
    return 0;
  }
  return qm::app::Run(*parsed.options);
}
