// A character the PC lacks, as the terminal host hands it over, in the three places a key can
// meet: ignored at the menu without a sound, a key at the key prompt, refused in a field.
#include <gtest/gtest.h>

#include <algorithm>

#include "applications/key_prompt.h"
#include "platform/terminal/input_parser.h"
#include "platform/virtual/virtual_host.h"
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

}  // namespace
}  // namespace dravapp
