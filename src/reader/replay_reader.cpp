#include "reader/replay_reader.hpp"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "reader/save_read_error.hpp"

namespace stockrill {

namespace {
constexpr std::size_t kBlock = std::size_t{1} << 16;
}

ReplayReader::ReplayReader(std::span<const std::uint8_t> bytes)
    : data_(bytes.data()), size_(bytes.size()), end_(bytes.size()) {}

ReplayReader::ReplayReader(ByteSource& source, std::size_t size_hint)
    : data_(nullptr), size_(0), end_(0), source_(&source), eof_(false) {
  capacity_ = size_hint + kBlock;
  storage_.push_back(std::make_unique_for_overwrite<std::uint8_t[]>(capacity_));
  data_ = storage_.back().get();
}

void ReplayReader::seek_to(std::uint64_t position) {
  assert(position <= size_);
  pos_ = static_cast<std::size_t>(position);
}

const std::uint8_t* ReplayReader::take_slow(std::size_t count) {
  fill(static_cast<std::size_t>(std::min<std::uint64_t>(count, limit_ - pos_)));
  if (count > end_ - pos_) {
    pos_ = end_;
    throw SaveReadError::unexpected_end();
  }
  const std::uint8_t* start = data_ + pos_;
  pos_ += count;
  return start;
}

void ReplayReader::require(std::uint64_t end) {
  if (end <= end_) return;
  if (end <= limit_) fill(static_cast<std::size_t>(std::min<std::uint64_t>(end - pos_, SIZE_MAX)));
  if (end > end_) throw SaveReadError::unexpected_end();
}

std::span<const std::uint8_t> ReplayReader::take_rest() {
  fill(SIZE_MAX);
  std::span<const std::uint8_t> rest(data_ + pos_, size_ - pos_);
  pos_ = size_;
  return rest;
}

void ReplayReader::fill(std::size_t count) {
  // `size_` counts the bytes of the storage that came from the source. The
  // storage grows geometrically, so small reads cost no copying.
  while (!eof_ && count > size_ - pos_) {
    if (capacity_ - size_ < kBlock) {
      capacity_ = std::max(size_ + kBlock, capacity_ * 2);
      auto grown = std::make_unique_for_overwrite<std::uint8_t[]>(capacity_);
      std::memcpy(grown.get(), data_, size_);
      storage_.push_back(std::move(grown));
      data_ = storage_.back().get();
    }
    std::size_t got = source_->read_some(storage_.back().get() + size_, capacity_ - size_);
    size_ += got;
    update_end();
    if (got == 0) eof_ = true;
  }
}

}  // namespace stockrill
