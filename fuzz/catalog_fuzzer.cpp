// libFuzzer entry for the item-catalogue reader, which reads JSON text from a file the user was
// given. Any input must either give a catalogue or an error of the form "line {} column {}: {}"
// that places the fault inside the text and stays valid UTF-8, as it ends up in a message. A
// text the catalogue accepts must be a single JSON value by the reader's generic walk.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "format/json_reader.hpp"
#include "json_error_check.hpp"
#include "stockpiles/catalog.hpp"

namespace {

bool is_one_json_value(std::string_view text) {
  try {
    stockrill::JsonReader reader(text);
    reader.skip_value();
    reader.end_of_text();
    return true;
  } catch (const stockrill::JsonReadError&) {
    return false;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto catalog = stockrill::parse_catalog(text);
  if (catalog) {
    if (!is_one_json_value(text)) std::abort();  // accepted a text that is not JSON
  } else {
    check_json_error(text, catalog.error());
  }
  return 0;
}
