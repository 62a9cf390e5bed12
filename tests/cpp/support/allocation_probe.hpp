#pragma once

#include <cstddef>

namespace stockrill::test {

// Records the largest single allocation and the sum of all allocations made
// while it lives, so tests can show that no allocation is sized from a hostile
// number in the input and that hostile input cannot make the work explode.
class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  std::size_t largest() const;
  std::size_t total() const;
};

}  // namespace stockrill::test
