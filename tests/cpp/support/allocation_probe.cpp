/*
 * Replaces the global new and delete operators so every allocation passes through one recorder. An
 * AllocationProbe turns that recorder on for its lifetime, collecting the largest single request
 * and the sum of all requests. Memory comes from malloc or aligned_alloc, and every delete form
 * hands it to free. The counters are atomics updated with relaxed order. Creating a probe resets
 * them, and destroying any probe stops recording for all.
 */
#include "support/allocation_probe.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> probing{false};
std::atomic<std::size_t> largest_size{0};
std::atomic<std::size_t> total_size{0};

// A failed compare-exchange reloads seen with the stored value, so the loop ends once the stored
// maximum is at least size.
void record(std::size_t size) {
  if (!probing.load(std::memory_order_relaxed)) return;
  total_size.fetch_add(size, std::memory_order_relaxed);
  std::size_t seen = largest_size.load(std::memory_order_relaxed);
  while (size > seen && !largest_size.compare_exchange_weak(seen, size)) {
  }
}

void* allocate(std::size_t size) noexcept {
  record(size);
  // A zero request asks malloc for one byte, since malloc(0) may return null, which the throwing
  // forms would turn into bad_alloc.
  return std::malloc(size == 0 ? 1 : size);
}

void* allocate_aligned(std::size_t size, std::align_val_t alignment) noexcept {
  record(size);
  // For example, 20 bytes at alignment 16 are rounded up to 32.
  auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  return std::aligned_alloc(align, (size + align - 1) / align * align);
}

// Only the throwing forms use this; the nothrow forms return null directly.
void* allocate_or_throw(void* p) {
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
}  // namespace

// Every form of the global operators is replaced, so that each allocation and
// its release go through the same pair (malloc and free) whichever form the
// library uses.
void* operator new(std::size_t size) {
  return allocate_or_throw(allocate(size));
}
void* operator new[](std::size_t size) {
  return allocate_or_throw(allocate(size));
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return allocate(size);
}
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(allocate_aligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(allocate_aligned(size, alignment));
}
void operator delete(void* p) noexcept {
  std::free(p);
}
void operator delete[](void* p) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  std::free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
  std::free(p);
}

namespace stockrill::test {

// Both counters are cleared before recording starts, so only allocations made while the probe
// lives are counted.
AllocationProbe::AllocationProbe() {
  largest_size = 0;
  total_size = 0;
  probing = true;
}
// Reading largest() and total() after this still returns the counts gathered while recording.
AllocationProbe::~AllocationProbe() {
  probing = false;
}
std::size_t AllocationProbe::largest() const {
  return largest_size.load();
}
std::size_t AllocationProbe::total() const {
  return total_size.load();
}

}  // namespace stockrill::test
