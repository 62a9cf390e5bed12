#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "reader/byte_source.hpp"

namespace stockrill {

// The cursor every byte of a save passes through. It keeps every byte it has
// taken from its source, so that the property recovery can go back to the start
// of a value and the position is always known for error offsets.
//
// Over a byte span the span itself is the record: nothing is copied. Over a
// ByteSource the bytes are pulled in blocks into an owned record as reads need
// them; a length read from the file never sizes an allocation beyond the bytes
// that actually arrive. Every byte taken stays where it was taken for as long
// as the record lives: when the record outgrows its storage, the bytes move to
// a larger one and the old storage is kept (at most as much again, as storage
// doubles), so that views into the input never dangle.
//
// A limit can narrow the input to a window (a property value's stated extent):
// reads past it fail as if the input ended there.
class ReplayReader {
 public:
  explicit ReplayReader(std::span<const std::uint8_t> bytes);
  // `size_hint` (for example a file's size) lets the record be allocated once.
  explicit ReplayReader(ByteSource& source, std::size_t size_hint = 0);

  ReplayReader(const ReplayReader&) = delete;
  ReplayReader& operator=(const ReplayReader&) = delete;

  std::uint64_t position() const { return pos_; }

  // Moves to a position whose bytes are recorded: back to one already read, or
  // anywhere in a span.
  void seek_to(std::uint64_t position);

  // Returns the next `count` bytes and moves past them. The pointer stays valid
  // as long as the record (see release_record). When the input ends first, the
  // cursor moves to the end of the input and SaveReadError (Io, "failed to fill
  // whole buffer") is thrown.
  const std::uint8_t* take(std::size_t count) {
    if (count <= end_ - pos_) {
      const std::uint8_t* start = data_ + pos_;
      pos_ += count;
      return start;
    }
    return take_slow(count);
  }

  // How many bytes are there to read before the input or the limit ends; for a
  // stream, of what has been pulled so far.
  std::size_t available() const { return end_ - pos_; }

  // Makes sure the input reaches the absolute position `end`, pulling from the
  // source as needed, without moving the cursor. When the input ends first,
  // SaveReadError (Io, "failed to fill whole buffer") is thrown.
  void require(std::uint64_t end);

  // Everything from the cursor to the end of the input.
  std::span<const std::uint8_t> take_rest();

  // The bytes of input seen so far (all of them over a span).
  std::span<const std::uint8_t> recorded() const { return {data_, size_}; }
  // How many bytes of input have been seen so far (all of them over a span).
  std::size_t recorded_size() const { return size_; }

  // The storage of a stream's record, which the bytes taken point into;
  // nothing over a span.
  std::vector<std::unique_ptr<std::uint8_t[]>> release_record() { return std::move(storage_); }

  // Reads may not go past the absolute position `limit` until the previous
  // limit, which this returns, is restored. A limit never widens the window.
  std::uint64_t narrow_to(std::uint64_t limit) {
    std::uint64_t previous = limit_;
    limit_ = std::min(limit_, limit);
    update_end();
    return previous;
  }
  void restore_limit(std::uint64_t limit) {
    limit_ = limit;
    update_end();
  }

 private:
  const std::uint8_t* take_slow(std::size_t count);
  // Pulls blocks from the source until `count` bytes lie ahead of the cursor or
  // the source is exhausted.
  void fill(std::size_t count);

  // Where reads must stop: the recorded size or the limit, whichever is lower.
  void update_end() { end_ = std::min<std::uint64_t>(size_, limit_); }

  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
  std::uint64_t limit_ = UINT64_MAX;
  std::size_t end_;
  ByteSource* source_ = nullptr;
  // The record's storage, the current one last; `capacity_` is its size.
  std::vector<std::unique_ptr<std::uint8_t[]>> storage_;
  std::size_t capacity_ = 0;
  bool eof_ = true;
};

// Narrows a reader to a window for as long as it lives.
class ReadLimit {
 public:
  ReadLimit(ReplayReader& reader, std::uint64_t limit)
      : reader_(reader), previous_(reader.narrow_to(limit)) {}
  ~ReadLimit() { reader_.restore_limit(previous_); }
  ReadLimit(const ReadLimit&) = delete;
  ReadLimit& operator=(const ReadLimit&) = delete;

 private:
  ReplayReader& reader_;
  std::uint64_t previous_;
};

}  // namespace stockrill
