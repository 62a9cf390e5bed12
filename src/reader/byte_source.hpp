#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace stockrill {

// A forward-only source of bytes for the cursor.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Copies up to `size` bytes into `out` and returns their count: 0 only at the
  // end of the input. A read error throws SaveReadError (Io) with the platform's
  // description; interrupted reads are retried, not reported.
  virtual std::size_t read_some(std::uint8_t* out, std::size_t size) = 0;
};

// Reads an open C stream; does not own or close it.
class FileSource final : public ByteSource {
 public:
  explicit FileSource(std::FILE* file) : file_(file) {}
  std::size_t read_some(std::uint8_t* out, std::size_t size) override;

 private:
  std::FILE* file_;
};

}  // namespace stockrill
