#pragma once

#include <cstddef>

namespace stockrill::test {

// Records the largest single allocation made while it lives, so tests can show
// that no allocation is sized from a hostile number in the input.
class AllocationProbe {
 public:
  AllocationProbe();
  ~AllocationProbe();
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  std::size_t largest() const;
};

}  // namespace stockrill::test
