#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "reader/byte_source.hpp"

namespace stockrill {

// The cursor every byte of a save passes through. It keeps the bytes it has
// taken from its source, so that the property recovery can go back to the start
// of a value and the position is always known for error offsets.
//
// Over a byte span the span itself is the record: nothing is copied. Over a
// ByteSource the bytes are pulled in blocks into an owned record as reads need
// them; a length read from the file never sizes an allocation beyond the bytes
// that actually arrive. Every byte taken stays where it was taken until the
// reader is told to forget it (forget_taken): when the record outgrows its
// storage, the bytes kept move to another one and the old storage is kept until
// then, so that views into the input never dangle. A reader that is never told
// to forget keeps the whole input; one that forgets at every item it reads
// keeps only the item being read, in storage that is reused.
//
// A limit can narrow the input to a window (a property value's stated extent):
// reads past it fail as if the input ended there.
class ReplayReader {
 public:
  explicit ReplayReader(std::span<const std::uint8_t> bytes);
  // `size_hint` is how many bytes the record is expected to hold at once (a
  // file's size, when it keeps every byte), so that it is allocated once.
  explicit ReplayReader(ByteSource& source, std::size_t size_hint = 0);

  ReplayReader(const ReplayReader&) = delete;
  ReplayReader& operator=(const ReplayReader&) = delete;

  std::uint64_t position() const { return pos_; }

  // Moves to a position whose bytes are recorded: back to one already read and
  // not forgotten, or anywhere in a span.
  void seek_to(std::uint64_t position);

  // The bytes taken so far are no longer needed: views into them may dangle
  // from now on, and the cursor will not be moved back before its position.
  // Nothing changes over a span.
  void forget_taken();

  // Moves forward to the absolute position `end` without keeping the bytes
  // passed over, and forgets those taken before (see forget_taken). When the
  // input ends first, the cursor moves to its end and SaveReadError (Io,
  // "failed to fill whole buffer") is thrown, as take would.
  void pass_to(std::uint64_t end);

  // Returns the next `count` bytes and moves past them. The pointer stays valid
  // as long as the record (see release_record). When the input ends first, the
  // cursor moves to the end of the input and SaveReadError (Io, "failed to fill
  // whole buffer") is thrown.
  const std::uint8_t* take(std::size_t count) {
    if (count <= end_ - pos_) {
      const std::uint8_t* start = at(pos_);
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
  // Moves to the end of the input without keeping what it passes, and forgets
  // what was taken (see pass_to).
  void skip_rest();

  // The bytes of input seen so far (all of them over a span); only for a
  // reader that has forgotten none.
  std::span<const std::uint8_t> recorded() const {
    assert(base_ == 0);
    return {data_, size_};
  }
  // How many bytes of input have been seen so far (all of them over a span).
  std::size_t recorded_size() const { return size_; }

  // The storage of a stream's record, which the bytes taken point into;
  // nothing over a span.
  std::vector<std::unique_ptr<std::uint8_t[]>> release_record();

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
  // One allocation of the record's storage.
  struct Storage {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t capacity = 0;
  };

  // Where the byte at the absolute position `position` is held.
  const std::uint8_t* at(std::size_t position) const { return data_ + (position - base_); }
  const std::uint8_t* take_slow(std::size_t count);
  // Pulls blocks from the source until `count` bytes lie ahead of the cursor or
  // the source is exhausted.
  void fill(std::size_t count);
  // Moves the bytes kept into storage with room for another block.
  void make_room();

  // Where reads must stop: the recorded size or the limit, whichever is lower.
  void update_end() { end_ = std::min<std::uint64_t>(size_, limit_); }

  // The current storage holds the input from the absolute position `base_` on.
  const std::uint8_t* data_;
  std::size_t base_ = 0;
  std::size_t size_;
  std::size_t pos_ = 0;
  // The bytes before this position may be forgotten.
  std::size_t kept_from_ = 0;
  std::uint64_t limit_ = UINT64_MAX;
  std::size_t end_;
  ByteSource* source_ = nullptr;
  // The record's storage, the current one last: those before it hold bytes
  // taken before the last move, kept until they are forgotten.
  std::vector<Storage> storage_;
  // Storage given up when its bytes were forgotten, for the next move to reuse.
  Storage spare_;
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
