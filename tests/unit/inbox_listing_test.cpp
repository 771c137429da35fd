// Reading a folder of applications back: which files hold whole applications, which are torn or
// foreign, and that nothing a file or its name holds reaches the listing as a control.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "applications/application_file.h"
#include "applications/application_reader.h"
#include "platform/dos/folder_entries.h"
#include "platform/pc/cp437.h"
#include "shell/inbox_listing.h"
#include "support/case_name.h"
#include "support/scratch_folder.h"

namespace dravapp {
namespace {

namespace fs = std::filesystem;

Answers ArtistAnswers(const Text& handle) {
  Answers answers(kArtistAnswers, "x");
  answers[0] = handle;
  return answers;
}

Answers OtherAnswers(const Text& handle, const Text& comment) {
  Answers answers(kOtherAnswers, "");
  answers[0] = handle;
  answers[kOtherAnswers - 1] = comment;
  return answers;
}

// The bytes the program writes for these applications, one after the other under one name.
std::string Written(const std::vector<std::pair<ApplicantKind, Answers>>& applications) {
  testing::ScratchFolder folder("dravapp-written");
  for (const auto& [kind, answers] : applications) WriteApplication(kind, answers);
  return testing::ReadFileBytes(folder.Path() / Cp437ToUtf8(ApplicationFileName(applications.front().second[0])));
}

// A handle with every kind of byte a terminal could take for a control: ESC sequences, C1
// codes (as CP437 they are letters), CR, LF, NUL, DEL, BEL, and a bidi override in UTF-8.
const Text kHostileHandle = std::string("\x1B]0;pwn\x07\x1B[2J\x9B" "31m\r\n\x00\x7F\x85", 17) + "\xE2\x80\xAE";
const Text kCp437Handle = "K\x94nig \x81" "ber";  // König über, as typed

struct ListingCase {
  const char* name;
  std::string bytes;
  FileVerdict verdict;
  std::vector<std::pair<ApplicantKind, Text>> applications;  // kind and handle of each whole one
};

std::vector<ListingCase> Cases() {
  const std::string ansi = Written({{ApplicantKind::AnsiArtist, ArtistAnswers("Lord Nikke")}});
  const std::string other = Written({{ApplicantKind::OtherApplicant, OtherAnswers(kCp437Handle, "a board")}});
  const std::string two =
      Written({{ApplicantKind::AsciiArtist, ArtistAnswers("twins")}, {ApplicantKind::OtherApplicant, OtherAnswers("twins", "")}});
  // Answers holding the file's own line ends and texts: each still ends at the right place.
  Answers tricky = OtherAnswers("cr\r\nlf", "end\r\n\r\n");
  tricky[1] = " - real name: \r\n - past groups: ";
  const std::string confusing = Written({{ApplicantKind::OtherApplicant, tricky}, {ApplicantKind::RipArtist, ArtistAnswers("cr\r\nlf")}});
  const std::string hostile = Written({{ApplicantKind::VgaArtist, ArtistAnswers(kHostileHandle)}});
  return {
      {"one ansi", ansi, FileVerdict::Applications, {{ApplicantKind::AnsiArtist, "Lord Nikke"}}},
      {"other with code page 437 letters", other, FileVerdict::Applications, {{ApplicantKind::OtherApplicant, kCp437Handle}}},
      {"appended", two, FileVerdict::Applications, {{ApplicantKind::AsciiArtist, "twins"}, {ApplicantKind::OtherApplicant, "twins"}}},
      {"answers holding line ends", confusing, FileVerdict::Applications,
       {{ApplicantKind::OtherApplicant, "cr\r\nlf"}, {ApplicantKind::RipArtist, "cr\r\nlf"}}},
      {"hostile handle", hostile, FileVerdict::Applications, {{ApplicantKind::VgaArtist, kHostileHandle}}},
      {"ctrl z tail", ansi + "\x1A", FileVerdict::Applications, {{ApplicantKind::AnsiArtist, "Lord Nikke"}}},
      {"ctrl z and junk after it", ansi + "\x1A" "junk\r\n", FileVerdict::Applications, {{ApplicantKind::AnsiArtist, "Lord Nikke"}}},
      {"empty", "", FileVerdict::Empty, {}},
      {"ctrl z alone", "\x1A", FileVerdict::Empty, {}},
      // The writer puts the two empty lines before an application in any file that is there.
      {"added to an empty file", "\r\n\r\n" + ansi, FileVerdict::Applications, {{ApplicantKind::AnsiArtist, "Lord Nikke"}}},
      {"added twice to an empty file", "\r\n\r\n" + two, FileVerdict::Applications,
       {{ApplicantKind::AsciiArtist, "twins"}, {ApplicantKind::OtherApplicant, "twins"}}},
      {"torn inside the empty lines of an empty file", "\r\n\r", FileVerdict::Torn, {}},
      {"torn after the empty lines of an empty file", "\r\n\r\n" + ansi.substr(0, 100), FileVerdict::Torn, {}},
      {"cut after the separator's CR", ansi + "\r", FileVerdict::Torn, {{ApplicantKind::AnsiArtist, "Lord Nikke"}}},
      {"cut after the separator's first line end", ansi + "\r\n", FileVerdict::Torn, {{ApplicantKind::AnsiArtist, "Lord Nikke"}}},
      {"cut before the separator's last LF", ansi + "\r\n\r", FileVerdict::Torn, {{ApplicantKind::AnsiArtist, "Lord Nikke"}}},
      {"cut inside the next one's first line", ansi + "\r\n\r\n      ", FileVerdict::Torn, {{ApplicantKind::AnsiArtist, "Lord Nikke"}}},
      {"torn in the header", ansi.substr(0, 300), FileVerdict::Torn, {}},
      {"torn inside an answer", ansi.substr(0, ansi.find("first name") - 4), FileVerdict::Torn, {}},
      {"torn before its last line end", ansi.substr(0, ansi.size() - 1), FileVerdict::Torn, {}},
      {"torn append", two.substr(0, two.size() - 200), FileVerdict::Torn, {{ApplicantKind::AsciiArtist, "twins"}}},
      {"separator alone", ansi + "\r\n\r\n", FileVerdict::Torn, {{ApplicantKind::AnsiArtist, "Lord Nikke"}}},
      {"foreign text", "hello\r\nworld\r\n", FileVerdict::Foreign, {}},
      {"foreign escapes", "\x1B[2J\x1B]0;pwn\x07\x9B" "1m", FileVerdict::Foreign, {}},
      {"application then junk", ansi + "P.S. hi\r\n", FileVerdict::Foreign, {}},
      {"header with a foreign body", ansi.substr(0, ansi.find("personal")) + std::string(400, 'z'), FileVerdict::Foreign, {}},
      {"answer longer than a field can be", ansi.substr(0, ansi.find("Lord")) + std::string(300, 'a') + ansi.substr(ansi.find("Lord") + 10),
       FileVerdict::Foreign, {}},
  };
}

class ReadingFiles : public ::testing::TestWithParam<ListingCase> {};

TEST_P(ReadingFiles, FindsTheWholeApplicationsAndNothingElse) {
  const ListingCase& c = GetParam();
  const FileReading reading = ReadApplicationFile(c.bytes);
  EXPECT_EQ(reading.verdict, c.verdict);
  if (c.verdict == FileVerdict::Torn) {
    // What is torn starts after the last whole one, and cutting the file there mends it.
    const std::size_t whole_end = reading.applications.empty() ? 0 : reading.applications.back().offset + reading.applications.back().size;
    EXPECT_EQ(reading.whole_end, whole_end);
    EXPECT_GE(reading.torn_at, whole_end);
    EXPECT_EQ(UnfinishedTailAt(c.bytes, true), whole_end);
  } else {
    EXPECT_EQ(UnfinishedTailAt(c.bytes, true), std::nullopt);
  }
  ASSERT_EQ(reading.applications.size(), c.applications.size());
  for (std::size_t i = 0; i < c.applications.size(); ++i) {
    const ReadApplication& a = reading.applications[i];
    EXPECT_EQ(a.kind, c.applications[i].first) << i;
    EXPECT_EQ(a.handle, c.applications[i].second) << i;
    // Each application's bytes are one written by the program: its first line to its last.
    const std::string_view bytes = std::string_view(c.bytes).substr(a.offset, a.size);
    EXPECT_TRUE(bytes.starts_with("                            -- - dravlen temple -- ka!\r\n")) << i;
    EXPECT_TRUE(bytes.ends_with("\r\n")) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Files, ReadingFiles, ::testing::ValuesIn(Cases()), testing::CaseName());

// No C0 but the line ends the listing makes itself, no C1, nothing that turns text around, and
// valid UTF-8 throughout.
void ExpectShowsNoControl(const std::string& text, const std::string& what) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t at = i;
    const std::optional<char32_t> c = NextUtf8(text, i);
    ASSERT_TRUE(c) << what << ": not UTF-8 at byte " << at;
    if (*c == '\n') continue;
    EXPECT_FALSE(*c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || (*c >= 0x202A && *c <= 0x202E) || (*c >= 0x2066 && *c <= 0x2069))
        << what << ": U+" << std::hex << static_cast<unsigned>(*c) << " at byte " << std::dec << at;
  }
}

class ListingFolder : public ::testing::Test {
 protected:
  // In the folder listed, `listed_`.
  void Put(const std::string& name, const std::string& bytes) { std::ofstream(Listed() / name, std::ios::binary) << bytes; }
  fs::path Listed() { return folder_.Path() / listed_; }
  std::vector<FolderEntry> Entries() {
    std::vector<FolderEntry> entries;
    EXPECT_EQ(ReadFolderEntries(Listed().string(), entries), "");
    return entries;
  }
  testing::ScratchFolder folder_{"dravapp-listing"};
  std::string listed_ = ".";
};

TEST_F(ListingFolder, EveryEntryIsListedAndNothingReachesTheTerminalAsAControl) {
  std::size_t n = 0;
  for (const ListingCase& c : Cases()) Put("case" + std::to_string(n++) + ".APP", c.bytes);
  const std::string hostile = Written({{ApplicantKind::VgaArtist, ArtistAnswers(kHostileHandle)}});
  // Names a shell or a terminal would take for something else, and one that is not UTF-8.
  std::vector<std::string> names = {"-rf.APP", ".hidden.APP", "two words.APP", "new\nline\x1B[31m.APP",
                                    "\xC2\x9B" "31m.APP", "\xE2\x80\xAE" "PPA.exe"};
  std::vector<std::string> shown = {"-rf.APP", ".hidden.APP", "two words.APP", "new\\x0Aline\\x1B[31m.APP", "\\u009B31m.APP",
                                    "\\u202EPPA.exe", "folder", "link", "torn", "empty", "not an application"};
#ifndef __EMSCRIPTEN__  // node's file system takes names as JavaScript strings, and has no fifos
  names.push_back("\xC0\x8A\xFF.APP");
  shown.push_back("\\xC0\\x8A\\xFF.APP");
  ASSERT_EQ(::mkfifo((folder_.Path() / "fifo.APP").c_str(), 0600), 0);
  shown.push_back("special");
  ++n;
#endif
  for (const std::string& name : names) Put(name, hostile);
  fs::create_directory(folder_.Path() / "folder.APP");
  fs::create_symlink("/etc/passwd", folder_.Path() / "link.APP");

  std::vector<FolderEntry> entries = Entries();
  ASSERT_EQ(entries.size(), n + names.size() + 2);
  const std::string table = ListingText(".", entries, ListingFormat::Table);
  const std::string json = ListingText(".", entries, ListingFormat::Json);
  ExpectShowsNoControl(table, "table");
  ExpectShowsNoControl(json, "json");
  // One line per entry and a heading.
  EXPECT_EQ(static_cast<std::size_t>(std::count(table.begin(), table.end(), '\n')), entries.size() + 1);
  for (const std::string& text : shown) EXPECT_NE(table.find(text), std::string::npos) << text;
  // The hostile handle as the PC shows it: its glyphs.
  EXPECT_NE(table.find(Cp437ToUtf8(kHostileHandle)), std::string::npos);
}

TEST_F(ListingFolder, TableAndJsonSayTheSame) {
  listed_ = "in\x1B";
  fs::create_directory(Listed());
  Put("twins.APP", Written({{ApplicantKind::AsciiArtist, ArtistAnswers("twins")}, {ApplicantKind::OtherApplicant, OtherAnswers("twins", "")}}));
  Put("K\xC3\xB6nig \xC3\xBC.APP", Written({{ApplicantKind::OtherApplicant, OtherAnswers(kCp437Handle, "\x01\x1A")}}));
  std::vector<FolderEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 2u);
  const std::string table = ListingText(listed_, entries, ListingFormat::Table);
  const std::string written = table.substr(table.find("20"), 16);
  EXPECT_EQ(table.substr(0, table.find('\n')), "FILE         HANDLE      KIND   WRITTEN           APPS  SIZE");
  EXPECT_NE(table.find("König ü.APP  König über  other  " + written + "     1  " + std::to_string(entries[0].size_bytes)),
            std::string::npos)
      << table;
  EXPECT_NE(table.find("twins.APP    twins       other  " + written + "     2  " + std::to_string(entries[1].size_bytes)),
            std::string::npos)
      << table;
  const std::string json = ListingText(listed_, entries, ListingFormat::Json);
  EXPECT_NE(json.find("{\"folder\": \"in\\\\x1B\", \"files\": [\n  {\"file\": \"König ü.APP\", \"type\": \"applications\""), std::string::npos) << json;
  EXPECT_NE(json.find("{\"handle\": \"König über\", \"kind\": \"other\", \"offset\": 0, \"size\": " +
                      std::to_string(entries[0].size_bytes) + ", \"text\": \"                            -- - dravlen"),
            std::string::npos);
  // The text keeps its line ends and shows other control codes as their glyphs.
  EXPECT_NE(json.find("\\r\\n - ☺→\\r\\n\"}"), std::string::npos) << json;
  EXPECT_NE(json.find("{\"handle\": \"twins\", \"kind\": \"ascii\", \"offset\": 0"), std::string::npos);
  EXPECT_NE(json.find("{\"handle\": \"twins\", \"kind\": \"other\", \"offset\": "), std::string::npos);
}

// A name that had to be escaped to be shown is given as its bytes too; one that did not, not;
// and the writer's temporary files are no entries of the inbox.
TEST_F(ListingFolder, JsonGivesEscapedNamesAsTheirBytes) {
  const std::string record = Written({{ApplicantKind::AnsiArtist, ArtistAnswers("named")}});
  Put("plain.APP", record);
  Put("new\nline.APP", record);
  Put("back\\slash.APP", record);
  Put(".dravapp-1234-5678", record.substr(0, 100));
  std::vector<FolderEntry> entries = Entries();
  ASSERT_EQ(entries.size(), 3u);
  const std::string json = ListingText(".", entries, ListingFormat::Json);
  EXPECT_NE(json.find("{\"file\": \"back\\\\\\\\slash.APP\", \"file_base64\": \"YmFja1xzbGFzaC5BUFA=\", \"type\""), std::string::npos) << json;
  EXPECT_NE(json.find("{\"file\": \"new\\\\x0Aline.APP\", \"file_base64\": \"bmV3CmxpbmUuQVBQ\", \"type\""), std::string::npos) << json;
  EXPECT_NE(json.find("{\"file\": \"plain.APP\", \"type\""), std::string::npos) << json;
  EXPECT_EQ(json.find(".dravapp-"), std::string::npos) << json;
}

// A file of any size is read in a stream: 20 MB of applications under one handle, each one
// listed, the last one's handle shown.
TEST_F(ListingFolder, AFileOfAnySizeIsRead) {
  const std::string first = Written({{ApplicantKind::OtherApplicant, OtherAnswers("big", "first")}});
  const std::string next = Written({{ApplicantKind::OtherApplicant, OtherAnswers("big", "next")}});
  std::string file = first;
  std::size_t count = 1;
  while (file.size() < (20u << 20)) {
    file += "\r\n\r\n" + next;
    ++count;
  }
  file += "\r\n\r\n" + Written({{ApplicantKind::AnsiArtist, ArtistAnswers("the last")}});
  ++count;
  Put("big.APP", file);
  std::vector<FolderEntry> entries = Entries();
  const std::string table = ListingText(".", entries, ListingFormat::Table);
  EXPECT_NE(table.find("big.APP  the last  ansi"), std::string::npos) << table;
  EXPECT_NE(table.find(" " + std::to_string(count) + "  " + std::to_string(file.size())), std::string::npos) << table;
  std::size_t texts = 0;
  std::size_t json_bytes = 0;
  WriteListing(".", entries, ListingFormat::Json, [&](std::string_view part) {
    json_bytes += part.size();
    for (std::size_t at = part.find("\"text\": "); at != std::string_view::npos; at = part.find("\"text\": ", at + 1)) ++texts;
  });
  EXPECT_EQ(texts, count);
  EXPECT_GT(json_bytes, file.size());
}

TEST_F(ListingFolder, AFolderThatCannotBeReadSaysWhy) {
  std::vector<FolderEntry> entries;
  EXPECT_EQ(ReadFolderEntries((folder_.Path() / "none").string(), entries), "No such file or directory");
  Put("file", "x");
  EXPECT_EQ(ReadFolderEntries((folder_.Path() / "file").string(), entries), "Not a directory");
}

}  // namespace
}  // namespace dravapp
