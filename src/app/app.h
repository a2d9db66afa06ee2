// The program: sets up the engine and its services from the options, runs the frame loop
// (windowed in real time, or headless with a fixed frame time) and reports.
#pragma once

#include "app/options.h"

namespace qm::app {

// Returns the process exit code: 0, or 2 for bad input (one line on stderr).
int Run(const Options& options);

}  // namespace qm::app
