#include "report/report_page.hpp"

#include <cstddef>
#include <string>
#include <string_view>

#include "format/json_text.hpp"
#include "format/json_writer.hpp"
#include "format/marked_template.hpp"
#include "format/path_text.hpp"
#include "format/replace_file.hpp"
#include "format/text_sink.hpp"
#include "report/report_assets.hpp"
#include "stockpiles/needs_json.hpp"
#include "stockpiles/stockpile_json.hpp"

namespace stockrill {
namespace {

// Passes the text of a JSON document on as the text of a <script> element, which ends at the
// first "</script" and treats "<!--" specially. Outside strings JSON has no '<', and inside them
// "\u003c" is the same character, so the data stays the same document.
class ScriptSafeText final : public TextDestination {
 public:
  explicit ScriptSafeText(TextSink& out) : out_(out) {}

  void take(std::string_view json) override {
    std::string& text = out_.text();
    for (std::size_t at = json.find('<'); at != std::string_view::npos; at = json.find('<')) {
      text += json.substr(0, at);
      text += "\\u003c";
      json.remove_prefix(at + 1);
    }
    text += json;
    out_.end_value();
  }

 private:
  TextSink& out_;
};

// Writes what `write` writes to `out` as the text of a <script> element.
void write_script_safe(TextSink& out, const TextWrite& write) {
  ScriptSafeText safe(out);
  TextSink json(safe);
  write(json);
  json.finish();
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
void write_page_needs(TextSink& out, const ReportPageOptions& options, const Catalog* catalog) {
  if (!options.needs) {
    out.write("null");
    return;
  }
  out.write("{\"needs\":");
  write_needs(out, *options.needs, JsonStyle::Compact, catalog);
  out.write(",\"stockpiles\":");
  JsonWriter places(out, JsonStyle::Compact);
  places.begin_array();
  for (const Need& need : options.needs->needs) {
    places.begin_array();
    for (const NeedPlace& place : need.places) places.value(place.stockpile);
    places.end_array();
  }
  places.end_array();
  if (options.needs->use_window) {
    out.write(",\"held_over_window\":");
    JsonWriter series(out, JsonStyle::Compact);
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
  out.write("}");
}

}  // namespace

void write_report_page(TextSink& out, const std::vector<Stockpile>& stockpiles,
                       const Catalog* catalog, std::optional<int> reload_seconds,
                       const ReportPageOptions& options) {
  std::string reload;
  if (reload_seconds) {
    reload = "<meta name=\"stockrill-reload\" content=\"" + std::to_string(*reload_seconds) + "\">";
  }
  fill_template(out, report_template, kMarkers,
                {[&] { out.write(reload); }, [&] { out.write(report_style); },
                 [&] { out.write(page_settings(options)); },
                 [&] {
                   write_script_safe(
                       out, [&](TextSink& json) { write_page_needs(json, options, catalog); });
                 },
                 [&] { out.write(report_regions); },
                 [&] {
                   write_script_safe(out, [&](TextSink& json) {
                     write_stockpiles(json, stockpiles, JsonStyle::Compact, catalog);
                   });
                 },
                 [&] { out.write(report_script); }});
}

std::string write_report_page(const std::vector<Stockpile>& stockpiles, const Catalog* catalog,
                              std::optional<int> reload_seconds, const ReportPageOptions& options) {
  return whole_text(
      [&](TextSink& out) { write_report_page(out, stockpiles, catalog, reload_seconds, options); });
}

std::expected<void, std::string> save_report_page(const std::filesystem::path& path,
                                                  std::span<const std::filesystem::path> inputs,
                                                  const std::vector<Stockpile>& stockpiles,
                                                  const Catalog* catalog,
                                                  std::optional<int> reload_seconds,
                                                  const ReportPageOptions& options) {
  const std::expected<void, std::string> written = replace_file(
      path,
      [&](TextSink& out) { write_report_page(out, stockpiles, catalog, reload_seconds, options); },
      inputs);
  if (!written) {
    return std::unexpected("Cannot write " + path_display_text(path) + ": " + written.error());
  }
  return {};
}

}  // namespace stockrill
