#include "report/report_page.hpp"

#include <string_view>

#include "format/json_text.hpp"
#include "format/json_writer.hpp"
#include "format/marked_template.hpp"
#include "format/path_text.hpp"
#include "format/replace_file.hpp"
#include "report/report_assets.hpp"
#include "stockpiles/needs_json.hpp"
#include "stockpiles/stockpile_json.hpp"

namespace stockrill {
namespace {

// The JSON document as the text of a <script> element, which ends at the first "</script" and
// treats "<!--" specially. Outside strings JSON has no '<', and inside them "\u003c" is the same
// character, so the data stays the same document.
std::string script_safe(std::string_view json) {
  std::string text;
  text.reserve(json.size());
  for (const char c : json) {
    if (c == '<') {
      text += "\\u003c";
    } else {
      text += c;
    }
  }
  return text;
}

// The template's markers, in the order of their places in it.
constexpr TemplateMarkers<7> kMarkers{"<!--@reload-->", "<!--@style-->",   "<!--@settings-->",
                                      "<!--@needs-->",  "<!--@regions-->", "<!--@data-->",
                                      "<!--@script-->"};
static_assert(has_markers_in_order(report_template, kMarkers),
              "report.html must hold each of kMarkers once, in that order");

// {"now": "2025-03-14T18:42:07Z", "stale_after_hours": 48.0}
std::string page_settings(const ReportPageOptions& options) {
  std::string json = "{\"now\":\"";
  append_rfc3339(options.now, json);
  json += "\",\"stale_after_hours\":";
  append_json_number(options.stale_after_hours, json);
  json += '}';
  return json;
}

// null without needs; otherwise {"needs": the needs document, "stockpiles": per target, the
// positions in the page's stockpiles of the places the document lists}, through which the page
// links a target to where its item lies, and with a history "held_over_window": per target,
// [time, held] after each reading of the window.
std::string page_needs(const ReportPageOptions& options, const Catalog* catalog) {
  if (!options.needs) return "null";
  std::string json = "{\"needs\":" + write_needs(*options.needs, JsonStyle::Compact, catalog);
  json += ",\"stockpiles\":";
  JsonWriter places(json, JsonStyle::Compact);
  places.begin_array();
  for (const Need& need : options.needs->needs) {
    places.begin_array();
    for (const NeedPlace& place : need.places) places.value(place.stockpile);
    places.end_array();
  }
  places.end_array();
  if (options.needs->use_window) {
    json += ",\"held_over_window\":";
    JsonWriter series(json, JsonStyle::Compact);
    series.begin_array();
    for (const Need& need : options.needs->needs) {
      series.begin_array();
      for (const auto& [time, held] : need.use->held_over_window) {
        series.begin_array();
        series.timestamp(Timestamp{.seconds = time});
        series.integer(held);
        series.end_array();
      }
      series.end_array();
    }
    series.end_array();
  }
  json += '}';
  return json;
}

}  // namespace

std::string write_report_page(const std::vector<Stockpile>& stockpiles, const Catalog* catalog,
                              std::optional<int> reload_seconds, const ReportPageOptions& options) {
  std::string reload;
  if (reload_seconds) {
    reload = "<meta name=\"stockrill-reload\" content=\"" + std::to_string(*reload_seconds) + "\">";
  }
  const std::string data = script_safe(write_stockpiles(stockpiles, JsonStyle::Compact, catalog));
  const std::string settings = page_settings(options);
  const std::string needs = script_safe(page_needs(options, catalog));
  return fill_template(
      report_template, kMarkers,
      {reload, report_style, settings, needs, report_regions, data, report_script});
}

std::expected<void, std::string> save_report_page(const std::filesystem::path& path,
                                                  std::span<const std::filesystem::path> inputs,
                                                  const std::vector<Stockpile>& stockpiles,
                                                  const Catalog* catalog,
                                                  std::optional<int> reload_seconds,
                                                  const ReportPageOptions& options) {
  const std::expected<void, std::string> written =
      replace_file(path, write_report_page(stockpiles, catalog, reload_seconds, options), inputs);
  if (!written) {
    return std::unexpected("Cannot write " + path_display_text(path) + ": " + written.error());
  }
  return {};
}

}  // namespace stockrill
