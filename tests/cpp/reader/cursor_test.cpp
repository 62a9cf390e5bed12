// The cursor, the primitive reads and the format's strings.

#include <gtest/gtest.h>

#include "reader/read_context.hpp"
#include "support/allocation_probe.hpp"
#include "support/save_bytes.hpp"
#include "support/trickle_source.hpp"

namespace stockrill {
namespace {

using test::Bytes;
using test::TrickleSource;

// std::span does not own its bytes, so `bytes` must outlive the returned context.
ReadContext context_over(const Bytes& bytes) {
  return ReadContext(std::span(bytes.data()));
}

// `consumed` is the expected position afterwards, counting the 4-byte length prefix.
struct StringCase {
  const char* label;
  Bytes bytes;
  std::string text;
  std::uint64_t consumed;
};

// A positive length counts bytes and a negative one counts UTF-16 units. The position always moves
// by the full stated length: i32(5) "ab\0cd" reads as "ab" at 4 + 5 = 9, and i32(-3) at 4 + 3 × 2
// = 10.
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

// Unlike invalid UTF-8, which becomes replacement characters, an unpaired UTF-16 surrogate, high
// or low, fails with Kind::Other.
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

// Both the largest positive length and INT32_MIN, a negative UTF-16 length, fail as an I/O error.
// The position is left at the end of the input.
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

// 0xFE read as i8 is -2, and the bool byte 2 reads as true. The position check proves each read
// consumed exactly its width.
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

// TrickleSource hands out `step` bytes at a time. After 70000 bytes are taken, a seek back to
// 65530 must be served from what the reader recorded.
TEST(ReplayReader, StreamServesBackwardSeeksFromItsRecord) {
  Bytes bytes;
  for (int i = 0; i < 200000; ++i) bytes.u8(static_cast<std::uint8_t>(i * 7));
  for (std::size_t step : {1u, 3u, 65536u, 1000000u}) {
    SCOPED_TRACE(step);
    TrickleSource source(bytes.data(), step);
    ReplayReader reader(source);
    reader.take(70000);
    reader.seek_to(65530);
    const std::uint8_t* again = reader.take(20);
    EXPECT_TRUE(std::equal(again, again + 20, bytes.data().begin() + 65530));
    EXPECT_EQ(reader.position(), 65550u);
    // A take past the end throws but still advances to the end of the input.
    EXPECT_THROW(reader.take(200000), SaveReadError);
    EXPECT_EQ(reader.position(), bytes.size());
  }
}

// A reader that forgets at every item holds one item and a block or so of what follows, in
// storage it reuses; what it still keeps stays where it was taken, and can be read again, across
// the reads that move it.
TEST(ReplayReader, ForgettingKeepsOnlyTheItemBeingRead) {
  Bytes bytes;
  for (int i = 0; i < 1000000; ++i) bytes.u8(static_cast<std::uint8_t>(i * 7 + i / 251));
  const std::vector<std::uint8_t>& all = bytes.data();
  for (std::size_t step : {7u, 65536u, 2000000u}) {
    SCOPED_TRACE(step);
    const test::AllocationProbe probe;
    TrickleSource source(all, step);
    ReplayReader reader(source);
    constexpr std::size_t kItem = 3000;
    // Each round forgets everything earlier, then seeks back within the current item. The earlier
    // `first` pointer must still show the right bytes.
    for (std::size_t item = 0; item + kItem <= 900000; item += kItem) {
      reader.forget_taken();
      const std::uint8_t* first = reader.take(1000);
      reader.take(kItem - 1000);
      reader.seek_to(item + 500);
      const std::uint8_t* again = reader.take(kItem - 500);
      ASSERT_TRUE(std::equal(first, first + 1000, all.begin() + static_cast<std::ptrdiff_t>(item)));
      ASSERT_TRUE(std::equal(again, again + kItem - 500,
                             all.begin() + static_cast<std::ptrdiff_t>(item + 500)));
    }
    // Memory stays bounded while 900000 bytes pass: below 512 KiB for the largest allocation and 1
    // MiB in all.
    EXPECT_LT(probe.largest(), std::size_t{1} << 19);
    EXPECT_LT(probe.total(), std::size_t{1} << 20);

    // pass_to moves forward without returning bytes. Passing beyond the input throws and leaves
    // the position at its end.
    reader.pass_to(950000);
    const std::uint8_t* after = reader.take(10);
    EXPECT_TRUE(std::equal(after, after + 10, all.begin() + 950000));
    EXPECT_THROW(reader.pass_to(2000000), SaveReadError);
    EXPECT_EQ(reader.position(), all.size());
  }
}

// Passing over bytes stops at a limit as taking them does.
TEST(ReplayReader, PassingStopsAtTheLimit) {
  Bytes bytes;
  for (int i = 0; i < 300000; ++i) bytes.u8(1);
  TrickleSource source(bytes.data(), 1000);
  ReplayReader reader(source);
  // While the ReadLimit is in scope, pass_to stops at 200000 and throws, rather than reaching
  // 250000.
  const ReadLimit limit(reader, 200000);
  EXPECT_THROW(reader.pass_to(250000), SaveReadError);
  EXPECT_EQ(reader.position(), 200000u);
}

}  // namespace
}  // namespace stockrill
