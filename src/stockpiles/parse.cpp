/*
 * Turns a save, given as a file, a stream or bytes in memory, into a save tree, its stockpiles or
 * filtered totals, and reports each failure as a StockpileError. Files go through read_file, which
 * maps a failed status to FileNotFound and a failed open to Io, then passes a size hint to a
 * stream operation. Streams go through read_stream, which wraps the source to keep its first
 * bytes. Bytes go straight to with_parse_error, which also fills lacks_save_magic in the findings.
 * Stockpile and totals reads scan the save map item by map item and note holds_map_item_lists only
 * when the scan succeeds.
 */
#include "stockpiles/parse.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <memory>
#include <string_view>
#include <system_error>
#include <type_traits>
#include <utility>

#include "format/open_file.hpp"
#include "format/path_text.hpp"
#include "reader/byte_source.hpp"
#include "reader/scan_save.hpp"
#include "stockpiles/extract.hpp"
#include "stockpiles/filters.hpp"
#include "stockpiles/map_item_scan.hpp"
#include "stockpiles/totals.hpp"

namespace stockrill {
namespace {

constexpr std::string_view save_magic = "GVAS";

// Passes a stream's bytes on to the cursor and keeps the first few, to tell a save's magic.
class HeadKeepingSource final : public ByteSource {
 public:
  explicit HeadKeepingSource(ByteSource& source) : source_(source) {}

  // Records the first bytes the reader pulls, across however many calls, until the head is full;
  // the bytes are passed on untouched and the source's count is returned.
  std::size_t read_some(std::uint8_t* out, std::size_t size) override {
    const std::size_t count = source_.read_some(out, size);
    // With 4 head bytes, a first read of 2 keeps 2, a second read of 100 keeps the remaining 2,
    // and later reads keep none.
    const std::size_t kept = std::min(count, head_.size() - head_size_);
    std::copy_n(out, kept, head_.begin() + static_cast<std::ptrdiff_t>(head_size_));
    head_size_ += kept;
    return count;
  }

  std::span<const std::uint8_t> head() const { return {head_.data(), head_size_}; }

 private:
  ByteSource& source_;
  std::array<std::uint8_t, save_magic.size()> head_{};
  std::size_t head_size_ = 0;
};

// Compares at most as many bytes as the magic has. Empty input never counts as lacking it, while
// input of 1 to 3 bytes always does, since ranges::equal needs equal lengths.
bool lacks_save_magic(std::span<const std::uint8_t> input) {
  const std::span<const std::uint8_t> head = input.first(std::min(input.size(), save_magic.size()));
  return !head.empty() && !std::ranges::equal(head, save_magic, {}, {}, [](char byte) {
    return static_cast<std::uint8_t>(byte);
  });
}

// The read's result as the parse operations report it; notes whether the input starts as a
// save does.
template <class T>
std::expected<T, StockpileError> with_parse_error(std::expected<T, SaveReadFailure> read,
                                                  std::span<const std::uint8_t> head,
                                                  SaveFindings* findings) {
  // Findings are filled before the error check, so a failed read still tells whether the input
  // looked like a save.
  if (findings != nullptr) findings->lacks_save_magic = lacks_save_magic(head);
  if (!read) {
    return std::unexpected(
        StockpileError{StockpileError::Kind::ParseError, read.error().to_string()});
  }
  return std::move(*read);
}

// Hands a save on `source`, of `size_hint` bytes when known, to `read`; the result as the parse
// operations report it.
template <class Read>
auto read_stream(ByteSource& source, std::size_t size_hint, SaveFindings* findings, Read read) {
  HeadKeepingSource head_keeping(source);
  // head() is taken after read returns, so it holds whatever the reader consumed first, even when
  // the read fails early.
  auto result = read(head_keeping, size_hint);
  return with_parse_error(std::move(result), head_keeping.head(), findings);
}

// Opens a save file and hands it to `read_stream` (one of the stream operations below) with its
// size, when known.
template <class ReadStream>
auto read_file(const std::filesystem::path& path, FileKinds kinds, ReadStream read_stream) {
  using Result = typename std::invoke_result_t<ReadStream, ByteSource&, std::size_t>::value_type;
  std::error_code status_error;
  // Any error in getting the path's status is reported as FileNotFound, with the path in display
  // form.
  const std::filesystem::file_status status = std::filesystem::status(path, status_error);
  if (status_error) {
    return std::expected<Result, StockpileError>(std::unexpect, StockpileError::Kind::FileNotFound,
                                                 path_display_text(path));
  }

  std::expected<std::FILE*, std::string> opened = open_for_reading(path, kinds);
  if (!opened) {
    return std::expected<Result, StockpileError>(std::unexpect, StockpileError::Kind::Io,
                                                 opened.error());
  }
  const std::unique_ptr<std::FILE, FileCloser> file(*opened);

  // A size that cannot be had only costs the cursor some growth of its record.
  std::size_t size_hint = 0;
  // Only a regular file's size is asked for; a pipe or device keeps the hint at 0.
  if (std::filesystem::is_regular_file(status)) {
    std::error_code size_error;
    const std::uintmax_t size = std::filesystem::file_size(path, size_error);
    if (!size_error) size_hint = static_cast<std::size_t>(size);
  }

  FileSource file_source(file.get());
  return read_stream(file_source, size_hint);
}

// Scans a save, from a stream or from bytes, with `scan`.
template <class Keep, class... Input>
std::expected<void, SaveReadFailure> scan_map_items(MapItemScan<Keep>& scan, SaveFindings* findings,
                                                    Input&&... input) {
  const std::expected<void, SaveReadFailure> scanned =
      scan_save(std::forward<Input>(input)..., scan);
  // The flag is set only after a successful scan, so on failure it keeps its earlier value.
  if (scanned && findings != nullptr) findings->holds_map_item_lists = scan.holds_map_item_lists();
  return scanned;
}

template <class... Input>
std::expected<std::vector<Stockpile>, SaveReadFailure> scan_stockpiles(SaveFindings* findings,
                                                                       Input&&... input) {
  StockpileScan scan;
  const std::expected<void, SaveReadFailure> scanned =
      scan_map_items(scan, findings, std::forward<Input>(input)...);
  if (!scanned) return std::unexpected(scanned.error());
  // The stockpiles are taken from the scan only once it has finished without error.
  return scanned_stockpiles(scan);
}

// What a scan for totals keeps of a key's value: the tally of its stockpiles that pass the
// filters.
struct FilteredTally {
  // Borrowed, so the query must outlive the scan.
  const TotalsQuery* query;
  TotalsTally tally;

  // Called with the stockpiles the scan gets for one map item; those that match the query's
  // filters are tallied at once, so only their tallies remain here.
  void add(std::vector<Stockpile>& map_item) {
    for (const Stockpile& stockpile : map_item) {
      if (matches(query->filters, query->with_items, stockpile)) tally.add(stockpile);
    }
  }
};

template <class... Input>
std::expected<Totals, SaveReadFailure> scan_totals(const TotalsQuery& query, SaveFindings* findings,
                                                   Input&&... input) {
  MapItemScan<FilteredTally> scan(FilteredTally{&query, TotalsTally(query.by)});
  const std::expected<void, SaveReadFailure> scanned =
      scan_map_items(scan, findings, std::forward<Input>(input)...);
  if (!scanned) return std::unexpected(scanned.error());
  // The per-key tallies are merged into a fresh tally with the same grouping; null entries from
  // counted() are skipped.
  TotalsTally totals(query.by);
  for (FilteredTally* list : scan.counted()) {
    if (list != nullptr) totals.merge(std::move(list->tally));
  }
  // finish() is called on an rvalue, so the merged tally is consumed to produce the totals.
  return std::move(totals).finish();
}

}  // namespace

// Prefixes the detail with a phrase for the kind; a kind outside the enumerators gives the detail
// alone.
std::string StockpileError::to_string() const {
  switch (kind) {
    case Kind::FileNotFound:
      return "File not found: " + detail;
    case Kind::Io:
      return "IO error: " + detail;
    case Kind::ParseError:
      return "Failed to parse save file: " + detail;
  }
  return detail;
}

std::expected<Save, StockpileError> read_save_file(const std::filesystem::path& path,
                                                   SaveFindings* findings, FileKinds kinds) {
  // The file path reuses the stream operation, so file and stream reads give the same findings and
  // errors once the file is open.
  return read_file(path, kinds, [findings](ByteSource& source, std::size_t size_hint) {
    return read_save_stream(source, size_hint, findings);
  });
}

std::expected<Save, StockpileError> read_save_stream(ByteSource& source, std::size_t size_hint,
                                                     SaveFindings* findings) {
  return read_stream(source, size_hint, findings,
                     [](ByteSource& stream, std::size_t hint) { return read_save(stream, hint); });
}

std::expected<Save, StockpileError> read_save_bytes(std::span<const std::uint8_t> bytes,
                                                    SaveFindings* findings) {
  // The bytes serve as the head themselves, since nothing has to be kept while reading.
  return with_parse_error(read_save(bytes), bytes, findings);
}

std::vector<Stockpile> save_stockpiles(const Save& save, SaveFindings* findings) {
  // The flag is read from the tree already in memory, so it is set whenever findings are given.
  if (findings != nullptr) findings->holds_map_item_lists = holds_map_item_lists(save.properties);
  return extract_stockpiles(save.properties);
}

std::expected<std::vector<Stockpile>, StockpileError> parse_file(const std::filesystem::path& path,
                                                                 SaveFindings* findings,
                                                                 FileKinds kinds) {
  return read_file(path, kinds, [findings](ByteSource& source, std::size_t size_hint) {
    return parse_stream(source, size_hint, findings);
  });
}

std::expected<std::vector<Stockpile>, StockpileError> parse_stream(ByteSource& source,
                                                                   std::size_t size_hint,
                                                                   SaveFindings* findings) {
  // findings goes both to read_stream, for the magic, and to the scan, for the map item lists.
  return read_stream(source, size_hint, findings, [findings](ByteSource& stream, std::size_t hint) {
    return scan_stockpiles(findings, stream, hint);
  });
}

std::expected<std::vector<Stockpile>, StockpileError> parse_bytes(
    std::span<const std::uint8_t> bytes, SaveFindings* findings) {
  return with_parse_error(scan_stockpiles(findings, bytes), bytes, findings);
}

std::expected<Totals, StockpileError> total_file(const std::filesystem::path& path,
                                                 const TotalsQuery& query, SaveFindings* findings) {
  // Totals read any kind of file, since there is no kinds parameter to narrow it.
  return read_file(path, FileKinds::Any,
                   [&query, findings](ByteSource& source, std::size_t size_hint) {
                     return total_stream(source, size_hint, query, findings);
                   });
}

std::expected<Totals, StockpileError> total_bytes(std::span<const std::uint8_t> bytes,
                                                  const TotalsQuery& query,
                                                  SaveFindings* findings) {
  return with_parse_error(scan_totals(query, findings, bytes), bytes, findings);
}

std::expected<Totals, StockpileError> total_stream(ByteSource& source, std::size_t size_hint,
                                                   const TotalsQuery& query,
                                                   SaveFindings* findings) {
  return read_stream(source, size_hint, findings,
                     [&query, findings](ByteSource& stream, std::size_t hint) {
                       return scan_totals(query, findings, stream, hint);
                     });
}

}  // namespace stockrill
