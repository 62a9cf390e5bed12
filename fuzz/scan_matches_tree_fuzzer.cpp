// libFuzzer entry for the scan behind the parse operations: whatever the input, the stockpiles
// taken while the save is scanned, the findings and the failure text are those that reading the
// whole tree and extracting from it gives; and so are those of the scan of the same bytes as a
// stream handed out a few bytes at a time, which forgets the input behind each item it reads.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <span>
#include <vector>

#include "reader/scan_save.hpp"
#include "stockpiles/map_item_scan.hpp"
#include "stockpiles/parse.hpp"
#include "support/trickle_source.hpp"

namespace {

using namespace stockrill;

// The stockpiles of `bytes` scanned as a stream, or the failure as the parse operations give it.
std::expected<std::vector<Stockpile>, StockpileError> scan_stream(
    std::span<const std::uint8_t> bytes, bool& holds_map_item_lists) {
  test::TrickleSource source(bytes, 1 + bytes.size() % 13);
  StockpileScan scan;
  const std::expected<void, SaveReadFailure> scanned = scan_save(source, 0, scan);
  if (!scanned) {
    return std::unexpected(
        StockpileError{StockpileError::Kind::ParseError, scanned.error().to_string()});
  }
  holds_map_item_lists = scan.holds_map_item_lists();
  return scanned_stockpiles(scan);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  SaveFindings scan_findings;
  const std::expected<std::vector<Stockpile>, StockpileError> scanned =
      parse_bytes(bytes, &scan_findings);
  bool stream_holds_lists = false;
  const std::expected<std::vector<Stockpile>, StockpileError> streamed =
      scan_stream(bytes, stream_holds_lists);

  SaveFindings tree_findings;
  const std::expected<Save, StockpileError> save = read_save_bytes(bytes, &tree_findings);
  const bool same = save ? scanned && *scanned == save_stockpiles(*save, &tree_findings)
                         : !scanned && scanned.error() == save.error();
  if (!same || streamed != scanned ||
      scan_findings.lacks_save_magic != tree_findings.lacks_save_magic ||
      scan_findings.holds_map_item_lists != tree_findings.holds_map_item_lists ||
      (streamed && stream_holds_lists != scan_findings.holds_map_item_lists)) {
    std::abort();
  }
  return 0;
}
