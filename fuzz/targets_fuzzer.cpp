// libFuzzer entry for the targets reader, which reads JSON text from a file the user was given,
// with and without a catalogue. Any input must either give targets within the reader's bounds or
// an error of the form "line {} column {}: {}" that places the fault inside the text.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "json_error_check.hpp"
#include "stockpiles/targets.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const stockrill::Catalog catalog({{"RifleAmmo", {"7.62mm", "Small Weapons", 40}},
                                           {"Cloth", {"Basic Materials", "Resources", 100}},
                                           {"Bandages", {"Bandages", "Medical", std::nullopt}}});
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (const stockrill::Catalog* items :
       {&catalog, static_cast<const stockrill::Catalog*>(nullptr)}) {
    const auto targets = stockrill::parse_targets(text, items);
    if (!targets) {
      check_json_error(text, targets.error());
      continue;
    }
    if (targets->targets.size() > stockrill::max_targets) std::abort();
    for (const stockrill::Target& target : targets->targets) {
      if (target.min < 0 || target.min > stockrill::max_target_amount) std::abort();
      if (target.max && *target.max < target.min) std::abort();
    }
  }
  return 0;
}
