// The cursor, the primitive reads and the format's strings.

#include <gtest/gtest.h>

#include "reader/read_context.hpp"
#include "support/save_bytes.hpp"

namespace stockrill {
namespace {

using test::Bytes;

ReadContext context_over(const Bytes& bytes) {
  return ReadContext(std::span(bytes.data()));
}

struct StringCase {
  const char* label;
  Bytes bytes;
  std::string text;
  std::uint64_t consumed;
};

TEST(ReadString, DecodesAndConsumesTheStatedLength) {
  const StringCase cases[] = {
      {"empty, length 0", Bytes{}.i32(0), "", 4},
      {"only a terminator", Bytes{}.i32(1).u8(0), "", 5},
      {"text after the terminator is skipped", Bytes{}.i32(5).raw("ab").u8(0).raw("cd"), "ab", 9},
      {"no terminator", Bytes{}.i32(3).raw("xyz"), "xyz", 7},
      {"UTF-16", Bytes{}.i32(-3).u16('h').u16('i').u16(0), "hi", 10},
      {"UTF-16 beyond the BMP", Bytes{}.i32(-3).u16(0xD83D).u16(0xDE00).u16(0), "\xF0\x9F\x98\x80",
       10},
      {"UTF-8 passes through", Bytes{}.str("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9", 4 + 6},
      {"invalid UTF-8 is replaced", Bytes{}.i32(4).raw("a\xFF").raw("b").u8(0),
       "a\xEF\xBF\xBD"
       "b",
       8},
      {"a truncated sequence is one replacement", Bytes{}.i32(3).raw("\xE2\x82").u8(0),
       "\xEF\xBF\xBD", 7},
      {"a surrogate encoded in UTF-8 is replaced byte by byte",
       Bytes{}.i32(4).raw("\xED\xA0\x80").u8(0), "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD", 8},
  };
  for (const StringCase& c : cases) {
    SCOPED_TRACE(c.label);
    ReadContext context = context_over(c.bytes);
    EXPECT_EQ(context.read_string(), c.text);
    EXPECT_EQ(context.position(), c.consumed);
  }
}

TEST(ReadString, UnpairedSurrogateIsAnOrderlyError) {
  for (const Bytes& bytes : {Bytes{}.i32(-2).u16(0xD800).u16(0), Bytes{}.i32(-2).u16(0xDC00).u16(0),
                             Bytes{}.i32(-3).u16(0xD800).u16('a').u16(0)}) {
    ReadContext context = context_over(bytes);
    try {
      context.read_string();
      ADD_FAILURE() << "an unpaired surrogate was accepted";
    } catch (const SaveReadError& error) {
      EXPECT_EQ(error.kind(), SaveReadError::Kind::Other);
    }
  }
}

TEST(ReadString, LengthBeyondTheInputFailsAtItsEnd) {
  for (const Bytes& bytes :
       {Bytes{}.i32(0x7FFFFFFF).raw("abc"), Bytes{}.i32(INT32_MIN).raw("abcd")}) {
    ReadContext context = context_over(bytes);
    try {
      context.read_string();
      ADD_FAILURE() << "read past the end";
    } catch (const SaveReadError& error) {
      EXPECT_EQ(error.to_string(), "io error: failed to fill whole buffer");
      EXPECT_EQ(context.position(), bytes.size());
    }
  }
}

TEST(Primitives, ReadLittleEndian) {
  Bytes bytes = Bytes{}
                    .u8(0xFE)
                    .u16(0xBEEF)
                    .i32(-5)
                    .u64(0x0102030405060708ull)
                    .f32(1.5f)
                    .f64(-2.25)
                    .u8(2)
                    .guid(1, 2, 3, 0xFFFFFFFF);
  ReadContext c = context_over(bytes);
  EXPECT_EQ(c.read_i8(), -2);
  EXPECT_EQ(c.read_u16(), 0xBEEF);
  EXPECT_EQ(c.read_i32(), -5);
  EXPECT_EQ(c.read_u64(), 0x0102030405060708ull);
  EXPECT_EQ(c.read_f32(), 1.5f);
  EXPECT_EQ(c.read_f64(), -2.25);
  EXPECT_TRUE(c.read_bool());
  EXPECT_EQ(c.read_guid(), (FGuid{1, 2, 3, 0xFFFFFFFF}));
  EXPECT_EQ(c.position(), bytes.size());
}

// Hands out its bytes a few at a time, as a pipe or a slow file might.
class TrickleSource final : public ByteSource {
 public:
  TrickleSource(const Bytes& bytes, std::size_t step) : bytes_(bytes.data()), step_(step) {}
  std::size_t read_some(std::uint8_t* out, std::size_t size) override {
    std::size_t count = std::min({size, step_, bytes_.size() - at_});
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(at_), count, out);
    at_ += count;
    return count;
  }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t step_;
  std::size_t at_ = 0;
};

TEST(ReplayReader, StreamServesBackwardSeeksFromItsRecord) {
  Bytes bytes;
  for (int i = 0; i < 200000; ++i) bytes.u8(static_cast<std::uint8_t>(i * 7));
  for (std::size_t step : {1u, 3u, 65536u, 1000000u}) {
    SCOPED_TRACE(step);
    TrickleSource source(bytes, step);
    ReplayReader reader(source);
    reader.take(70000);
    reader.seek_to(65530);
    const std::uint8_t* again = reader.take(20);
    EXPECT_TRUE(std::equal(again, again + 20, bytes.data().begin() + 65530));
    EXPECT_EQ(reader.position(), 65550u);
    EXPECT_THROW(reader.take(200000), SaveReadError);
    EXPECT_EQ(reader.position(), bytes.size());
  }
}

}  // namespace
}  // namespace stockrill
