// With a mouse present, pointer motion and clicks change nothing at the menu or the key
// prompt: only the field editor reads the mouse.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

#include "applications/forms.h"
#include "applications/key_prompt.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

// The script of a scenario, run once as it is and once without its mouse events.
struct Scripted {
  std::optional<Millis> at;
  InputEvent event;
  bool mouse() const { return !std::holds_alternative<KeyStroke>(event); }
};

struct MouseScenario {
  const char* name;
  std::function<bool(VirtualHost&)> run;  // true when the piece ended by itself
  std::vector<Scripted> script;
};

const ButtonChange kLeftDown{MouseButton::Left, true};
const ButtonChange kLeftUp{MouseButton::Left, false};
const ButtonChange kRightDown{MouseButton::Right, true};
const ButtonChange kRightUp{MouseButton::Right, false};

const std::vector<MouseScenario> kScenarios = {
    {"menu",
     [](VirtualHost& host) { return !testing::RunVirtual(host).ended_waiting; },
     {{{}, keys::Right}, {{}, PointerMove{0, 40}}, {{}, kLeftDown}, {{}, kLeftUp}, {{}, PointerMove{-80, -60}},
      {{}, kRightDown}, {{}, kRightUp}, {{}, keys::Right}, {{}, kLeftDown}, {{}, kRightDown}, {{}, keys::Escape}}},
    {"key prompt",
     [](VirtualHost& host) {
       return testing::RunPiece(host, [] {
         StartForms();
         KeyPrompt(33, 25);
       });
     },
     {{Millis{100}, PointerMove{0, 40}}, {Millis{150}, kLeftDown}, {Millis{900}, kLeftUp}, {Millis{1000}, kRightDown},
      {Millis{1700}, PointerMove{-80, 0}}, {Millis{2000}, kRightUp}, {Millis{2400}, keys::Char('x')}}},
};

TEST(MouseIgnored, AtTheMenuAndTheKeyPrompt) {
  for (const MouseScenario& c : kScenarios) {
    SCOPED_TRACE(c.name);
    VirtualHost keys_only(DisplayKind::Colour, /*mouse=*/true);
    VirtualHost with_mouse(DisplayKind::Colour, /*mouse=*/true);
    for (const Scripted& step : c.script) {
      if (!step.mouse()) keys_only.Add(step.event, step.at);
      with_mouse.Add(step.event, step.at);
    }
    ASSERT_TRUE(c.run(keys_only));
    ASSERT_TRUE(c.run(with_mouse));

    const auto& expected = keys_only.Frames();
    const auto& shown = with_mouse.Frames();
    ASSERT_EQ(shown.size(), expected.size());
    for (std::size_t i = 0; i < shown.size(); ++i) {
      EXPECT_EQ(shown[i].at, expected[i].at) << "frame " << i;
      EXPECT_TRUE(shown[i].page == expected[i].page) << "frame " << i;
      EXPECT_TRUE(shown[i].cursor == expected[i].cursor) << "frame " << i;
    }
  }
}

}  // namespace
}  // namespace dravapp
