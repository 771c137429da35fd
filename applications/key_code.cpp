// ReadKeyCode: extended keys become 128 + scan (or scan + 6), the mouse becomes pointer moves
// away from the middle of the screen and button presses.
#include "applications/key_code.h"

#include <iterator>
#include <chrono>
#include <optional>

#include "platform/pc/keyboard.h"
#include "platform/pc/mouse.h"
#include "platform/pc/timer.h"

namespace dravapp {

namespace {

// Extended keys by scan code (IBM PC/AT scan code set 1, as the BIOS reports them): the main
// block and F1-F10 become 128 + scan, the enhanced keyboard's 128-140 scan + 6, which leaves
// 128-133 to the mouse. Scan codes outside these ranges are dropped.
struct ScanRange {
  int first;
  int last;
  int code_offset;
};
constexpr ScanRange kScanRanges[] = {
    {15, 25, 128},   // Shift+Tab, Alt+Q to Alt+P
    {30, 38, 128},   // Alt+A to Alt+L
    {44, 50, 128},   // Alt+Z to Alt+M
    {59, 68, 128},   // F1 to F10
    {71, 73, 128},   // Home, Up, PgUp
    {75, 75, 128},   // Left
    {77, 77, 128},   // Right
    {79, 127, 128},  // End to Delete, shifted and Ctrl and Alt F1-F10, Ctrl+arrows, Alt+1 to Alt+8
    {128, 140, 6},   // Alt+9 to Alt+=, Ctrl+PgUp, F11 and F12 plain, shifted, Ctrl and Alt
};
static_assert(std::size(kScanRanges) == 9);

constexpr std::optional<std::uint8_t> CodeOfScan(std::uint8_t scan) {
  for (const ScanRange& range : kScanRanges) {
    if (scan >= range.first && scan <= range.last) return static_cast<std::uint8_t>(scan + range.code_offset);
  }
  return std::nullopt;
}

// The editor's keys take their codes from ExtendedCodeOf; they must be the codes read here.
constexpr bool EditorKeysReadAsNamed() {
  for (const KeyStroke key : {keys::AltD, keys::Home, keys::Left, keys::Right, keys::End, keys::Insert, keys::Delete}) {
    if (CodeOfScan(key.scan) != ExtendedCodeOf(key)) return false;
  }
  return true;
}
static_assert(EditorKeysReadAsNamed());

bool mouse_present = false;

// The pointer goes back to the middle of the screen at each read; moving it a few cells away
// is one event. Cells are 8x8 pixels, counted from 0.
constexpr int kPointerHomeX_px = 319;  // cell column 39
constexpr int kPointerHomeY_px = 103;  // cell row 12
constexpr int kDownFromRow = 15;
constexpr int kUpToRow = 11;
constexpr int kRightFromColumn = 42;
constexpr int kLeftToColumn = 38;

constexpr std::uint8_t kLeftHeld = 0x01;
constexpr std::uint8_t kRightHeld = 0x02;
// A held button repeats at this pace; the presses made meanwhile are dropped.
constexpr std::chrono::milliseconds kButtonRepeat{200};

std::uint8_t ButtonEvent(MouseButton button, std::uint8_t event) {
  Delay(kButtonRepeat);
  while (CountPresses(button) != 0) {
  }
  return event;
}

std::optional<std::uint8_t> PollMouse() {
  const MouseStatus status = ReadMouse();
  std::optional<std::uint8_t> event;
  switch (status.buttons & (kLeftHeld | kRightHeld)) {
    case kLeftHeld: event = ButtonEvent(MouseButton::Left, kLeftButton); break;
    case kRightHeld: event = ButtonEvent(MouseButton::Right, kRightButton); break;
    default: break;  // none, or both at once
  }
  const int column = status.x_px / kMouseCell_px;
  const int row = status.y_px / kMouseCell_px;
  if (row >= kDownFromRow) {
    event = kPointerDown;
  } else if (row <= kUpToRow) {
    event = kPointerUp;
  } else if (column >= kRightFromColumn) {
    event = kPointerRight;
  } else if (column <= kLeftToColumn) {
    event = kPointerLeft;
  }
  return event;
}

}  // namespace

void ProbeMouse() { mouse_present = ResetMouse(); }

KeyCode ReadKeyCode() {
  if (mouse_present) PlacePointer(kPointerHomeX_px, kPointerHomeY_px);
  for (;;) {
    if (mouse_present) {
      if (const auto event = PollMouse()) return KeyCode{*event, true};
    }
    if (KeyAvailable()) {
      const std::uint8_t ch = ReadKey();
      if (ch != 0) return KeyCode{ch, false};
      if (const auto code = CodeOfScan(ReadKey())) return KeyCode{*code, true};
      continue;  // a dropped key: the next one may be waiting already
    }
    WaitForInput();
  }
}

}  // namespace dravapp
