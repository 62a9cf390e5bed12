/*
 * Plain value types for a save's header: the magic, the save-game version, the package and engine
 * versions and the optional custom-version table. Each has member-wise equality, so whole headers
 * compare as one value.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "reader/fguid.hpp"

namespace stockrill {

struct PackageVersion {
  std::uint32_t ue4 = 0;
  std::optional<std::uint32_t> ue5;

  // Defaulted equality tells an absent ue5 apart from a present zero.
  friend bool operator==(const PackageVersion&, const PackageVersion&) = default;
};

struct EngineVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t patch = 0;
  std::uint32_t changelist = 0;
  std::string branch;

  // Compares major first, then minor, and ignores patch. For example, at_least(4, 12) holds for
  // 4.12, 4.27 and 5.0, but not for 4.11 or 3.99.
  bool at_least(unsigned want_major, unsigned want_minor) const {
    return major > want_major || (major == want_major && minor >= want_minor);
  }
  friend bool operator==(const EngineVersion&, const EngineVersion&) = default;
};

struct CustomVersion {
  FGuid key;
  std::int32_t version = 0;

  friend bool operator==(const CustomVersion&, const CustomVersion&) = default;
};

struct CustomVersions {
  std::uint32_t format = 0;  // read, not interpreted: every entry has the 20-byte form
  std::vector<CustomVersion> versions;

  friend bool operator==(const CustomVersions&, const CustomVersions&) = default;
};

struct SaveHeader {
  std::uint32_t magic = 0;  // 0x53415647 for "GVAS"; never checked
  std::uint32_t save_game_version = 0;
  PackageVersion package_version;
  EngineVersion engine_version;
  std::optional<CustomVersions> custom_versions;  // engine 4.12 and later

  friend bool operator==(const SaveHeader&, const SaveHeader&) = default;
};

}  // namespace stockrill
