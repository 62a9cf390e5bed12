/*
 * Records one reading. The stockpiles of several saves are merged by key, with a later record
 * replacing an earlier one. Then one immediate transaction adds: a reading row; a stockpile row
 * for each new key; a contents row only when a stockpile's digest differs from its latest stored
 * one; and a sighting for every stockpile. Because the digest lets unchanged contents be reused by
 * id, readings of a stockpile that has not changed share one contents row. The JSON item text is
 * built in one string that is reused for each stockpile.
 */
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "format/json_writer.hpp"
#include "format/text_sink.hpp"
#include "history/history.hpp"

namespace stockrill {
namespace {

// FNV-1a over the faction and the item lines, in the history's own fixed byte order, so that
// every build computes the same digest for the same contents.
class Digest {
 public:
  // Each string ends with a 0 byte, so ("ab", "c") and ("a", "bc") give different digests.
  void add(std::string_view bytes) {
    for (const char byte : bytes) add_byte(static_cast<std::uint8_t>(byte));
    add_byte(0);
  }
  void add(std::uint32_t value) {
    // Bytes are added lowest first whatever the host's byte order, so every build gets the same
    // digest.
    for (int shift = 0; shift < 32; shift += 8) add_byte(static_cast<std::uint8_t>(value >> shift));
  }
  void add_byte(std::uint8_t byte) {
    hash_ ^= byte;
    hash_ *= 0x100000001b3ULL;
  }
  std::int64_t value() const { return static_cast<std::int64_t>(hash_); }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325ULL;
};

std::int64_t contents_digest(const Stockpile& stockpile) {
  Digest digest;
  digest.add(faction_name(stockpile.map_item->faction));
  // Lines enter the digest in stockpile order, so the same lines in another order give another
  // digest and a new contents row.
  for (const StockpileItem& item : stockpile.items) {
    digest.add(item.code);
    digest.add(static_cast<std::uint32_t>(item.quantity));
    digest.add_byte(item.crated ? 1 : 0);
  }
  return digest.value();
}

// The item lines as the history stores them: [[code, quantity, crated as 0 or 1], ...].
void write_items(const std::vector<StockpileItem>& items, std::string& out) {
  // Clearing out lets one buffer serve each stockpile in turn.
  out.clear();
  TextSink sink(out);
  JsonWriter json(sink, JsonStyle::Compact);
  json.begin_array();
  for (const StockpileItem& item : items) {
    json.begin_array();
    json.string(item.code);
    json.integer(item.quantity);
    json.integer(item.crated ? 1 : 0);
    json.end_array();
  }
  json.end_array();
}

struct StoredStockpile {
  std::int64_t stockpile_id = 0;
  // contents_id 0 marks a stockpile that was just inserted and has no contents yet.
  std::int64_t contents_id = 0;
  std::int64_t digest = 0;
};

struct Entry {
  const Stockpile* stockpile;
  std::string_view source;
};

}  // namespace

std::expected<RecordSummary, HistoryError> History::record(std::chrono::sys_seconds read_at,
                                                           std::span<const SaveRecords> saves) {
  try {
    // The reading's stockpiles by key, the last records of a key kept, in first-seen order.
    std::vector<std::string> keys;
    std::vector<Entry> entries;
    std::unordered_map<std::string, std::size_t> positions;
    for (const SaveRecords& save : saves) {
      for (const Stockpile& stockpile : save.stockpiles) {
        std::string key = StockpileKey(stockpile).text();
        // A key keeps the position where it first appeared but takes the last record. For example,
        // if saves A and then B both hold key k, k sits where A put it and carries B's record and
        // source.
        const auto [at, added] = positions.try_emplace(key, entries.size());
        if (added) {
          keys.push_back(std::move(key));
          entries.push_back({&stockpile, save.source});
        } else {
          entries[at->second] = {&stockpile, save.source};
        }
      }
    }

    // An immediate transaction takes the write lock before anything is read, so the
    // latest-contents query below cannot go stale before the inserts.
    sqlite::Transaction transaction(connection_, sqlite::Transaction::Kind::Immediate);
    sqlite::Statement insert_reading(connection_, "INSERT INTO readings (read_at) VALUES (?1)");
    insert_reading.bind(1, std::int64_t{read_at.time_since_epoch().count()}).run();
    RecordSummary summary;
    summary.reading_id = connection_.last_insert_id();

    std::unordered_map<std::string, StoredStockpile> stored;
    // The latest contents of each stockpile, from the index alone: no contents row is read.
    sqlite::Statement latest(connection_,
                             "SELECT s.key, s.stockpile_id, max(c.contents_id), c.digest "
                             "FROM stockpiles s JOIN contents c ON c.stockpile_id = s.stockpile_id "
                             "GROUP BY s.stockpile_id");
    while (latest.step()) {
      stored.emplace(std::string(latest.text(0)),
                     StoredStockpile{latest.integer(1), latest.integer(2), latest.integer(3)});
    }

    sqlite::Statement insert_stockpile(
        connection_,
        "INSERT INTO stockpiles (key, type, hex, x, y, name, is_reserve) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)");
    sqlite::Statement insert_contents(
        connection_,
        "INSERT INTO contents (stockpile_id, reading_id, source, faction, digest, items) "
        "VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    sqlite::Statement insert_sighting(
        connection_,
        "INSERT INTO sightings (reading_id, stockpile_id, contents_id) VALUES (?1, ?2, ?3)");

    std::string items;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Stockpile& stockpile = *entries[i].stockpile;
      const MapItem& map_item = *stockpile.map_item;
      const std::int64_t digest = contents_digest(stockpile);
      auto found = stored.find(keys[i]);
      if (found == stored.end()) {
        insert_stockpile.bind(1, keys[i]).bind(2, map_item.type);
        if (map_item.hex) {
          insert_stockpile.bind(3, *map_item.hex);
        } else {
          insert_stockpile.bind_null(3);
        }
        insert_stockpile.bind(4, map_item.coords ? std::optional(map_item.coords->x) : std::nullopt)
            .bind(5, map_item.coords ? std::optional(map_item.coords->y) : std::nullopt)
            .bind(6, stockpile.name)
            .bind(7, std::int64_t{stockpile.is_reserve})
            .run();
        // A new stockpile starts with contents_id 0, which forces a contents row below.
        found = stored.emplace(keys[i], StoredStockpile{connection_.last_insert_id(), 0, 0}).first;
      }
      StoredStockpile& known = found->second;
      // Unchanged contents are reused by id, and then only a sighting is added.
      if (known.contents_id == 0 || known.digest != digest) {
        write_items(stockpile.items, items);
        insert_contents.bind(1, known.stockpile_id)
            .bind(2, summary.reading_id)
            .bind(3, entries[i].source)
            .bind(4, faction_name(map_item.faction))
            .bind(5, digest)
            .bind(6, items)
            .run();
        // The new id and digest are kept in known, so they match what is now stored.
        known.contents_id = connection_.last_insert_id();
        known.digest = digest;
        ++summary.stored;
      }
      insert_sighting.bind(1, summary.reading_id)
          .bind(2, known.stockpile_id)
          .bind(3, known.contents_id)
          .run();
      ++summary.seen;
    }
    transaction.commit();
    return summary;
  } catch (const std::exception& failure) {
    return std::unexpected(error(failure));
  }
}

}  // namespace stockrill
