/*
 * Tests reading saves. For the same bytes, `parse_file` and `parse_bytes` must agree, down to the
 * offset where a cut save fails. Each error kind is checked for its display text, and file
 * problems are checked for how they are reported: missing or dangling paths, bad UTF-8,
 * directories, sockets, FIFOs and devices. The optional SaveFindings out-parameter is checked to
 * tell whether the input lacks the save magic and whether it holds lists of pinned map items. The
 * saves themselves are built with helpers from the test support code.
 */
#include "stockpiles/parse.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include "support/pinned_saves.hpp"
#include "support/save_bytes.hpp"

namespace stockrill {
namespace {

namespace fs = std::filesystem;
using test::Bytes;

using test::int_property;
using test::kEngine;
using test::list_array_property;
using test::seaport_save;
using test::TempDir;

// Turns either outcome into text, so a failed comparison prints the error instead of an opaque
// result.
std::string error_text(const std::expected<std::vector<Stockpile>, StockpileError>& result) {
  return result ? "(parse succeeded)" : result.error().to_string();
}

// Each kind puts a fixed phrase in front of its detail text.
TEST(StockpileError, DisplayTexts) {
  EXPECT_EQ((StockpileError{StockpileError::Kind::FileNotFound, "a.sav"}).to_string(),
            "File not found: a.sav");
  EXPECT_EQ((StockpileError{StockpileError::Kind::Io, "Permission denied"}).to_string(),
            "IO error: Permission denied");
  EXPECT_EQ((StockpileError{StockpileError::Kind::ParseError, "at offset 4: x"}).to_string(),
            "Failed to parse save file: at offset 4: x");
}

// The helper save holds exactly one pinned map item, a Colonial seaport with three Rifles that are
// not crated.
TEST(ParseBytes, ExtractsTheStockpilesOfTheSave) {
  const std::vector<std::uint8_t> bytes = seaport_save();
  const auto result = parse_bytes(bytes);
  ASSERT_TRUE(result.has_value()) << error_text(result);
  ASSERT_EQ(result->size(), 1u);
  const Stockpile& seaport = result->front();
  EXPECT_EQ(seaport.map_item->type, "Seaport");
  EXPECT_EQ(seaport.map_item->faction, Faction::Colonial);
  EXPECT_EQ(seaport.map_item->hex, "TerminusHex");
  EXPECT_EQ(seaport.items, (std::vector<StockpileItem>{{"Rifle", 3, false}}));
  EXPECT_EQ(seaport.map_item->timestamp, (Timestamp{std::chrono::sys_days{}, 0}));
}

// The first 100 bytes make a save that is cut partway through.
TEST(ParseFile, GivesWhatParseBytesGivesForTheSameBytes) {
  const TempDir dir;
  const std::vector<std::uint8_t> whole = seaport_save();
  // A cut save must fail at the same offset whether it is read from a file or from memory.
  const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + 100);
  for (const std::vector<std::uint8_t>& bytes : {whole, cut}) {
    const auto from_file = parse_file(dir.file("save.sav", bytes));
    const auto from_bytes = parse_bytes(bytes);
    EXPECT_EQ(from_file, from_bytes) << error_text(from_file) << " / " << error_text(from_bytes);
  }
  // The reported offset is the end of the input, where the read ran out of bytes.
  EXPECT_EQ(error_text(parse_bytes(cut)),
            "Failed to parse save file: at offset 100: io error: failed to fill whole buffer");
}

// The path is reported as it was given, never resolved.
TEST(ParseFile, MissingPathIsFileNotFoundWithThePathAsGiven) {
  const TempDir dir;
  const fs::path missing = dir.path() / "missing.sav";
  EXPECT_EQ(error_text(parse_file(missing)), "File not found: " + missing.string());

  // A symlink to a missing file is reported under the link's own name.
  const fs::path dangling = dir.path() / "dangling.sav";
  fs::create_symlink(missing, dangling);
  EXPECT_EQ(error_text(parse_file(dangling)), "File not found: " + dangling.string());

  // The ".." is not collapsed in the message.
  const fs::path relative = "no-such-dir/../x.sav";
  EXPECT_EQ(error_text(parse_file(relative)), "File not found: no-such-dir/../x.sav");
}

// Each invalid byte becomes one U+FFFD in the message.
TEST(ParseFile, InvalidUtf8InThePathIsReplaced) {
  const TempDir dir;
  const fs::path bad = dir.path() / "bad\xff\xfe.sav";
  EXPECT_EQ(error_text(parse_file(bad)),
            "File not found: " + (dir.path() / "bad\uFFFD\uFFFD.sav").string());
}

// A directory opens but fails on its first read. This is reported as a ParseError at offset 0, not
// as an IO error.
TEST(ParseFile, DirectoryFailsInTheRead) {
  const TempDir dir;
  const auto result = parse_file(dir.path());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(),
            (StockpileError{StockpileError::Kind::ParseError,
                            "at offset 0: io error: " + std::generic_category().message(EISDIR)}));
}

// Opening a bound Unix socket fails with ENXIO, which is reported as the IO kind.
TEST(ParseFile, FileThatCannotBeOpenedIsAnIoError) {
  // A socket has metadata but cannot be opened as a file, whoever runs the test.
  const TempDir dir;
  const fs::path path = dir.path() / "socket";
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The check leaves room for the terminator, which `strcpy` relies on.
  ASSERT_LT(path.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

  EXPECT_EQ(error_text(parse_file(path)), "IO error: " + std::generic_category().message(ENXIO));
  close(fd);
}

// As watch reads: a FIFO without a writer, a directory or a device is refused at once, by the
// kind of the file opened.
TEST(ParseFile, OnlyARegularFileIsReadWhenAskedFor) {
  const TempDir dir;
  const fs::path fifo = dir.path() / "fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // With RegularOnly, all three are refused with the same text.
  for (const fs::path& path : {fifo, dir.path(), fs::path("/dev/zero")}) {
    EXPECT_EQ(error_text(parse_file(path, nullptr, FileKinds::RegularOnly)),
              "IO error: not a regular file")
        << path;
  }
}

// From a file and from memory alike: whether the input starts as a save does, read or not, and
// whether a save that was read holds a list of pinned map items, an empty one too.
TEST(SaveFindings, TellTheMagicAndTheListsOfPinnedMapItems) {
  // A case gives its bytes and the two findings expected from both a file read and a memory read.
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool lacks_save_magic;
    bool holds_map_item_lists;
  };
  const std::vector<std::uint8_t> seaport = seaport_save();
  // The cases show each finding on its own. An int property named like the list does not count as
  // a list. A cut or empty input lacks neither, while three bytes of a magic prefix do count as
  // lacking it. The changed-magic save still reports its lists.
  const std::vector<Case> cases = {
      {"seaport", seaport, false, true},
      {"empty list",
       test::save(kEngine, list_array_property("PinnedMapToolTipsW", "MapItem", {})).data(), false,
       true},
      {"other game", test::save(kEngine, int_property("HighScore", 1200)).data(), false, false},
      {"list of another kind", test::save(kEngine, int_property("PinnedMapToolTipsC", 1)).data(),
       false, false},
      {"cut save", {seaport.begin(), seaport.begin() + 100}, false, false},
      {"empty", {}, false, false},
      {"png", {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13}, true, false},
      {"magic cut short", {'G', 'V', 'A'}, true, false},
      {"other magic",
       [&] {
         // Only the fourth byte changes, so the rest still parses as the seaport save.
         std::vector<std::uint8_t> bytes = seaport;
         bytes[3] = 'X';
         return bytes;
       }(),
       true, true},
  };
  const TempDir dir;
  // The parse results are discarded; only the findings filled in by each call are compared.
  for (const Case& c : cases) {
    SaveFindings from_file;
    SaveFindings from_bytes;
    (void)parse_file(dir.file("save.sav", c.bytes), &from_file);
    (void)parse_bytes(c.bytes, &from_bytes);
    for (const SaveFindings& findings : {from_file, from_bytes}) {
      EXPECT_EQ(findings.lacks_save_magic, c.lacks_save_magic) << c.name;
      EXPECT_EQ(findings.holds_map_item_lists, c.holds_map_item_lists) << c.name;
    }
  }
}

// Empty input fails like a cut save, at offset 0, whether it comes from a file or from memory.
TEST(ParseEmptyInput, FailsAtOffsetZero) {
  const char* expected =
      "Failed to parse save file: at offset 0: io error: failed to fill whole buffer";
  const TempDir dir;
  EXPECT_EQ(error_text(parse_file(dir.file("empty.sav", {}))), expected);
  EXPECT_EQ(error_text(parse_bytes({})), expected);
}

}  // namespace
}  // namespace stockrill
