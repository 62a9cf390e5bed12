#include "reader/arena.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

namespace stockrill {
namespace {

TEST(Arena, RewindingGivesTheSameMemoryAgainAcrossBlocks) {
  Arena arena(64);
  arena.allocate(10, 1);
  const Arena::Mark mark = arena.mark();
  // Past the first block and the second, so that the later blocks are kept for the next round.
  void* first = arena.allocate(100, 8);
  void* large = arena.allocate(1000, 16);
  arena.rewind(mark);
  EXPECT_EQ(arena.allocate(100, 8), first);
  EXPECT_EQ(arena.allocate(1000, 16), large);
}

TEST(Arena, AllocationsAreAlignedAndDoNotOverlap) {
  Arena arena(64);
  std::vector<std::pair<std::uintptr_t, std::uintptr_t>> taken;
  for (std::size_t size : {1u, 7u, 24u, 3u, 200u, 5u}) {
    for (std::size_t alignment : {1u, 4u, 8u, 16u}) {
      const auto at = reinterpret_cast<std::uintptr_t>(arena.allocate(size, alignment));
      EXPECT_EQ(at % alignment, 0u);
      for (const auto& [start, end] : taken) EXPECT_TRUE(at >= end || at + size <= start);
      taken.emplace_back(at, at + size);
    }
  }
}

TEST(Arena, AKeptBlockTooSmallForARequestIsPassedOver) {
  Arena arena(64);
  const Arena::Mark start = arena.mark();
  arena.allocate(60, 1);
  arena.allocate(100, 1);  // a second block of 128
  arena.rewind(start);
  auto* big = static_cast<char*>(arena.allocate(500, 1));
  big[499] = 1;  // a block of its own, large enough
  auto* small = static_cast<char*>(arena.allocate(8, 8));
  EXPECT_TRUE(small >= big + 500 || small + 8 <= big);
}

}  // namespace
}  // namespace stockrill
