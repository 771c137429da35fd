// ReadKeyCode on the virtual host: scan codes to key codes, and the mouse to pointer moves and
// button presses.
#include "applications/key_code.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "applications/forms.h"
#include "platform/pc/pc.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

// No row of the scan table uses z, so reading it first means the key under test gave nothing.
constexpr KeyStroke kMarker = keys::Char('z');  // typed after each case: what comes when nothing else does

// Takes an int so that the tables can hold plain numbers; only its low eight bits are kept.
KeyCode Extended(int code) { return KeyCode{static_cast<std::uint8_t>(code), true}; }
KeyCode Ordinary(int code) { return KeyCode{static_cast<std::uint8_t>(code), false}; }

struct ScanCase {
  KeyStroke key;
  std::optional<KeyCode> code;  // nullopt: dropped, the next key is read
};

// Rows sit on both sides of the edges: scan 25 is kept and 26 dropped, 29 dropped and 30 kept.
// Kept scans up to 127 come back with 128 added, so 15 gives 143 and 127 gives 255. From 128 on
// that sum would not fit in a byte, and 6 is added instead: 128 gives 134 and 140 gives 146.
const std::vector<ScanCase> kScanCases = {
    {keys::Char('a'), Ordinary('a')},
    {keys::Char(133), Ordinary(133)},
    {keys::Char(255), Ordinary(255)},
    {keys::Enter, Ordinary(13)},
    {KeyStroke{0, 0}, std::nullopt},
    {KeyStroke{0, 1}, std::nullopt},
    {KeyStroke{0, 14}, std::nullopt},
    {keys::Tab, Ordinary(9)},
    {KeyStroke{0, 15}, Extended(143)},  // Shift+Tab
    {KeyStroke{0, 25}, Extended(153)},
    {KeyStroke{0, 26}, std::nullopt},
    {KeyStroke{0, 29}, std::nullopt},
    {KeyStroke{0, 30}, Extended(158)},
    {keys::AltD, Extended(160)},
    {KeyStroke{0, 38}, Extended(166)},
    {KeyStroke{0, 39}, std::nullopt},
    {KeyStroke{0, 43}, std::nullopt},
    {KeyStroke{0, 44}, Extended(172)},
    {KeyStroke{0, 50}, Extended(178)},
    {KeyStroke{0, 51}, std::nullopt},
    {KeyStroke{0, 58}, std::nullopt},
    {keys::F1, Extended(187)},
    {keys::FunctionKey(10), Extended(196)},
    {KeyStroke{0, 69}, std::nullopt},
    {KeyStroke{0, 70}, std::nullopt},
    {keys::Home, Extended(199)},
    {keys::Up, Extended(200)},
    {keys::PageUp, Extended(201)},
    {KeyStroke{0, 74}, std::nullopt},
    {keys::Left, Extended(203)},
    {KeyStroke{0, 76}, std::nullopt},
    {keys::Right, Extended(205)},
    {KeyStroke{0, 78}, std::nullopt},
    {keys::End, Extended(207)},
    {keys::Down, Extended(208)},
    {keys::PageDown, Extended(209)},
    {keys::Insert, Extended(210)},
    {keys::Delete, Extended(211)},
    {KeyStroke{0, 127}, Extended(255)},
    {KeyStroke{0, 128}, Extended(134)},
    {keys::F11, Extended(139)},
    {keys::F12, Extended(140)},
    {KeyStroke{0, 140}, Extended(146)},
    {KeyStroke{0, 141}, std::nullopt},
    {KeyStroke{0, 255}, std::nullopt},
};

TEST(ReadKeyCode, MapsEachKeyOrDropsIt) {
  for (const ScanCase& c : kScanCases) {
    SCOPED_TRACE(::testing::Message() << "char " << int{c.key.ch} << " scan " << int{c.key.scan});
    // A new host for each row, so a key left unread by one case cannot reach the next.
    VirtualHost host;
    host.Press(c.key).Press(kMarker);
    // Lives outside the lambda because the loop below has no exit of its own: the piece has to be
    // stopped from outside, and what was read up to then must survive it.
    std::vector<KeyCode> read;
    testing::RunPiece(host, [&] {
      StartForms();
      for (;;) read.push_back(ReadKeyCode());
    });
    std::vector<KeyCode> expected = {Ordinary(kMarker.ch)};
    // A kept key comes before the marker, so scan 30 expects 158 and then z, while scan 26 expects
    // z alone.
    if (c.code) expected.insert(expected.begin(), *c.code);
    EXPECT_EQ(read, expected);
  }
}

// The pointer is placed at (319, 103) before each read: cell column 39, row 12 from 0.
struct MouseCase {
  const char* name;
  std::vector<ScriptEvent> events;
  std::optional<std::uint8_t> code;  // nullopt: no mouse event, the key typed next is read
  // Virtual time at which ReadKeyCode comes back: 200 for a button press, 0 for a plain move.
  Millis returned_at{0};
  bool mouse = true;
};

ScriptEvent Move(int dx_px, int dy_px) { return {std::nullopt, PointerMove{dx_px, dy_px}}; }
ScriptEvent Button(MouseButton button, bool down, std::optional<Millis> at = std::nullopt) {
  return {at, ButtonChange{button, down}};
}
constexpr Millis kAtOnce{0};  // events timed at 0 arrive together, at the first poll

// Cells are 8 pixels each way. Down and right need three cells: 103 + 17 = 120 is row 15 and
// counts, while 103 + 16 = 119 is still row 14. Up and left need one: 319 - 8 = 311 is column 38,
// while 319 - 7 = 312 is still column 39.
const std::vector<MouseCase> kMouseCases = {
    {"down to row 15", {Move(0, 17)}, kPointerDown},
    {"down to row 14", {Move(0, 16)}, std::nullopt},
    {"up to row 11", {Move(0, -8)}, kPointerUp},
    {"up to row 12 still", {Move(0, -7)}, std::nullopt},
    {"right to column 42", {Move(17, 0)}, kPointerRight},
    {"right to column 41", {Move(16, 0)}, std::nullopt},
    {"left to column 38", {Move(-8, 0)}, kPointerLeft},
    {"left to column 39 still", {Move(-7, 0)}, std::nullopt},
    {"down and right: rows first", {Move(17, 17)}, kPointerDown},
    {"up and left: rows first", {Move(-8, -8)}, kPointerUp},
    {"left button", {Button(MouseButton::Left, true)}, kLeftButton, Millis{200}},
    {"left click", {Button(MouseButton::Left, true), Button(MouseButton::Left, false)}, kLeftButton, Millis{200}},
    {"a click come and gone between two looks at the mouse",
     {Button(MouseButton::Left, true, kAtOnce), Button(MouseButton::Left, false, kAtOnce)},
     std::nullopt},
    {"right button", {Button(MouseButton::Right, true)}, kRightButton, Millis{200}},
    {"both buttons",
     {Button(MouseButton::Left, true, kAtOnce), Button(MouseButton::Right, true, kAtOnce)},
     std::nullopt},
    {"left button and a move: the move wins",
     {Button(MouseButton::Left, true, kAtOnce), {kAtOnce, PointerMove{-8, 0}}},
     kPointerLeft,
     Millis{200}},
    {"no mouse", {Move(0, 17), Button(MouseButton::Left, true)}, std::nullopt, Millis{0}, false},
};

TEST(ReadKeyCode, FoldsTheMouseIntoCodes) {
  for (const MouseCase& c : kMouseCases) {
    SCOPED_TRACE(c.name);
    VirtualHost host(DisplayKind::Colour, c.mouse);
    // The mouse events go in ahead of the marker, which is read only if they give no code.
    for (const ScriptEvent& event : c.events) host.Add(event.event, event.at);
    host.Press(kMarker);
    KeyCode read;
    // No case expects a negative time, so a read that never came back fails the check below.
    Millis at{-1};
    testing::RunPiece(host, [&] {
      StartForms();
      read = ReadKeyCode();
      at = host.Now();
    });
    EXPECT_EQ(read, c.code ? Extended(*c.code) : Ordinary(kMarker.ch));
    EXPECT_EQ(at, c.returned_at);
  }
}

}  // namespace
}  // namespace dravapp
