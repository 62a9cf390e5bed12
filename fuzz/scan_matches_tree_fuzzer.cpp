// libFuzzer entry for the scan behind the parse operations: whatever the input, the stockpiles
// taken while the save is scanned, the findings and the failure text are those that reading the
// whole tree and extracting from it gives.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <span>
#include <vector>

#include "stockpiles/parse.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace stockrill;
  const std::span<const std::uint8_t> bytes(data, size);
  SaveFindings scan_findings;
  const std::expected<std::vector<Stockpile>, StockpileError> scanned =
      parse_bytes(bytes, &scan_findings);

  SaveFindings tree_findings;
  const std::expected<Save, StockpileError> save = read_save_bytes(bytes, &tree_findings);
  const bool same = save ? scanned && *scanned == save_stockpiles(*save, &tree_findings)
                         : !scanned && scanned.error() == save.error();
  if (!same || scan_findings.lacks_save_magic != tree_findings.lacks_save_magic ||
      scan_findings.holds_map_item_lists != tree_findings.holds_map_item_lists) {
    std::abort();
  }
  return 0;
}
