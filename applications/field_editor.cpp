// EditField: the field is drawn straight onto the page in the field colours, padded with the
// pad character; keys from ReadKeyCode act on a working copy of the text through small verbs,
// each checking its own bounds.
#include "applications/field_editor.h"

#include <algorithm>
#include <chrono>
#include <cstdint>

#include "applications/field_settings.h"
#include "applications/key_code.h"
#include "platform/pc/console.h"
#include "platform/pc/timer.h"
#include "screens/cursor_shape.h"

namespace dravapp {

namespace {

constexpr std::uint8_t kBackspace = keys::Backspace.ch;
constexpr std::uint8_t kEscape = keys::Escape.ch;
constexpr std::uint8_t kFirstTyped = 32;  // below: control codes, ignored but for Ctrl-Y
// Empties the field as Alt+D does: the editors' delete-line key, for keyboards whose Alt does
// not reach the program (a bulletin-board terminal keeps Alt for itself).
constexpr std::uint8_t kCtrlY = keys::CtrlY.ch;

constexpr std::uint8_t kAltD = ExtendedCodeOf(keys::AltD);
constexpr std::uint8_t kHome = ExtendedCodeOf(keys::Home);
constexpr std::uint8_t kLeft = ExtendedCodeOf(keys::Left);
constexpr std::uint8_t kRight = ExtendedCodeOf(keys::Right);
constexpr std::uint8_t kEnd = ExtendedCodeOf(keys::End);
constexpr std::uint8_t kInsert = ExtendedCodeOf(keys::Insert);
constexpr std::uint8_t kDelete = ExtendedCodeOf(keys::Delete);

constexpr int kBeepTone_hz = 500;
constexpr std::chrono::milliseconds kBeepLength{50};

// One call's state. The cursor counts field cells from 1 and never passes the last cell.
struct Field {
  int x;
  int y;
  int width;
  // A working copy, so the caller's text stays untouched until a terminator accepts the edit.
  Text text;
  // At most Length() + 1, the free cell where the next character goes. In a full field there is no
  // such cell, and the cursor rests on the last character instead.
  int cursor;
  bool insert;

  int Length() const { return static_cast<int>(text.size()); }
  // False in the free cell after the text, where there is nothing to delete or overwrite.
  bool HasCharAtCursor() const { return cursor >= 1 && cursor <= Length(); }
};

void Beep() {
  // With the setting off, a refused key also skips the 50 ms wait.
  if (!field_settings.beep_on_refused) return;
  ToneOn(kBeepTone_hz);
  Delay(kBeepLength);
  ToneOff();
}

// Written into the page directly: the console cursor stays where it is.
void DrawCells(const Field& field, const Text& text) {
  if (field.y < 1 || field.y > kRows) return;
  TextPage& page = VisiblePage();
  for (int i = 0; i < field.width; ++i) {
    const int column = field.x + i;
    // Skips the single cell rather than ending the loop: with x at 0 the first cell is off the
    // page, but the ones after it are still drawn.
    if (column < 1 || column > kColumns) continue;
    // The cast keeps codes from 128 up positive where char is signed. Cells past the text get the
    // pad character, which also wipes what a deletion left behind.
    const auto ch = i < static_cast<int>(text.size()) ? static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)])
                                                      : field_settings.pad_char;
    page.At(column, field.y) = Cell{ch, field_settings.field_attribute};
  }
}

// The cursor counts from 1, so cell 1 of a field at x = 10 is column 10.
void PlaceCursor(const Field& field) { MoveCursor(field.x + field.cursor - 1, field.y); }

void Redisplay(const Field& field) {
  DrawCells(field, field.text);
  PlaceCursor(field);
}

void ShowInsertMode(const Field& field) { SetCursor(field.insert ? CursorShape::HalfBlock : CursorShape::Underline); }

void MoveRight(Field& field) {
  // The second test lets the cursor step onto the free cell after the text, but no further.
  if (field.cursor < field.width && field.cursor <= field.Length()) ++field.cursor;
  PlaceCursor(field);
}

void MoveLeft(Field& field) {
  if (field.cursor > 1) --field.cursor;
  PlaceCursor(field);
}

void MoveHome(Field& field) {
  field.cursor = 1;
  PlaceCursor(field);
}

void MoveEnd(Field& field) {
  // With width 10, a text of 4 puts the cursor in cell 5 and a text of 10 puts it in cell 10. A
  // cursor already in the last cell is at the end.
  if (field.cursor < field.width) field.cursor = std::min(field.Length() + 1, field.width);
  PlaceCursor(field);
}

void ToggleInsert(Field& field) {
  field.insert = !field.insert;
  ShowInsertMode(field);
}

void DeleteAtCursor(Field& field) {
  if (field.HasCharAtCursor()) field.text.erase(static_cast<std::size_t>(field.cursor - 1), 1);
  Redisplay(field);
}

void DeleteBeforeCursor(Field& field) {
  if (field.cursor > 1) {
    --field.cursor;
    // From the free cell this removes the last character. In a full field of width 3 holding
    // "abc", with the cursor on "c", it removes "b" and leaves "ac".
    if (field.HasCharAtCursor()) field.text.erase(static_cast<std::size_t>(field.cursor - 1), 1);
  }
  Redisplay(field);
}

void ClearText(Field& field) {
  field.text.clear();
  field.cursor = 1;
  Redisplay(field);
}

void InsertAtCursor(Field& field, std::uint8_t ch) {
  if (field.cursor < 1 || field.cursor > field.Length() + 1) return;
  field.text.insert(static_cast<std::size_t>(field.cursor - 1), 1, static_cast<char>(ch));
  // In the last cell the cursor stays put, so further typing in overwrite mode keeps replacing
  // that character.
  if (field.cursor < field.width) ++field.cursor;
}

// Overwrite replaces the character under the cursor; insert refuses, silently, once the text
// fills the field.
void TypeChar(Field& field, std::uint8_t ch) {
  if (!field.insert) {
    // Erasing first keeps the length unchanged; in the free cell nothing is erased and the text
    // grows by one.
    if (field.HasCharAtCursor()) field.text.erase(static_cast<std::size_t>(field.cursor - 1), 1);
    InsertAtCursor(field, ch);
  } else if (field.Length() < field.width) {
    InsertAtCursor(field, ch);
  }
  Redisplay(field);
}

bool IsTerminator(std::uint8_t code) {
  // std::find: the browser build's libc++ has no std::ranges::find.
  const auto& terminators = field_settings.terminators;
  return std::find(terminators.begin(), terminators.end(), code) != terminators.end();
}

bool IsLeave(KeyCode key) {
  return field_settings.escape_allowed && (key == KeyCode{kEscape, false} || key == KeyCode{kRightButton, true});
}

void ActOnExtended(Field& field, std::uint8_t code) {
  switch (code) {
    case kRight:
    case kPointerRight: MoveRight(field); break;
    case kLeft:
    case kPointerLeft: MoveLeft(field); break;
    case kHome: MoveHome(field); break;
    case kEnd: MoveEnd(field); break;
    case kInsert: ToggleInsert(field); break;
    case kDelete: DeleteAtCursor(field); break;
    case kAltD: ClearText(field); break;
    // Taken without effect, so that vertical pointer movement does not reach the beep below.
    case kPointerUp:
    case kPointerDown: break;
    default: Beep(); break;
  }
}

void ActOnCharacter(Field& field, std::uint8_t ch) {
  if (ch == kBackspace) {
    DeleteBeforeCursor(field);
  } else if (ch == kCtrlY) {
    ClearText(field);
  } else if (ch >= kFirstTyped) {
    TypeChar(field, ch);
  }
}

}  // namespace

void EditField(int x, int y, int width, Text& text) {
  // A negative width would become a huge count as size_t, so it is taken as 0. Text beyond the
  // width is left out of the copy, and accepting the edit then stores the shortened text.
  Field field{x, y, width, text.substr(0, static_cast<std::size_t>(std::max(width, 0))), 1,
              field_settings.insert_at_start};
  // With width 20, a text of 5 starts the cursor in cell 6 and a text of 20 in cell 20.
  if (!field_settings.cursor_at_start) field.cursor = field.Length() < width ? field.Length() + 1 : width;

  // Position and shape are read before the first drawing below changes them.
  const int saved_column = CursorColumn();
  const int saved_row = CursorRow();
  const ScanLines saved_shape = ReadCursorShape();

  ShowInsertMode(field);
  Redisplay(field);
  bool first_key = true;
  for (;;) {
    const KeyCode key = ReadKeyCode();
    // Checked before the leave keys, so a code listed as a terminator accepts the text even if it
    // is Escape.
    if (IsTerminator(key.code)) {
      text = field.text;
      break;
    }
    if (IsLeave(key)) break;
    // Only a typed character replaces the old text, and it is then entered into the emptied field.
    // An arrow or Backspace as first key keeps the text and ends this chance.
    if (first_key && field_settings.clear_on_first_key && !key.extended && key.code >= kFirstTyped) ClearText(field);
    first_key = false;
    if (key.extended) {
      ActOnExtended(field, key.code);
    } else {
      ActOnCharacter(field, key.code);
    }
  }

  // Shows the caller's text: the accepted one after a terminator, or the original again after
  // leaving, which removes the abandoned edits from the page.
  DrawCells(field, text);
  MoveCursor(saved_column, saved_row);
  SetCursorShape(saved_shape);
}

}  // namespace dravapp
