// EditField on the virtual host, with a mouse present: from a start text and the input, the
// text returned (or the editor's state when the input ran out), the field row and the beeps.
#include "applications/field_editor.h"

#include <gtest/gtest.h>

#include <utility>
#include <variant>
#include <vector>

#include "applications/forms.h"
#include "platform/pc/console.h"
#include "platform/pc/pc.h"
#include "screens/cursor_shape.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

// Runs EditField on a scripted VirtualHost and checks what it leaves on the page, in the cursor
// and in the tone log. A table row's steps are flattened into host events before the run; RunPiece
// then executes the calls and tells whether they returned or the input ran out first, which is how
// an edit is caught halfway. The page and cursor are read from ThePc() afterwards, the tones from
// the host. Separate tests cover the restored cursor, the monochrome colours and a held mouse
// button.
constexpr int kFieldRow = 12;
constexpr int kFieldEnd = 78;  // as in the forms: every field ends at column 78
// Together with kSavedRow a place outside the field, so a cursor put back on return cannot be
// confused with one left in the field.
constexpr int kSavedColumn = 3;
constexpr int kSavedRow = 22;

// One piece of input: typed text, a key, a pointer move or a click.
struct Step {
  std::vector<ScriptEvent> events;
  Step(const char* typed) {  // implicit, so the table reads as typed
    // Plain char may be signed, so the cast keeps bytes from 128 up at 128 to 255 instead of
    // letting them turn negative.
    for (const char* c = typed; *c != '\0'; ++c) events.push_back({std::nullopt, keys::Char(static_cast<std::uint8_t>(*c))});
  }
  Step(KeyStroke key) : events{{std::nullopt, key}} {}
  Step(PointerMove move) : events{{std::nullopt, move}} {}
  Step(std::vector<ScriptEvent> timed) : events(std::move(timed)) {}
};

// Clicks are timed to come once the keys before them have been read: the editor looks at the
// mouse before the keyboard.
std::vector<ScriptEvent> ClickAt(MouseButton button, Millis at) {
  // The release 100 ms later matters: a button still down goes on accepting fields, as the last
  // test shows.
  return {{at, ButtonChange{button, true}}, {at + Millis{100}, ButtonChange{button, false}}};
}
constexpr Millis kClickTime{1000};
// Unlike its neighbours 128 and 255, which are typed into the field, this code ends the edit as
// Enter does and does not appear in the text.
constexpr KeyStroke kTypedAGrave = keys::Char(133);

struct Editing {  // the input ran out with the editor waiting for the next key
  int cursor_cell;  // from 1
  bool insert;
};
// EditField came back, by accepting or by leaving; the text is what its reference argument then
// holds.
struct Returned {
  Text text;
};

struct EditCase {
  const char* name;
  Text start;
  int width;
  std::vector<Step> input;
  // Chooses the checks: Editing expects the run to stop inside the editor, Returned expects it to
  // come back with the cursor restored.
  std::variant<Editing, Returned> outcome;
  // Exactly width characters, since it is compared with the field's whole span; a real full stop
  // cannot be expressed here.
  const char* field;  // the field's cells, '.' standing for the pad
  int beeps = 0;
};

// In a full field the cursor sits on the last character, not after it. So Backspace on "abcde" in
// 5 cells removes the d, the e slides left and the cursor lands on cell 4; typing "xy" there
// overwrites the last cell twice and gives "abcdy". With insert on, "xyz" before "abc" fits x and
// y, and z is refused without a beep.
const std::vector<EditCase> kEditCases = {
    {"empty field", "", 10, {}, Editing{1, false}, ".........."},
    {"three letters and Enter", "", 10, {"abc", keys::Enter}, Returned{"abc"}, "abc......."},
    {"cursor starts after the text", "abc", 10, {}, Editing{4, false}, "abc......."},
    {"full field: cursor on the last cell", "abcde", 5, {}, Editing{5, false}, "abcde"},
    {"longer text is cut to the field", "abcdefgh", 5, {keys::Enter}, Returned{"abcde"}, "abcde"},
    {"Escape keeps a longer text", "abcdefgh", 5, {keys::Escape}, Returned{"abcdefgh"}, "abcde"},
    {"overwrite in the middle", "abc", 10, {keys::Home, "x"}, Editing{2, false}, "xbc......."},
    {"overwrite on the last cell of a full field", "abcde", 5, {"xy"}, Editing{5, false}, "abcdy"},
    {"insert shifts the rest right", "abc", 10, {keys::Home, keys::Insert, "x"}, Editing{2, true}, "xabc......"},
    {"insert into a full field is refused", "abc", 5, {keys::Home, keys::Insert, "xyz"}, Editing{3, true}, "xyabc"},
    {"insert on the last cell", "abcd", 5, {keys::Insert, "xy"}, Editing{5, true}, "abcdx"},
    {"Insert twice is overwrite again", "abc", 10, {keys::Insert, keys::Insert}, Editing{4, false}, "abc......."},
    {"Right stops on the cell after the text", "ab", 10, {keys::Home, keys::Right, keys::Right, keys::Right, keys::Right},
     Editing{3, false}, "ab........"},
    {"Right stops on the last cell", "abcde", 5, {keys::Home, keys::Right, keys::Right, keys::Right, keys::Right, keys::Right},
     Editing{5, false}, "abcde"},
    {"Left stops on the first cell", "ab", 10, {keys::Left, keys::Left, keys::Left}, Editing{1, false}, "ab........"},
    {"Home", "abc", 10, {keys::Home}, Editing{1, false}, "abc......."},
    {"End", "abc", 10, {keys::Home, keys::End}, Editing{4, false}, "abc......."},
    {"End in a full field", "abcde", 5, {keys::Home, keys::End}, Editing{5, false}, "abcde"},
    {"Delete under the cursor", "abc", 10, {keys::Home, keys::Delete}, Editing{1, false}, "bc........"},
    {"Delete after the text", "abc", 10, {keys::Delete}, Editing{4, false}, "abc......."},
    {"Backspace", "abc", 10, {keys::Backspace}, Editing{3, false}, "ab........"},
    {"Backspace on the first cell", "abc", 10, {keys::Home, keys::Backspace}, Editing{1, false}, "abc......."},
    {"Backspace in a full field takes the one before the last", "abcde", 5, {keys::Backspace}, Editing{4, false},
     "abce."},
    {"Alt+D empties the field", "abc", 10, {keys::AltD}, Editing{1, false}, ".........."},
    {"Ctrl-Y empties the field, as Alt+D does", "abc", 10, {keys::Left, keys::CtrlY, "x"}, Editing{2, false},
     "x........."},
    {"Escape after typing redraws the old text", "abc", 10, {"xy", keys::Escape}, Returned{"abc"}, "abc......."},
    {"typed 127 and 128 to 255", "", 10, {keys::Char(127), keys::Char(128), keys::Char(255), " "}, Editing{5, false},
     "\x7F\x80\xFF ......"},
    {"Tab and control codes do nothing", "abc", 10, {keys::Tab, keys::Char(1), keys::Char(26), keys::Char(31)},
     Editing{4, false}, "abc......."},
    {"Up, Down, PgUp, PgDn, F1, F10, F11, F12 beep", "abc", 10,
     {keys::Up, keys::Down, keys::PageUp, keys::PageDown, keys::F1, keys::FunctionKey(10), keys::F11, keys::F12},
     Editing{4, false}, "abc.......", 8},
    {"Shift+Tab and Alt+X beep", "abc", 10, {KeyStroke{0, 15}, KeyStroke{0, 45}}, Editing{4, false}, "abc.......", 2},
    {"a typed a-grave accepts", "", 10, {"ab", kTypedAGrave}, Returned{"ab"}, "ab........"},
    {"Enter in insert mode", "abc", 10, {keys::Insert, "d", keys::Enter}, Returned{"abcd"}, "abcd......"},
    {"left click accepts", "", 10, {"ab", ClickAt(MouseButton::Left, kClickTime)}, Returned{"ab"}, "ab........"},
    {"right click leaves", "abc", 10, {"x", ClickAt(MouseButton::Right, kClickTime)}, Returned{"abc"}, "abc......."},
    {"pointer left and right move the cursor", "abc", 10,
     {PointerMove{-8, 0}, PointerMove{-8, 0}, PointerMove{17, 0}}, Editing{3, false}, "abc......."},
    {"pointer up and down do nothing", "abc", 10, {PointerMove{0, -8}, PointerMove{0, 17}}, Editing{4, false},
     "abc......."},
};

std::string Cells(const char* field) {
  std::string cells(field);
  for (char& c : cells) {
    if (c == '.') c = '\xFA';
  }
  return cells;
}

// The shape is the only outward sign of the mode: underline for overwrite, half block for insert.
std::pair<int, int> ShapeOf(const CursorState& cursor) { return {cursor.start_line, cursor.end_line}; }
constexpr std::pair<int, int> kUnderline{6, 7};
constexpr std::pair<int, int> kHalfBlock{4, 7};

TEST(EditField, EditsAsEachKeySays) {
  for (const EditCase& c : kEditCases) {
    SCOPED_TRACE(c.name);
    // A new host for each row starts the clock at 0 with an empty tone log, which the expected
    // beep times below rely on.
    VirtualHost host(DisplayKind::Colour, /*mouse=*/true);
    for (const Step& step : c.input) {
      for (const ScriptEvent& event : step.events) host.Add(event.event, event.at);
    }
    // Fields are aligned on their right end: a width of 10 gives 78 + 1 - 10 = 69, so cells 69 to
    // 78.
    const int x = kFieldEnd + 1 - c.width;
    Text text = c.start;
    // True when the calls ran to their end, false when the script was used up while the editor
    // still waited.
    const bool returned = testing::RunPiece(host, [&] {
      StartForms();
      MoveCursor(kSavedColumn, kSavedRow);
      SetCursor(CursorShape::Hidden);
      EditField(x, kFieldRow, c.width, text);
    });

    const Pc& pc = ThePc();
    // One cell more is read on each side and must be blank, so drawing outside the field is caught
    // too.
    EXPECT_EQ(testing::RowText(pc.page, kFieldRow, x - 1, kFieldEnd + 1), " " + Cells(c.field) + " ");
    EXPECT_EQ(testing::RowAttribute(pc.page, kFieldRow, x, kFieldEnd), MakeAttribute(White, Black));
    if (const auto* editing = std::get_if<Editing>(&c.outcome)) {
      EXPECT_FALSE(returned);
      // Cells count from 1: cell 4 of a field starting at column 69 is column 72.
      EXPECT_EQ(pc.cursor.column, x + editing->cursor_cell - 1);
      EXPECT_EQ(pc.cursor.row, kFieldRow);
      EXPECT_EQ(ShapeOf(pc.cursor), editing->insert ? kHalfBlock : kUnderline);
    } else {
      ASSERT_TRUE(returned);
      // Escape gives back the start text uncut: "abcdefgh" returns whole although the 5 cells show
      // only "abcde".
      EXPECT_EQ(text, std::get<Returned>(c.outcome).text);
      EXPECT_EQ(pc.cursor.column, kSavedColumn);
      EXPECT_EQ(pc.cursor.row, kSavedRow);
      EXPECT_FALSE(pc.cursor.Visible());
    }

    // Each beep is 500 Hz for 50 ms, and beeps are the only waits.
    std::vector<std::pair<Millis, int>> expected_tones;
    // Two beeps expect 500 Hz at 0, off at 50, 500 Hz at 50 and off at 100 ms: the next starts the
    // moment the last one ends.
    for (int i = 0; i < c.beeps; ++i) {
      expected_tones.emplace_back(Millis{50 * i}, 500);
      expected_tones.emplace_back(Millis{50 * (i + 1)}, 0);
    }
    std::vector<std::pair<Millis, int>> tones;
    for (const ToneRecord& tone : host.Tones()) tones.emplace_back(tone.at, tone.tone_hz);
    // With beeps at 0 both lists must be empty, so those rows also assert silence.
    EXPECT_EQ(tones, expected_tones);
  }
}

TEST(EditField, PutsBackTheCursorItFound) {
  const std::vector<std::pair<CursorShape, std::pair<int, int>>> shapes = {
      {CursorShape::Hidden, {CursorState::kCursorOff, 0}},
      {CursorShape::HalfBlock, kHalfBlock},
  };
  for (const auto& [shape_bound, lines] : shapes) {
    const CursorShape shape = shape_bound;  // a copy the lambda can capture (clang 14 cannot capture a binding)
    VirtualHost host;
    // Insert changes the cursor's shape during the edit, so the shape found afterwards must come
    // from what was saved on entry.
    host.Press(keys::Insert).Press(keys::Enter);
    Text text;
    ASSERT_TRUE(testing::RunPiece(host, [&] {
      StartForms();
      MoveCursor(kSavedColumn, kSavedRow);
      SetCursor(shape);
      EditField(71, kFieldRow, 8, text);
    }));
    EXPECT_EQ(ThePc().cursor.column, kSavedColumn);
    EXPECT_EQ(ThePc().cursor.row, kSavedRow);
    EXPECT_EQ(ShapeOf(ThePc().cursor), lines);
  }
}

TEST(EditField, MonochromeFieldIsBlackOnLightGrey) {
  VirtualHost host(DisplayKind::Monochrome);
  host.Press(keys::Enter);
  Text text = "ab";
  ASSERT_TRUE(testing::RunPiece(host, [&] {
    StartForms();
    EditField(71, kFieldRow, 8, text);
  }));
  // The reverse of the colour display's white on black.
  EXPECT_EQ(testing::RowAttribute(ThePc().page, kFieldRow, 71, kFieldEnd), MakeAttribute(Black, LightGrey));
}

TEST(EditField, HeldLeftButtonAcceptsAFieldEvery200Ms) {
  VirtualHost host(DisplayKind::Colour, /*mouse=*/true);
  // The press has no time and comes at once; the release at 700 ms falls between the third and
  // fourth acceptance.
  host.Add(ButtonChange{MouseButton::Left, true}).Add(ButtonChange{MouseButton::Left, false}, Millis{700});
  std::vector<Millis> accepted_at;
  testing::RunPiece(host, [&] {
    StartForms();
    // The loop has no exit of its own: RunPiece ends it when a field finds the button up and no
    // input left. That is why its result is not checked and accepted_at lives outside the lambda.
    for (int row = 1;; ++row) {
      Text text = "x";
      EditField(70, row, 8, text);
      accepted_at.push_back(host.Now());
    }
  });
  // The button went up during the fourth field's wait: that field is still accepted.
  EXPECT_EQ(accepted_at, (std::vector<Millis>{Millis{200}, Millis{400}, Millis{600}, Millis{800}}));
}

}  // namespace
}  // namespace dravapp
