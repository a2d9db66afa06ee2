// Counts heap allocations made through operator new, so benchmarks and the run summary can
// show that a warm scene allocates nothing per frame.
#pragma once

#include <cstdint>

namespace qm {

// Total number of operator new calls in this process so far.
uint64_t AllocationCount();

}  // namespace qm
