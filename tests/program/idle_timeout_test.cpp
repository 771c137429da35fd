// The idle timeout on the virtual host's clock: no key or click for the limit, wherever the
// program waits, closes it as Escape at the menu does, with nothing unfinished written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "applications/application_file.h"
#include "platform/pc/console.h"
#include "screens/crunched.h"
#include "screens/screen_image.h"
#include "support/scratch_folder.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

namespace fs = std::filesystem;
using testing::RowText;
using testing::RunVirtual;

constexpr Millis kLimit = std::chrono::minutes(10);
constexpr Millis kMenuReady{25 * 50 + 2000};
constexpr Millis kFormReady{kMenuReady + Millis{25 * 50 + 2000}};

bool ShowsClosingScreen(const Frame& frame) {
  TextPage closing;
  closing.cells.fill(Cell{' ', 0x07});
  DecodeCrunched(ClosingScreen.bytes, ClosingScreen.length, closing);
  for (int row = 1; row <= kRows; ++row)
    if (RowText(frame.page, row) != RowText(closing, row)) return false;
  return true;
}

// When the key prompt's bar last turned; zero when it never did.
Millis LastPromptTurn(const std::vector<Frame>& frames) {
  Millis last{0};
  std::string shown;
  for (const Frame& frame : frames) {
    const std::string prompt = RowText(frame.page, 25, 25, 39);
    if (prompt.starts_with(" press ") && !shown.empty() && prompt != shown) last = frame.at;
    shown = prompt;
  }
  return last;
}

class IdleTimeout : public ::testing::Test {
 protected:
  // The script ends where the applicant walks away; the program's own limit must end the run.
  testing::VirtualRun Run(VirtualHost& host) {
    host.AllowIdle(kLimit * 3);
    return RunVirtual(host, kLimit);
  }
  void ExpectClosedByTheLimit(const VirtualHost& host, const testing::VirtualRun& run, Millis last_key) {
    ASSERT_FALSE(run.ended_waiting) << "the program waited on past its limit";
    EXPECT_EQ(run.result.exit_code, 0);
    EXPECT_EQ(run.result.message, "dravapp: closed after 10 minutes without a key pressed");
    ASSERT_FALSE(host.Frames().empty());
    EXPECT_TRUE(ShowsClosingScreen(host.Frames().back()));
    // The closing screen comes when the limit runs out (the key prompt looks once a turn),
    // not before and not much after; its reveal takes 25 steps.
    Millis closed{0};
    for (const Frame& frame : host.Frames()) {
      if (ShowsClosingScreen(frame)) {
        closed = frame.at;
        break;
      }
    }
    EXPECT_GE(closed, last_key + kLimit);
    EXPECT_LE(closed, last_key + kLimit + Millis{800 + 25 * 50});
  }
  const testing::ScratchFolder folder_{"dravapp-idle"};
};

TEST_F(IdleTimeout, AtTheMenu) {
  VirtualHost host;
  const auto run = Run(host);
  ExpectClosedByTheLimit(host, run, Millis{0});
  EXPECT_TRUE(fs::is_empty(folder_.Path()));
}

// Part of a form typed, then nothing: the form is dropped, no file is made.
TEST_F(IdleTimeout, InAFieldWritesNothing) {
  VirtualHost host;
  host.Press(keys::Enter);
  host.Type("idler").Press(keys::Enter).Press(keys::Char('h'), kFormReady + Millis{1000}).Type("alf a na");
  const auto run = Run(host);
  ExpectClosedByTheLimit(host, run, kFormReady + Millis{1000});
  EXPECT_TRUE(fs::is_empty(folder_.Path()));
}

// The application is saved; the key prompt then spins until the limit, and stops.
TEST_F(IdleTimeout, AtTheKeyPromptStopsItsSpin) {
  VirtualHost host;
  host.Press(keys::Enter).Type("idler");
  for (int field = 1; field < kArtistAnswers; ++field) host.Press(keys::Enter);
  host.Press(keys::Enter, kFormReady + Millis{500});  // the last key: the last field's Enter
  const auto run = Run(host);
  const Millis last_key = kFormReady + Millis{500};
  ExpectClosedByTheLimit(host, run, last_key);
  EXPECT_FALSE(testing::ReadFileBytes("idler.APP").empty());
  const Millis last_spin = LastPromptTurn(host.Frames());
  EXPECT_GE(last_spin, last_key + kLimit - Millis{800});
  EXPECT_LE(last_spin, last_key + kLimit + Millis{800});
}

// The wait starts with the program; each key or click starts it anew, so one just before the
// limit keeps the program on.
TEST_F(IdleTimeout, EachKeyOrClickStartsItAgain) {
  VirtualHost host(DisplayKind::Colour, true);
  const Millis almost = kLimit - Millis{1000};
  host.Press(keys::Right, almost);
  host.Add(ButtonChange{MouseButton::Left, true}, 2 * almost);
  host.Add(ButtonChange{MouseButton::Left, false}, 2 * almost + Millis{100});
  host.Press(keys::Left, 3 * almost);
  host.Press(keys::Escape, 4 * almost);
  const auto run = Run(host);
  ASSERT_FALSE(run.ended_waiting);
  EXPECT_EQ(run.result.exit_code, 0);
  EXPECT_EQ(run.result.message, "");
  EXPECT_TRUE(ShowsClosingScreen(host.Frames().back()));
}

// Without a limit the program waits on for as long as anyone likes.
TEST_F(IdleTimeout, OffUnlessAsked) {
  VirtualHost host;
  host.AllowIdle(kLimit * 3);
  const auto run = RunVirtual(host);
  EXPECT_TRUE(run.ended_waiting);
}

}  // namespace
}  // namespace dravapp
