#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>

#include "reader/list.hpp"
#include "reader/trailing_string.hpp"

namespace stockrill {

class ReadContext;
struct Text;

// A number or nested text inside a text history. The same six kinds appear in
// two widths: an `AsNumber` history stores 64-bit integers, a named argument of
// an `ArgumentFormat` history 32-bit ones.
template <class SignedInt, class UnsignedInt>
struct FormatValue {
  struct Int {
    SignedInt value;
    friend bool operator==(const Int&, const Int&) = default;
  };
  struct UInt {
    UnsignedInt value;
    friend bool operator==(const UInt&, const UInt&) = default;
  };
  struct Float {
    float value;
    friend bool operator==(const Float&, const Float&) = default;
  };
  struct Double {
    double value;
    friend bool operator==(const Double&, const Double&) = default;
  };
  struct Gender {
    std::uint64_t value;
    friend bool operator==(const Gender&, const Gender&) = default;
  };
  std::variant<Int, UInt, Float, Double, Ref<Text>, Gender> value;

  friend bool operator==(const FormatValue&, const FormatValue&) = default;
};

using FFormatArgumentValue = FormatValue<std::int64_t, std::uint64_t>;
using FFormatArgumentDataValue = FormatValue<std::int32_t, std::uint32_t>;

struct FormatArgument {
  std::string_view name;
  FFormatArgumentDataValue value;
  friend bool operator==(const FormatArgument&, const FormatArgument&) = default;
};

struct NumberFormattingOptions {
  bool always_sign = false;
  bool use_grouping = false;
  std::uint8_t rounding_mode = 0;
  std::int32_t minimum_integral_digits = 0;
  std::int32_t maximum_integral_digits = 0;
  std::int32_t minimum_fractional_digits = 0;
  std::int32_t maximum_fractional_digits = 0;
  friend bool operator==(const NumberFormattingOptions&, const NumberFormattingOptions&) = default;
};

namespace history {
struct None {
  std::optional<std::string_view> culture_invariant_string;
  friend bool operator==(const None&, const None&) = default;
};
struct Base {
  TrailingString namespace_;
  std::string_view key;
  std::string_view source_string;
  friend bool operator==(const Base&, const Base&) = default;
};
struct ArgumentFormat {
  Ref<Text> format;
  List<FormatArgument> arguments;
  friend bool operator==(const ArgumentFormat&, const ArgumentFormat&) = default;
};
struct AsNumber {
  FFormatArgumentValue source_value;
  std::optional<NumberFormattingOptions> format_options;
  std::string_view target_culture;
  friend bool operator==(const AsNumber&, const AsNumber&) = default;
};
struct AsDate {
  std::int64_t source_date_time = 0;  // ticks of 100 ns
  std::uint8_t date_style = 0;
  std::string_view time_zone;
  std::string_view target_culture;
  friend bool operator==(const AsDate&, const AsDate&) = default;
};
struct StringTableEntry {
  std::string_view table_id;
  std::string_view key;
  friend bool operator==(const StringTableEntry&, const StringTableEntry&) = default;
};
}  // namespace history

// The larger histories sit behind a Ref, so that a text costs a few words however it
// came about.
struct FTextHistory {
  std::variant<history::None, Ref<history::Base>, history::ArgumentFormat, Ref<history::AsNumber>,
               Ref<history::AsDate>, Ref<history::StringTableEntry>>
      value;
  friend bool operator==(const FTextHistory&, const FTextHistory&) = default;
};

// A localisable engine text: how the text came about, not only its string.
struct Text {
  std::uint32_t flags = 0;
  FTextHistory history;
  friend bool operator==(const Text&, const Text&) = default;
};

static_assert(sizeof(Text) <= 6 * sizeof(void*),
              "a text is a few words, its larger histories elsewhere");

Text read_text(ReadContext& context);

}  // namespace stockrill
