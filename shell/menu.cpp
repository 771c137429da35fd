// The main menu loop and its drawing.
#include "shell/menu.h"

#include <array>
#include <string_view>

#include "applications/forms.h"
#include "platform/pc/console.h"
#include "platform/pc/input.h"
#include "platform/pc/keyboard.h"
#include "platform/pc/tables.h"
#include "screens/status_line.h"

namespace dravapp {

// Outside the unnamed namespace because the program's start-up sets it too, before each MainMenu.
ApplicantKind selected_kind = ApplicantKind::AnsiArtist;

namespace {

constexpr int kMenuRow = 14;
constexpr int kStatusRow = 25;
constexpr char kLightShade = '\xB0';  // the highlight's brackets

// The label carries a space at each end, which HighlightItem replaces with the shade character;
// without them it would overwrite letters.
struct MenuItem {
  ApplicantKind kind;
  int column;
  std::string_view label;
  std::string_view status;
};

constexpr auto kMenuItems = OneRowPerValue<&MenuItem::kind>(std::to_array<MenuItem>({
    {ApplicantKind::AnsiArtist, 5, " ansi artist ", "apply for dravlens tovask as an ansi artist "},
    {ApplicantKind::AsciiArtist, 20, " ascii artist ", "apply for dravlens tovask as an ascii artist "},
    {ApplicantKind::RipArtist, 36, " rip artist ", "apply for dravlens tovask as a rip artist "},
    {ApplicantKind::VgaArtist, 50, " vga artist ", "apply for dravlens tovask as a vga artist "},
    {ApplicantKind::OtherApplicant, 64, " apply other ", "apply for dravlens tovask as \"other\" "},
}));

// The enumerator's value is the index, so the rows of kMenuItems must stand in the order of
// ApplicantKind.
const MenuItem& ItemOf(ApplicantKind kind) { return kMenuItems[static_cast<std::size_t>(kind)]; }

constexpr int kEscape = keys::Escape.ch;
constexpr int kEnter = keys::Enter.ch;
constexpr int kExtended = 0;  // the first read of an extended key
constexpr int kScanLeft = keys::Left.scan;
constexpr int kScanRight = keys::Right.scan;

}  // namespace

// Draws every label again, spaces included, which wipes the old highlight's brackets. It sets no
// background and relies on HighlightItem having put Black back.
void DrawMenuItems() {
  SetForeground(DarkGrey);
  for (const MenuItem& item : kMenuItems) {
    MoveCursor(item.column, kMenuRow);
    WriteText(item.label);
  }
}

void HighlightItem(ApplicantKind kind) {
  const MenuItem& item = ItemOf(kind);
  SetForeground(White);
  MoveCursor(1, kStatusRow);
  // Status texts differ in length; without this the ends of a longer one would stay visible beside
  // a shorter one.
  ClearToEndOfRow();
  StatusLine(item.status, kStatusRow);
  SetForeground(White);
  MoveCursor(item.column, kMenuRow);
  SetBackground(Cyan);
  // A copy, since the table is constant. Only the end characters change, so the highlighted label
  // covers the same columns as the plain one.
  Text highlighted(item.label);
  highlighted.front() = kLightShade;
  highlighted.back() = kLightShade;
  WriteText(highlighted);
  SetBackground(Black);
}

// Escape is the way to return from here; an idle timeout leaves by an exception that the caller
// catches.
void MainMenu() {
  bool leave = false;
  DiscardTypeAhead();
  DrawMenuItems();
  HighlightItem(selected_kind);
  while (!leave) {
    int key = ReadKey();
    if (key >= 'a' && key <= 'z') key -= 'a' - 'A';
    if (key == kEscape) {
      leave = true;
    } else if (key == kExtended) {
      // An extended key arrives as two reads. The second must be taken even for keys the menu
      // ignores, or its scan code would be read as the next key.
      const int scan = ReadKey();
      const int index = static_cast<int>(selected_kind);
      int moved = index;
      // The selection stops at both ends instead of wrapping round, and an arrow pressed there
      // redraws nothing.
      if (scan == kScanLeft && index > 0) moved = index - 1;
      if (scan == kScanRight && index < kApplicantKinds - 1) moved = index + 1;
      if (moved != index) {
        selected_kind = static_cast<ApplicantKind>(moved);
        DrawMenuItems();
        HighlightItem(selected_kind);
      }
    } else if (key == kEnter) {
      OpenForm(selected_kind);
      // The form has used the same screen, so the items and the status line are drawn anew, with
      // the selection unchanged.
      DrawMenuItems();
      HighlightItem(selected_kind);
    }
  }
  SetBackground(Black);
}

}  // namespace dravapp
