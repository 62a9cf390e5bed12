#pragma once

#include <cstddef>
#include <expected>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace stockrill {

// Where the text of a document goes as it is produced: standard output, a file being written.
class TextDestination {
 public:
  TextDestination() = default;
  TextDestination(const TextDestination&) = delete;
  TextDestination& operator=(const TextDestination&) = delete;
  virtual ~TextDestination() = default;

  // Takes the next piece of the text. A destination that cannot (a closed pipe, a full disk)
  // throws WriteFailure.
  virtual void take(std::string_view text) = 0;
};

// A destination's failure to take text, described by `what()` (the operating system's words).
// It ends the document where it is; whoever gave the destination catches it and reports it.
class WriteFailure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The text of a document as its writer appends it, value by value. Into a string, the whole
// text stays there. Into a destination, it is passed on each time it reaches `chunk_bound`
// bytes, so that a chunk is at most the bound and one value more: one value larger than the
// bound goes on as it is. `finish` passes on the rest.
class TextSink {
 public:
  static constexpr std::size_t chunk_bound = std::size_t{64} << 10;

  explicit TextSink(std::string& whole) : text_(&whole) {}
  explicit TextSink(TextDestination& destination);
  TextSink(const TextSink&) = delete;
  TextSink& operator=(const TextSink&) = delete;
  ~TextSink() = default;

  // Where the next value is appended; `end_value` follows it.
  std::string& text() { return *text_; }
  // After a value: passes the text on once it has reached the bound.
  void end_value() {
    if (destination_ != nullptr && chunk_.size() >= chunk_bound) pass_on();
  }
  // Appends `value` and ends it.
  void write(std::string_view value) {
    *text_ += value;
    end_value();
  }
  // The document's last call: passes on what is left.
  void finish();

 private:
  void pass_on();

  std::string chunk_{};
  std::string* text_;
  TextDestination* destination_ = nullptr;
};

// A writer of a document into a sink.
using TextWrite = std::function<void(TextSink&)>;

// The whole text that `write` writes.
std::string whole_text(const TextWrite& write);

// Writes the document that `write` writes to `destination` in chunks, to its end; a
// WriteFailure ends it there and is given as its description.
std::expected<void, std::string> write_document(TextDestination& destination,
                                                const TextWrite& write);

}  // namespace stockrill
