// Whole applications on the virtual host: from the menu, through every field, to the bytes on
// disk, and back to the menu.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "applications/application_file.h"
#include "applications/key_prompt.h"
#include "platform/pc/console.h"
#include "platform/pc/cp437.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/pc.h"
#include "support/scratch_folder.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

namespace fs = std::filesystem;
using testing::RowAttribute;
using testing::RowText;
using testing::RunPiece;
using testing::RunVirtual;

// The application file of `handle`, under the name the operating system has for it.
std::string ApplicationOf(const Text& handle) { return testing::ReadFileBytes(Cp437ToUtf8(ApplicationFileName(handle))); }

// Each test applies in a scratch folder of its own.
class Forms : public ::testing::Test {
 protected:
  Forms() {
    folder_.Enter("reference");
    folder_.Enter("work");
  }
  std::vector<std::string> FilesHere() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(scratch_ / "work")) names.push_back(entry.path().filename().string());
    return names;
  }
  // What the writer makes of `answers`, written apart from the run under test.
  std::string ReferenceFile(ApplicantKind kind, const Answers& answers) {
    folder_.Enter("reference");
    WriteApplication(kind, answers);
    const std::string bytes = ApplicationOf(answers.front());
    folder_.Enter("work");
    return bytes;
  }
  const testing::ScratchFolder folder_{"dravapp-forms"};
  const fs::path scratch_ = folder_.Path();
};

// Go to the kind's menu item and open its form.
void OpenFormOf(VirtualHost& host, ApplicantKind kind) {
  for (int i = 0; i < static_cast<int>(kind); ++i) host.Press(keys::Right);
  host.Press(keys::Enter);
}

void Answer(VirtualHost& host, const Answers& answers) {
  for (const Text& answer : answers) host.Type(answer).Press(keys::Enter);
}

struct KindCase {
  ApplicantKind kind;
  Answers answers;
  std::vector<std::string> lines;  // lines the file must hold, after the header
};

class WholeApplication : public Forms, public ::testing::WithParamInterface<KindCase> {};

TEST_P(WholeApplication, TypedAnswersReachTheFileInOrder) {
  const KindCase& c = GetParam();
  VirtualHost host;
  OpenFormOf(host, c.kind);
  Answer(host, c.answers);
  host.Press(keys::Char(' ')).Press(keys::Escape);
  const auto run = RunVirtual(host);
  ASSERT_FALSE(run.ended_waiting);
  EXPECT_EQ(run.result.exit_code, 0);

  const std::string file = ApplicationOf(c.answers.front());
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file, ReferenceFile(c.kind, c.answers));
  for (const std::string& line : c.lines) EXPECT_NE(file.find("\r\n" + line + "\r\n"), std::string::npos) << line;
}

const Answers kArtist = {"h\x82ndle", "first", "years", "past", "present", "editor", "fav",
                         "dt", "sc", "third", "acid", "ice", "cia", "mail@bbs"};
const Answers kOther = {"distro", "real", "past", "present", "mail@bbs", "c1", "c2", "c3", "c4", "c5", "c6"};

INSTANTIATE_TEST_SUITE_P(
    Kinds, WholeApplication,
    ::testing::Values(
        KindCase{ApplicantKind::AnsiArtist, kArtist,
                 {" - handle: h\x82ndle", " - ansi editor used: editor", " - av: third", "email address: mail@bbs"}},
        KindCase{ApplicantKind::AsciiArtist, kArtist, {" - ascii editor used: editor", " - rmrs: third", " - cia: cia"}},
        KindCase{ApplicantKind::RipArtist, kArtist, {" - rip editor used: editor", " - av: third"}},
        KindCase{ApplicantKind::VgaArtist, kArtist, {" - vga editor used: editor", " - fav. artist: fav"}},
        KindCase{ApplicantKind::OtherApplicant, kOther, {" - real name: real", " - email address: mail@bbs", " - c6"}}));

TEST_F(Forms, EscapeOnEveryFieldRefusesToSave) {
  for (ApplicantKind kind : {ApplicantKind::AnsiArtist, ApplicantKind::OtherApplicant}) {
    VirtualHost host;
    OpenFormOf(host, kind);
    const int fields = kind == ApplicantKind::OtherApplicant ? kOtherAnswers : kArtistAnswers;
    for (int i = 0; i < fields; ++i) host.Type("typed").Press(keys::Escape);
    const auto run = RunVirtual(host);  // ends at the key prompt: it never waits, it spins
    ASSERT_TRUE(run.ended_waiting);
    const TextPage& page = ThePc().page;
    EXPECT_EQ(RowText(page, 23, 9, 72), ".: application file not saved due to unidentified handle field:.");
    EXPECT_EQ(RowAttribute(page, 23, 12, 70), MakeAttribute(White, Black));
    EXPECT_EQ(RowAttribute(page, 23, 9, 11), MakeAttribute(DarkGrey, Black));
    EXPECT_TRUE(FilesHere().empty());
  }
}

TEST_F(Forms, AHandleOfSpacesIsAHandle) {
  VirtualHost host;
  OpenFormOf(host, ApplicantKind::AnsiArtist);
  host.Type("   ").Press(keys::Enter);
  for (int i = 1; i < kArtistAnswers; ++i) host.Press(keys::Enter);
  host.Press(keys::Char('x')).Press(keys::Escape);
  EXPECT_EQ(RunVirtual(host).result.exit_code, 0);
  EXPECT_EQ(FilesHere(), std::vector<std::string>{"   .APP"});
  EXPECT_EQ(RowText(ThePc().page, 23).find("not saved"), std::string::npos);
}

TEST_F(Forms, KeysTypedDuringTheFormsRevealReachTheHandle) {
  VirtualHost host;
  host.Press(keys::Enter, Millis{3300});
  // The form's reveal runs from 3250 ms to 4500 ms, then it is held until 6500 ms.
  host.Press(keys::Char('x'), Millis{3400}).Press(keys::Char('y'), Millis{6000});
  host.Press(keys::Enter);
  for (int i = 1; i < kArtistAnswers; ++i) host.Press(keys::Escape);
  host.Press(keys::Char('k')).Press(keys::Escape);
  EXPECT_EQ(RunVirtual(host).result.exit_code, 0);
  EXPECT_EQ(FilesHere(), std::vector<std::string>{"xy.APP"});
}

TEST_F(Forms, ClicksBeforeTheFormDoNotReachItsFields) {
  VirtualHost host(DisplayKind::Colour, true);
  const auto click = [&host](MouseButton button, int at_ms) {
    host.Add(ButtonChange{button, true}, Millis{at_ms}).Add(ButtonChange{button, false}, Millis{at_ms + 40});
  };
  click(MouseButton::Left, 1000);   // during the title
  click(MouseButton::Left, 3300);   // at the menu
  host.Press(keys::Enter, Millis{3500});
  click(MouseButton::Right, 4000);  // during the form's reveal
  host.Type("hd").Press(keys::Enter);
  for (int i = 1; i < kArtistAnswers; ++i) host.Press(keys::Escape);
  host.Press(keys::Char('k')).Press(keys::Escape);
  EXPECT_EQ(RunVirtual(host).result.exit_code, 0);
  EXPECT_EQ(FilesHere(), std::vector<std::string>{"hd.APP"});
}

TEST_F(Forms, MenuComesBackOverAFreshTitleWithTheSameKind) {
  VirtualHost host;
  OpenFormOf(host, ApplicantKind::AsciiArtist);
  for (int i = 0; i < kArtistAnswers; ++i) host.Press(keys::Escape);
  // An extended key ends the prompt; its second code reaches the menu, which ignores it.
  host.Press(keys::Right);
  host.Press(keys::Escape);
  const auto run = RunVirtual(host);
  ASSERT_FALSE(run.ended_waiting);

  // The menu is the first frame shown at the moment the closing screen starts to drop in,
  // 3250 ms before the end.
  const Frame* menu = nullptr;
  for (const Frame& frame : host.Frames()) {
    if (!menu && frame.at.count() >= host.Now().count() - 3250) menu = &frame;
  }
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(RowText(menu->page, 11, 3, 20), "D R A V L E N ' S ");
  EXPECT_EQ(RowText(menu->page, 14, 20, 33), "\xB0" "ascii artist\xB0");
  EXPECT_EQ(RowText(menu->page, 25, 16, 65), ".: apply for dravlens tovask as an ascii artist :.");
}

TEST_F(Forms, TheAsciiFormDropsInAndEditsItsOwnColumns) {
  VirtualHost host;
  OpenFormOf(host, ApplicantKind::AsciiArtist);
  host.Type("hand").Press(keys::Enter);
  RunVirtual(host);
  const TextPage& page = ThePc().page;
  EXPECT_EQ(RowText(page, 3, 28, 32), "hand\xFA");
  EXPECT_EQ(RowText(page, 3, 78, 78), "\xFA");
  EXPECT_EQ(RowText(page, 4, 28, 78), std::string(51, '\xFA')) << "the next field waits at its own place";
}

// The prompt's four frames, 200 ms apart; a key is noticed only at the end of a turn.
TEST(KeyPromptSpin, FramesColoursAndTheKeyAtTheEndOfATurn) {
  VirtualHost host;
  host.Press(keys::Char('q'), Millis{900});
  ASSERT_TRUE(RunPiece(host, [] { KeyPrompt(25, 25); }));
  const auto& frames = host.Frames();
  ASSERT_EQ(frames.size(), 8u) << "two whole turns";
  const char* texts[] = {" press \xC4 a key ", " press / a key ", " press \xB3 a key ", " press \\ a key "};
  const std::uint8_t colours[] = {LightCyan, LightCyan, Cyan, Cyan};
  for (std::size_t i = 0; i < frames.size(); ++i) {
    EXPECT_EQ(frames[i].at.count(), static_cast<int>(i) * 200);
    EXPECT_EQ(RowText(frames[i].page, 25, 25, 39), texts[i % 4]);
    EXPECT_EQ(RowAttribute(frames[i].page, 25, 25, 39), MakeAttribute(colours[i % 4], Black));
  }
  EXPECT_EQ(host.Now().count(), 1600);
  EXPECT_EQ(ForegroundOf(CurrentAttribute()), Cyan);
  EXPECT_FALSE(KeyAvailable()) << "the key is consumed";
}

TEST(KeyPromptSpin, TheMouseDoesNotEndIt) {
  VirtualHost host(DisplayKind::Colour, true);
  host.Add(ButtonChange{MouseButton::Left, true}, Millis{100}).Add(PointerMove{0, 80}, Millis{300});
  EXPECT_FALSE(RunPiece(host, [] { KeyPrompt(25, 25); })) << "it spins on until a key";
}

}  // namespace
}  // namespace dravapp
