#include "support/allocation_probe.hpp"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<bool> probing{false};
std::atomic<std::size_t> largest_size{0};
std::atomic<std::size_t> total_size{0};

void* allocate(std::size_t size) {
  if (probing.load(std::memory_order_relaxed)) {
    total_size.fetch_add(size, std::memory_order_relaxed);
    std::size_t seen = largest_size.load(std::memory_order_relaxed);
    while (size > seen && !largest_size.compare_exchange_weak(seen, size)) {
    }
  }
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace stockrill::test {

AllocationProbe::AllocationProbe() {
  largest_size = 0;
  total_size = 0;
  probing = true;
}
AllocationProbe::~AllocationProbe() { probing = false; }
std::size_t AllocationProbe::largest() const { return largest_size.load(); }
std::size_t AllocationProbe::total() const { return total_size.load(); }

}  // namespace stockrill::test
