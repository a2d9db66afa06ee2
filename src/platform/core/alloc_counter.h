// Counts heap allocations made through operator new, so benchmarks and the run summary can
// show that a warm scene allocates nothing per frame.
#pragma once

#include <cstdint>

namespace qm {

// Total number of operator new calls in this process so far.
uint64_t AllocationCount();
// The operator new calls made by the calling thread so far (the main thread's share, without
// what the back-end's or the network's own threads allocate).
uint64_t ThreadAllocationCount();

}  // namespace qm
