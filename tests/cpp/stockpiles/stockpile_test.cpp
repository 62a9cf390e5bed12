/*
 * Checks faction spellings, tech slot indexing, and the text of StockpileKey. That text is type,
 * hex, coordinates and reserve name joined with ":", where coordinates print as fixed six-decimal
 * numbers with correct rounding.
 */
#include "stockpiles/stockpile.hpp"
#include "support/stockpile_record.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

namespace stockrill {
namespace {

TEST(FactionName, GivesTheJsonSpelling) {
  EXPECT_EQ(faction_name(Faction::Warden), "Warden");
  EXPECT_EQ(faction_name(Faction::Colonial), "Colonial");
}

// Industry maps to slot 13, both in the slot array and in the names table.
TEST(Tech, SlotAccessByNameUsesTheSlotNumber) {
  Tech tech;
  tech[TechSlot::Industry] = 7;
  EXPECT_EQ(tech.slots[13], 7);
  EXPECT_EQ(tech_slot_names[static_cast<std::size_t>(TechSlot::Industry)], "Industry");
}

struct KeyCase {
  const char* label;
  std::string type;
  std::optional<std::string> hex;
  std::optional<Coords> coords;
  std::string name;
  std::string key;
};

// Expected coordinate texts are those of a correctly rounded '%.6f'.
const KeyCase key_cases[] = {
    {"reserve", "Seaport", "TerminusHex", Coords{0.5, 0.25}, "Main",
     "Seaport:TerminusHex:0.500000,0.250000:Main"},
    {"public without hex or coords", "Keep", std::nullopt, std::nullopt, "", "Keep::0,0:"},
    {"empty hex reads like no hex", "Keep", "", std::nullopt, "", "Keep::0,0:"},
    {"zero coords differ from absent ones", "Keep", std::nullopt, Coords{0.0, 0.0}, "",
     "Keep::0.000000,0.000000:"},
    {"empty type", "", "H", std::nullopt, "", "Undefined:H:0,0:"},
    {"name with separators", "Seaport", "H", std::nullopt, "a:b:", "Seaport:H:0,0:a:b:"},
    {"halves just below a tie round down", "T", "H", Coords{0.0000005, 2.5e-7}, "",
     "T:H:0.000000,0.000000:"},
    {"negative values keep the sign at zero", "T", "H", Coords{-0.0000005, -0.0}, "",
     "T:H:-0.000000,-0.000000:"},
    {"a half just above a tie rounds up", "T", "H", Coords{0.0000015, 0.9999995}, "",
     "T:H:0.000002,1.000000:"},
    {"exact ties go to the even digit", "T", "H", Coords{0.0078125, 0.0234375}, "",
     "T:H:0.007812,0.023438:"},
    {"no exponent for large values", "T", "H", Coords{-123.4567895, 1e22}, "",
     "T:H:-123.456789,10000000000000000000000.000000:"},
    {"largest magnitude", "T", "H", Coords{-std::numeric_limits<double>::max(), 1.0}, "",
     "T:H:-"
     "17976931348623157081452742373170435679807056752584499659891747680315726078002853876058955"
     "86327668781715404589535143824642343213268894641827684675467035375169860499105765512820762"
     "45490090389328944075868508455133942304583236903222948165808559332123348274797826204144723"
     "168738177180919299881250404026184124858368.000000,1.000000:"},
};

// An absent or empty hex writes as empty, absent coords write as "0,0", and an empty type becomes
// "Undefined". Separators inside the name pass through unescaped. For example, 0.0078125 is an
// exact binary tie and rounds to the even digit: 0.007812.
TEST(StockpileKey, Table) {
  for (const KeyCase& c : key_cases) {
    Stockpile stockpile =
        record({.type = c.type, .hex = c.hex, .coords = c.coords}, {.name = c.name});
    EXPECT_EQ(StockpileKey(stockpile).text(), c.key) << c.label;
  }
}

// 0.1234561 and 0.1234564 both round to 0.123456, and -7.0000004 and -6.9999996 both round to
// -7.000000, so the two records share one key.
TEST(StockpileKey, CoordsThatDifferBeyondTheSixthDecimalGiveOneKey) {
  const Stockpile a = record({.type = "Seaport", .coords = Coords{0.1234561, -7.0000004}});
  const Stockpile b = record({.type = "Seaport", .coords = Coords{0.1234564, -6.9999996}});
  EXPECT_EQ(StockpileKey(a).text(), StockpileKey(b).text());
  EXPECT_EQ(StockpileKey(a).text(), "Seaport::0.123456,-7.000000:");
}

}  // namespace
}  // namespace stockrill
