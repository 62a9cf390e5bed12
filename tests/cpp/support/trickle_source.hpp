#pragma once

// A stream of bytes held in memory, handed out a few at a time, as a pipe or a slow file might.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "reader/byte_source.hpp"

namespace stockrill::test {

class TrickleSource final : public ByteSource {
 public:
  // Hands out at most `step` bytes of `bytes`, which it borrows, per read.
  TrickleSource(std::span<const std::uint8_t> bytes, std::size_t step)
      : bytes_(bytes), step_(step) {}

  std::size_t read_some(std::uint8_t* out, std::size_t size) override {
    const std::size_t count = std::min({size, step_, bytes_.size() - at_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, out);
    at_ += count;
    return count;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t step_;
  std::size_t at_ = 0;
};

}  // namespace stockrill::test
