// The virtual host's script: timed events arrive at their time whatever stands before them,
// untimed ones when the program looks for input after everything before them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/virtual/virtual_host.h"

namespace dravapp {
namespace {

// One scripted key: its character, and its time when it has one.
struct Key {
  char ch;
  std::optional<int> at_ms;
};

// What the program does next with the host.
enum class Step { WaitUntil, WaitForInput, Poll };
struct Action {
  Step step;
  int deadline_ms = 0;  // for WaitUntil
};

struct Case {
  const char* name;
  std::vector<Key> script;
  std::vector<Action> actions;
  std::string typed;  // the keys in the type-ahead afterwards, in arrival order
  int now_ms;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class VirtualHostScript : public ::testing::TestWithParam<Case> {};

TEST_P(VirtualHostScript, DeliversEachEventOnItsCue) {
  const Case& c = GetParam();
  VirtualHost host;
  for (const Key& key : c.script) {
    host.Press(KeyStroke{static_cast<std::uint8_t>(key.ch), 0},
               key.at_ms ? std::optional<Millis>(Millis{*key.at_ms}) : std::nullopt);
  }
  PcInput input;
  for (const Action& a : c.actions) {
    switch (a.step) {
      case Step::WaitUntil: host.WaitUntil(Millis{a.deadline_ms}, input); break;
      case Step::WaitForInput: host.WaitForInput(input); break;
      case Step::Poll: host.PollInput(input); break;
    }
  }
  std::string typed;
  for (const KeyStroke& key : input.type_ahead) typed += static_cast<char>(key.ch);
  EXPECT_EQ(typed, c.typed);
  EXPECT_EQ(host.Now(), Millis{c.now_ms});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VirtualHostScript,
    ::testing::Values(
        Case{"a timed key arrives during a wait though an untimed one stands before it",
             {{'a', {}}, {'b', 500}}, {{Step::WaitUntil, 600}}, "b", 600},
        Case{"the untimed key comes at the next poll after it",
             {{'a', {}}, {'b', 500}}, {{Step::WaitUntil, 600}, {Step::Poll}}, "ba", 600},
        Case{"a timed key is not early", {{'a', {}}, {'b', 500}}, {{Step::WaitUntil, 499}}, "", 499},
        Case{"a wait ends at the deadline, the clock on the key's time first",
             {{'b', 200}, {'c', 300}}, {{Step::WaitUntil, 250}}, "b", 250},
        Case{"waiting for input takes the untimed key at once", {{'a', {}}, {'b', 500}}, {{Step::WaitForInput}}, "a", 0},
        Case{"waiting for input moves the clock to the timed key", {{'b', 500}, {'a', {}}}, {{Step::WaitForInput}}, "b", 500},
        Case{"an untimed key waits for the timed one before it", {{'b', 500}, {'a', {}}}, {{Step::Poll}}, "", 0},
        Case{"timed keys arrive in time order", {{'b', 700}, {'c', 300}}, {{Step::WaitUntil, 400}}, "c", 400},
        Case{"waiting for input goes to the earliest timed key", {{'b', 700}, {'c', 300}}, {{Step::WaitForInput}}, "c", 300},
        Case{"keys of the same time keep the script's order", {{'b', 100}, {'a', {}}, {'c', 100}},
             {{Step::WaitUntil, 100}, {Step::Poll}}, "bca", 100}));

}  // namespace
}  // namespace dravapp
