// After the menu the program reads no keys (those typed during the closing screen are left for
// the next program), so a Ctrl-Break then ends it at the next wait, with "^C" and 255.
#include <gtest/gtest.h>

#include "platform/virtual/virtual_host.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

using testing::RunVirtual;

// The title's reveal and hold take 3250 ms; Escape at the menu comes just after.
constexpr Millis kDuringTheClosingScreen{4000};

TEST(ClosingScreen, CtrlBreakEndsItAtTheNextWait) {
  VirtualHost host;
  host.Press(keys::Escape).Add(BreakPress{}, kDuringTheClosingScreen);
  const auto run = RunVirtual(host);
  EXPECT_EQ(run.result.exit_code, 255);
  EXPECT_EQ(run.result.message, "^C");
  EXPECT_LT(host.Now().count(), kDuringTheClosingScreen.count() + 100) << "at once, not after the hold";
}

}  // namespace
}  // namespace dravapp
