// The application file: every byte of each kind, appending, names, the Ctrl-Z tail, and that a
// failed write leaves the file exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "applications/application_file.h"
#include "platform/pc/console.h"
#include "platform/dos/files.h"
#include "platform/pc/pc.h"
#include "platform/pc/program_exit.h"
#include "support/scratch_folder.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

namespace fs = std::filesystem;

const std::string kSeparator = "\r\n\r\n";
constexpr int kKilled = 137;  // how KillAtFileStep stops the program

using testing::ReadFileBytes;

void Put(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Without unnamed files a new file is written under a temporary name, which a killed program
// leaves behind (hidden, and no application's name); the Linux path leaves nothing.
void RemoveLeftTemporaries() {
#if !(defined(__linux__) && !DRAVAPP_PORTABLE)
  for (const auto& entry : fs::directory_iterator("."))
    if (entry.path().filename().string().starts_with(".dravapp-")) fs::remove(entry.path());
#endif
}

ProgramExit ExitOf(const std::function<void()>& body) {
  try {
    body();
  } catch (const ProgramExit& exit) {
    return exit;
  }
  ADD_FAILURE() << "the program did not stop";
  return {ProgramExit::Kind::RunTimeError, 0, {}};
}

// Each test runs in a folder of its own, `work`, inside a scratch folder that nothing else uses.
class ApplicationFile : public ::testing::Test {
 protected:
  void TearDown() override { FailFileStep(0, 0); }
  const testing::ScratchFolder folder_{"dravapp-file"};
  const fs::path scratch_ = folder_.Path();
  const fs::path work_ = folder_.Enter("work");
};

// The expected lines, written out here rather than taken from the writer.
const std::string kTagLine = "                            -- - dravlen temple -- ka!";
const std::string kVersionLine = "            d e v e l o p e d   u s i n g   d r a v - a p p   vO.1         ";

struct KindRow {
  ApplicantKind kind;
  std::string title;
  std::string editor_label;  // artists only
  std::string third_abbreviation_label;
};
const KindRow kKindRows[] = {
    {ApplicantKind::AnsiArtist, "       d r a v l e n s   t o v a s k   a n s i   a p p l i c a t i o n     ",
     " - ansi editor used: ", " - av: "},
    {ApplicantKind::AsciiArtist, "      d r a v l e n s   t o v a s k   a s c i i   a p p l i c a t i o n    ",
     " - ascii editor used: ", " - rmrs: "},
    {ApplicantKind::RipArtist, "        d r a v l e n s   t o v a s k   r i p   a p p l i c a t i o n      ",
     " - rip editor used: ", " - av: "},
    {ApplicantKind::VgaArtist, "        d r a v l e n s   t o v a s k   v g a   a p p l i c a t i o n      ",
     " - vga editor used: ", " - av: "},
    {ApplicantKind::OtherApplicant, "      d r a v l e n s   t o v a s k   o t h e r   a p p l i c a t i o n    ", "", ""},
};
const KindRow& RowOf(ApplicantKind kind) { return kKindRows[static_cast<int>(kind)]; }

Answers FilledAnswers(ApplicantKind kind, const Text& handle) {
  if (kind == ApplicantKind::OtherApplicant) {
    return {handle, "Ren\x82", "ice, acid", "none", "bbs@example.org", "a distribution", "board with",
            "three nodes", "", "  spaced  ", "last \x01 line"};
  }
  return {handle, "Ren\x82", "7", "ice, acid", "none", "pablodraw \xAB" "1.0\xBB", "some artist",
          "dravlens tovask", "scene", "ansi vision", "acid", "ice", "cia", "me@example.org"};
}

Answers EmptyAnswers(ApplicantKind kind, const Text& handle) {
  Answers answers(kind == ApplicantKind::OtherApplicant ? kOtherAnswers : kArtistAnswers);
  answers[0] = handle;
  return answers;
}

std::string Record(ApplicantKind kind, const Answers& a) {
  const KindRow& row = RowOf(kind);
  std::vector<std::string> lines = {kTagLine};
  lines.insert(lines.end(), kApplicationLogo.begin(), kApplicationLogo.end());
  lines.push_back(row.title);
  lines.push_back(kVersionLine);
  if (kind == ApplicantKind::OtherApplicant) {
    lines.insert(lines.end(), {"", "personal information -->", " - handle: " + a[0], " - real name: " + a[1],
                               " - past groups: " + a[2], " - present groups: " + a[3],
                               " - email address: " + a[4], "", "specify \"other\" (6 lines of comment) -->",
                               " - " + a[5], " - " + a[6], " - " + a[7], " - " + a[8], " - " + a[9], " - " + a[10]});
  } else {
    lines.insert(lines.end(), {"", "personal information -->", " - handle: " + a[0], " - first name: " + a[1],
                               " - years drawing: " + a[2], " - past groups: " + a[3],
                               " - present groups: " + a[4], row.editor_label + a[5], " - fav. artist: " + a[6],
                               "", "abbreviations -->", " - dt: " + a[7], " - sc: " + a[8],
                               row.third_abbreviation_label + a[9], " - acid: " + a[10], " - ice: " + a[11],
                               " - cia: " + a[12], "", "email address: " + a[13], "", "", "end of application -->"});
  }
  EXPECT_EQ(lines.size(), kind == ApplicantKind::OtherApplicant ? 30u : 37u);
  std::string bytes;
  for (const std::string& line : lines) bytes += line + "\r\n";
  return bytes;
}

TEST_F(ApplicationFile, TitleLinesAreSeventyFiveWide) {
  for (const KindRow& row : kKindRows) EXPECT_EQ(row.title.size(), 75u) << row.title;
  EXPECT_EQ(kVersionLine.size(), 75u);
}

TEST_F(ApplicationFile, LogoIsTwelveLinesOfStrokesAtTheirLengths) {
  const std::size_t lengths[] = {74, 76, 76, 78, 78, 77, 76, 75, 77, 77, 76, 75};
  ASSERT_EQ(kApplicationLogo.size(), std::size(lengths));
  for (std::size_t i = 0; i < kApplicationLogo.size(); ++i) {
    const std::string_view line = kApplicationLogo[i];
    EXPECT_EQ(line.size(), lengths[i]) << i;
    const std::size_t lead = line.find_first_not_of(' ');
    EXPECT_TRUE(lead >= 1 && lead <= 5) << i;
    EXPECT_EQ(line.find_first_not_of(" _\\/|:().-"), std::string_view::npos) << i;
  }
}

TEST_F(ApplicationFile, EachKindIsWrittenByteForByte) {
  using MakeAnswers = Answers (*)(ApplicantKind, const Text&);
  const struct {
    const char* what;
    MakeAnswers answers;
  } kFillings[] = {{"filled", FilledAnswers}, {"empty", EmptyAnswers}};
  for (const KindRow& row : kKindRows) {
    for (const auto& filling : kFillings) {
      SCOPED_TRACE(row.title + filling.what);
      const Answers answers = filling.answers(row.kind, "k" + std::to_string(static_cast<int>(row.kind)) + filling.what);
      WriteApplication(row.kind, answers);
      EXPECT_EQ(ReadFileBytes(ApplicationFileName(answers[0])), Record(row.kind, answers));
    }
  }
}

TEST_F(ApplicationFile, SecondApplicationUnderTheSameEightLettersFollowsTwoEmptyLines) {
  const Answers first = FilledAnswers(ApplicantKind::AsciiArtist, "longhand-one");
  const Answers second = FilledAnswers(ApplicantKind::OtherApplicant, "longhandTwo");
  WriteApplication(ApplicantKind::AsciiArtist, first);
  WriteApplication(ApplicantKind::OtherApplicant, second);
  EXPECT_EQ(Entries(work_), std::vector<std::string>{"longhand.APP"});
  EXPECT_EQ(ReadFileBytes("longhand.APP"),
            Record(ApplicantKind::AsciiArtist, first) + kSeparator + Record(ApplicantKind::OtherApplicant, second));
}

TEST_F(ApplicationFile, NameIsTheFirstEightCharactersInTheCurrentFolder) {
  const struct {
    Text handle;
    std::string file_name;  // as the operating system sees it
  } kNames[] = {
      {"ab", "ab.APP"},
      {"exactly8", "exactly8.APP"},
      {"elevenchars", "elevench.APP"},
      {"\x82t\x82", "\xC3\xA9t\xC3\xA9.APP"},
      {"../x", ".._x.APP"},
      {"/tmp/x", "_tmp_x.APP"},
      {"a/b", "a_b.APP"},
      {"a\\b\\c", "a_b_c.APP"},
      {"x/../../y", "x_.._.._.APP"},
      {"..", "...APP"},
  };
  for (const auto& name : kNames) {
    SCOPED_TRACE(name.file_name);
    const Answers answers = FilledAnswers(ApplicantKind::RipArtist, name.handle);
    WriteApplication(ApplicantKind::RipArtist, answers);
    EXPECT_EQ(Entries(work_), std::vector<std::string>{name.file_name});
    EXPECT_EQ(ReadFileBytes(name.file_name), Record(ApplicantKind::RipArtist, answers));  // the handle line as typed
    fs::remove(name.file_name);
  }
  EXPECT_EQ(Entries(scratch_), std::vector<std::string>{"work"});
  EXPECT_FALSE(fs::exists("/tmp/x.APP"));
}

TEST_F(ApplicationFile, CtrlZInTheLastHundredTwentyEightBytesCutsTheFile) {
  const std::string far(200, 'f');
  const struct {
    const char* what;
    std::string before;
    std::string kept;
  } kTails[] = {
      {"no Ctrl-Z", "old\r\n", "old\r\n"},
      {"empty file", "", ""},
      {"one at the end", "old\r\n\x1A", "old\r\n"},
      {"several at the end", "old\r\n\x1A\x1A\x1A", "old\r\n"},
      {"the first of several counts", "old\x1Amiddle\x1A\r\n", "old"},
      {"only a Ctrl-Z", "\x1A", ""},
      {"further back left alone", "a\x1A" + far, "a\x1A" + far},
      {"further back, and one near the end", "a\x1A" + far + "\x1Az", "a\x1A" + far},
      {"first byte of the stretch", "\x1A" + std::string(127, 't'), ""},
      {"just before the stretch", "\x1A" + std::string(128, 't'), "\x1A" + std::string(128, 't')},
  };
  for (const auto& tail : kTails) {
    SCOPED_TRACE(tail.what);
    Put("tail.APP", tail.before);
    const Answers answers = FilledAnswers(ApplicantKind::VgaArtist, "tail");
    WriteApplication(ApplicantKind::VgaArtist, answers);
    EXPECT_EQ(ReadFileBytes("tail.APP"), tail.kept + kSeparator + Record(ApplicantKind::VgaArtist, answers));
  }
}

TEST_F(ApplicationFile, DirectoryOfThatNameIsAccessDeniedAndTheScreenStays) {
  fs::create_directory("dirhandl.APP");
  VirtualHost host;
  testing::RunPiece(host, [&] {
    WriteText("the form as it was");
    const TextPage page = ThePc().page;
    const CursorState cursor = ThePc().cursor;
    const std::uint64_t presents = host.PresentCount();
    const ProgramExit exit = ExitOf([] { WriteApplication(ApplicantKind::AnsiArtist, FilledAnswers(ApplicantKind::AnsiArtist, "dirhandle")); });
    EXPECT_EQ(exit.exit_code, 5);
    EXPECT_EQ(exit.message, "Runtime error 5 at 0000:0547.");
    EXPECT_EQ(ThePc().page, page);
    EXPECT_EQ(ThePc().cursor, cursor);
    EXPECT_EQ(host.PresentCount(), presents);
  });
  EXPECT_TRUE(fs::is_directory("dirhandl.APP"));
  EXPECT_TRUE(fs::is_empty("dirhandl.APP"));
}

TEST_F(ApplicationFile, ReadOnlyFileIsAccessDeniedAndUnchanged) {
  const std::string before = "kept as it is\r\n\x1A";
  Put("readonly.APP", before);
  fs::permissions("readonly.APP", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const ProgramExit exit = ExitOf([] { WriteApplication(ApplicantKind::AnsiArtist, FilledAnswers(ApplicantKind::AnsiArtist, "readonly")); });
  EXPECT_EQ(exit.exit_code, 5);
  EXPECT_EQ(exit.message, "Runtime error 5 at 0000:0547.");
  EXPECT_EQ(ReadFileBytes("readonly.APP"), before);
}

// In a folder many share, HANDLE.APP may have been made a link to something else: it is refused,
// and what it leads to is left alone.
TEST_F(ApplicationFile, SymbolicLinkOfThatNameIsAccessDeniedAndNotFollowed) {
  const std::string target = "someone else's file\r\n";
  Put(scratch_ / "target", target);
  fs::create_symlink(scratch_ / "target", "linked.APP");
  fs::create_symlink(scratch_ / "nowhere", "dangling.APP");
  for (const char* handle : {"linked", "dangling"}) {
    SCOPED_TRACE(handle);
    const ProgramExit exit = ExitOf([&] { WriteApplication(ApplicantKind::AnsiArtist, FilledAnswers(ApplicantKind::AnsiArtist, handle)); });
    EXPECT_EQ(exit.exit_code, 5);
    EXPECT_EQ(exit.message, "Runtime error 5 at 0000:0547.");
  }
  EXPECT_EQ(ReadFileBytes(scratch_ / "target"), target);
  EXPECT_FALSE(fs::exists(scratch_ / "nowhere"));
  EXPECT_TRUE(fs::is_symlink("linked.APP"));
  EXPECT_TRUE(fs::is_symlink("dangling.APP"));
}

TEST_F(ApplicationFile, MissingCurrentFolderIsPathNotFound) {
  fs::remove(work_);  // the folder the program stands in is gone
  const ProgramExit exit = ExitOf([] { WriteApplication(ApplicantKind::AnsiArtist, FilledAnswers(ApplicantKind::AnsiArtist, "nowhere")); });
  EXPECT_EQ(exit.exit_code, 3);
  EXPECT_EQ(exit.message, "Runtime error 3 at 0000:0512.");
  EXPECT_TRUE(fs::is_empty(scratch_));
}

// One append, failed at each of its I/O steps in turn: the report names the step and the file
// is left byte for byte as it was, its Ctrl-Z tail included.
TEST_F(ApplicationFile, FaultSweepOfAnAppendLeavesTheFileAsItWas) {
  struct Step {
    std::string site;
    int io_error_code;  // what an I/O error (EIO) at this step reports
  };
  // Open, lock, read of the tail, the one write, its sync, the close.
  const std::vector<Step> steps = {{"0000:0547", 29}, {"0000:0563", 29}, {"0000:0589", 30},
                                   {"0000:05E2", 29}, {"0000:05FB", 29}, {"0000:0617", 29}};
  const std::string before = "an earlier application\r\n\x1A\x1A";
  const Answers answers = FilledAnswers(ApplicantKind::AnsiArtist, "sweeper");
  const auto apply = [&] { WriteApplication(ApplicantKind::AnsiArtist, answers); };
  Put("sweeper.APP", before);
  for (std::size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    FailFileStep(static_cast<int>(i + 1), EIO);
    const ProgramExit exit = ExitOf(apply);
    EXPECT_EQ(exit.exit_code, steps[i].io_error_code);
    EXPECT_EQ(exit.message, "Runtime error " + std::to_string(steps[i].io_error_code) + " at " + steps[i].site + ".");
    EXPECT_EQ(ReadFileBytes("sweeper.APP"), before);
  }
  FailFileStep(static_cast<int>(steps.size() + 1), EIO);  // past the last step: nothing fails
  apply();
  EXPECT_EQ(ReadFileBytes("sweeper.APP"), "an earlier application\r\n" + kSeparator + Record(ApplicantKind::AnsiArtist, answers));
}

// The disk fills during the one write: it takes only half, or none.
TEST_F(ApplicationFile, DiskFullLeavesEarlierContentAsItWas) {
  const std::string before = "an earlier application\r\n\x1A";
  Put("filling.APP", before);
  const int kWrite = 4;  // after open, lock and the read of the tail
  for (int error : {0, ENOSPC, EDQUOT, EFBIG}) {
    SCOPED_TRACE("errno " + std::to_string(error));
    FailFileStep(kWrite, error);
    const ProgramExit exit = ExitOf([] { WriteApplication(ApplicantKind::AsciiArtist, FilledAnswers(ApplicantKind::AsciiArtist, "filling")); });
    EXPECT_EQ(exit.exit_code, 101);
    EXPECT_EQ(exit.message, "Runtime error 101 at 0000:05E2.");
    EXPECT_EQ(ReadFileBytes("filling.APP"), before);
  }
}

// A file this run creates is gone again after a failure at any of its steps, and nothing
// temporary stays in the folder.
TEST_F(ApplicationFile, FaultSweepOfANewFileLeavesNoFile) {
#ifndef __EMSCRIPTEN__
  // Create, lock, the one write, its sync, the link under the name, the close.
  const std::vector<std::string> sites = {"0000:0512", "0000:0563", "0000:05E2", "0000:05FB", "0000:0571", "0000:0617"};
#else
  // The browser's file systems have no unnamed files: the file is made under its name, no link step.
  const std::vector<std::string> sites = {"0000:0512", "0000:0563", "0000:05E2", "0000:05FB", "0000:0617"};
#endif
  for (std::size_t i = 0; i < sites.size(); ++i) {
    SCOPED_TRACE("step " + std::to_string(i + 1));
    FailFileStep(static_cast<int>(i + 1), EIO);
    const ProgramExit exit = ExitOf([] { WriteApplication(ApplicantKind::OtherApplicant, FilledAnswers(ApplicantKind::OtherApplicant, "fresh")); });
    EXPECT_EQ(exit.message, "Runtime error 29 at " + sites[i] + ".");
    EXPECT_TRUE(fs::is_empty(work_));
  }
}

// The program killed before each file step in turn (the OOM killer, an operator, a crash; a
// power cut loses what was not synced, which is the same): the folder holds no file, the old
// file, or the old file with the whole new record, byte for byte, and never part of one.
TEST_F(ApplicationFile, KilledAtAnyStepLeavesNoRecordTorn) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser build cannot fork a program to kill";
#else
  const Answers answers = FilledAnswers(ApplicantKind::AnsiArtist, "killed");
  const std::string record = Record(ApplicantKind::AnsiArtist, answers);
  const std::string before = "an earlier application\r\n\x1A";
  const std::string after = "an earlier application\r\n" + kSeparator + record;
  const auto apply = [&] { WriteApplication(ApplicantKind::AnsiArtist, answers); };
  // Six steps each: create, lock, write, sync, link, close; open, lock, read of the tail,
  // write, sync, close. The record is there once written and linked, or written and synced.
  for (const bool appending : {false, true}) {
    for (int step = 1; step <= 6; ++step) {
      SCOPED_TRACE(std::string(appending ? "append" : "new file") + ", killed before step " + std::to_string(step));
      fs::remove("killed.APP");
      if (appending) Put("killed.APP", before);
      EXPECT_EXIT((KillAtFileStep(step), apply(), std::exit(0)), ::testing::ExitedWithCode(kKilled), "");
      const bool done = step == 6 || (appending && step == 5);
      if (appending) {
        EXPECT_EQ(ReadFileBytes("killed.APP"), done ? after : before);
      } else if (done) {
        EXPECT_EQ(ReadFileBytes("killed.APP"), record);
      } else {
        EXPECT_FALSE(fs::exists("killed.APP"));
      }
      EXPECT_LE(Entries(work_).size(), 1u) << "something temporary was left";
      RemoveLeftTemporaries();
    }
  }
#endif
}

// A write cut off part way (killed while writing, a power cut before the disk had it all)
// leaves part of a record at the end of a file; the next writer cuts it off before adding its
// own, and says so. A new file is never seen part written.
TEST_F(ApplicationFile, KilledDuringTheWriteLeavesWhatTheNextWriterMends) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser build cannot fork a program to kill";
#else
  const Answers first = FilledAnswers(ApplicantKind::RipArtist, "halfway");
  const Answers second = FilledAnswers(ApplicantKind::OtherApplicant, "halfway");
  const int kWrite = 3;  // create, lock, write
  EXPECT_EXIT((KillAtFileStep(kWrite, true), WriteApplication(ApplicantKind::RipArtist, first), std::exit(0)),
              ::testing::ExitedWithCode(kKilled), "");
  RemoveLeftTemporaries();
  EXPECT_TRUE(fs::is_empty(work_));
  WriteApplication(ApplicantKind::RipArtist, first);
  EXPECT_TRUE(TakeFileNotices().empty());

  const int kAppendWrite = 4;  // open, lock, read of the tail, write
  EXPECT_EXIT((KillAtFileStep(kAppendWrite, true), WriteApplication(ApplicantKind::OtherApplicant, second), std::exit(0)),
              ::testing::ExitedWithCode(kKilled), "");
  const std::string torn = ReadFileBytes("halfway.APP");
  ASSERT_GT(torn.size(), Record(ApplicantKind::RipArtist, first).size() + kSeparator.size());
  WriteApplication(ApplicantKind::OtherApplicant, second);
  EXPECT_EQ(ReadFileBytes("halfway.APP"),
            Record(ApplicantKind::RipArtist, first) + kSeparator + Record(ApplicantKind::OtherApplicant, second));
  const std::vector<std::string> notices = TakeFileNotices();
  ASSERT_EQ(notices.size(), 1u);
  EXPECT_NE(notices[0].find("halfway.APP"), std::string::npos) << notices[0];
#endif
}

// What an earlier writer left at the end of a file, and what the next one keeps of it before
// its own record: an application cut short anywhere is cut off with the separator written
// with it; a whole one, and anything that is not a record of this program's, stay.
TEST_F(ApplicationFile, ApplicationLeftUnfinishedIsCutOffBeforeTheNext) {
  const Answers earlier = FilledAnswers(ApplicantKind::AsciiArtist, "mended");
  const std::string whole = Record(ApplicantKind::AsciiArtist, earlier);
  const std::string other = Record(ApplicantKind::OtherApplicant, FilledAnswers(ApplicantKind::OtherApplicant, "mended"));
  const std::string prefix = "an earlier application\r\n";
  // Longer than the record written after it: the write alone would leave its end behind.
  Answers long_answers = EmptyAnswers(ApplicantKind::AnsiArtist, "mended");
  for (std::size_t i = 1; i < long_answers.size(); ++i) long_answers[i] = Text(200, 'l');
  const std::string longer = Record(ApplicantKind::AnsiArtist, long_answers);
  const struct {
    std::string what;
    std::string before;
    std::string kept;
    bool noticed;
  } kTails[] = {
      // Where the writers of old were killed: after their first, second and tenth line.
      {"a new file's first line", whole.substr(0, 56), "", true},
      {"a new file's second line", whole.substr(0, 132), "", true},
      {"a new file's tenth line", whole.substr(0, 761), "", true},
      {"a new file's first bytes", whole.substr(0, 3), "", true},
      {"between CR and LF", whole.substr(0, 55), "", true},
      {"inside an answer", whole.substr(0, whole.find("fav. artist") + 15), "", true},
      {"all but the last byte", whole.substr(0, whole.size() - 1), "", true},
      {"an append's first line", whole + kSeparator + whole.substr(0, 56), whole, true},
      {"an append's last line", whole + kSeparator + other.substr(0, other.size() - 3), whole, true},
      {"inside an append's separator", whole + "\r\n\r", whole, true},
      {"after an append's separator", whole + kSeparator, whole, true},
      {"an append to an empty file", kSeparator + whole.substr(0, 400), "", true},
      {"a torn record longer than the one after it", whole + kSeparator + longer.substr(0, longer.size() - 5), whole, true},
      {"an empty file", "", "", false},
      {"a Ctrl-Z alone", "\x1A", "", false},
      {"a whole record added to an empty file", kSeparator + whole, kSeparator + whole, false},
      {"after a file of the operator's", prefix + kSeparator + whole.substr(0, 700), prefix, true},
      {"a whole record", whole, whole, false},
      {"a whole record, then another", whole + kSeparator + other, whole + kSeparator + other, false},
      {"a whole record and a Ctrl-Z", whole + "\x1A", whole, false},
      {"cut short, then a Ctrl-Z", whole + kSeparator + whole.substr(0, 90) + "\x1A", whole, true},
      {"a file of the operator's", prefix, prefix, false},
      {"the operator's notes after a record", whole + "seen, ok\r\n", whole + "seen, ok\r\n", false},
      {"a line that is no record's", whole.substr(0, 500) + "garbled\r\n", whole.substr(0, 500) + "garbled\r\n", false},
  };
  const Answers answers = FilledAnswers(ApplicantKind::VgaArtist, "mended");
  for (const auto& tail : kTails) {
    SCOPED_TRACE(tail.what);
    Put("mended.APP", tail.before);
    WriteApplication(ApplicantKind::VgaArtist, answers);
    EXPECT_EQ(ReadFileBytes("mended.APP"), tail.kept + kSeparator + Record(ApplicantKind::VgaArtist, answers));
    EXPECT_EQ(TakeFileNotices().size(), tail.noticed ? 1u : 0u);
  }
}

// The writer reads back far enough to see the longest record an answer of 255 characters each
// can make, and the start of the next.
TEST_F(ApplicationFile, LongestRecordCutShortIsStillFound) {
  Answers longest = EmptyAnswers(ApplicantKind::AnsiArtist, "");
  for (Text& answer : longest) answer = Text(255, 'w');
  longest[0].replace(0, 8, "longlong");
  const std::string whole = Record(ApplicantKind::AnsiArtist, longest);
  for (const std::string& before : {whole + kSeparator + whole.substr(0, whole.size() - 2), whole + kSeparator + std::string(20, ' ')}) {
    Put("longlong.APP", before);
    WriteApplication(ApplicantKind::AnsiArtist, longest);
    EXPECT_EQ(TakeFileNotices().size(), 1u);
    EXPECT_EQ(ReadFileBytes("longlong.APP"), whole + kSeparator + whole);
  }
}

// Two programs applying under the same name at once, from an empty folder: every record whole,
// one after the other.
TEST_F(ApplicationFile, ApplicationsAtTheSameTimeStayWhole) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser build has no threads; its page runs one program at a time";
#endif
  const int kEach = 25;
  const Answers a = FilledAnswers(ApplicantKind::AnsiArtist, "samename-a");
  const Answers b = FilledAnswers(ApplicantKind::OtherApplicant, "samename-b");
  const auto apply = [](ApplicantKind kind, const Answers& answers) {
    for (int i = 0; i < kEach; ++i) WriteApplication(kind, answers);
  };
  std::thread first(apply, ApplicantKind::AnsiArtist, std::cref(a));
  std::thread second(apply, ApplicantKind::OtherApplicant, std::cref(b));
  first.join();
  second.join();

  const std::string record_a = Record(ApplicantKind::AnsiArtist, a);
  const std::string record_b = Record(ApplicantKind::OtherApplicant, b);
  const std::string file = ReadFileBytes("samename.APP");
  std::size_t at = 0;
  int count_a = 0, count_b = 0;
  for (int n = 0; n < 2 * kEach; ++n) {
    if (n > 0) {
      ASSERT_EQ(file.compare(at, kSeparator.size(), kSeparator), 0) << "record " << n;
      at += kSeparator.size();
    }
    if (file.compare(at, record_a.size(), record_a) == 0) {
      ++count_a;
      at += record_a.size();
    } else {
      ASSERT_EQ(file.compare(at, record_b.size(), record_b), 0) << "record " << n;
      ++count_b;
      at += record_b.size();
    }
  }
  EXPECT_EQ(at, file.size());
  EXPECT_EQ(count_a, kEach);
  EXPECT_EQ(count_b, kEach);
}

// Programs applying under one new name at the same moment, round after round: the file always
// starts with a record, never with the separator lines, whoever wins the race to make it.
TEST_F(ApplicationFile, RaceToMakeTheFileGivesAFileOneProgramCouldHaveWritten) {
#ifdef __EMSCRIPTEN__
  GTEST_SKIP() << "the browser build has no threads; its page runs one program at a time";
#endif
  const int kRounds = 300;
  const int kRacers = 4;
  std::vector<Answers> answers;
  std::vector<std::string> records;
  for (int r = 0; r < kRacers; ++r) {
    answers.push_back(FilledAnswers(ApplicantKind::RipArtist, "racename-" + std::to_string(r)));
    records.push_back(Record(ApplicantKind::RipArtist, answers.back()));
  }
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    std::atomic<int> waiting{kRacers};
    std::vector<std::thread> racers;
    for (int r = 0; r < kRacers; ++r) {
      racers.emplace_back([&, r] {
        waiting.fetch_sub(1);
        while (waiting.load() > 0) {
        }
        WriteApplication(ApplicantKind::RipArtist, answers[static_cast<std::size_t>(r)]);
      });
    }
    for (std::thread& racer : racers) racer.join();

    std::string file = ReadFileBytes("racename.APP");
    std::vector<bool> seen(kRacers, false);
    for (int n = 0; n < kRacers; ++n) {
      if (n > 0) {
        ASSERT_EQ(file.compare(0, kSeparator.size(), kSeparator), 0) << "record " << n;
        file.erase(0, kSeparator.size());
      }
      const auto match = std::find_if(records.begin(), records.end(), [&](const std::string& record) {
        return file.compare(0, record.size(), record) == 0;
      });
      ASSERT_TRUE(match != records.end()) << "record " << n << " is not whole";
      seen[static_cast<std::size_t>(match - records.begin())] = true;
      file.erase(0, match->size());
    }
    EXPECT_TRUE(file.empty());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), true), kRacers);
    fs::remove("racename.APP");
  }
}

}  // namespace
}  // namespace dravapp
