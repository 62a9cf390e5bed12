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
  const std::size_t capacity = size_hint + kBlock;
  storage_.push_back({std::make_unique_for_overwrite<std::uint8_t[]>(capacity), capacity});
  data_ = storage_.back().bytes.get();
}

void ReplayReader::seek_to(std::uint64_t position) {
  assert(position >= kept_from_ && position <= size_);
  pos_ = static_cast<std::size_t>(position);
}

void ReplayReader::forget_taken() {
  if (source_ == nullptr) return;
  kept_from_ = pos_;
  // Storage left behind by a move holds only bytes taken before it, all forgotten now; the
  // largest is kept for the next move.
  for (std::size_t i = 0; i + 1 < storage_.size(); ++i) {
    if (storage_[i].capacity > spare_.capacity) spare_ = std::move(storage_[i]);
  }
  storage_.erase(storage_.begin(), storage_.end() - 1);
}

void ReplayReader::pass_to(std::uint64_t end) {
  assert(end >= pos_);
  forget_taken();
  while (end > end_) {
    if (end_ == limit_ || eof_) {
      pos_ = end_;
      kept_from_ = pos_;
      throw SaveReadError::unexpected_end();
    }
    // Passes over what was pulled, then pulls the next block into the same room.
    pos_ = end_;
    kept_from_ = pos_;
    fill(1);
  }
  pos_ = static_cast<std::size_t>(end);
  kept_from_ = pos_;
}

void ReplayReader::skip_rest() {
  for (;;) {
    pos_ = size_;
    forget_taken();
    if (eof_) return;
    fill(1);
  }
}

const std::uint8_t* ReplayReader::take_slow(std::size_t count) {
  fill(static_cast<std::size_t>(std::min<std::uint64_t>(count, limit_ - pos_)));
  if (count > end_ - pos_) {
    pos_ = end_;
    throw SaveReadError::unexpected_end();
  }
  const std::uint8_t* start = at(pos_);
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
  std::span<const std::uint8_t> rest(at(pos_), size_ - pos_);
  pos_ = size_;
  return rest;
}

std::vector<std::unique_ptr<std::uint8_t[]>> ReplayReader::release_record() {
  std::vector<std::unique_ptr<std::uint8_t[]>> record;
  record.reserve(storage_.size());
  for (Storage& storage : storage_) record.push_back(std::move(storage.bytes));
  storage_.clear();
  return record;
}

void ReplayReader::fill(std::size_t count) {
  // `size_` counts the bytes that came from the source. The storage grows
  // geometrically, so small reads cost no copying.
  while (!eof_ && count > size_ - pos_) {
    if (storage_.back().capacity - (size_ - base_) < kBlock) make_room();
    Storage& current = storage_.back();
    const std::size_t used = size_ - base_;
    std::size_t got = source_->read_some(current.bytes.get() + used, current.capacity - used);
    size_ += got;
    update_end();
    if (got == 0) eof_ = true;
  }
}

void ReplayReader::make_room() {
  // The bytes kept move to storage of the same size when they leave it half empty, to storage
  // twice as large otherwise; the storage they leave stays until they are forgotten.
  const std::size_t kept = size_ - kept_from_;
  if (kept == 0) {  // nothing to move, and no view into the storage is live
    base_ = kept_from_;
    return;
  }
  const std::size_t capacity = storage_.back().capacity;
  const std::size_t wanted =
      kept + kBlock <= capacity / 2 ? capacity : std::max(kept + kBlock, capacity * 2);
  Storage next;
  if (spare_.capacity >= wanted) {
    next = std::move(spare_);
    spare_ = {};
  } else {
    next = {std::make_unique_for_overwrite<std::uint8_t[]>(wanted), wanted};
  }
  std::memcpy(next.bytes.get(), at(kept_from_), kept);
  storage_.push_back(std::move(next));
  data_ = storage_.back().bytes.get();
  base_ = kept_from_;
}

}  // namespace stockrill
