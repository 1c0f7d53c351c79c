#include "nodelist/nodelist_reader.h"

#include <gtest/gtest.h>

#include <string>

#include "support/gzip_bytes.h"
#include "support/program_run.h"

namespace quillmet {
namespace {

// Zones, a region, nets, hubs, hostile names and lines that are no
// entries, in CRLF lines as nodelists come, ending with the DOS end mark.
const std::string kNodelist =
    ";S Nodelist for a test, with commas in its comment\r\n"
    ",7,Before_Any_Zone,Nowhere,Nobody,-Unpublished-,300,CM\r\n"
    "Zone,1,North_Zone,Here,Zone_Sysop,-Unpublished-,300,CM\r\n"
    ",1,Zone_One_Node,Here,Sysop,1-555-0001,9600,CM\r\n"
    "Region,10,Region_Ten,There,Sysop,-Unpublished-,300\r\n"
    ",5,Regional_Five,There,Sysop,1-555-0005,9600,CM,XA\r\n"
    "Host,234,Net_234,Town,Host_Sysop,1-555-0234,9600,CM\r\n"
    "Hub,100,Hub_Hundred,Town,Hub_Sysop,1-555-0100,9600,CM\r\n"
    ",56,Fifty__Six,Town,Sysop,1-555-0056,33600,CM,V34\r\n"
    "Pvt,57,Private_57,Town,Sysop,-Unpublished-,300\r\n"
    "Down,58,Down_58,Town,Sysop,1-555-0058,300\r\n"
    "this line is not an entry\r\n"
    "Zone,2,Europe,Far,Zone_Sysop,-Unpublished-,300,CM\r\n"
    "Host,5020,Moscow,Moscow,Host_Sysop,7-095-555-0000,9600,CM\r\n"
    ",52,<script>alert(\"x\")</script>,Moscow,Sysop,7-095-555-0052,9600,CM\r\n"
    ",53,=cmd|' /C calc'!A0,Moscow,Sysop,7-095-555-0053,9600,CM\r\n"
    ",54,Back\\slash_\"quote\"_M\x84rz,Moscow,Sysop,7-095-555-0054,9600,CM\r\n"
    ",52,Second_Entry_For_52,Moscow,Sysop,7-095-555-0052,9600,CM\r\n"
    "Boss,2:5020/52\r\n"
    ",abc,Bad_Number,Moscow,Sysop,7-095-555-0000,9600,CM\r\n"
    ",60,Too_Few_Fields,Moscow\r\n"
    "\x1A";

// The addresses whose names a run asks for, and the name each gets
// ("-": none).
const struct {
  FtnAddress address;
  const char* name;
} kLookups[] = {
    {{1, 1, 1, 0}, "Zone One Node"},
    {{1, 1, 0, 0}, "North Zone"},
    {{1, 10, 0, 0}, "Region Ten"},
    {{1, 10, 5, 0}, "Regional Five"},
    {{1, 234, 0, 0}, "Net 234"},
    {{1, 234, 100, 0}, "Hub Hundred"},
    // A hub changes no context: its net's nodes follow it.
    {{1, 234, 56, 0}, "Fifty  Six"},
    // A point takes its boss node's entry.
    {{1, 234, 56, 3}, "Fifty  Six"},
    {{1, 234, 57, 0}, "Private 57"},
    {{1, 234, 58, 0}, "Down 58"},
    {{2, 234, 56, 0}, "-"},
    {{2, 5020, 52, 0}, "<script>alert(\"x\")</script>"},
    {{2, 5020, 53, 1}, "=cmd|' /C calc'!A0"},
    {{2, 5020, 54, 0}, "Back\\slash \"quote\" M\x84rz"},
    {{2, 5020, 60, 0}, "-"},
    {{9, 9, 9, 0}, "-"},
};
// The line before any zone, the text line, the Boss line, the bad number
// and the short line.
constexpr std::uint64_t kSkippedLines = 5;

SystemNames wantedNames() {
  SystemNames names;
  for (const auto& lookup : kLookups) names.want(lookup.address);
  return names;
}

void expectNames(const SystemNames& names) {
  for (const auto& lookup : kLookups) {
    char text[kFtnAddressTextSize];
    formatFtnAddress(lookup.address, text);
    const std::string* name = names.nameOf(lookup.address);
    EXPECT_EQ(name != nullptr ? *name : std::string("-"), lookup.name) << text;
  }
}

TEST(NodelistReader, FollowsZonesRegionsAndNetsToTheNamesAsked) {
  SystemNames names = wantedNames();
  const NodelistResult result = readNodelistText(kNodelist, names);
  EXPECT_EQ(result.status, NodelistStatus::ok);
  EXPECT_EQ(result.skippedLines, kSkippedLines);
  expectNames(names);
  // A node no one asked for is read past, not kept.
  EXPECT_EQ(names.nameOf({2, 5020, 1042, 0}), nullptr);
  EXPECT_FALSE(names.wanted({1, 234, 100, 1}));
}

TEST(NodelistReader, ReadsAFilePlainOrCompressedAndSaysWhyOneCannotBeRead) {
  testing::ScratchDirectory directory;
  // Lines longer than a read block and than the longest line kept, and
  // without line end at the file's end.
  const std::string longComment = ";" + std::string(200000, 'x') + "\n";
  const std::string text = longComment + kNodelist + "\n,999," + std::string(9000, 'y');
  for (const std::string& path :
       {directory.write("nodelist.txt", text), directory.write("nodelist.gz", testing::gzipped(text))}) {
    SCOPED_TRACE(path);
    SystemNames names = wantedNames();
    const NodelistResult result = readNodelist(path.c_str(), names);
    EXPECT_EQ(result.status, NodelistStatus::ok) << result.reason;
    // The long last line has too few fields.
    EXPECT_EQ(result.skippedLines, kSkippedLines + 1);
    expectNames(names);
  }
  // Each line of the entries in turn across the end of a read block.
  for (std::size_t before = 1; before < kNodelist.size() + 2; before += 23) {
    const std::string shifted =
        ";" + std::string(std::size_t{64} * 1024 - before - 2, 'x') + "\n" + kNodelist;
    SCOPED_TRACE(before);
    SystemNames names = wantedNames();
    const std::string path = directory.write("shifted.txt", shifted);
    const NodelistResult result = readNodelist(path.c_str(), names);
    EXPECT_EQ(result.status, NodelistStatus::ok) << result.reason;
    EXPECT_EQ(result.skippedLines, kSkippedLines);
    expectNames(names);
  }
  const std::string compressed = testing::gzipped(text);
  const struct {
    const char* name;
    std::string path;
    NodelistStatus status;
    const char* reason;
  } failures[] = {
      {"missing", directory.file("none.txt"), NodelistStatus::cannotOpen,
       "No such file or directory"},
      {"a directory", directory.path(), NodelistStatus::cannotRead, "Is a directory"},
      {"cut short", directory.write("cut.gz", compressed.substr(0, compressed.size() / 2)),
       NodelistStatus::cannotRead, nullptr},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    SystemNames names = wantedNames();
    const NodelistResult result = readNodelist(failure.path.c_str(), names);
    EXPECT_EQ(result.status, failure.status);
    EXPECT_FALSE(result.reason.empty());
    if (failure.reason != nullptr) {
      EXPECT_EQ(result.reason, failure.reason);
    }
  }
}

}  // namespace
}  // namespace quillmet
