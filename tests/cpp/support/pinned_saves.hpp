#pragma once

// Save files with pinned map items, built byte by byte for the tests of the parse operations,
// and a temporary directory to write them to.

#include <stdlib.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "support/save_bytes.hpp"

namespace stockrill::test {

inline constexpr Engine kEngine{4, 27};

inline Bytes str_property(std::string_view name, std::string_view text) {
  return older_property(kEngine, name, "StrProperty", {}, Bytes{}.str(text));
}

inline Bytes int_property(std::string_view name, std::int32_t value) {
  return older_property(kEngine, name, "IntProperty", {}, Bytes{}.i32(value));
}

inline Bytes struct_property(std::string_view name, std::string_view struct_name,
                             const Bytes& value) {
  return older_property(kEngine, name, "StructProperty", Bytes{}.str(struct_name).guid(0, 0, 0, 0),
                        value);
}

// Properties followed by the end marker, as a nested list is stored.
inline Bytes nested_list(const Bytes& properties) {
  return Bytes{}.raw(properties).raw(none());
}

// An array of nested lists: count, the inner tag naming the struct, then the elements. The
// count stored is the elements' unless given.
inline Bytes list_array_property(std::string_view name, std::string_view struct_name,
                                 const std::vector<Bytes>& elements, std::uint32_t index = 0,
                                 std::int64_t count = -1) {
  Bytes all;
  for (const Bytes& element : elements) all.raw(element);
  Bytes value;
  value
      .u32(count < 0 ? static_cast<std::uint32_t>(elements.size())
                     : static_cast<std::uint32_t>(count))
      .raw(older_property(kEngine, name, "StructProperty",
                          Bytes{}.str(struct_name).guid(0, 0, 0, 0), Bytes{}, 0,
                          static_cast<std::int64_t>(all.size())))
      .raw(all);
  return older_property(kEngine, name, "ArrayProperty", Bytes{}.str("StructProperty"), value,
                        index);
}

// A seaport in `hex` with `quantity` loose items of `code`, last updated `unix_seconds` after
// 1970: an element of a list of pinned map items.
inline Bytes seaport(std::string_view hex = "TerminusHex", std::int64_t unix_seconds = 0,
                     std::string_view code = "Rifle", std::int32_t quantity = 3) {
  const Bytes item = nested_list(
      Bytes{}.raw(str_property("CodeName", code)).raw(int_property("Quantity", quantity)));
  const Bytes info = nested_list(list_array_property("Items", "ItemInfo", {item}));
  const Bytes details = nested_list(struct_property("StockpileInfo", "StockpileInfo", info));
  const std::int64_t ticks = 621355968000000000 + unix_seconds * 10000000;
  return nested_list(Bytes{}
                         .raw(str_property("CodeName", "Seaport"))
                         .raw(str_property("MapId", "World::" + std::string(hex)))
                         .raw(struct_property("LastUpdated", "DateTime", Bytes{}.i64(ticks)))
                         .raw(struct_property("RecentMapItemDetails", "MapItemDetails", details)));
}

// A save holding one Colonial seaport (see `seaport`).
inline std::vector<std::uint8_t> seaport_save(std::string_view hex = "TerminusHex",
                                              std::int64_t unix_seconds = 0,
                                              std::string_view code = "Rifle",
                                              std::int32_t quantity = 3) {
  return save(kEngine, list_array_property("PinnedMapToolTipsC", "MapItem",
                                           {seaport(hex, unix_seconds, code, quantity)}))
      .data();
}

// A fresh directory, removed with its contents at the end of the test.
class TempDir {
 public:
  TempDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "stockrill-test-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::system_error(errno, std::generic_category());
    path_ = pattern;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::filesystem::path file(const std::string& name,
                             const std::vector<std::uint8_t>& bytes) const {
    std::filesystem::path path = path_ / name;
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return path;
  }
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace stockrill::test
