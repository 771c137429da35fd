// The drop files: each board's form read, malformed ones refused with the line that is wrong,
// and the file found by its name in any case, alone or in a folder.
#include "platform/door/drop_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/case_name.h"

namespace dravapp {
namespace {

// The last line gets its ending too, so a list of n strings makes n lines and an empty string
// still counts as one.
std::string CrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// As this kit's ENiGMA½ wrote it for a caller in SyncTERM.
const std::vector<std::string> kEnigmaDoor32 = {"2", "-1", "115200", "New ENiGMA\xAB BBS", "1", "Test Caller",
                                                "tester", "100", "546", "1", "1"};
// Synchronet's native door: comm type 2 and a dup of the caller's socket.
const std::vector<std::string> kSynchronetDoor32 = {"2", "7", "115200", "Synchronet BBS v3.20", "12", "Real Name",
                                                    "Alias", "60", "42", "1", "3"};

// DOOR.SYS, GAP form: 31 lines and 21 blank ones (Synchronet), or 52 (ENiGMA½).
std::vector<std::string> DoorSys(const std::string& port, const std::string& minutes, const std::string& rows,
                                 std::size_t lines) {
  // Every line starts blank, so in a 52-line file whatever is not filled in below stays an empty
  // line rather than a missing one.
  std::vector<std::string> text(lines, "");
  const std::vector<std::string> first = {port, "115200", "8", "2", "N", "Y", "Y", "Y", "Unknown", "Test Caller",
                                          "", "", "", "", "100", "1", "01/01/99", "15360", minutes, "GR", rows,
                                          "Y", "", "", "", "", "", "", "", "", ""};
  // Both bounds are needed: a file asked for with fewer than 31 lines is simply cut short, and a
  // longer one keeps its blanks.
  for (std::size_t i = 0; i < first.size() && i < lines; ++i) text[i] = first[i];
  if (lines >= 36) text[35] = "tester";
  return text;
}

// A socket of -1 means that the drop file gives no socket to use. An empty minutes or rows means
// no value, which is not the same as zero.
struct ReadCase {
  const char* name;
  DropFileKind kind;
  std::string text;
  int socket;
  std::string alias;
  std::optional<int> minutes;
  std::optional<int> rows;
  int node;
};

class DropFileRead : public ::testing::TestWithParam<ReadCase> {};

// The ASSERT has to come first, since the lines after it dereference the optional.
TEST_P(DropFileRead, GivesTheCallersLineNameAndTime) {
  const ReadCase& c = GetParam();
  std::string error;
  const std::optional<DropFile> drop = ParseDropFile(c.kind, c.text, error);
  ASSERT_TRUE(drop) << error;
  EXPECT_EQ(drop->socket, c.socket);
  EXPECT_EQ(drop->alias, c.alias);
  EXPECT_EQ(drop->minutes_left, c.minutes);
  EXPECT_EQ(drop->screen_rows, c.rows);
  EXPECT_EQ(drop->node, c.node);
}

INSTANTIATE_TEST_SUITE_P(
    Boards, DropFileRead,
    ::testing::Values(
        ReadCase{"ENiGMA DOOR32 stdio", DropFileKind::Door32, CrLf(kEnigmaDoor32), -1, "tester", 546, std::nullopt, 1},
        ReadCase{"Synchronet DOOR32 socket", DropFileKind::Door32, CrLf(kSynchronetDoor32), 7, "Alias", 42, std::nullopt, 3},
        ReadCase{"DOOR32 local comm type", DropFileKind::Door32,
                 CrLf({"0", "5", "0", "BBS", "1", "Name", "Alias", "10", "30", "1", "2"}), -1, "Alias", 30, std::nullopt, 2},
        ReadCase{"DOOR32 with LF lines and more lines", DropFileKind::Door32,
                 "2\n-1\n115200\nBBS\n1\nName\n handle \n10\n5\n1\n4\nextra\n", -1, "handle", 5, std::nullopt, 4},
        ReadCase{"Synchronet DOOR.SYS 31 lines and blanks", DropFileKind::DoorSys, CrLf(DoorSys("COM1:", "90", "24", 52)),
                 -1, "tester", 90, 24, 2},
        ReadCase{"DOOR.SYS on a socket", DropFileKind::DoorSys, CrLf(DoorSys("COM0:SOCKET9", "256", "25", 52)), 9,
                 "tester", 256, 25, 2},
        ReadCase{"DOOR.SYS of 31 lines, no alias", DropFileKind::DoorSys, CrLf(DoorSys("COM0:STDIO", "12", "0", 31)),
                 -1, "", 12, std::nullopt, 2}),
    testing::CaseName{});

struct MalformedCase {
  const char* name;
  DropFileKind kind;
  std::string text;
  const char* says;  // a part of the error
};

class DropFileMalformed : public ::testing::TestWithParam<MalformedCase> {};

// The error must hold the expected part and no line break, because it is shown as a single line.
TEST_P(DropFileMalformed, IsRefusedWithTheLineThatIsWrong) {
  const MalformedCase& c = GetParam();
  std::string error;
  EXPECT_FALSE(ParseDropFile(c.kind, c.text, error));
  EXPECT_NE(error.find(c.says), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << "one line: " << error;
}

// The line number counts from 1, like the numbers in the errors, so With(kEnigmaDoor32, 9, "x")
// changes lines[8]. It must lie between 1 and the number of lines. The list is taken by value, so
// the shared constant stays as it was for the other cases.
std::vector<std::string> With(std::vector<std::string> lines, std::size_t line, std::string value) {
  lines[line - 1] = std::move(value);
  return lines;
}

// Cases made with With spoil one line of a good file, so the error can come only from that line.
// The twenty nines are too large even for 64 bits, and "546 min" shows that a number must fill its
// line. The ESC in "\x1b[2J" must be quoted back as '?', so that printing the error cannot send a
// command to a terminal.
INSTANTIATE_TEST_SUITE_P(
    Drops, DropFileMalformed,
    ::testing::Values(
        MalformedCase{"empty", DropFileKind::Door32, "", "has 0 lines"},
        MalformedCase{"DOOR32 cut short", DropFileKind::Door32, "2\r\n-1\r\n115200\r\n", "has 3 lines"},
        MalformedCase{"comm type a word", DropFileKind::Door32, CrLf(With(kEnigmaDoor32, 1, "telnet")), "line 1 (comm type)"},
        MalformedCase{"serial line", DropFileKind::Door32, CrLf(With(kEnigmaDoor32, 1, "1")), "serial"},
        MalformedCase{"socket handle past a number", DropFileKind::Door32,
                      CrLf(With(kEnigmaDoor32, 2, "99999999999999999999")), "line 2 (socket handle)"},
        MalformedCase{"minutes negative", DropFileKind::Door32, CrLf(With(kEnigmaDoor32, 9, "-5")), "line 9 (minutes left)"},
        MalformedCase{"minutes with text after", DropFileKind::Door32, CrLf(With(kEnigmaDoor32, 9, "546 min")),
                      "line 9 (minutes left)"},
        MalformedCase{"emulation out of range", DropFileKind::Door32, CrLf(With(kEnigmaDoor32, 10, "9")), "line 10 (emulation)"},
        MalformedCase{"node missing", DropFileKind::Door32, CrLf(With(kEnigmaDoor32, 11, "")), "line 11 (node)"},
        MalformedCase{"control bytes shown safely", DropFileKind::Door32, CrLf(With(kEnigmaDoor32, 9, "\x1b[2J")), "'?[2J'"},
        MalformedCase{"DOOR.SYS cut short", DropFileKind::DoorSys, CrLf({"COM1:", "115200"}), "has 2 lines"},
        MalformedCase{"DOOR.SYS without a port", DropFileKind::DoorSys, CrLf(DoorSys("LPT1", "90", "25", 52)), "line 1"},
        MalformedCase{"DOOR.SYS socket without a number", DropFileKind::DoorSys, CrLf(DoorSys("COM0:SOCKET", "90", "25", 52)),
                      "COM0:SOCKETn"},
        MalformedCase{"DOOR.SYS minutes a word", DropFileKind::DoorSys, CrLf(DoorSys("COM1:", "lots", "25", 52)),
                      "line 19 (minutes left)"}),
    testing::CaseName{});

// A known file name settles the kind even against the content: door32.sys stays Door32 with a
// first line of COM1:. Only for another name does the first line decide, and it may still carry
// its CR LF.
TEST(DropFileKind, IsTheNamesInAnyCaseElseTheFirstLines) {
  EXPECT_EQ(KindOf("door32.sys", "COM1:"), DropFileKind::Door32);
  EXPECT_EQ(KindOf("DOOR32.SYS", ""), DropFileKind::Door32);
  EXPECT_EQ(KindOf("Door.Sys", "2"), DropFileKind::DoorSys);
  EXPECT_EQ(KindOf("drop.txt", "COM0:STDIO\r\n"), DropFileKind::DoorSys);
  EXPECT_EQ(KindOf("drop.txt", "2\r\n"), DropFileKind::Door32);
}

class DropFileOnDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run at the same time out of each other's
    // folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("drop_file_test." + std::to_string(getpid()) + "." + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Process ids are reused, so a folder left by a run that died before TearDown could otherwise
    // bring old drop files into this test.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  // The stream is a temporary, closed at the end of the statement, so the text is written out
  // before the next read. Putting the same name again replaces the old content, and binary mode
  // keeps the line endings as given.
  void Put(const std::string& name, const std::string& text) { std::ofstream(folder_ / name, std::ios::binary) << text; }
  std::filesystem::path folder_;
};

TEST_F(DropFileOnDisk, AFolderHoldingOneInAnyCaseWillDo) {
  Put("DOOR32.SYS", CrLf(kSynchronetDoor32));
  std::string error;
  const std::optional<DropFile> drop = ReadDropFile(folder_.string(), error);
  ASSERT_TRUE(drop) << error;
  EXPECT_EQ(drop->socket, 7);
  Put("door.sys", CrLf(DoorSys("COM1:", "90", "25", 52)));
  // With the first file gone only door.sys is left, so the next read must find that one; the test
  // does not settle which wins when both are there.
  std::filesystem::remove(folder_ / "DOOR32.SYS");
  ASSERT_TRUE(ReadDropFile(folder_.string(), error)) << error;
  EXPECT_EQ(ReadDropFile(folder_.string(), error)->kind, DropFileKind::DoorSys);
}

// The order counts: the missing file and the empty folder are tried before the first Put, and each
// later Put replaces door32.sys with the next bad one.
TEST_F(DropFileOnDisk, MissingEmptyFolderTooLongAndAsciiCallersAreRefused) {
  std::string error;
  EXPECT_FALSE(ReadDropFile((folder_ / "door32.sys").string(), error));
  EXPECT_NE(error.find("cannot be read"), std::string::npos) << error;
  EXPECT_FALSE(ReadDropFile(folder_.string(), error));
  EXPECT_NE(error.find("holds no DOOR32.SYS or DOOR.SYS"), std::string::npos) << error;
  // One byte over the limit is the smallest file that must be refused for its length.
  Put("door32.sys", std::string(kLongestDropFile_bytes + 1, '1'));
  EXPECT_FALSE(ReadDropFile((folder_ / "door32.sys").string(), error));
  EXPECT_NE(error.find("too long"), std::string::npos) << error;
  // Emulation 0 is refused here although it is a readable number, with an error that says ASCII;
  // the unchanged file has 1 on this line and is accepted.
  Put("door32.sys", CrLf(With(kEnigmaDoor32, 10, "0")));
  EXPECT_FALSE(ReadDropFile((folder_ / "door32.sys").string(), error));
  EXPECT_NE(error.find("ASCII"), std::string::npos) << error;
  // Read from disk, the error also names the kind of file in front of the line that is wrong.
  Put("door32.sys", CrLf(With(kEnigmaDoor32, 9, "x")));
  EXPECT_FALSE(ReadDropFile((folder_ / "door32.sys").string(), error));
  EXPECT_NE(error.find("(DOOR32.SYS) cannot be used: line 9"), std::string::npos) << error;
}

}  // namespace
}  // namespace dravapp
