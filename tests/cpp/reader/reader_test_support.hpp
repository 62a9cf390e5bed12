#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "reader/property.hpp"
#include "reader/read_context.hpp"
#include "reader/read_save.hpp"
#include "support/save_bytes.hpp"
#include "support/test_arena.hpp"

namespace stockrill::test {

// Reads a copy of `bytes` that the save keeps as its input, so that the save
// may outlive the builder it was read from.
inline std::expected<Save, SaveReadFailure> read(const Bytes& bytes) {
  auto copy = std::make_unique<std::uint8_t[]>(bytes.size());
  std::copy_n(bytes.data().begin(), bytes.size(), copy.get());
  auto save = read_save(std::span<const std::uint8_t>(copy.get(), bytes.size()));
  if (save) save->input.push_back(std::move(copy));
  return save;
}

// The failure text of a read expected to fail, or "(read succeeded)".
inline std::string failure_text(const Bytes& bytes) {
  auto result = read_save(std::span<const std::uint8_t>(bytes.data()));
  return result ? "(read succeeded)" : result.error().to_string();
}

// A read expected to succeed; a failure fails the test and gives an empty save.
inline Save read_valid(const Bytes& bytes) {
  auto save = read(bytes);
  if (!save) ADD_FAILURE() << save.error().to_string();
  return save ? std::move(*save) : Save{};
}

// `value` kept until the end of the test program, for a helper that returns
// views into it: a part of a save's tree, or what was read with a context
// (which points into the input and into the context's arena).
template <class T>
const T& keep(T value) {
  static std::deque<T> kept;
  return kept.emplace_back(std::move(value));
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
