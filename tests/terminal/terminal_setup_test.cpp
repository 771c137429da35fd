// The terminal set-up's undo list: every mode given back in reverse order, a suspend leaving
// and re-entering the modes but keeping what is held, and the crash restore in step.
#include "platform/terminal/terminal_setup.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace dravapp {
namespace {

struct Recorded {
  std::vector<std::string> log;
  termios shell_mode{};

  void Build(TerminalSetup& setup) {
    setup.Hold([this] { log.push_back("release handlers"); });
    setup.Enter([this] { log.push_back("enter raw"); }, [this] { log.push_back("leave raw"); }, "R");
    setup.Enter([this] { log.push_back("enter mouse"); }, [this] { log.push_back("leave mouse"); }, "M");
  }
  std::vector<std::string> Take() { return std::exchange(log, {}); }
};

using Log = std::vector<std::string>;

TEST(TerminalSetup, GivesBackTheNewestFirstAndOnce) {
  Recorded r;
  {
    TerminalSetup setup(r.shell_mode);
    r.Build(setup);
    EXPECT_EQ(r.Take(), (Log{"enter raw", "enter mouse"}));
    EXPECT_EQ(setup.CrashRestore(), "MR");
    setup.GiveBack();
    EXPECT_EQ(r.Take(), (Log{"leave mouse", "leave raw", "release handlers"}));
    EXPECT_EQ(setup.CrashRestore(), "");
    setup.GiveBack();
  }
  EXPECT_EQ(r.Take(), Log{});
}

TEST(TerminalSetup, SuspendLeavesTheModesAndResumeEntersThemAgain) {
  Recorded r;
  TerminalSetup setup(r.shell_mode);
  r.Build(setup);
  r.Take();
  setup.Suspend();
  EXPECT_EQ(r.Take(), (Log{"leave mouse", "leave raw"}));
  setup.Resume();
  EXPECT_EQ(r.Take(), (Log{"enter raw", "enter mouse"}));
  EXPECT_EQ(setup.CrashRestore(), "MR");
}

// A mode left early is not entered again at a resume nor left again at the end.
TEST(TerminalSetup, AModeLeftEarlyStaysLeft) {
  Recorded r;
  TerminalSetup setup(r.shell_mode);
  setup.Hold([&r] { r.log.push_back("release handlers"); });
  setup.Enter([&r] { r.log.push_back("enter raw"); }, [&r] { r.log.push_back("leave raw"); }, "R");
  const std::size_t mouse =
      setup.Enter([&r] { r.log.push_back("enter mouse"); }, [&r] { r.log.push_back("leave mouse"); }, "M");
  r.Take();
  setup.Leave(mouse);
  EXPECT_EQ(r.Take(), (Log{"leave mouse"}));
  EXPECT_EQ(setup.CrashRestore(), "R");
  setup.Suspend();
  setup.Resume();
  EXPECT_EQ(r.Take(), (Log{"leave raw", "enter raw"}));
  setup.GiveBack();
  EXPECT_EQ(r.Take(), (Log{"leave raw", "release handlers"}));
}

// Given back while suspended: the modes are already the shell's; only what is held goes.
TEST(TerminalSetup, GiveBackWhileSuspendedReleasesOnlyWhatIsHeld) {
  Recorded r;
  {
    TerminalSetup setup(r.shell_mode);
    r.Build(setup);
    setup.Suspend();
    r.Take();
  }
  EXPECT_EQ(r.Take(), (Log{"release handlers"}));
}

}  // namespace
}  // namespace dravapp
