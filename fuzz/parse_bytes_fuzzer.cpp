// libFuzzer entry for the whole pipeline behind `stockrill parse`: read the
// save, extract the stockpiles and write them as JSON in both layouts. Any
// input must either fail with a StockpileError or give JSON texts that a strict
// reader accepts, holding one array element per stockpile.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "format/json_reader.hpp"
#include "stockpiles/parse.hpp"
#include "stockpiles/stockpile_json.hpp"

namespace {

std::size_t array_length(const std::string& text) {
  stockrill::JsonReader reader(text);
  reader.begin_array();
  std::size_t count = 0;
  while (reader.next_element()) {
    reader.skip_value();
    ++count;
  }
  reader.end_of_text();
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto stockpiles = stockrill::parse_bytes(std::span<const std::uint8_t>(data, size));
  if (!stockpiles) return 0;
  for (stockrill::JsonStyle style : {stockrill::JsonStyle::Compact, stockrill::JsonStyle::Pretty}) {
    std::string text = stockrill::write_stockpiles(*stockpiles, style);
    try {
      if (array_length(text) != stockpiles->size()) std::abort();
    } catch (const stockrill::JsonReadError&) {
      std::abort();  // the writer produced text that is not JSON
    }
  }
  return 0;
}
