// The renderer's bytes played into a real terminal emulator (libvterm): every frame of whole
// sessions must come out on its screen exactly as the page is, on terminals of every colour
// model and of several sizes, with what each terminal lacks taken away.
#include "platform/terminal/renderer.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <vterm.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual/virtual_host.h"
#include "support/virtual_run.h"

namespace dravapp {
namespace {

// A terminal emulator screen of rows x columns fed the renderer's bytes. libvterm wraps late
// (a character in the last column leaves the cursor there until the next one comes); with
// `immediate_wrap` it plays a terminal that wraps at once, as those whose terminfo entry has
// am without xenl do: a carriage return and a line feed follow every character, or run of
// repeats, that reaches the last column, scrolling where that is the scroll region's bottom.
class Emulator {
 public:
  Emulator(int rows, int columns, bool immediate_wrap = false)
      : vt_(vterm_new(rows, columns)), columns_(columns), immediate_wrap_(immediate_wrap) {
    vterm_set_utf8(vt_, 1);
    screen_ = vterm_obtain_screen(vt_);
    static const VTermScreenCallbacks callbacks = [] {
      VTermScreenCallbacks c{};
      c.settermprop = [](VTermProp prop, VTermValue* value, void* user) {
        auto* self = static_cast<Emulator*>(user);
        if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = value->boolean != 0;
        if (prop == VTERM_PROP_CURSORSHAPE) self->cursor_shape_ = value->number;
        return 1;
      };
      c.sb_pushline = [](int, const VTermScreenCell*, void* user) {
        ++static_cast<Emulator*>(user)->scrolled_back_;
        return 1;
      };
      return c;
    }();
    vterm_screen_set_callbacks(screen_, &callbacks, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vt_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  void Resize(int rows, int columns) {
    vterm_set_size(vt_, rows, columns);
    columns_ = columns;
  }
  void Feed(const std::string& bytes) {
    if (!immediate_wrap_) {
      vterm_input_write(vt_, bytes.data(), bytes.size());
      return;
    }
    // One character, control or escape sequence at a time, to see which ones reach the last column.
    for (std::size_t i = 0; i < bytes.size();) {
      const auto byte = static_cast<unsigned char>(bytes[i]);
      std::size_t end = i + 1;
      bool glyph = false;
      int repeats = 0;
      if (byte == 0x1b && i + 1 < bytes.size()) {
        const char kind = bytes[i + 1];
        if (kind == '[') {
          end = i + 2;
          while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
          if (end < bytes.size() && bytes[end] == 'b') repeats = std::max(1, std::atoi(bytes.c_str() + i + 2));
          const std::string_view sequence(bytes.data() + i, std::min(end + 1, bytes.size()) - i);
          if (sequence == "\x1b[?7l" || sequence == "\x1b[?7h") autowrap_ = sequence.back() == 'h';
          ++end;
        } else if (kind == ']' || kind == 'P') {  // a string, ended by BEL or ST
          end = i + 2;
          while (end < bytes.size() && bytes[end] != '\a' && !(bytes[end] == '\\' && bytes[end - 1] == 0x1b)) ++end;
          ++end;
        } else {
          end = i + (std::string_view("()*+#").find(kind) != std::string_view::npos ? 3 : 2);
        }
      } else if (byte >= 0x20 && byte != 0x7f) {
        glyph = true;
        end = i + (byte < 0x80 ? 1 : byte < 0xe0 ? 2 : byte < 0xf0 ? 3 : 4);
      }
      end = std::min(end, bytes.size());
      const int column = Cursor().col;
      vterm_input_write(vt_, bytes.data() + i, end - i);
      if (autowrap_ && ((glyph && column == columns_ - 1) || (repeats > 0 && column + repeats == columns_)))
        vterm_input_write(vt_, "\r\n", 2);
      i = end;
    }
  }

  // The cell as the renderer counts it: colours in the model's numbering, -1 the default.
  ScreenCell At(int row, int column, ColourDepth depth) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
    const auto colour = [depth](const VTermColor& c, bool foreground) {
      if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
      if (VTERM_COLOR_IS_INDEXED(&c)) return depth == ColourDepth::Direct ? -100 : int(c.indexed.idx);
      return depth == ColourDepth::Direct ? (c.rgb.red << 16) | (c.rgb.green << 8) | c.rgb.blue : -200;
    };
    Pen pen{colour(cell.fg, true), colour(cell.bg, false), cell.attrs.bold != 0, false, cell.attrs.blink != 0,
            cell.attrs.reverse != 0};
    return CanonicalCell(cell.chars[0] == 0 ? U' ' : char32_t(cell.chars[0]), pen);
  }
  VTermPos Cursor() const {
    VTermPos pos{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
    return pos;
  }
  bool CursorVisible() const { return cursor_visible_; }
  int CursorShape() const { return cursor_shape_; }
  int ScrolledBack() const { return scrolled_back_; }

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int columns_;
  bool immediate_wrap_;
  bool autowrap_ = true;
  bool cursor_visible_ = true;
  int cursor_shape_ = VTERM_PROP_CURSORSHAPE_BLOCK;
  int scrolled_back_ = 0;
};

// libvterm has no dim: it is left out of the comparison.
ScreenCell WithoutDim(ScreenCell cell) {
  cell.pen.dim = false;
  return cell;
}

TerminalCaps CapsOf(const char* term) {
  const std::optional<TerminalCaps> caps = TerminalCaps::Of(term);
  EXPECT_TRUE(caps.has_value()) << term;
  return caps.value_or(TerminalCaps{});
}

struct Session {
  const char* name;
  DisplayKind display;
  std::function<void(VirtualHost&)> script;
};

// Every form, typing and editing, a long paste, the menu walked both ways; each ends at the
// closing screen.
std::vector<Session> Sessions() {
  return {
      {"ansi form, typed and edited", DisplayKind::Colour,
       [](VirtualHost& host) {
         host.Press(keys::Right).Press(keys::Right).Press(keys::Left).Press(keys::Left).Press(keys::Enter);
         host.Type("Lord Nikke").Press(keys::Left).Press(keys::Left).Press(keys::Insert).Type("xy");
         host.Press(keys::Home).Press(keys::Delete).Press(keys::End).Press(keys::Backspace).Press(keys::Enter);
         host.Type("words to be emptied").Press(keys::AltD).Type("\x80\x9a\xe1").Press(keys::Enter);
         for (int field = 0; field < 12; ++field) host.Type("answer " + std::to_string(field)).Press(keys::Enter);
         host.Press(keys::Char(' ')).Press(keys::Escape);
       }},
      {"ascii form, a long paste", DisplayKind::Colour,
       [](VirtualHost& host) {
         host.Press(keys::Right).Press(keys::Enter);
         host.Type(std::string(200, 'p'));
         for (int field = 0; field < 14; ++field) host.Press(keys::Escape);
         host.Press(keys::Char(' ')).Press(keys::Escape);
       }},
      {"other form", DisplayKind::Colour,
       [](VirtualHost& host) {
         for (int i = 0; i < 4; ++i) host.Press(keys::Right);
         host.Press(keys::Enter);
         for (int field = 0; field < 11; ++field) host.Type("line " + std::string(static_cast<std::size_t>(field * 5), '-')).Press(keys::Enter);
         host.Press(keys::Char(' '));
         for (int i = 0; i < 4; ++i) host.Press(keys::Left);
         host.Press(keys::Escape);
       }},
      {"rip and vga forms, monochrome display", DisplayKind::Monochrome,
       [](VirtualHost& host) {
         host.Press(keys::Right).Press(keys::Right).Press(keys::Enter);
         for (int field = 0; field < 14; ++field) host.Press(keys::Escape);
         host.Press(keys::Char(' ')).Press(keys::Right).Press(keys::Enter);
         host.Type("vga");
         for (int field = 0; field < 14; ++field) host.Press(keys::Escape);
         host.Press(keys::Char(' ')).Press(keys::Escape);
       }},
  };
}

std::vector<Frame> FramesOf(const Session& session) {
  char scratch[] = "/tmp/dravapp-renderer-XXXXXX";
  EXPECT_NE(mkdtemp(scratch), nullptr);
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(scratch);
  VirtualHost host(session.display);
  session.script(host);
  const testing::VirtualRun run = testing::RunVirtual(host);
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(scratch);
  EXPECT_FALSE(run.ended_waiting) << session.name;
  return host.Frames();
}

struct Terminal {
  const char* name;
  const char* term;
  ColourDepth depth;
  std::function<void(TerminalCaps&)> change;
  int rows = kRows, columns = kColumns;
  // From this frame on the window is this size (0: never resized).
  std::size_t resize_at = 0;
  int new_rows = 0, new_columns = 0;
};

std::vector<Terminal> Terminals() {
  const auto same = [](TerminalCaps&) {};
  return {
      {"xterm-256color, pinned palette", "xterm-256color", ColourDepth::Palette256, same},
      {"xterm-256color, direct colour", "xterm-256color", ColourDepth::Direct, [](TerminalCaps& c) { c.rgb = true; }},
      {"xterm-256color, 16 colours", "xterm-256color", ColourDepth::Sixteen, same},
      {"xterm, 8 colours and bold", "xterm", ColourDepth::Eight, same},
      {"linux, no alternate screen", "linux", ColourDepth::Eight, same},
      {"linux, larger", "linux", ColourDepth::Eight, same, 30, 100},
      {"vt100, monochrome", "vt100", ColourDepth::Monochrome, same},
      // Terminals that wrap at once after the last column (am without xenl).
      {"ansi", "ansi", ColourDepth::Eight, same},
      {"ansi, larger", "ansi", ColourDepth::Eight, same, 30, 100},
      {"pcansi", "pcansi", ColourDepth::Eight, same},
      {"ansi.sys", "ansi.sys", ColourDepth::Eight, same},
      {"cons25", "cons25", ColourDepth::Eight, same},
      {"sun, monochrome", "sun", ColourDepth::Monochrome, same},
      {"xterm-256color wrapping at once, with a scroll region", "xterm-256color", ColourDepth::Palette256,
       [](TerminalCaps& c) { c.xenl = false; }},
      {"xterm-256color, resized larger and back", "xterm-256color", ColourDepth::Palette256, same, 25, 80, 40, 30,
       100},
      {"xterm-256color without bce, larger", "xterm-256color", ColourDepth::Palette256,
       [](TerminalCaps& c) { c.bce = false; }, 26, 81},
      {"xterm-256color with only cup and the colours", "xterm-256color", ColourDepth::Palette256,
       [](TerminalCaps& c) {
         c.hpa = c.vpa = c.cuf = c.cub = c.cuu = c.cud = c.cuf1 = c.cub1 = c.cuu1 = c.el = c.ech = c.rep = "";
         c.csr = c.indn = c.rin = c.il = c.dl = c.il1 = c.dl1 = c.Ss = "";
       }},
      {"xterm-256color, scroll region only", "xterm-256color", ColourDepth::Palette256,
       [](TerminalCaps& c) { c.il = c.dl = c.il1 = c.dl1 = c.indn = c.rin = ""; }},
  };
}

// The bytes all the sessions above cost on each terminal, as last measured: a change that sends
// more than a tenth over fails the test (scrolling lost, a longer cursor move picked), and a
// figure is lowered when the renderer gets better.
const std::map<std::string, std::size_t, std::less<>> kSessionBytes = {
    {"ansi", 182132},
    {"ansi, larger", 162957},
    {"ansi.sys", 2036213},
    {"cons25", 96326},
    {"linux, larger", 100288},
    {"linux, no alternate screen", 92900},
    {"pcansi", 320803},
    {"sun, monochrome", 76349},
    {"vt100, monochrome", 78325},
    {"xterm, 8 colours and bold", 68217},
    {"xterm-256color with only cup and the colours", 1555030},
    {"xterm-256color without bce, larger", 107499},
    {"xterm-256color wrapping at once, with a scroll region", 105135},
    {"xterm-256color, 16 colours", 66287},
    {"xterm-256color, direct colour", 133994},
    {"xterm-256color, pinned palette", 98072},
    {"xterm-256color, resized larger and back", 134771},
    {"xterm-256color, scroll region only", 98428},
};

TEST(Renderer, EveryFrameOfWholeSessionsShowsExactlyInATerminal) {
  std::map<std::string, std::size_t> bytes_on;
  for (const Session& session : Sessions()) {
    const std::vector<Frame> frames = FramesOf(session);
    ASSERT_GT(frames.size(), 100u) << session.name;
    for (const Terminal& terminal : Terminals()) {
      SCOPED_TRACE(std::string(session.name) + " on " + terminal.name);
      TerminalCaps caps = CapsOf(terminal.term);
      terminal.change(caps);
      Renderer renderer(caps, terminal.depth);
      int rows = terminal.rows, columns = terminal.columns;
      Emulator emulator(rows, columns, caps.am && !caps.xenl);
      renderer.Resize(rows, columns);
      std::size_t bad_frames = 0;
      for (std::size_t f = 0; f < frames.size() && bad_frames < 3; ++f) {
        if (terminal.resize_at != 0 && (f == terminal.resize_at || f == 2 * terminal.resize_at)) {
          rows = f == terminal.resize_at ? terminal.new_rows : terminal.rows;
          columns = f == terminal.resize_at ? terminal.new_columns : terminal.columns;
          emulator.Resize(rows, columns);
          renderer.Resize(rows, columns);
        }
        const Frame& frame = frames[f];
        const std::string bytes = renderer.Frame(frame.page, frame.cursor);
        bytes_on[terminal.name] += bytes.size();
        emulator.Feed(bytes);
        int wrong = 0;
        std::string first_wrong;
        for (int row = 1; row <= rows; ++row) {
          for (int column = 1; column <= columns; ++column) {
            // A terminal that wraps at once, with neither a way to turn autowrap off nor to
            // insert a character, cannot have its bottom right corner written.
            if (row == rows && column == columns && !caps.xenl && caps.am && caps.rmam.empty() && caps.ich.empty() &&
                caps.ich1.empty())
              continue;
            const bool on_page = row <= kRows && column <= kColumns;
            const ScreenCell want =
                on_page ? WithoutDim(renderer.CellOf(frame.page.At(column, row))) : CanonicalCell(U' ', Pen{});
            const ScreenCell got = emulator.At(row, column, terminal.depth);
            if (got == want) continue;
            if (wrong++ == 0)
              first_wrong = "row " + std::to_string(row) + " column " + std::to_string(column) + ": glyph U+" +
                            std::to_string(got.glyph) + " fg " + std::to_string(got.pen.foreground) + " bg " +
                            std::to_string(got.pen.background) + ", want U+" + std::to_string(want.glyph) + " fg " +
                            std::to_string(want.pen.foreground) + " bg " + std::to_string(want.pen.background);
          }
        }
        const bool visible = frame.cursor.Visible();
        bool cursor_right = emulator.CursorVisible() == visible || caps.civis.empty();
        if (visible) {  // where it is hidden it may be anywhere
          const VTermPos at = emulator.Cursor();
          cursor_right = cursor_right && at.row == frame.cursor.row - 1 && at.col == frame.cursor.column - 1;
        }
        if (wrong > 0 || !cursor_right) {
          ++bad_frames;
          ADD_FAILURE() << "frame " << f << " at " << frame.at.count() << " ms: " << wrong << " cells wrong ("
                        << first_wrong << "), cursor " << (cursor_right ? "right" : "wrong");
        }
      }
      // Without an alternate screen the user's scroll-back is the terminal's own.
      if (caps.smcup.empty()) {
        EXPECT_EQ(emulator.ScrolledBack(), 0) << "rows pushed into the scroll-back";
      }
    }
  }
  for (const auto& [name, bytes] : bytes_on) {
    const auto figure = kSessionBytes.find(name);
    if (figure == kSessionBytes.end()) {
      ADD_FAILURE() << "no byte figure for " << name << ": add {\"" << name << "\", " << bytes << "}";
      continue;
    }
    EXPECT_LE(bytes * 10, figure->second * 11) << name << ": " << bytes << " bytes, the figure is " << figure->second;
    if (bytes * 10 < figure->second * 9)
      std::cout << name << ": " << bytes << " bytes, well under the figure " << figure->second << "; lower it\n";
  }
}

// A cursor move costs no more than the shortest of the terminal's ways to make it: absolute
// (cup, home, hpa, vpa) or relative (cr, cuf1, cub1, cuu1, cud, cuf), on xterm-256color.
TEST(Renderer, MovesTheCursorTheShortestWay) {
  struct Case {
    int to_row, to_column;
    std::size_t most;  // the shortest move's length
  };
  const Case cases[] = {
      {5, 11, 3},   // cuf1
      {5, 9, 1},    // cub1, a backspace
      {5, 1, 1},    // cr
      {4, 10, 3},   // cuu1
      {6, 10, 4},   // cud or vpa
      {1, 1, 3},    // home
      {5, 40, 5},   // cuf or hpa
      {20, 70, 8},  // cup
      {6, 1, 5},    // cr and cud
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("from row 5 column 10 to row " + std::to_string(c.to_row) + " column " + std::to_string(c.to_column));
    Renderer renderer(CapsOf("xterm-256color"), ColourDepth::Palette256);
    renderer.Resize(kRows, kColumns);
    TextPage page;
    CursorState cursor;
    cursor.row = 5;
    cursor.column = 10;
    Emulator emulator(kRows, kColumns);
    emulator.Feed(renderer.Frame(page, cursor));
    cursor.row = c.to_row;
    cursor.column = c.to_column;
    const std::string move = renderer.Frame(page, cursor);
    emulator.Feed(move);
    EXPECT_LE(move.size(), c.most) << "the move sent was " << ::testing::PrintToString(move);
    EXPECT_EQ(emulator.Cursor().row, c.to_row - 1);
    EXPECT_EQ(emulator.Cursor().col, c.to_column - 1);
  }
}

// Inside a multiplexer that passes on the outer terminal's TERM, `rep` repeats only ASCII (tmux)
// or nothing (GNU screen): a row of blocks must then be written out, or the picture has holes.
TEST(Renderer, RepeatsOnlyWhatTheTerminalRepeats) {
  struct Case {
    const char* name;
    bool in_tmux, in_screen;
    bool blocks_repeated, letters_repeated;
  };
  const Case cases[] = {
      {"a terminal of its own", false, false, true, true},
      {"inside tmux", true, false, false, true},
      {"inside GNU screen", false, true, false, false},
      {"screen inside tmux", true, true, false, false},
  };
  TextPage page;
  for (int column = 1; column <= 20; ++column) page.At(column, 3).ch = 220;  // lower half block
  for (int column = 1; column <= 20; ++column) page.At(column, 5).ch = 'x';
  CursorState cursor;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TerminalCaps caps = CapsOf("xterm-256color");
    caps.repeats = RepeatsInside(c.in_tmux, c.in_screen);
    Renderer renderer(caps, ColourDepth::Palette256);
    renderer.Resize(kRows, kColumns);
    const std::string bytes = renderer.Frame(page, cursor);
    EXPECT_EQ(bytes.find("\u2584\x1b[19b") != std::string::npos, c.blocks_repeated);
    EXPECT_EQ(bytes.find("x\x1b[19b") != std::string::npos, c.letters_repeated);
    Emulator emulator(kRows, kColumns);
    emulator.Feed(bytes);
    for (int column = 1; column <= 20; ++column) {
      EXPECT_EQ(emulator.At(3, column, ColourDepth::Palette256).glyph, U'\u2584') << column;
      EXPECT_EQ(emulator.At(5, column, ColourDepth::Palette256).glyph, U'x') << column;
    }
  }
}

}  // namespace
}  // namespace dravapp
