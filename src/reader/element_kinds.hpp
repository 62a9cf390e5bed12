#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "reader/property.hpp"
#include "reader/property_type.hpp"

namespace stockrill {

// How a run of elements of one kind is stored in an array or a set.
enum class VectorForm : std::uint8_t {
  None,      // no vector form: such an array or set fails as an unknown vec type
  Copied,    // numbers back to back, taken at once and copied
  InPlace,   // plain bytes, left where they are in the input
  OneByOne,  // each element read on its own
};

// One kind of element of an array, a set or a map: the run it is kept in, the
// property alternative a lone value of it is, its C++ type, the property type
// that names it, and its vector form. Every kind has a single form (one map
// key or value); a property type that names no kind has none.
template <class RunT, class SingleT, class ElementT, PropertyType kType, VectorForm kVector>
struct ElementKind {
  using Run = RunT;
  using Single = SingleT;
  using Element = ElementT;
  static constexpr PropertyType type = kType;
  static constexpr VectorForm vector = kVector;
  static_assert(std::is_same_v<decltype(Run::value), List<Element>>);
};

template <class... Kinds>
struct KindTable {
  using Runs = std::variant<typename Kinds::Run...>;
  static constexpr std::size_t size = sizeof...(Kinds);
  static constexpr std::array<PropertyType, size> types{Kinds::type...};

  template <std::size_t I>
  using At = std::tuple_element_t<I, std::tuple<Kinds...>>;

  // Calls `f` with the kind at `index` (a default-constructed tag of it). A
  // chain of comparisons, which the compiler makes one jump with the calls inlined.
  template <std::size_t I = 0, class F>
  static decltype(auto) visit(std::size_t index, F&& f) {
    if constexpr (I + 1 == size) {
      return f(At<I>{});
    } else {
      if (index == I) return f(At<I>{});
      return visit<I + 1>(index, std::forward<F>(f));
    }
  }
};

// clang-format off
// The kinds in the order of ValueVec's alternatives.
using ElementKinds = KindTable<
    //          run              single            C++ type          named by                            vector form
    ElementKind<vec::Int8,       prop::Int8,       std::int8_t,      PropertyType::Int8Property,         VectorForm::None>,
    ElementKind<vec::Int16,      prop::Int16,      std::int16_t,     PropertyType::Int16Property,        VectorForm::Copied>,
    ElementKind<vec::Int,        prop::Int,        std::int32_t,     PropertyType::IntProperty,          VectorForm::Copied>,
    ElementKind<vec::Int64,      prop::Int64,      std::int64_t,     PropertyType::Int64Property,        VectorForm::Copied>,
    ElementKind<vec::UInt8,      prop::UInt8,      std::uint8_t,     PropertyType::UInt8Property,        VectorForm::None>,
    ElementKind<vec::UInt16,     prop::UInt16,     std::uint16_t,    PropertyType::UInt16Property,       VectorForm::Copied>,
    ElementKind<vec::UInt32,     prop::UInt32,     std::uint32_t,    PropertyType::UInt32Property,       VectorForm::Copied>,
    ElementKind<vec::UInt64,     prop::UInt64,     std::uint64_t,    PropertyType::UInt64Property,       VectorForm::None>,
    ElementKind<vec::Float,      prop::Float,      float,            PropertyType::FloatProperty,        VectorForm::Copied>,
    ElementKind<vec::Double,     prop::Double,     double,           PropertyType::DoubleProperty,       VectorForm::Copied>,
    ElementKind<vec::Bool,       prop::Bool,       BoolElement,      PropertyType::BoolProperty,         VectorForm::OneByOne>,
    // A ByteProperty run is plain bytes when its byte length equals its count, labels otherwise.
    ElementKind<vec::Byte,       prop::Byte,       std::uint8_t,     PropertyType::ByteProperty,         VectorForm::InPlace>,
    ElementKind<vec::ByteLabel,  prop::ByteLabel,  std::string_view, PropertyType::ByteProperty,         VectorForm::OneByOne>,
    ElementKind<vec::Enum,       prop::Enum,       std::string_view, PropertyType::EnumProperty,         VectorForm::OneByOne>,
    ElementKind<vec::Str,        prop::Str,        std::string_view, PropertyType::StrProperty,          VectorForm::OneByOne>,
    ElementKind<vec::Name,       prop::Name,       std::string_view, PropertyType::NameProperty,         VectorForm::OneByOne>,
    ElementKind<vec::Object,     prop::Object,     std::string_view, PropertyType::ObjectProperty,       VectorForm::OneByOne>,
    ElementKind<vec::SoftObject, prop::SoftObject, SoftObjectPath,   PropertyType::SoftObjectProperty,   VectorForm::OneByOne>,
    ElementKind<vec::Text,       prop::Text,       Text,             PropertyType::TextProperty,         VectorForm::OneByOne>,
    // Arrays and sets of structs learn their struct type first (containers.hpp).
    ElementKind<vec::Struct,     prop::Struct,     StructValue,      PropertyType::StructProperty,       VectorForm::None>>;
// clang-format on

static_assert(std::is_same_v<ElementKinds::Runs, decltype(ValueVec::value)>,
              "one kind for each alternative of ValueVec, in its order");

// The index of the kind kept in `Run`.
template <class Run>
consteval std::size_t kind_index() {
  return ValueVec{Run{}}.value.index();
}

// The first kind named by `type` (of ByteProperty, the plain bytes), looked up in a table.
inline std::optional<std::size_t> kind_named(PropertyType type) {
  static constexpr std::size_t kNone = ElementKinds::size;
  static constexpr auto kinds = [] {
    std::array<std::size_t, static_cast<std::size_t>(PropertyType::StructProperty) + 1> of_type{};
    of_type.fill(kNone);
    for (std::size_t i = ElementKinds::size; i-- > 0;) {
      of_type[static_cast<std::size_t>(ElementKinds::types[i])] = i;
    }
    return of_type;
  }();
  const std::size_t kind = kinds[static_cast<std::size_t>(type)];
  if (kind == kNone) return std::nullopt;
  return kind;
}

}  // namespace stockrill
