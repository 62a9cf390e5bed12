#pragma once

#include <cstdint>
#include <string>

namespace stockrill {

// The one error type of the save reader. Inside the reader it is thrown as an
// exception; it is caught only by the property-list recovery (which keeps the
// failed value as raw bytes) and by read_save (which attaches the offset).
class SaveReadError {
 public:
  enum class Kind {
    UnknownPropertyType,  // payload: the type name read
    UnknownVecType,       // payload: the element type's name
    Io,                   // payload: the input error's description
    Other,                // payload: a free message
  };

  SaveReadError(Kind kind, std::string payload) : kind_(kind), payload_(std::move(payload)) {}

  static SaveReadError unexpected_end() { return {Kind::Io, "failed to fill whole buffer"}; }
  static SaveReadError other(std::string message) { return {Kind::Other, std::move(message)}; }
  // Hostile nesting ends the whole read: the raw recovery must not absorb it,
  // or every level would be retried as raw bytes.
  static SaveReadError nesting_too_deep();

  Kind kind() const { return kind_; }
  const std::string& payload() const { return payload_; }
  bool ends_read() const { return ends_read_; }
  std::string to_string() const;

  friend bool operator==(const SaveReadError& a, const SaveReadError& b) {
    return a.kind_ == b.kind_ && a.payload_ == b.payload_;
  }

 private:
  Kind kind_;
  std::string payload_;
  bool ends_read_ = false;
};

// What a failed whole read returns: the error and the cursor position at which
// it was noticed.
struct SaveReadFailure {
  std::uint64_t offset = 0;
  SaveReadError error;

  std::string to_string() const;  // "at offset {}: {}"
  friend bool operator==(const SaveReadFailure&, const SaveReadFailure&) = default;
};

}  // namespace stockrill
