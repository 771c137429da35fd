// A character the PC lacks, as the terminal host hands it over, in the three places a key can
// meet: ignored at the menu without a sound, a key at the key prompt, refused in a field.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <variant>
#include <vector>

#include "applications/applicant_kind.h"
#include "applications/key_prompt.h"
#include "platform/terminal/input_parser.h"
#include "platform/virtual/virtual_host.h"
#include "support/scratch_folder.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

bool Rang(const VirtualHost& host) {
  return std::any_of(host.Tones().begin(), host.Tones().end(), [](const ToneRecord& t) { return t.tone_hz != 0; });
}

TEST(RefusedKey, IgnoredAtTheMenuWithoutASound) {
  VirtualHost host;
  host.Press(kRefusedKeyStroke).Press(keys::Right);
  const testing::VirtualRun run = testing::RunVirtual(host);
  EXPECT_TRUE(run.ended_waiting);
  EXPECT_FALSE(Rang(host));
  EXPECT_EQ(testing::RowText(host.Frames().back().page, 25, 16, 65),
            ".: apply for dravlens tovask as an ascii artist :.");
}

TEST(RefusedKey, EndsTheKeyPrompt) {
  VirtualHost host;
  host.Press(kRefusedKeyStroke, Millis{100});
  EXPECT_TRUE(testing::RunPiece(host, [] { KeyPrompt(25, 25); }));
}

TEST(RefusedKey, RingsTheBellInAField) {
  VirtualHost host;
  host.Press(keys::Enter).Press(kRefusedKeyStroke).Type("ab");
  testing::RunVirtual(host);
  EXPECT_TRUE(Rang(host));
  EXPECT_EQ(testing::RowText(host.Frames().back().page, 3, 27, 28), "ab");
}

// Glyphs of control codes typed or pasted into the handle (x, ♪, y, ←, ◘, z) as the terminal
// host hands them over: each is refused with the bell, none acts as Enter, Escape or
// Backspace, and the handle is saved as the letters around them.
TEST(RefusedKey, GlyphsOfControlCodesAreNotTheirKeys) {
  const testing::ScratchFolder folder{"dravapp-glyphs"};
  TerminalInput parser;
  std::vector<TerminalEvent> events;
  parser.Feed("x\xE2\x99\xAAy\xE2\x86\x90\xE2\x97\x98z\r", events);
  VirtualHost host;
  host.Press(keys::Enter);
  for (const TerminalEvent& event : events) {
    if (const auto* key = std::get_if<KeyStroke>(&event)) host.Press(*key);
    if (std::holds_alternative<RefusedKey>(event)) host.Press(kRefusedKeyStroke);
  }
  for (int field = 1; field < kArtistAnswers; ++field) host.Press(keys::Escape);
  host.Press(keys::Enter, Millis{60'000});
  testing::RunVirtual(host);
  const auto bells = std::count_if(host.Tones().begin(), host.Tones().end(), [](const ToneRecord& t) { return t.tone_hz != 0; });
  EXPECT_EQ(bells, 3);
  const std::string file = testing::ReadFileBytes("xyz.APP");
  EXPECT_NE(file.find(" - handle: xyz\r\n"), std::string::npos) << "no xyz.APP with the handle xyz";
}

}  // namespace
}  // namespace dravapp
