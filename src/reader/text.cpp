/*
 * Reads a localisable Text from the save stream: a u32 of flags, then a history whose one-byte tag
 * picks its layout. Histories and format values can hold further Texts, so read_text, read_history
 * and read_format_value call one another, with each read_text level covered by a
 * ReadContext::Nested guard. Larger histories and nested Texts are made in the context's arena and
 * referenced. A tag without a case raises SaveReadError naming the type and the tag in hex.
 */
#include "reader/text.hpp"

#include <cstdio>

#include "reader/read_context.hpp"

namespace stockrill {

namespace {

// E.g. type 11 gives "unimplemented variant for FTextHistory 0xb"; eight bytes hold a byte's at
// most two hex digits and the terminator.
[[noreturn]] void unimplemented(const char* what, std::uint8_t type) {
  char hex[8];
  std::snprintf(hex, sizeof hex, "%x", static_cast<unsigned>(type));
  throw SaveReadError::other(std::string("unimplemented variant for ") + what + " 0x" + hex);
}

// One tag scheme serves both widths: the type of Value's Int and UInt value members decides
// whether 32- or 64-bit integers are read, and tag 4 reads a whole nested Text.
template <class Value>
Value read_format_value(ReadContext& context, const char* what) {
  std::uint8_t type = context.read_u8();
  using Int = typename Value::Int;
  using UInt = typename Value::UInt;
  switch (type) {
    case 0:
      return {Int{context.read<decltype(Int::value)>()}};
    case 1:
      return {UInt{context.read<decltype(UInt::value)>()}};
    case 2:
      return {typename Value::Float{context.read_f32()}};
    case 3:
      return {typename Value::Double{context.read_f64()}};
    case 4:
      return {context.arena().make(read_text(context))};
    case 5:
      return {typename Value::Gender{context.read_u64()}};
    default:
      unimplemented(what, type);
  }
}

// The two flags are stored as full u32 words, with nonzero meaning true, while the rounding mode
// is a single byte.
NumberFormattingOptions read_number_options(ReadContext& context) {
  NumberFormattingOptions options;
  options.always_sign = context.read_u32() != 0;
  options.use_grouping = context.read_u32() != 0;
  options.rounding_mode = context.read_u8();
  options.minimum_integral_digits = context.read_i32();
  options.maximum_integral_digits = context.read_i32();
  options.minimum_fractional_digits = context.read_i32();
  options.maximum_fractional_digits = context.read_i32();
  return options;
}

FTextHistory read_history(ReadContext& context) {
  std::uint8_t type = context.read_u8();
  switch (type) {
    // A u32 flag says whether a culture-invariant string follows; with zero the optional stays
    // empty.
    case 0xFF: {
      history::None none;
      if (context.read_u32() != 0) none.culture_invariant_string = context.read_string_view();
      return {none};
    }
    case 0: {
      history::Base base;
      base.namespace_ = read_trailing_string(context);
      base.key = context.read_string_view();
      base.source_string = context.read_string_view();
      return {context.arena().make(base)};
    }
    case 3: {
      // The format text comes first in the stream, before the argument count; each argument is
      // then a name followed by a value of 32-bit width.
      Ref<Text> format = context.arena().make(read_text(context));
      std::uint32_t count = context.read_u32();
      ListBuilder<FormatArgument> arguments(context.lists());
      for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view name = context.read_string_view();
        arguments.push(FormatArgument{name, read_format_value<FFormatArgumentDataValue>(
                                                context, "FFormatArgumentDataValue")});
      }
      return {history::ArgumentFormat{format, arguments.finish(context.arena())}};
    }
    case 4: {
      // The format options sit behind a u32 flag, and the target culture is read whether or not
      // they are present.
      history::AsNumber number{
          read_format_value<FFormatArgumentValue>(context, "FFormatArgumentValue"),
          std::nullopt,
          {}};
      if (context.read_u32() != 0) number.format_options = read_number_options(context);
      number.target_culture = context.read_string_view();
      return {context.arena().make(number)};
    }
    case 7: {
      history::AsDate date;
      date.source_date_time = context.read_i64();
      date.date_style = context.read_u8();
      date.time_zone = context.read_string_view();
      date.target_culture = context.read_string_view();
      return {context.arena().make(date)};
    }
    case 11: {
      // The table id is read into a local so that it is taken before the key.
      std::string_view table_id = context.read_string_view();
      return {
          context.arena().make(history::StringTableEntry{table_id, context.read_string_view()})};
    }
    default:
      unimplemented("FTextHistory", type);
  }
}

}  // namespace

Text read_text(ReadContext& context) {
  // The guard spans the whole read, including any Texts that the history reads in turn.
  ReadContext::Nested level(context);
  Text text;
  text.flags = context.read_u32();
  text.history = read_history(context);
  return text;
}

}  // namespace stockrill
