#include "report/report_page.hpp"

#include <string_view>

#include "format/json_text.hpp"
#include "format/json_writer.hpp"
#include "format/marked_template.hpp"
#include "format/path_text.hpp"
#include "format/replace_file.hpp"
#include "report/report_assets.hpp"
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
constexpr TemplateMarkers<6> kMarkers{"<!--@reload-->",  "<!--@style-->", "<!--@settings-->",
                                      "<!--@regions-->", "<!--@data-->",  "<!--@script-->"};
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

}  // namespace

std::string write_report_page(const std::vector<Stockpile>& stockpiles, const Catalog* catalog,
                              std::optional<int> reload_seconds, const ReportPageOptions& options) {
  std::string reload;
  if (reload_seconds) {
    reload = "<meta name=\"stockrill-reload\" content=\"" + std::to_string(*reload_seconds) + "\">";
  }
  const std::string data = script_safe(write_stockpiles(stockpiles, JsonStyle::Compact, catalog));
  const std::string settings = page_settings(options);
  return fill_template(report_template, kMarkers,
                       {reload, report_style, settings, report_regions, data, report_script});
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
