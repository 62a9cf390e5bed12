#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string_view>

#include "format/text_sink.hpp"

namespace stockrill {

// A text with markers in it (e.g. "<!--@data-->") that parts are put in place of.
template <std::size_t N>
using TemplateMarkers = std::array<std::string_view, N>;

// True when each of `markers` occurs in `text` exactly once, in the order given: what
// fill_template needs. For a static_assert over a template embedded at build time, so that a
// template missing a marker does not build.
template <std::size_t N>
constexpr bool has_markers_in_order(std::string_view text, const TemplateMarkers<N>& markers) {
  // The first place of `marker` in `text` from `from` on, compared character by character:
  // GCC's sanitizer build cannot evaluate string_view::find on an embedded array at compile time.
  const auto find = [text](std::string_view marker, std::size_t from) {
    for (std::size_t at = from; at + marker.size() <= text.size(); ++at) {
      std::size_t matched = 0;
      while (matched < marker.size() && text[at + matched] == marker[matched]) ++matched;
      if (matched == marker.size()) return at;
    }
    return std::string_view::npos;
  };
  std::size_t from = 0;
  for (const std::string_view marker : markers) {
    const std::size_t at = find(marker, from);
    if (at == std::string_view::npos) return false;
    if (find(marker, at + 1) != std::string_view::npos) return false;
    from = at + marker.size();
  }
  return true;
}

// Writes `text` to `out` with each marker replaced by what the part in its place writes. The
// markers must pass has_markers_in_order.
template <std::size_t N>
void fill_template(TextSink& out, std::string_view text, const TemplateMarkers<N>& markers,
                   const std::array<std::function<void()>, N>& parts) {
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t at = text.find(markers[i]);
    out.write(text.substr(0, at));
    parts[i]();
    text.remove_prefix(at + markers[i].size());
  }
  out.write(text);
}

}  // namespace stockrill
