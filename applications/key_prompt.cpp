// KeyPrompt: four frames of a spinning bar, 200 ms each; the keyboard is looked at once a turn.
#include "applications/key_prompt.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <string_view>

#include "platform/pc/console.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/timer.h"

namespace dravapp {

namespace {

struct PromptFrame {
  std::uint8_t foreground;
  std::string_view text;
};

constexpr auto kFrames = std::to_array<PromptFrame>({
    {LightCyan, " press \xC4 a key "},
    {LightCyan, " press / a key "},
    {Cyan, " press \xB3 a key "},
    {Cyan, " press \\ a key "},
});
static_assert(kFrames.size() == 4);

constexpr std::chrono::milliseconds kFrameTime{200};

}  // namespace

void KeyPrompt(int column, int row) {
  for (;;) {
    for (const PromptFrame& frame : kFrames) {
      MoveCursor(column, row);
      SetForeground(frame.foreground);
      WriteText(frame.text);
      Delay(kFrameTime);
    }
    if (KeyAvailable()) {
      ReadKey();
      return;
    }
  }
}

}  // namespace dravapp
