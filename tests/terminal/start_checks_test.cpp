// The locale the program takes: UTF-8 when none is chosen, a clear refusal otherwise.
#include "platform/terminal/start_checks.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <ostream>
#include <string>

#include <langinfo.h>

namespace dravapp {
namespace {

// One environment and the outcome expected of it. In the variable fields a null pointer and ""
// differ: the first removes the variable, the second sets it to nothing.
struct Case {
  const char* name;
  const char* lc_all;  // nullptr: unset
  const char* lc_ctype;
  const char* lang;
  // Stands for a category other than the character set: its missing locale alone must not cause a
  // refusal.
  const char* lc_time;
  const char* refusal;  // a part of the message, or nullptr when the program runs in UTF-8
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"no locale at all", nullptr, nullptr, nullptr, nullptr, nullptr},
    {"LANG=C", nullptr, nullptr, "C", nullptr, nullptr},
    {"LC_ALL=POSIX over a UTF-8 LANG", "POSIX", nullptr, "C.UTF-8", nullptr, nullptr},
    {"LANG=C.UTF-8", nullptr, nullptr, "C.UTF-8", nullptr, nullptr},
    {"an empty LC_ALL is unset", "", nullptr, "C.UTF-8", nullptr, nullptr},
    {"a missing locale for another category", nullptr, nullptr, "C.UTF-8", "xx_XX.UTF-8", nullptr},
    {"a missing UTF-8 locale in LANG", nullptr, nullptr, "xx_XX.UTF-8", nullptr,
     "the locale xx_XX.UTF-8 (LANG) is not installed on this machine; install it (on Debian: "
     "dpkg-reconfigure locales) or set LANG=C.UTF-8"},
    {"a missing locale in LC_CTYPE", nullptr, "xx_XX.UTF-8", "C.UTF-8", nullptr, "xx_XX.UTF-8 (LC_CTYPE) is not installed"},
    {"a missing locale in LC_ALL", "xx_XX.UTF-8", nullptr, "C", nullptr, "set LC_ALL=C.UTF-8"},
};

class TakeUtf8LocaleTest : public ::testing::TestWithParam<Case> {
 protected:
  // Unsetting the variables does not undo a setlocale call already made, so the process locale is
  // put back too; otherwise a later case could find UTF-8 left by an earlier one.
  void TearDown() override {
    for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG", "LC_TIME"}) unsetenv(variable);
    std::setlocale(LC_ALL, "C");
  }
};

void Set(const char* variable, const char* value) {
  if (value) setenv(variable, value, 1);
  else unsetenv(variable);
}

TEST_P(TakeUtf8LocaleTest, RunsInUtf8OrSaysWhy) {
  const Case& c = GetParam();
  Set("LC_ALL", c.lc_all);
  Set("LC_CTYPE", c.lc_ctype);
  Set("LANG", c.lang);
  Set("LC_TIME", c.lc_time);
  // All four variables are set or removed first, so values inherited from the shell cannot decide
  // the result.
  const std::optional<std::string> refusal = TakeUtf8Locale();
  if (c.refusal == nullptr) {
    // The streamed text is evaluated only when the expectation fails, which is when the optional
    // holds a message.
    EXPECT_FALSE(refusal.has_value()) << *refusal;
    // Reads the process's current locale, so returning no refusal without switching to UTF-8 would
    // still fail.
    EXPECT_STREQ(nl_langinfo(CODESET), "UTF-8");
  } else {
    // Stops the case here, before the empty optional would be dereferenced.
    ASSERT_TRUE(refusal.has_value());
    EXPECT_NE(refusal->find(c.refusal), std::string::npos) << *refusal;
  }
}

INSTANTIATE_TEST_SUITE_P(Environments, TakeUtf8LocaleTest, ::testing::ValuesIn(kCases));

TEST(IsXtermKin, TerminalsThatSpeakXterm) {
  for (const char* term : {"xterm", "xterm-256color", "xterm-kitty", "xterm-ghostty", "foot", "foot-extra", "wezterm",
                           "alacritty", "contour"})
    EXPECT_TRUE(IsXtermKin(term)) << term;
  // The suffix does not decide: tmux-256color is turned down although xterm-256color passes.
  for (const char* term : {"tmux-256color", "screen", "linux", "vt220", "dumb", "rxvt-unicode", "nosuchterminal"})
    EXPECT_FALSE(IsXtermKin(term)) << term;
}

}  // namespace
}  // namespace dravapp
