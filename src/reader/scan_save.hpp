#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>

#include "reader/byte_source.hpp"
#include "reader/properties.hpp"
#include "reader/save_read_error.hpp"
#include "reader/struct_value.hpp"

namespace stockrill {

// Takes the elements of one array of structs one at a time, in place of the
// array's list (see ReadContext::stream_next_struct_array).
class StructElementSink {
 public:
  // `element` and what it points into live until the call returns.
  virtual void take(const StructValue& element) = 0;

 protected:
  StructElementSink() = default;
  StructElementSink(const StructElementSink&) = default;
  StructElementSink& operator=(const StructElementSink&) = default;
  ~StructElementSink() = default;
};

// What a scan of a save asks of and tells about the entries of its root list.
class RootVisitor : public StructElementSink {
 public:
  // Asked for every root entry, in file order, once its tag is read: whether
  // the elements of its value, when that is an array of structs, are to be
  // taken one at a time.
  virtual bool wants_elements(const PropertyKey& key) = 0;
  // The entry last asked about, when wanted, has been read. Its value is an
  // array of structs (all of whose elements were taken, none when it is empty)
  // when `struct_array`; otherwise it is another kind of value, or an array
  // that failed part of the way and is kept as raw bytes, so that the
  // elements taken from it do not count.
  virtual void entry_read(bool struct_array) = 0;

 protected:
  RootVisitor() = default;
  RootVisitor(const RootVisitor&) = default;
  RootVisitor& operator=(const RootVisitor&) = default;
  ~RootVisitor() = default;
};

// Reads a save as read_save does, with the same checks, failures and offsets,
// but keeps nothing of it: the root list's entries are read one at a time and
// forgotten, and the arrays that `visitor` wants are handed to it element by
// element. Memory stays in proportion to the largest element or entry read,
// not to the save.
std::expected<void, SaveReadFailure> scan_save(std::span<const std::uint8_t> bytes,
                                               RootVisitor& visitor);
// The same over a stream, consumed to its end on success.
std::expected<void, SaveReadFailure> scan_save(ByteSource& source, std::size_t size_hint,
                                               RootVisitor& visitor);

}  // namespace stockrill
