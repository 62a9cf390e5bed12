#include "stockpiles/stockpile.hpp"

#include <array>
#include <charconv>
#include <functional>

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

const std::optional<Tech>& Stockpile::tech() const {
  static const std::optional<Tech> none;
  return is_reserve ? none : map_item->tech;
}

StockpileKey::StockpileKey(const Stockpile& stockpile)
    : map_item_(stockpile.map_item), name_(stockpile.name) {
  if (const std::optional<Coords>& coords = map_item_->coords) {
    append_fixed6(coords->x, coords_);
    coords_ += ',';
    append_fixed6(coords->y, coords_);
  } else {
    coords_ = "0,0";
  }
}

std::string_view StockpileKey::type() const {
  return map_item_->type.empty() ? std::string_view("Undefined") : map_item_->type;
}

std::string_view StockpileKey::hex() const {
  return map_item_->hex ? std::string_view(*map_item_->hex) : std::string_view();
}

std::string StockpileKey::text() const {
  std::string key;
  key.reserve(type().size() + hex().size() + coords_.size() + name_.size() + 3);
  key += type();
  key += ':';
  key += hex();
  key += ':';
  key += coords_;
  key += ':';
  key += name_;
  return key;
}

std::size_t StockpileKey::Hash::operator()(const StockpileKey& key) const {
  const std::hash<std::string_view> hash;
  std::size_t combined = 0;
  for (const std::string_view part :
       {key.type(), key.hex(), std::string_view(key.coords_), std::string_view(key.name_)}) {
    // The combining step of boost::hash_combine.
    combined ^= hash(part) + 0x9e3779b97f4a7c15 + (combined << 6) + (combined >> 2);
  }
  return combined;
}

}  // namespace stockrill
