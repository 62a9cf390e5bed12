#pragma once

#include <gtest/gtest.h>

#include <expected>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "reader/property.hpp"
#include "reader/read_context.hpp"
#include "reader/read_save.hpp"
#include "support/save_bytes.hpp"

namespace stockrill::test {

inline std::expected<Save, SaveReadFailure> read(const Bytes& bytes) {
  return read_save(std::span<const std::uint8_t>(bytes.data()));
}

// The failure text of a read expected to fail, or "(read succeeded)".
inline std::string failure_text(const Bytes& bytes) {
  auto result = read(bytes);
  return result ? "(read succeeded)" : result.error().to_string();
}

// A read expected to succeed; a failure fails the test and gives an empty save.
inline Save read_valid(const Bytes& bytes) {
  auto save = read(bytes);
  if (!save) ADD_FAILURE() << save.error().to_string();
  return save ? std::move(*save) : Save{};
}

// The root property `name` (index 0) as the alternative `Alternative`; a missing
// property or one of another kind fails the test.
template <class Alternative>
const Alternative& property_as(const Properties& properties, std::string_view name) {
  const Property* property = properties.find(name);
  const auto* value = property ? std::get_if<Alternative>(&property->value) : nullptr;
  if (value == nullptr) {
    throw std::runtime_error("no property " + std::string(name) + " of that kind");
  }
  return *value;
}

// Gives a cursor the versions of a save of `engine` (with `ue5` as the UE5
// package version), so that single values can be read from it directly.
inline void set_versions(ReadContext& context, Engine engine,
                         std::optional<std::uint32_t> ue5 = std::nullopt) {
  EngineVersion version;
  version.major = engine.major;
  version.minor = engine.minor;
  context.set_versions(FormatVersions{PackageVersion{522, ue5}, version, std::nullopt});
}

}  // namespace stockrill::test
