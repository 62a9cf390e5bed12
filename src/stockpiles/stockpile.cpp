#include "stockpiles/stockpile.hpp"

#include <array>
#include <charconv>

namespace stockrill {
namespace {

// Enough for the longest fixed-notation double with six decimals: a sign, 309 integer digits,
// the point and the decimals.
constexpr std::size_t fixed6_capacity = 1 + 309 + 1 + 6;

void append_fixed6(double value, std::string& out) {
  std::array<char, fixed6_capacity> buffer;
  // to_chars with a precision is correctly rounded: the nearest six-decimal value to the exact
  // binary value, an exact tie going to the even digit.
  const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                    std::chars_format::fixed, 6);
  out.append(buffer.data(), result.ptr);
}

}  // namespace

std::string_view faction_name(Faction faction) {
  switch (faction) {
    case Faction::Warden:
      return "Warden";
    case Faction::Colonial:
      return "Colonial";
  }
  return {};
}

std::string stockpile_key(const Stockpile& stockpile) {
  std::string key;
  key.reserve(stockpile.type.size() + (stockpile.hex ? stockpile.hex->size() : 0) +
              stockpile.name.size() + 32);
  key += stockpile.type.empty() ? std::string_view("Undefined") : std::string_view(stockpile.type);
  key += ':';
  if (stockpile.hex) key += *stockpile.hex;
  key += ':';
  if (stockpile.coords) {
    append_fixed6(stockpile.coords->x, key);
    key += ',';
    append_fixed6(stockpile.coords->y, key);
  } else {
    key += "0,0";
  }
  key += ':';
  key += stockpile.name;
  return key;
}

}  // namespace stockrill
