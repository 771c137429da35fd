// Reading .BIN, XBin and .ANS back into pictures.
#include "tools/scene_import.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <string>
#include <tuple>
#include <vector>

#include "platform/pc/palette.h"
#ifdef DRAVAPP_VGA_FONT_AT_HAND
#include "platform/pc/vga_font.h"
#endif
#include "tools/ibm_vga_glyphs.h"
#include "tools/art_writer.h"

namespace dravapp::crunch_tool {

namespace {

constexpr Cell kCleared{};  // what an editor's empty page holds: a space, grey on black
constexpr int kVgaFontHeight = 16;

// The VGA palette as XBin stores one: red, green and blue from 0 to 63.
std::string XBinVgaPalette() {
  std::string palette;
  for (const Rgb& c : kVgaPalette) {
    for (const int v : {c.r, c.g, c.b}) palette += static_cast<char>(v >> 2);
  }
  return palette;
}

[[noreturn]] void Refuse(const std::string& what) { throw ArtError(what); }

Cell CellOf(std::uint8_t ch, std::uint8_t attr) { return {ch == 0 ? static_cast<std::uint8_t>(' ') : ch, attr}; }

std::string Where(std::size_t cell) {
  return "row " + std::to_string(cell / kColumns + 1) + ", column " + std::to_string(cell % kColumns + 1);
}

// SAUCE's names for the VGA's code page 437 glyphs, the same 256 in each of the VGA's sizes:
// 9x16 (IBM VGA), 9x8 for 50 rows (IBM VGA50) and 8x19 for the 640x480 graphics modes (IBM
// VGA25G), with or without the code page.
bool VgaFontName(std::string_view font) {
  for (const std::string_view name : {"IBM VGA", "IBM VGA50", "IBM VGA25G"}) {
    if (font == name || (font.starts_with(name) && font.substr(name.size()) == " 437")) return true;
  }
  return false;
}

// A record that describes something else, or asks for a font the program does not show.
void CheckSauce(const SauceRecord& sauce, std::uint8_t data_type, const char* format) {
  if (sauce.data_type != 0 && sauce.data_type != data_type) {
    Refuse("the SAUCE record says data type " + std::to_string(sauce.data_type) + ", not " + format);
  }
  if (sauce.font.empty() || VgaFontName(sauce.font)) return;
  const std::string named = "the font \"" + sauce.font + "\" (SAUCE): ";
  const auto page = sauce.font.find_last_of(' ');
  const std::string code_page = page == std::string::npos ? "" : sauce.font.substr(page + 1);
  if (sauce.font.starts_with("IBM ") && code_page != "437" && (code_page.size() == 3 || code_page.size() == 4) &&
      std::all_of(code_page.begin(), code_page.end(), [](unsigned char c) { return std::isdigit(c); })) {
    Refuse(named + "code page " + code_page + "; the program shows code page 437's glyphs in the IBM VGA font");
  }
  Refuse(named + "the program shows the IBM VGA font only");
}

// Whether the record asks for iCE colours (XBin keeps that in its own header).
bool IceColours(const std::optional<SauceRecord>& sauce) {
  return sauce && sauce->data_type != kSauceXBin && (sauce->flags & kSauceIceColours) != 0;
}

// Under iCE colours the blink bit is a bright background, which the page shows blinking. Only a
// cell that has it makes the picture differ: an editor saves the flag with every picture once
// iCE colours are on, used or not.
void CheckIce(const Picture& picture, const std::string& why) {
  for (std::size_t i = 0; i < kPageCells; ++i) {
    const auto& cell = picture.cells[i];
    if (cell && BlinksIn(cell->attr)) {
      Refuse(Where(i) + ": a bright background (attribute " + HexByte(cell->attr) + ") under iCE colours (" + why +
             "), which the program shows as a dark one blinking; turn iCE colours off in the editor (its iCE or "
             "non-blink setting) and give the cell a dark background, or blink if that is meant");
    }
  }
}

// A cell that shows nothing on the black around a picture: a blank, or a glyph in black, on
// black (not dark grey, as the blink bit makes it under iCE colours). Rows of them below the
// page make a picture only look taller.
bool ShowsNothing(const Cell& cell, bool ice) {
  const bool blank = cell.ch == ' ' || cell.ch == 0x00 || cell.ch == 0xFF;
  return BackgroundOf(cell.attr) == 0 && !(ice && BlinksIn(cell.attr)) && (blank || ForegroundOf(cell.attr) == 0);
}

// The warning for rows past the page that show nothing, left out: up to row `last`.
std::string RowsLeftOut(int last, const std::string& why) {
  return "rows 26 to " + std::to_string(last) + " " + why +
         " hold nothing that shows (blanks, or glyphs in black, on black): left out, as the page has 25 rows";
}

std::optional<SauceFields> FieldsOf(const std::optional<SauceRecord>& sauce) {
  if (!sauce) return std::nullopt;
  return sauce->fields;
}

// How many dots of `glyph` in `font` differ from `lines`.
int DotsApart(std::string_view font, std::uint8_t glyph, const std::uint8_t* lines) {
  int dots = 0;
  for (std::size_t line = 0; line < kVgaFontHeight; ++line) {
    const auto drawn = static_cast<std::uint8_t>(font[glyph * std::size_t{kVgaFontHeight} + line]);
    dots += std::popcount(static_cast<unsigned>(drawn ^ lines[line]));
  }
  return dots;
}

// A font an XBin carries is the VGA's where it matters, the glyphs the picture uses: each as
// the program's font draws it, or as the IBM VGA's own does, dot for dot. Copies of the VGA
// font in the editors are the IBM's to the dot, so nothing looser is needed, and a glyph
// redrawn by a few dots (g as q, v as w) is another glyph.
void CheckFont(std::string_view font, const Picture& picture) {
#ifdef DRAVAPP_VGA_FONT_AT_HAND
  std::array<bool, 256> checked{};
  for (std::size_t i = 0; i < kPageCells; ++i) {
    const std::uint8_t glyph = picture.cells[i]->ch;
    if (checked[glyph]) continue;
    checked[glyph] = true;
    const int dots = DotsApart(font, glyph, &kVgaFont[glyph * std::size_t{kVgaFontHeight}]);
    const auto ibm = std::find_if(kIbmVgaGlyphs.begin(), kIbmVgaGlyphs.end(),
                                  [&](const IbmGlyph& g) { return g.code == glyph; });
    if (dots == 0 || (ibm != kIbmVgaGlyphs.end() && DotsApart(font, glyph, ibm->lines.data()) == 0)) continue;
    Refuse(Where(i) + ": the glyph " + HexByte(glyph) + " in a font of the file's own (XBin header), " +
           std::to_string(dots) + " of its 128 dots unlike the VGA font the program shows; save as .BIN, or as .XB "
           "without the font");
  }
#else
  static_cast<void>(font);
  static_cast<void>(picture);
  Refuse("a font of its own (XBin header): this build has no VGA font to compare it with; save as .BIN, or as .XB "
         "without the font");
#endif
}

// --- ANSI ---

class AnsiReader {
 public:
  // `width`: the picture's, from its record; it wraps there and stands at the page's left.
  AnsiReader(std::string_view data, int width, bool ice) : data_(data), width_(width), ice_(ice) { page_.fill(kCleared); }

  // After Read: the rows below the page that were written to with nothing that shows.
  int RowsLeftOut() const { return rows_left_out_; }

  Picture Read() {
    // After a fault the reading goes on, so that a picture too tall for the page is named as
    // such before any code or byte in it.
    while (at_ < data_.size() && !stopped_) {
      const auto byte = static_cast<std::uint8_t>(data_[at_]);
      if (byte == 0x1A) break;
      start_ = at_++;
      try {
        switch (byte) {
          case 0x1B: Escape(); break;
          case '\r': column_ = 0; break;
          case '\n': Down(1), column_ = 0; break;
          default:
            if (byte < 0x20 && !DrawnControl(byte)) {
              Fail("the control byte " + HexByte(byte) +
                   ": viewers disagree on what it does; save the picture as .XB or .BIN to keep it as a glyph");
            }
            Put(byte);
        }
      } catch (const Skipped&) {
      }
    }
    if (fault_) Refuse(*fault_);
    Picture picture;
    std::copy(page_.begin(), page_.end(), picture.cells.begin());
    if (ice_) CheckIce(picture, ice_why_);
    return picture;
  }

 private:
  static constexpr int kMostRows = 1000;  // far enough below the page to know it was left
  static constexpr std::size_t kLongestEscape = 64;
  struct Skipped {};  // what Fail throws: the byte or sequence at fault is passed over

  std::string At() const {
    return "row " + std::to_string(row_ + 1) + ", column " + std::to_string(column_ + 1) + " (byte " +
           std::to_string(start_) + "): ";
  }

  // The first fault is the one told, unless the picture turns out taller than the page.
  [[noreturn]] void Fail(const std::string& what) {
    if (!fault_) fault_ = At() + what;
    throw Skipped{};
  }
  // A sequence broken off: nothing after it can be read as meant.
  [[noreturn]] void Stop(const std::string& what) {
    stopped_ = true;
    Fail(what);
  }

  void Down(int rows) { row_ = std::min(row_ + rows, kMostRows); }

  void Put(std::uint8_t ch) {
    const Cell cell = CellOf(ch, Attribute());
    if (row_ < kRows) {
      page_[static_cast<std::size_t>(row_ * kColumns + column_)] = cell;
    } else {
      if (!ShowsNothing(cell, ice_)) Refuse(At() + "a glyph below row 25: the page has 25 rows");
      rows_left_out_ = std::max(rows_left_out_, row_ + 1);
    }
    if (++column_ == width_) {  // as ANSI.SYS: the cursor wraps at once
      column_ = 0;
      Down(1);
    }
  }

  std::uint8_t Attribute() const {
    const int fg = reverse_ ? background_ : foreground_;
    const int bg = reverse_ ? foreground_ : background_;
    return static_cast<std::uint8_t>((blink_ ? 0x80 : 0) | bg << 4 | (bold_ ? 0x08 : 0) | fg);
  }

  void Escape() {
    if (at_ >= data_.size()) Stop("an escape sequence not ended before the end of the file");
    if (std::string_view("P]_^X").find(data_[at_]) != std::string_view::npos) return String(data_[at_++]);
    if (data_[at_] != '[') Fail("ESC without [: an escape sequence the importer does not read");
    ++at_;
    std::string body;  // parameters and intermediates
    while (true) {
      if (at_ >= data_.size() || data_[at_] == '\x1a') Stop("an escape sequence not ended before the end of the file");
      const auto byte = static_cast<std::uint8_t>(data_[at_++]);
      if (byte >= 0x40 && byte <= 0x7E) return Sequence(body, static_cast<char>(byte));
      if (byte < 0x20 || byte > 0x7E) Stop("the byte " + HexByte(byte) + " inside an escape sequence");
      if (body.size() == kLongestEscape) Stop("an escape sequence longer than 64 bytes");
      body += static_cast<char>(byte);
    }
  }

  // A control string (DCS, OSC, APC, PM or SOS), passed over whole up to its end: ST (ESC \\),
  // BEL after an OSC as xterm takes it, or an ESC that starts a sequence of its own. Its bytes
  // are never glyphs. The few that change what the page shows are refused: a sixel picture, a
  // font load, a colour changed.
  void String(char kind) {
    const std::size_t from = at_;
    while (true) {
      if (at_ >= data_.size() || data_[at_] == '\x1a') {
        Stop("a control string (ESC " + std::string(1, kind) + ") not ended before the end of the file");
      }
      const char byte = data_[at_++];
      if (byte == '\a' && kind == ']') break;
      if (byte == '\x1b') {
        if (at_ < data_.size() && data_[at_] == '\\') ++at_;
        else --at_;  // the string broken off by a sequence
        break;
      }
    }
    const std::string_view text = data_.substr(from, at_ - from);
    if (kind == 'P') {
      // DCS: parameters and intermediates, then the final byte that says what it is.
      const auto final = text.find_first_not_of("0123456789;: !\"#$%&'()*+,-./<=>?");
      const char what = final == std::string_view::npos ? '\0' : text[final];
      if (what == 'q') Fail("a sixel picture (ESC P ... q ... ESC \\): the page shows text only");
      if (what == '{') Fail("a font load (ESC P ... { ... ESC \\): the program shows the IBM VGA font only");
    } else if (kind == ']') {
      const std::string_view code = text.substr(0, text.find_first_of(";\a\x1b"));
      if (code == "4" || code == "10" || code == "11" || code == "104" || code.starts_with("P")) {
        Fail("a colour change (ESC ] " + std::string(code.substr(0, 3)) + "): the program shows the PC's 16 colours");
      }
    }
  }

  // The numbers of `body` (digits and semicolons), each capped so that none overflows.
  std::vector<int> Numbers(std::string_view body, char final) {
    std::vector<int> numbers(1, 0);
    for (char c : body) {
      if (c == ';') {
        numbers.push_back(0);
      } else if (c >= '0' && c <= '9') {
        numbers.back() = std::min(numbers.back() * 10 + (c - '0'), 9999);
      } else {
        Fail("an escape sequence the importer does not read: ESC[" + std::string(body) + final);
      }
    }
    return numbers;
  }

  void Sequence(const std::string& body, char final) {
    if (!body.empty() && (body[0] == '?' || body[0] == '=' || body[0] == '<' || body[0] == '>')) {
      const std::string mode = body + final;
      if (mode == "?33h") {
        // iCE colours from here on: refused once some cell is drawn with a bright background.
        ice_ = true;
        ice_why_ = "ESC[?33h";
        return;
      }
      // Modes the page keeps anyway: blink, the wrap (ANSI.SYS's and the VT's), the cursor.
      if (mode == "?33l" || mode == "?7h" || mode == "=7h" || mode == "?25h" || mode == "?25l") return;
      Fail("a mode the importer does not read: ESC[" + body + final);
    }
    if (final == 'D' && body.find(' ') != std::string::npos) {
      Fail("a font selection (ESC[" + body + " D): the program shows the IBM VGA font only");
    }
    if (final == 't') Fail("a true-colour code (ESC[" + body + "t): the program shows the 16 PC colours");
    const std::vector<int> n = Numbers(body, final);
    const int count = std::max(n[0], 1);
    switch (final) {
      case 'H':
      case 'f':
        row_ = std::clamp(n[0], 1, kRows) - 1;
        column_ = std::clamp(n.size() > 1 ? n[1] : 1, 1, width_) - 1;
        break;
      // Below the page (after a line end on row 25) the moves count from there, as the viewers
      // read them: up from row 26 is row 25.
      case 'A': row_ = std::max(row_ - count, 0); break;
      case 'B': row_ = std::max(row_, std::min(row_ + count, kRows - 1)); break;
      case 'C': column_ = std::min(column_ + count, width_ - 1); break;
      case 'D': column_ = std::max(column_ - count, 0); break;
      case 's': saved_ = {row_, column_}; break;
      case 'u': std::tie(row_, column_) = saved_; break;
      case 'm': Sgr(n, body); break;
      case 'J': Erase(n[0], body); break;
      case 'K': EraseInLine(n[0], body); break;
      case 'h':
        if (body == "7") break;  // ANSI.SYS's wrap at the line's end: on, as it always is here
        [[fallthrough]];
      default: Fail("an escape sequence the importer does not read: ESC[" + body + final);
    }
  }

  void Sgr(const std::vector<int>& n, const std::string& body) {
    for (std::size_t i = 0; i < n.size(); ++i) {
      const int code = n[i];
      if (code == 38 || code == 48) {
        const int kind = i + 1 < n.size() ? n[i + 1] : 0;
        Fail(std::string(kind == 5 ? "a 256-colour" : kind == 2 ? "a true-colour" : "an extended colour") + " code (ESC[" +
             body + "m): the program shows the 16 PC colours");
      }
      if (code == 0) {
        bold_ = blink_ = reverse_ = false;
        foreground_ = 7;
        background_ = 0;
      } else if (code == 1 || code == 22) {
        bold_ = code == 1;
      } else if (code == 5 || code == 25) {
        blink_ = code == 5;
      } else if (code == 7 || code == 27) {
        reverse_ = code == 7;
      } else if (code >= 30 && code <= 37) {
        foreground_ = PcColourOfAnsi(code - 30);
      } else if (code == 39) {
        foreground_ = 7;  // the default colours of a 16-colour page: grey on black
      } else if (code >= 40 && code <= 47) {
        background_ = PcColourOfAnsi(code - 40);
      } else if (code == 49) {
        background_ = 0;
      } else {
        Fail("SGR " + std::to_string(code) + " (ESC[" + body + "m), which the program cannot show");
      }
    }
  }

  void Clear(std::size_t from, std::size_t to) {
    const Cell blank{' ', Attribute()};
    std::fill(page_.begin() + static_cast<std::ptrdiff_t>(from), page_.begin() + static_cast<std::ptrdiff_t>(to), blank);
  }

  // The cursor's cell, or the page's end when the cursor is below it.
  std::size_t Cursor() const {
    return row_ >= kRows ? kPageCells : static_cast<std::size_t>(row_ * kColumns + column_);
  }

  // A row below the page cleared: nothing to see in black, a glyph's worth in a colour.
  void ClearedBelow() {
    if (!ShowsNothing(Cell{' ', Attribute()}, ice_)) Refuse(At() + "a row cleared in colour below row 25: the page has 25 rows");
    rows_left_out_ = std::max(rows_left_out_, row_ + 1);
  }

  void Erase(int how, const std::string& body) {
    if (how == 0 && row_ >= kRows) ClearedBelow();
    switch (how) {
      case 0: Clear(Cursor(), kPageCells); break;
      case 1: Clear(0, std::min(Cursor() + 1, kPageCells)); break;
      case 2: Clear(0, kPageCells), row_ = column_ = 0; break;  // ANSI.SYS homes the cursor too
      default: Fail("an erase the importer does not read: ESC[" + body + "J");
    }
  }

  void EraseInLine(int how, const std::string& body) {
    if (row_ >= kRows) return ClearedBelow();
    const auto line = static_cast<std::size_t>(row_ * kColumns);
    switch (how) {
      case 0: Clear(Cursor(), line + kColumns); break;
      case 1: Clear(line, Cursor() + 1); break;
      case 2: Clear(line, line + kColumns); break;
      default: Fail("an erase the importer does not read: ESC[" + body + "K");
    }
  }

  std::string_view data_;
  int rows_left_out_ = 0;  // the last row below the page reached with nothing to see, or 0
  int width_;
  bool ice_;
  std::string ice_why_ = "the SAUCE non-blink flag";
  std::size_t at_ = 0;
  std::size_t start_ = 0;  // where the byte or sequence being read starts
  std::optional<std::string> fault_;
  bool stopped_ = false;
  std::array<Cell, kPageCells> page_{};
  int row_ = 0;
  int column_ = 0;
  std::pair<int, int> saved_{0, 0};
  int foreground_ = 7;
  int background_ = 0;
  bool bold_ = false;
  bool blink_ = false;
  bool reverse_ = false;
};

}  // namespace

Imported ImportBin(std::string_view file) {
  const SaucedFile split = SplitSauce(file);
  // The size first: a picture too big is refused as such whatever else it holds.
  int width = kColumns;
  if (split.sauce && split.sauce->data_type == kSauceBinaryText) width = split.sauce->file_type * 2;
  if (width == 0 || width > kColumns) Refuse(std::to_string(width) + " columns wide (SAUCE): the page is 80");
  const auto row_bytes = static_cast<std::size_t>(width) * 2;
  const std::size_t rows = split.data.size() / row_bytes;
  const std::string size = std::to_string(split.data.size()) + " bytes of cells";
  if (split.data.size() % row_bytes != 0 || rows == 0) {
    Refuse(size + ", not whole rows of " + std::to_string(width) + " columns (" + std::to_string(row_bytes) + " bytes a row)");
  }
  // Rows past the page are left out when nothing in them shows.
  for (std::size_t at = kRows * row_bytes; at < split.data.size(); at += 2) {
    const Cell cell = CellOf(static_cast<std::uint8_t>(split.data[at]), static_cast<std::uint8_t>(split.data[at + 1]));
    if (!ShowsNothing(cell, IceColours(split.sauce))) {
      Refuse(size + ", " + std::to_string(rows) + " rows of " + std::to_string(width) + " columns, with a glyph on " +
             Where(at / row_bytes * kColumns + at % row_bytes / 2) + ": the page has 25 rows");
    }
  }
  if (split.sauce) CheckSauce(*split.sauce, kSauceBinaryText, "BinaryText");
  // Rows and columns the file leaves out are blank: a picture narrower than the page stands at
  // its left.
  Imported imported{{}, FieldsOf(split.sauce), split.warnings};
  imported.picture.cells.fill(kCleared);
  if (rows > kRows) imported.warnings.push_back(RowsLeftOut(static_cast<int>(rows), "(the file's cells)"));
  for (std::size_t row = 0; row < std::min<std::size_t>(rows, kRows); ++row) {
    for (std::size_t column = 0; column < static_cast<std::size_t>(width); ++column) {
      const std::size_t at = row * row_bytes + column * 2;
      imported.picture.cells[row * kColumns + column] =
          CellOf(static_cast<std::uint8_t>(split.data[at]), static_cast<std::uint8_t>(split.data[at + 1]));
    }
  }
  if (IceColours(split.sauce)) CheckIce(imported.picture, "the SAUCE non-blink flag");
  return imported;
}

Imported ImportXBin(std::string_view file) {
  constexpr std::size_t kHeaderSize = 11;
  constexpr std::uint8_t kPalette = 0x01, kFont = 0x02, kCompressed = 0x04, kNonBlink = 0x08, k512Characters = 0x10;
  const SaucedFile split = SplitSauce(file);
  const std::string_view data = split.data;
  if (data.size() < kHeaderSize || !data.starts_with("XBIN\x1a")) Refuse("not an XBin file: it does not start XBIN 1Ah");
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(data[i]); };
  const int width = byte(5) | byte(6) << 8;
  const int height = byte(7) | byte(8) << 8;
  const int font_height = byte(9);
  const std::uint8_t flags = byte(10);
  if (width < 1 || width > kColumns) Refuse(std::to_string(width) + " columns wide (XBin header): the page is 80");
  if (height < 1) Refuse("0 rows high (XBin header)");
  if (split.sauce) CheckSauce(*split.sauce, kSauceXBin, "XBin");
  if (flags & k512Characters) Refuse("512 characters (XBin header): the program shows code page 437's 256");
  if (font_height != kVgaFontHeight) {
    Refuse("a font " + std::to_string(font_height) + " rows high (XBin header): the VGA's is 16");
  }
  std::size_t at = kHeaderSize;
  // Editors that always save the palette save the PC's own, which is no change. Another is
  // refused once the picture is known to fit the page.
  bool own_palette = false;
  if (flags & kPalette) {
    const std::string vga = XBinVgaPalette();
    if (data.size() - at < vga.size()) Refuse("the XBin ends inside its palette");
    own_palette = data.substr(at, vga.size()) != vga;
    at += vga.size();
  }
  std::string_view font;
  if (flags & kFont) {
    constexpr std::size_t kFontSize = 256 * kVgaFontHeight;
    if (data.size() - at < kFontSize) Refuse("the XBin ends inside its font");
    font = data.substr(at, kFontSize);
    at += kFontSize;
  }

  Imported imported{{}, FieldsOf(split.sauce), split.warnings};
  imported.picture.cells.fill(kCleared);
  const auto cells = static_cast<std::size_t>(width * height);
  // The file's cells, row after row of `width`, on the page's rows from its left; below the
  // page only what shows nothing.
  const auto page_cell = [&](std::size_t cell) {
    return cell / static_cast<std::size_t>(width) * kColumns + cell % static_cast<std::size_t>(width);
  };
  const auto put = [&](std::size_t cell, const Cell& drawn) {
    if (page_cell(cell) < kPageCells) {
      imported.picture.cells[page_cell(cell)] = drawn;
    } else if (!ShowsNothing(drawn, (flags & kNonBlink) != 0)) {
      Refuse(Where(page_cell(cell)) + ": a glyph below row 25, of " + std::to_string(height) +
             " rows (XBin header): the page has 25");
    }
  };
  const auto next = [&](std::size_t cell) {
    if (at >= data.size()) Refuse("the XBin data ends at " + Where(page_cell(cell)) + ", before the picture does");
    return byte(at++);
  };
  for (std::size_t cell = 0; cell < cells;) {
    int run = 1;
    int kind = 0;  // 0 plain pairs, 1 one character, 2 one attribute, 3 one cell, repeated
    if (flags & kCompressed) {
      const std::uint8_t code = next(cell);
      kind = code >> 6;
      run = (code & 0x3F) + 1;
      if (cell + static_cast<std::size_t>(run) > cells) {
        Refuse("an XBin run past the picture's last cell, from " + Where(page_cell(cell)));
      }
    }
    std::uint8_t ch = 0, attr = 0;
    if (kind == 1 || kind == 3) ch = next(cell);
    if (kind == 2 || kind == 3) attr = next(cell);
    for (int i = 0; i < run; ++i, ++cell) {
      if (kind == 0 || kind == 2) ch = next(cell);
      if (kind == 0 || kind == 1) attr = next(cell);
      put(cell, CellOf(ch, attr));
    }
  }
  if (at != data.size()) Refuse(std::to_string(data.size() - at) + " bytes after the picture's last cell (XBin)");
  if (own_palette) Refuse("a palette of its own (XBin header): the program shows the PC's 16 colours");
  if (height > kRows) imported.warnings.push_back(RowsLeftOut(height, "(XBin header)"));
  if (flags & kFont) CheckFont(font, imported.picture);
  if (flags & kNonBlink) CheckIce(imported.picture, "the XBin non-blink flag");
  return imported;
}

Imported ImportAnsi(std::string_view file) {
  const SaucedFile split = SplitSauce(file);
  int width = kColumns;
  int sauce_lines = 0;
  if (split.sauce) {
    const SauceRecord& sauce = *split.sauce;
    if (sauce.data_type == kSauceCharacter || sauce.data_type == 0) {
      if (sauce.width > kColumns) Refuse(std::to_string(sauce.width) + " columns wide (SAUCE): the page is 80");
      if (sauce.width != 0) width = sauce.width;
      sauce_lines = sauce.lines;
    }
    CheckSauce(sauce, kSauceCharacter, "Character");
    if (sauce.data_type == kSauceCharacter && sauce.file_type > 1) {
      Refuse("the SAUCE record says file type " + std::to_string(sauce.file_type) + ", not ASCII or ANSI");
    }
  }
  // The picture ends at the record's FileSize where that comes first; a size past the EOF
  // character, as some editors write, is no reason to read the record as picture.
  std::string_view data = split.data;
  if (split.sauce && split.sauce->file_size != 0) data = data.substr(0, split.sauce->file_size);
  AnsiReader reader(data, width, IceColours(split.sauce));
  Imported imported{reader.Read(), FieldsOf(split.sauce), split.warnings};
  // A record taller than the page, or rows below it written with blanks, as some editors pad.
  if (const int last = std::max(reader.RowsLeftOut(), sauce_lines); last > kRows) {
    imported.warnings.push_back(RowsLeftOut(
        last, sauce_lines > kRows ? "(the SAUCE record's " + std::to_string(sauce_lines) + " lines)" : "(written with blanks)"));
  }
  return imported;
}

Imported ImportByName(std::string_view name, std::string_view file) {
  std::string extension(name.substr(std::min(name.find_last_of('.'), name.size())));
  std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return std::tolower(c); });
  if (extension == ".bin") return ImportBin(file);
  if (extension == ".xb") return ImportXBin(file);
  if (extension == ".ans") return ImportAnsi(file);
  Refuse("the importer reads .bin, .xb and .ans files");
}

Picture KeepUnwritten(const Picture& imported, const std::optional<Picture>& templ) {
  Picture picture = imported;
  for (int row = 0; row < kRows; ++row) {
    for (int column = kColumns; column-- > 0;) {
      const auto i = static_cast<std::size_t>(row * kColumns + column);
      const bool unwritten_before = !templ || !templ->cells[i];
      const auto& cell = imported.cells[i];
      if (!unwritten_before || !cell || cell->ch != ' ' || BackgroundOf(cell->attr) != 0 || BlinksIn(cell->attr)) break;
      picture.cells[i].reset();
    }
  }
  return picture;
}

std::string ImportedArt(const Imported& imported, std::string_view previous) {
  std::optional<Picture> templ;
  SauceFields sauce;
  if (!previous.empty()) {
    templ = ParseArt(previous);
    sauce = ReadSauceLines(previous);
  }
  if (imported.sauce) {
    const SauceFields& from = *imported.sauce;
    if (!from.title.empty()) sauce.title = from.title;
    if (!from.author.empty()) sauce.author = from.author;
    if (!from.date.empty()) sauce.date = from.date;
    if (!from.comments.empty()) sauce.comments = from.comments;
  }
  return WriteArt(KeepUnwritten(imported.picture, templ), sauce, previous);
}

}  // namespace dravapp::crunch_tool
