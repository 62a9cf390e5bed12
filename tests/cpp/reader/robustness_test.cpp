// Truncated, hostile and deeply nested input, and the two sources agreeing.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include "reader/property.hpp"
#include "reader_test_support.hpp"
#include "support/allocation_probe.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::Engine;
using test::older_property;

// Every save in this file uses engine 4.27, so each property is built in the older tag form by
// older_property.
constexpr Engine kEngine{4, 27};

// A save touching every kind of value the older form has: scalars, strings,
// a struct holding a nested list, arrays, a set, a map and a text.
Bytes realistic_save() {
  // item is one property list: two properties and the end marker. It is written twice below as the
  // two elements of the Items array.
  Bytes item;
  item.raw(older_property(kEngine, "CodeName", "StrProperty", {}, Bytes{}.str("RifleAmmo")));
  item.raw(older_property(kEngine, "Quantity", "IntProperty", {}, Bytes{}.i32(40)));
  item.raw(test::none());
  Bytes inner_tag;
  // The inner struct tag states the size of all element data that follows it. That is both copies
  // of item, hence item.size() * 2.
  inner_tag.str("Items").str("StructProperty").u32(static_cast<std::uint32_t>(item.size() * 2));
  inner_tag.u32(0).str("StockpileItem").guid(0, 0, 0, 0).u8(0);
  // The array value is its count of 2, then the inner tag once, then both elements back to back
  // with no tag of their own.
  Bytes items_value = Bytes{}.u32(2).raw(inner_tag).raw(item).raw(item);

  Bytes details;
  details.raw(older_property(kEngine, "Items", "ArrayProperty", Bytes{}.str("StructProperty"),
                             items_value));
  // A byte array holds plain bytes after its count, here three of them.
  details.raw(older_property(kEngine, "Values", "ArrayProperty", Bytes{}.str("ByteProperty"),
                             Bytes{}.u32(3).u8(1).u8(2).u8(3)));
  details.raw(test::none());

  // p is the root list. It gets nine properties, which is the count the first test checks after a
  // full read.
  Bytes p;
  p.raw(older_property(kEngine, "CodeName", "StrProperty", {}, Bytes{}.str("Seaport")));
  p.raw(older_property(kEngine, "Where", "StructProperty", Bytes{}.str("Vector").guid(0, 0, 0, 0),
                       Bytes{}.f32(1).f32(2).f32(3)));
  p.raw(older_property(kEngine, "When", "StructProperty", Bytes{}.str("DateTime").guid(0, 0, 0, 0),
                       Bytes{}.i64(638000000000000000)));
  p.raw(older_property(kEngine, "Details", "StructProperty",
                       Bytes{}.str("MapItemDetails").guid(0, 0, 0, 0), details));
  // A set value here is a leading zero count and then the count of two, followed by the two names.
  p.raw(older_property(kEngine, "Names", "SetProperty", Bytes{}.str("NameProperty"),
                       Bytes{}.u32(0).u32(2).str("a").str("b")));
  p.raw(older_property(kEngine, "Counts", "MapProperty",
                       Bytes{}.str("NameProperty").str("IntProperty"),
                       Bytes{}.u32(0).u32(1).str("k").i32(5)));
  // The text value is its leading 32-bit field, history byte 0, then namespace, key and source
  // strings, matching the Base case in the text tests.
  p.raw(older_property(kEngine, "Label", "TextProperty", {},
                       Bytes{}.u32(0).u8(0).str("ns").str("key").str("Source")));
  // A bool carries its value in the tag's extra byte, so its value part is empty.
  p.raw(older_property(kEngine, "Flag", "BoolProperty", Bytes{}.u8(1), {}));
  // str16 writes a UTF-16 string, so the wide string form is covered too.
  p.raw(older_property(kEngine, "Wide", "StrProperty", {}, Bytes{}.str16(u"w\u00e9")));
  return test::save(kEngine, p);
}

// The save is cut at every length short of its whole size. Each read must either succeed or fail
// with unexpected_end at exactly the cut, never earlier and never with another error.
TEST(Robustness, EveryPrefixReadsOrFailsAtItsEnd) {
  Bytes whole = realistic_save();
  auto full = test::read(whole);
  ASSERT_TRUE(full) << full.error().to_string();
  // Nine properties means the full save parsed everything realistic_save wrote before any prefix
  // is tried.
  ASSERT_EQ(full->properties.size(), 9u);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    // An exact-size copy, so that a sanitizer sees any read past the end.
    std::unique_ptr<std::uint8_t[]> copy(new std::uint8_t[length == 0 ? 1 : length]);
    // For length 0 one byte is allocated, but the span handed to read_save still has length 0.
    std::copy_n(whole.data().begin(), length, copy.get());
    auto result = read_save(std::span<const std::uint8_t>(copy.get(), length));
    if (result) continue;  // cut right after the root list: a valid, shorter save
    // The offset must equal the cut, so the failure is reported where the data ran out, not where
    // the enclosing property began.
    EXPECT_EQ(result.error().offset, length);
    EXPECT_EQ(result.error().error, SaveReadError::unexpected_end()) << "at length " << length;
  }
}

TEST(Robustness, HostileLengthsAllocateNothingNearTheirSize) {
  Bytes header = test::header(kEngine);
  // The first two inputs give the first name a huge length, one positive and one negative; a
  // negative length selects UTF-16. The others give an array, a map and a tag container a count of
  // four billion.
  const Bytes hostile[] = {
      Bytes{}.raw(header).i32(0x7FFFFFFF),
      Bytes{}.raw(header).i32(INT32_MIN + 1),
      Bytes{}.raw(header).raw(older_property(kEngine, "A", "ArrayProperty",
                                             Bytes{}.str("IntProperty"), Bytes{}.u32(4000000000u),
                                             0, 4000000004ull)),
      Bytes{}.raw(header).raw(older_property(kEngine, "M", "MapProperty",
                                             Bytes{}.str("StrProperty").str("IntProperty"),
                                             Bytes{}.u32(4000000000u), 0, 8)),
      Bytes{}.raw(header).raw(older_property(kEngine, "T", "StructProperty",
                                             Bytes{}.str("GameplayTagContainer").guid(0, 0, 0, 0),
                                             Bytes{}.u32(4000000000u), 0, 4)),
  };
  for (const Bytes& bytes : hostile) {
    std::string text;
    std::size_t largest = 0;
    {
      // The probe only sees allocations made while it lives, so the read happens inside this block
      // and the assertions come after it.
      test::AllocationProbe probe;
      text = test::failure_text(bytes);
      largest = probe.largest();
    }
    // The message names the input's full size as its offset. Each hostile count is therefore only
    // found out when the bytes run out, not refused up front.
    EXPECT_EQ(text, "at offset " + std::to_string(bytes.size()) +
                        ": io error: failed to fill whole buffer");
    // The limit is 1 << 16 = 65536 bytes. No buffer may be sized from a stated count, which here
    // would mean gigabytes.
    EXPECT_LT(largest, 1u << 16);
  }
}

TEST(Robustness, ValuesAreDecodedWithinTheirStatedSize) {
  // Each array claims two billion integers in an 8-byte value. Decoded without
  // bound, every one would read the rest of the input before failing: the
  // whole file would cost time quadratic in its length.
  Bytes p;
  const int count = 2000;
  for (int i = 0; i < count; ++i) {
    // Each value is 8 bytes: the count of two billion and one integer. Passing i as the tag index
    // keeps each key (A, i) distinct, so all 2000 entries stay as separate properties.
    p.raw(older_property(kEngine, "A", "ArrayProperty", Bytes{}.str("IntProperty"),
                         Bytes{}.u32(2000000000u).i32(i), static_cast<std::uint32_t>(i)));
  }
  Bytes bytes = test::save(kEngine, p);
  std::size_t allocated = 0;
  std::expected<Save, SaveReadFailure> save;
  {
    test::AllocationProbe probe;
    save = read_save(std::span<const std::uint8_t>(bytes.data()));
    allocated = probe.total();
  }
  ASSERT_TRUE(save) << save.error().to_string();
  ASSERT_EQ(save->properties.size(), static_cast<std::size_t>(count));
  for (const PropertyEntry& entry : save->properties) {
    // Each array fails within its own 8 bytes and is kept as raw bytes rather than failing the
    // whole save.
    EXPECT_TRUE(std::holds_alternative<prop::Raw>(entry.value.value));
  }
  // Unbounded decoding would allocate integers for the rest of the input for
  // every property: about count * size / 2 bytes in all.
  EXPECT_LT(allocated, bytes.size() * 20);
}

// Owns a temporary file holding the given bytes, positioned at its start, so a FileSource can read
// them like a span.
class TempFile {
 public:
  explicit TempFile(const Bytes& bytes) : file_(std::tmpfile()) {
    std::fwrite(bytes.data().data(), 1, bytes.size(), file_);
    // Writing leaves the position at the end. Without the rewind the reader would meet end of file
    // at once.
    std::rewind(file_);
  }
  // A file from tmpfile is removed when it is closed.
  ~TempFile() { std::fclose(file_); }
  std::FILE* get() const { return file_; }

 private:
  std::FILE* file_;
};

TEST(Robustness, FileAndSpanGiveTheSameResult) {
  Bytes whole = realistic_save();
  // The lengths are the whole save, one byte short, half, and 3 bytes. This covers success and
  // failures at different depths, including inside the header.
  for (std::size_t length : {whole.size(), whole.size() - 1, whole.size() / 2, std::size_t{3}}) {
    Bytes bytes = whole.prefix(length);
    TempFile file(bytes);
    FileSource source(file.get());
    // The two std::expected results are compared whole, so on failure the error kind and offset
    // must match as well.
    EXPECT_EQ(read_save(source), test::read(bytes)) << "length " << length;
  }
}

// `depth` struct properties, each holding the next as its nested list.
Bytes nested_structs(int depth) {
  // Each level's tag holds the name, the type, the stated value size, a zero u32, the struct type,
  // a zero GUID and a zero byte.
  auto tag = [](std::uint32_t size) {
    return Bytes{}
        .str("Level")
        .str("StructProperty")
        .u32(size)
        .u32(0)
        .str("Nested")
        .guid(0, 0, 0, 0)
        .u8(0);
  };
  const std::uint32_t none_size = static_cast<std::uint32_t>(test::none().size());
  const std::uint32_t tag_size = static_cast<std::uint32_t>(tag(0).size());
  std::vector<std::uint32_t> sizes(static_cast<std::size_t>(depth));  // value size at each level
  // Sizes are computed from the innermost level out. The innermost value is just an end marker,
  // and each outer level adds one tag and one end marker. With depth 2: sizes[1] = none, sizes[0]
  // = none + tag + none.
  std::uint32_t size = none_size;
  for (int i = depth - 1; i >= 0; --i) {
    sizes[static_cast<std::size_t>(i)] = size;
    size += tag_size + none_size;
  }
  Bytes bytes;
  // All tags come first, each one opening the next level's list.
  for (std::uint32_t value_size : sizes) bytes.raw(tag(value_size));
  // depth + 1 end markers close the innermost list, then each enclosing list, and finally the root
  // list.
  for (int i = 0; i <= depth; ++i) bytes.raw(test::none());
  return bytes;
}

TEST(Robustness, DeepNestingEndsTheReadInAnOrderlyWay) {
  Bytes shallow = test::header(kEngine).raw(nested_structs(100));
  EXPECT_TRUE(test::read(shallow));

  // At 10000 levels the read must stop with an Other error naming nesting, while 100 levels still
  // read.
  Bytes deep = test::header(kEngine).raw(nested_structs(10000));
  auto result = test::read(deep);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().error.kind(), SaveReadError::Kind::Other);
  EXPECT_NE(result.error().error.payload().find("nesting"), std::string::npos);
}

}  // namespace
}  // namespace stockrill
