/*
 * Checks the HTML page that write_report_page builds: the stockpile JSON it embeds, the settings
 * and optional reload tag it carries, and the region layout it ships. Each test renders a page and
 * pulls one script element's text out by id with script_data, so a check fails if an element's
 * content, id or closing tag changes.
 */
#include "report/report_page.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "format/json_writer.hpp"
#include "stockpiles/stockpile_json.hpp"
#include "support/stockpile_record.hpp"

namespace stockrill {
namespace {

// The text of the page's <script type="application/json" id="ID"> element; absent when the page
// has no such element.
std::optional<std::string> script_data(const std::string& page, std::string_view id) {
  // The match needs this exact attribute order and quoting, so a tag written any other way reads
  // as absent.
  const std::string open = "<script type=\"application/json\" id=\"" + std::string(id) + "\">";
  const std::size_t start = page.find(open);
  if (start == std::string::npos) return std::nullopt;
  const std::size_t text = start + open.size();
  const std::size_t end = page.find("</script>", text);
  if (end == std::string::npos) return std::nullopt;
  return page.substr(text, end - text);
}

std::size_t count(const std::string& text, std::string_view part) {
  std::size_t found = 0;
  // Searching again from at + 1 also counts matches that overlap.
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++found;
  }
  return found;
}

// A reserve whose name and hex would end the data's script element and open a comment, were
// they written as they stand.
std::vector<Stockpile> hostile_stockpiles() {
  // A name that closes the script element and opens an img tag, and a hex that closes it and opens
  // a comment: both are written into the embedded data.
  return {record(MapItem{.type = "Seaport", .hex = "</script><!--Hex"},
                 Stockpile{.name = "<img src=x onerror=alert(1)></script>",
                           .is_reserve = true,
                           .items = {{.code = "RifleAmmo", .quantity = 3, .crated = true}}})};
}

TEST(ReportPage, EmbedsTheParseDocumentWithEveryLessThanSignEscaped) {
  const std::vector<Stockpile> stockpiles = hostile_stockpiles();
  const std::string page = write_report_page(stockpiles, nullptr, std::nullopt);

  std::string expected = write_stockpiles(stockpiles, JsonStyle::Compact, nullptr);
  // The search resumes at the replaced spot, which now starts with a backslash, so each '<' is
  // replaced exactly once and the loop ends.
  for (std::size_t at = expected.find('<'); at != std::string::npos; at = expected.find('<', at)) {
    expected.replace(at, 1, "\\u003c");
  }
  EXPECT_EQ(script_data(page, "stockpile-data"), expected);
  // No text of the save opens or closes an element or a comment.
  EXPECT_EQ(count(page, "<script"), count(page, "</script>"));
  EXPECT_EQ(page.find("<img"), std::string::npos);
  EXPECT_EQ(page.find("<!--Hex"), std::string::npos);
}

TEST(ReportPage, CarriesItsSettingsAndReloadsOnlyWhenAsked) {
  ReportPageOptions options;
  options.now = Timestamp{std::chrono::sys_seconds{std::chrono::seconds{1741977727}}, 0};
  options.stale_after_hours = 12.5;
  const std::string once = write_report_page({}, nullptr, std::nullopt, options);
  // Settings are compact JSON, with now as UTC text ending in Z and the hours as given; with
  // nullptr as the second argument, needs-data holds null.
  EXPECT_EQ(script_data(once, "page-settings"),
            R"({"now":"2025-03-14T18:42:07Z","stale_after_hours":12.5})");
  EXPECT_EQ(script_data(once, "needs-data"), "null");
  EXPECT_EQ(once.find(R"(<meta name="stockrill-reload")"), std::string::npos);

  // Passing 5 as the third argument adds the reload meta tag with content "5"; the page above,
  // given nullopt, has none.
  const std::string watched = write_report_page({}, nullptr, 5, options);
  EXPECT_NE(watched.find(R"(<meta name="stockrill-reload" content="5">)"), std::string::npos);
}

TEST(ReportPage, EmbedsTheRegionLayout) {
  const std::optional<std::string> layout =
      script_data(write_report_page({}, nullptr, std::nullopt), "region-layout");
  ASSERT_TRUE(layout);
  EXPECT_NE(layout->find(R"("code": "DeadLandsHex", "name": "Deadlands")"), std::string::npos);
  // The layout is indented JSON ("code": with a space) and holds 53 "code": members.
  EXPECT_EQ(count(*layout, R"("code":)"), 53u);
}

}  // namespace
}  // namespace stockrill
