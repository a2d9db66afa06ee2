/*
 * Replaces the global new and delete operators with versions built on malloc and free that count
 * requests, once for the whole process and once for the calling thread. Counting comes before the
 * allocation, so failed requests are included. Deletes lower nothing: the figures are running
 * totals, not live blocks, and a caller measures a stretch of code by the difference between two
 * readings.
 */
#include "platform/core/alloc_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

// Replacing the global allocation functions is the one standard way to see every allocation.
// Referencing AllocationCount() pulls this file into any program that asks for the figure.
namespace {
// Relaxed order is enough, since the number guards no other data.
std::atomic<uint64_t> gAllocations{0};
thread_local uint64_t tAllocations = 0;

void* Allocate(std::size_t size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tAllocations;
  // malloc(0) may return null, which would be mistaken for running out of memory.
  if (size == 0) size = 1;
  if (void* p = std::malloc(size)) return p;
  throw std::bad_alloc();
}

void* AllocateAligned(std::size_t size, std::align_val_t align) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tAllocations;
  const std::size_t a = static_cast<std::size_t>(align);
  // Rounds up to a multiple of the alignment, as aligned_alloc expects: 20 bytes at 16 become 32.
  // Zero bytes stay 0 here and are raised to one full alignment below.
  std::size_t rounded = (size + a - 1) / a * a;
  if (rounded == 0) rounded = a;
  if (void* p = std::aligned_alloc(a, rounded)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return Allocate(size); }
void* operator new[](std::size_t size) { return Allocate(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tAllocations;
  return std::malloc(size ? size : 1);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  ++tAllocations;
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
  return AllocateAligned(size, align);
}
// Plain and aligned blocks both go back through free, so every delete form can be the same.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace qm {
uint64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }
uint64_t ThreadAllocationCount() { return tAllocations; }
}  // namespace qm
