// libFuzzer entry for the save reader. Every input must either read or fail
// with a SaveReadFailure; a crash, a sanitizer report or an escaping exception
// is a finding. The same input is also read through the stream cursor, fed in
// small pieces, whose outcome must agree with the in-place read. A save that
// reads is dumped, whole and as a summary, which reads every tag again.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <span>

#include "dump/dump_json.hpp"
#include "dump/dump_summary.hpp"
#include "reader/byte_source.hpp"
#include "reader/read_save.hpp"

namespace {

// Serves the input a few bytes at a time, as a slow pipe would, so that the
// stream cursor's block handling is exercised with every input.
class TricklingSource final : public stockrill::ByteSource {
 public:
  explicit TricklingSource(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t read_some(std::uint8_t* out, std::size_t size) override {
    std::size_t count = std::min({size, bytes_.size() - pos_, piece_});
    std::copy_n(bytes_.data() + pos_, count, out);
    pos_ += count;
    piece_ = piece_ % 7 + 1;
    return count;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
  std::size_t piece_ = 1;
};

using Result = std::expected<stockrill::Save, stockrill::SaveReadFailure>;

// Trees may hold NaN floats, which never compare equal, so the two reads are
// compared by their outcome and shape rather than value by value.
bool same_outcome(const Result& a, const Result& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return a.error() == b.error();
  return a->header == b->header && a->save_game_type == b->save_game_type &&
         a->properties.size() == b->properties.size() && a->extra == b->extra;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  Result in_place = stockrill::read_save(bytes);
  TricklingSource source(bytes);
  Result streamed = stockrill::read_save(source);
  if (!same_outcome(in_place, streamed)) std::abort();
  if (in_place) {
    // The sanitizers judge these: what they write is not checked here.
    stockrill::write_dump(*in_place, stockrill::JsonStyle::Compact);
    stockrill::write_dump_summary(*streamed, stockrill::JsonStyle::Compact);
  }
  return 0;
}
