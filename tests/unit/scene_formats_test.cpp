// The pictures in the scene's formats both ways: the five sources out to .BIN, .XB and .ANS and
// back unchanged, the SAUCE records the viewers read, the ANSI interpreter's moves and colours,
// and the inputs the importer must refuse with a message saying what and where.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tools/art_writer.h"
#include "tools/crunch.h"
#include "tools/sauce.h"
#include "tools/scene_export.h"
#include "tools/scene_import.h"
#ifdef DRAVAPP_VGA_FONT_AT_HAND
#include "platform/pc/vga_font.h"
#include "tools/ibm_vga_glyphs.h"
#endif

namespace dravapp {
namespace {

using namespace crunch_tool;

// Binary mode keeps CR LF pairs as they are, because the round trip below compares the text byte
// for byte. A name that cannot be opened yields an empty string here, so the mistake shows up
// later, in the parsing or in the checks on title, author and date.
std::string ReadSource(const std::string& name) {
  std::ifstream in(std::string(DRAVAPP_ART_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A picture added here has more to satisfy than the round trip. It needs a title, an author and an
// eight-character date in its SAUCE lines, and it must hold no control glyph that AnsiWarnings
// would report, since the warnings test expects silence for these names.
const std::vector<const char*> kSources = {"title_screen.art", "artist_form_screen.art", "ascii_form_screen.art",
                                           "other_form_screen.art", "closing_screen.art"};

// Writer and reader of one format share a signature across formats, so a single loop can run them.
// The reader has to undo its own writer; a pair that mixes two formats would fail on its first
// picture.
struct Format {
  const char* name;
  std::function<std::string(const Picture&, const SauceFields&)> write;
  std::function<Imported(std::string_view)> read;
};

const std::vector<Format> kFormats = {
    {"bin", ToBinaryText, ImportBin},
    {"xb", ToXBin, ImportXBin},
    {"ans", ToAnsi, ImportAnsi},
};

// Each source is parsed once and then sent through the three formats. Comparing both the Picture
// and the rewritten text matters: the picture shows that no cell was lost, the text that the
// source's own layout and notes survive an import that changes nothing.
TEST(SceneFormats, EverySourceGoesOutAndComesBackUnchanged) {
  for (const char* name : kSources) {
    const std::string source = ReadSource(name);
    const Picture picture = ParseArt(source);
    const SauceFields sauce = ReadSauceLines(source);
    EXPECT_FALSE(sauce.title.empty()) << name;
    EXPECT_FALSE(sauce.author.empty()) << name;
    EXPECT_EQ(sauce.date.size(), 8u) << name;
    for (const auto& format : kFormats) {
      SCOPED_TRACE(std::string(name) + " as ." + format.name);
      const Imported imported = format.read(format.write(picture, sauce));
      ASSERT_TRUE(imported.sauce.has_value());
      EXPECT_EQ(*imported.sauce, sauce);
      // An import comes back with blanks in cells the source left unwritten, because a blank and
      // an unwritten cell look alike in these formats. KeepUnwritten takes the original as
      // template and opens those cells again; a plain comparison would fail for a picture with
      // unwritten cells.
      EXPECT_EQ(KeepUnwritten(imported.picture, picture), picture);
      // Over the source it came from, the import writes the very same text.
      EXPECT_EQ(ImportedArt(imported, source), source);
      // As a new source, it reads back as the same picture where it shows anything.
      const std::string fresh = ImportedArt(imported, "");
      EXPECT_EQ(ReadSauceLines(fresh), sauce);
      // With no source to lean on, nothing tells which blanks were once written. The expected
      // picture is therefore passed through KeepUnwritten without a template, rather than compared
      // with the original.
      EXPECT_EQ(ParseArt(fresh), KeepUnwritten(imported.picture, std::nullopt));
    }
  }
}

// --- What the exports say ---

std::uint32_t Number(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t value = 0;
  // Little-endian: the loop starts at the last byte and shifts it up as the earlier ones join.
  // Bytes A0 0F give 0Fh first, then 0F00h | A0h = 0FA0h, which is 4000. The cast to an unsigned
  // byte is needed because a char of A0h may be negative and would fill the upper bits with ones.
  for (int i = size; i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(i)]);
  return value;
}

// Rows past the given number stay unset, which is different from blank: the exporters are tested
// on where the written part ends. The argument must lie between 0 and 25, since a larger one would
// index past the page's cells.
Picture RowsWritten(int rows) {
  Picture picture;
  for (std::size_t i = 0; i < static_cast<std::size_t>(rows * kColumns); ++i) picture.cells[i] = Cell{'x', 0x1E};
  return picture;
}

TEST(SceneFormats, ExportsCarryTheRecordTheViewersRead) {
  const SauceFields sauce{"Application Generator", "kestrel", "20261221", {"first comment", "second"}};
  // A data_size of 0 is a marker and not an expected value: it tells the loop to work the size out
  // from the file's length, as the ANSI stream's length depends on the escapes written.
  struct Case {
    const char* name;
    std::string file;
    std::size_t data_size;
    int data_type, file_type, width, lines, flags;
    std::string font;
  };
  // The sizes follow from the cells: 25 rows x 80 columns x 2 bytes = 4000 for the BIN, and 11
  // header bytes more, 4011, for the XBin. A BIN has no width field in use, so its file type
  // carries half the width, 40 for 80 columns. Flags of 0Ch leave bit 0 clear, the non-blink bit
  // that the importers take as iCE colours.
  const std::vector<Case> cases = {
      {"bin", ToBinaryText(RowsWritten(25), sauce), 4000, 5, 40, 0, 0, 0x0C, "IBM VGA"},
      {"xb", ToXBin(RowsWritten(25), sauce), 4011, 6, 0, 80, 25, 0, ""},
      {"ans of 21 rows", ToAnsi(RowsWritten(21), sauce), 0, 1, 1, 80, 21, 0x0C, "IBM VGA"},
      {"ans of nothing", ToAnsi(Picture{}, sauce), 0, 1, 1, 80, 0, 0x0C, "IBM VGA"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string& f = c.file;
    // The offsets below are unsigned and count back from the end: a 128-byte record, two comment
    // lines of 64 bytes and the 5 letters COMNT, 261 bytes together. A shorter file would wrap
    // them round to huge values, so this has to stop the test. Being strictly greater also leaves
    // a byte in front for the EOF character.
    ASSERT_GT(f.size(), 128u + 5 + 2 * 64);
    const std::size_t record = f.size() - 128;
    const std::size_t comments = record - 5 - 2 * 64;
    EXPECT_EQ(f.substr(record, 7), "SAUCE00");
    // Text fields are filled up with spaces to their fixed width, here 21 letters and 14 spaces
    // for 35. The font name further down is filled with NULs instead.
    EXPECT_EQ(f.substr(record + 7, 35), "Application Generator" + std::string(14, ' '));
    EXPECT_EQ(f.substr(record + 42, 20), "kestrel" + std::string(13, ' '));
    EXPECT_EQ(f.substr(record + 62, 20), "dravlens tovask     ");
    EXPECT_EQ(f.substr(record + 82, 8), "20261221");
    EXPECT_EQ(f.substr(comments, 5 + 13), "COMNTfirst comment");
    EXPECT_EQ(f[comments - 1], '\x1a');
    // For ANSI the recorded size is that of the stream without its EOF character. That character
    // stands just before the comment block, at comments - 1, so its offset equals the number of
    // bytes ahead of it.
    EXPECT_EQ(Number(f, record + 90, 4), c.data_size == 0 ? comments - 1 : c.data_size);
    EXPECT_EQ(Number(f, record + 94, 1), static_cast<std::uint32_t>(c.data_type));
    EXPECT_EQ(Number(f, record + 95, 1), static_cast<std::uint32_t>(c.file_type));
    EXPECT_EQ(Number(f, record + 96, 2), static_cast<std::uint32_t>(c.width));
    EXPECT_EQ(Number(f, record + 98, 2), static_cast<std::uint32_t>(c.lines));
    EXPECT_EQ(Number(f, record + 104, 1), 2u);
    EXPECT_EQ(Number(f, record + 105, 1), static_cast<std::uint32_t>(c.flags));
    EXPECT_EQ(f.substr(record + 106, 22), c.font + std::string(22 - c.font.size(), '\0'));
  }
  // The header reads: the name and 1Ah, width 0050h = 80, height 0019h = 25, a font of 10h = 16
  // lines, no flags. The length 11 must be passed, because a string made from the literal alone
  // would end at its first NUL.
  EXPECT_EQ(ToXBin(RowsWritten(25), sauce).substr(0, 11), std::string("XBIN\x1a\x50\x00\x19\x00\x10\x00", 11));
}

// The cursor goes to the row after the last one written, so 21 rows end with row 22. After 25 rows
// there is no row 26 to address, and a line end takes the place of the cursor move. An empty
// picture leaves the cursor at home.
TEST(SceneFormats, AnsiExportClearsTheScreenAndLeavesTheCursorBelowThePicture) {
  const struct {
    int rows;
    std::string end;  // the last bytes before the EOF character
  } cases[] = {{21, "\x1b[0m\x1b[22;1H"}, {24, "\x1b[0m\x1b[25;1H"}, {25, "\x1b[0m\r\n"}, {0, "\x1b[H\x1b[0m"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows);
    const std::string ans = ToAnsi(RowsWritten(c.rows), {});
    // Without comments the tail is 129 bytes, the EOF character and the 128-byte record. If the
    // default SauceFields ever held a comment, this would cut in the wrong place.
    const std::string body = ans.substr(0, ans.size() - 129);
    EXPECT_TRUE(body.starts_with("\x1b[0m\x1b[2J\x1b[H"));
    EXPECT_TRUE(body.ends_with(c.end)) << body.substr(body.size() - 12);
    EXPECT_EQ(KeepUnwritten(ImportAnsi(ans).picture, RowsWritten(c.rows)), RowsWritten(c.rows));
  }
}

TEST(SceneFormats, AnsiExportWritesNoControlByte) {
  Picture picture = RowsWritten(25);
  // Each code goes to the cell of the same number, 20h to cell 32 and FFh to cell 255, so a byte
  // lost on the way shifts what follows and is noticed. Attribute 8Fh has the blink bit set, which
  // takes the stream through more than the plain colours.
  for (int code = 0x20; code < 0x100; ++code) picture.cells[static_cast<std::size_t>(code)] = Cell{static_cast<std::uint8_t>(code), 0x8F};
  const std::string ans = ToAnsi(picture, {});
  // Past the line end that leaves the cursor below a picture of 25 rows.
  const std::string body = ans.substr(0, ans.size() - 129 - 2);
  EXPECT_EQ(ans.substr(body.size(), 2), "\r\n");
  // CR and LF count as faults here as well. The 25 rows are full, so the wrap after column 80 is
  // enough to reach the next one and the exporter has no need of a line end within the picture.
  for (std::size_t i = 0; i < body.size(); ++i) {
    const auto byte = static_cast<std::uint8_t>(body[i]);
    ASSERT_TRUE(byte >= 0x20 || byte == 0x1B) << "byte " << i;
  }
  // No KeepUnwritten is needed: the page is full, so the import has no unwritten cell to mistake
  // for a blank.
  EXPECT_EQ(ImportAnsi(ans).picture, picture);
}

// A reader that knows only what the simplest viewers do: glyphs, CR, LF, SGR (passed over),
// the screen cleared and the cursor placed; the line's end wraps at once, as on DOS, or with
// the next glyph, as in a terminal.
Picture SimplyRead(const std::string& ans, bool wrap_at_once) {
  // Cells that no glyph reaches stay unset, so the caller can tell a skipped cell from a space
  // that was written.
  Picture page;
  int row = 0, column = 0;
  bool pending = false;
  for (std::size_t i = 0; i < ans.size() && ans[i] != '\x1a'; ++i) {
    const auto byte = static_cast<std::uint8_t>(ans[i]);
    if (byte == 0x1B) {
      // An escape is taken to run up to the first H, J or m. The stream must hold no other kind:
      // one with another final letter would swallow text up to the next of these three, or leave
      // no end to index with.
      const std::size_t end = ans.find_first_of("HJm", i);
      if (ans[end] == 'H') {
        const std::string where = ans.substr(i + 2, end - i - 2);
        // Only the row is used. stoi stops at the semicolon, so "22;1" gives 22 and row index 21,
        // and the column is taken to be the first. An exporter that placed the cursor at another
        // column would be read wrongly here and the comparison would show it.
        row = where.empty() ? 0 : std::stoi(where) - 1;
        column = 0;
        pending = false;
      }
      i = end;
    } else if (byte == '\r') {
      column = 0, pending = false;
    } else if (byte == '\n') {
      ++row, pending = false;
    } else {
      // In the terminal's way of wrapping, the glyph after a full row is what moves the cursor
      // down. A CR, LF or cursor placement in between cancels the wait, which is why those
      // branches clear the flag.
      if (pending) column = 0, ++row, pending = false;
      if (row < kRows) page.cells[static_cast<std::size_t>(row * kColumns + column)] = Cell{byte, 0};
      if (++column == kColumns) {
        // The two ways differ after column 80: at once, the cursor is already on the next row;
        // otherwise it waits on column 80. A CR LF written after a full row would therefore move
        // one row further in the first case than in the second, and running both catches an
        // exporter that depends on either.
        if (wrap_at_once) column = 0, ++row; else column = kColumns - 1, pending = true;
      }
    }
  }
  return page;
}

TEST(SceneFormats, AnsiExportWritesRowsOneAfterAnotherAsTheEditorsDo) {
  // Rows left blank first, a short row, a full row before a short one and before a blank one,
  // and the full last rows of the sources.
  Picture layout;
  const auto write = [&](int row, int columns) {
    for (int column = 0; column < columns; ++column) layout.cells[static_cast<std::size_t>((row - 1) * kColumns + column)] = Cell{'#', 0x1E};
  };
  // Rows count from 1. Rows 1, 2 and 7 are left unwritten, and row 7 follows the full row 6, which
  // is the case where line ends alone cannot give the same result under both ways of wrapping.
  write(3, 10), write(4, 80), write(5, 1), write(6, 80), write(8, 80), write(9, 80), write(10, 40);
  std::vector<std::pair<std::string, Picture>> pictures = {{"layout", layout}};
  for (const char* name : kSources) pictures.emplace_back(name, ParseArt(ReadSource(name)));
  for (const auto& [name, picture] : pictures) {
    SCOPED_TRACE(name);
    Picture glyphs;  // where each glyph stands, whatever its colour
    // SimplyRead passes over colours and stores attribute 0, so the expected picture has to drop
    // its attributes too. Unset cells are left unset on both sides.
    for (std::size_t i = 0; i < kPageCells; ++i) {
      if (picture.cells[i]) glyphs.cells[i] = Cell{picture.cells[i]->ch, 0};
    }
    const std::string ans = ToAnsi(picture, {});
    for (const bool at_once : {true, false}) {
      SCOPED_TRACE(at_once ? "wrapping at once" : "wrapping with the next glyph");
      const Picture read = SimplyRead(ans, at_once);
      for (std::size_t i = 0; i < kPageCells; ++i) {
        ASSERT_EQ(read.cells[i], glyphs.cells[i]) << "column " << i % kColumns + 1 << ", row " << i / kColumns + 1;
      }
    }
    EXPECT_EQ(KeepUnwritten(ImportAnsi(ans).picture, picture), picture);
  }
  // The cursor placed only home, and past the blank row after a full one.
  const std::string ans = ToAnsi(layout, {});
  std::vector<std::string> placements;
  const std::regex cup("\x1b\\[[0-9;]*H");
  for (auto it = std::sregex_iterator(ans.begin(), ans.end(), cup); it != std::sregex_iterator(); ++it) placements.push_back(it->str());
  // After the full row 6 the cursor is on row 7 if it wraps at once and still on row 6 if it
  // waits. Line ends would carry that difference on to row 8, while ESC[8H lands in the same place
  // from both. Other rows need no placement, and a third entry here means the exporter has begun
  // to jump where the row order would do.
  EXPECT_EQ(placements, (std::vector<std::string>{"\x1b[H", "\x1b[8H"}));
}

// --- Refusals ---

std::string Bytes(std::initializer_list<int> bytes) {
  std::string s;
  // Values from 0 to 255 are narrowed to one char each. Appending them singly lets a NUL through,
  // where a string literal would be cut off at it.
  for (int b : bytes) s += static_cast<char>(b);
  return s;
}

// `file` with a record for `kind`, one of its bytes set to `value` (or none when `at` is 0).
std::string WithSauce(std::string file, SauceKind kind, std::size_t at = 0, std::string value = "") {
  std::string tail = SauceTail({"t", "a", "20261221", {}}, kind, static_cast<std::uint32_t>(file.size()), 25);
  // Offsets count from the start of the 128-byte record, which ends the file. The value replaces
  // as many bytes as it has, so the record keeps its length and later fields stay in place; a
  // longer value such as a font name at 106 fills several. By default the value is empty and
  // nothing changes. Example: 80 at offset 95 makes a BIN of 2 x 80 = 160 columns.
  tail.replace(tail.size() - 128 + at, value.size(), value);
  return file + tail;
}

std::string Ans(const std::string& body) { return WithSauce(body, SauceKind::kAnsi); }
// Width and height are 16-bit little-endian, so 80 becomes 50h 00h. The arguments are written
// unchecked, which lets the refusal cases build headers that no exporter here would write.
std::string XbHeader(int width, int height, int font_height, int flags) {
  return "XBIN\x1a" + Bytes({width & 0xFF, width >> 8, height & 0xFF, height >> 8, font_height, flags});
}
// One full page, 25 x 80 cells of two bytes. Glyph and attribute are both 07h, so a cut at an odd
// offset would still look like valid cells; cases that replace a cell must count in steps of two.
const std::string kCells(4000, '\x07');

// The fragments are looked for separately, in no order, and the one message must hold them all.
// That leaves the wording free to change while the place and the reason stay pinned.
struct Refusal {
  const char* name;
  std::function<Imported(std::string_view)> read;
  std::string file;
  std::vector<std::string> says;  // each must be in the message
};

// Positions come from the cells before them. In the iCE BIN, 2 x (2 x 80 + 6) = 332 bytes precede
// the bright one, which is row 3, column 7. The XBin of 3000 bytes has 1500 cells, 18 rows and 60
// cells, so it ends at row 19, column 61. The run past the end is 64 cells and then 17, one too
// many for 80, and the message names column 65, where that run starts. Several cases hold two
// faults and fix which one is reported.
const std::vector<Refusal> kRefusals = {
    {"a 160-column BIN", ImportBin, WithSauce(std::string(8000, '\x07'), SauceKind::kBinaryText, 95, Bytes({80})),
     {"160 columns wide"}},
    {"a BIN of another size", ImportBin, std::string(8000, '\x07'), {"8000 bytes"}},
    {"a BIN with iCE colours and a bright background", ImportBin,
     WithSauce(kCells.substr(0, 2 * (2 * 80 + 6)) + "x\x9f" + kCells.substr(2 * (2 * 80 + 7)), SauceKind::kBinaryText, 105,
               Bytes({0x0D})),
     {"row 3, column 7", "iCE colours (the SAUCE non-blink flag)", "turn iCE colours off in the editor"}},
    {"a BIN of 59 rows", ImportBin, std::string(59 * 160, '\x07'), {"9440 bytes of cells, 59 rows of 80 columns"}},
    {"a BIN of a row and a half", ImportBin, std::string(240, '\x07'), {"240 bytes", "not whole rows of 80 columns"}},
    {"an empty BIN", ImportBin, "", {"0 bytes"}},
    {"a BIN 90 columns wide", ImportBin, WithSauce(std::string(180, '\x07'), SauceKind::kBinaryText, 95, Bytes({45})),
     {"90 columns wide"}},
    {"a BIN in an Amiga font", ImportBin, WithSauce(kCells, SauceKind::kBinaryText, 106, std::string("Amiga Topaz 1\0", 14)),
     {"\"Amiga Topaz 1\"", "IBM VGA"}},
    {"a BIN whose record says ANSI", ImportBin, WithSauce(kCells, SauceKind::kBinaryText, 94, Bytes({1})), {"data type 1"}},
    {"a truncated SAUCE record", ImportBin, WithSauce(kCells, SauceKind::kBinaryText).substr(0, 4001 + 60), {"cut short", "60 of"}},
    {"an XBin with iCE colours and a bright background", ImportXBin,
     XbHeader(80, 1, 16, 0x08) + std::string(2 * 41, '\x07') + "x\xf0" + std::string(2 * 38, '\x07'),
     {"row 1, column 42", "attribute F0h", "iCE colours (the XBin non-blink flag)"}},
    {"an XBin with a palette", ImportXBin, XbHeader(80, 25, 16, 0x01) + std::string(48, '\0') + kCells, {"palette"}},
    {"an XBin with the PC's palette but one colour", ImportXBin,
     XbHeader(80, 25, 16, 0x01) + std::string(47, '\x15') + '\x3f' + kCells, {"palette"}},
    {"an XBin cut inside its palette", ImportXBin, XbHeader(80, 25, 16, 0x01) + std::string(20, '\0'), {"inside its palette"}},
    {"the height named before a palette of its own", ImportXBin,
     XbHeader(80, 26, 16, 0x01) + std::string(48, '\0') + kCells + std::string(158, '\0') + "x\x07",
     {"row 26, column 80", "below row 25"}},
    {"an XBin of 512 characters", ImportXBin, XbHeader(80, 25, 16, 0x10) + kCells, {"512 characters"}},
    {"an XBin 81 columns wide", ImportXBin, XbHeader(81, 25, 16, 0) + kCells, {"81 columns wide"}},
    {"an XBin 50 rows high", ImportXBin, XbHeader(80, 50, 16, 0) + kCells + kCells, {"row 26, column 1", "of 50 rows"}},
    {"an XBin taller than the page, one dark grey dot below it", ImportXBin,
     XbHeader(80, 26, 16, 0) + kCells + std::string(2 * 79, '\0') + "\xfa\x08", {"row 26, column 80", "below row 25"}},
    {"a BIN with a glyph in black on blue below the page", ImportBin,
     kCells + std::string(2 * 40, '\0') + "\xdb\x10" + std::string(2 * 39, '\0'), {"row 26, column 41"}},
    {"an XBin in an 8-row font", ImportXBin, XbHeader(80, 25, 8, 0) + kCells, {"8 rows high"}},
    {"an XBin cut short", ImportXBin, XbHeader(80, 25, 16, 0) + kCells.substr(0, 3000), {"ends at row 19, column 61"}},
    {"an XBin run past its end", ImportXBin, XbHeader(80, 1, 16, 0x04) + Bytes({0xFF, 'x', 7, 0xD0, 'y', 7}),
     {"run past", "row 1, column 65"}},
    {"no XBin header", ImportXBin, kCells, {"XBIN"}},
    {"iCE colours in ANSI, then a bright background", ImportAnsi, Ans("ab\x1b[?33h\r\ncd\x1b[5;47me"),
     {"iCE colours (ESC[?33h)", "row 2, column 3", "turn iCE colours off in the editor"}},
    {"an ANSI with iCE in its record and a bright background", ImportAnsi,
     WithSauce("a\x1b[5mb", SauceKind::kAnsi, 105, Bytes({0x01})), {"row 1, column 2", "the SAUCE non-blink flag"}},
    {"a row below the page cleared in colour", ImportAnsi, Ans("\x1b[25;1Hz\r\n\x1b[44m\x1b[K"), {"row 26", "cleared in colour"}},
    // Under iCE colours the blink bit is a bright background: dark grey below the page shows.
    {"an XBin under iCE colours, dark grey below the page", ImportXBin,
     XbHeader(80, 26, 16, 0x08) + kCells + std::string(2 * 79, '\0') + " \x80", {"row 26, column 80", "below row 25"}},
    {"a BIN under iCE colours, dark grey below the page", ImportBin,
     WithSauce(kCells + " \x80" + std::string(2 * 79, '\0'), SauceKind::kBinaryText, 105, Bytes({0x01})), {"row 26, column 1"}},
    {"an ANSI under iCE colours, dark grey below the page", ImportAnsi, Ans("\x1b[?33h\x1b[25;1Hz\r\n\x1b[5m "),
     {"row 26, column 1", "below row 25"}},
    {"an ANSI under iCE colours, a row below the page cleared in dark grey", ImportAnsi,
     WithSauce("\x1b[25;1Hz\r\n\x1b[5m\x1b[K", SauceKind::kAnsi, 105, Bytes({0x01})), {"row 26", "cleared in colour"}},
    {"a sixel picture, however long", ImportAnsi, Ans("ab\x1bP0;1;0q\"1;1;80;2000#0;2;0;0;0" + std::string(5000, '~') + "\x1b\\"),
     {"row 1, column 3", "sixel"}},
    {"a font load", ImportAnsi, Ans("\x1bP1;1;1;0;0;2;0;0{ @" + std::string(300, '?') + "\x1b\\x"), {"font load"}},
    {"a palette colour changed", ImportAnsi, Ans("\x1b]4;1;rgb:ff/00/00\x07x"), {"colour change (ESC ] 4)"}},
    {"a control string not ended", ImportAnsi, Ans("x\x1b_" + std::string(3000, 'a')), {"control string", "not ended"}},
    {"an ANSI in the VGA font of another code page", ImportAnsi, WithSauce("x", SauceKind::kAnsi, 106, std::string("IBM VGA 850\0", 12)),
     {"\"IBM VGA 850\"", "code page 850"}},
    {"an ANSI in the VGA font of a four-digit code page", ImportAnsi,
     WithSauce("x", SauceKind::kAnsi, 106, std::string("IBM VGA 1251\0", 13)), {"\"IBM VGA 1251\"", "code page 1251"}},
    {"a BIN in the EGA font", ImportBin, WithSauce(kCells, SauceKind::kBinaryText, 106, std::string("IBM EGA43\0", 10)),
     {"\"IBM EGA43\"", "IBM VGA font only"}},
    {"an ANSI in the EGA font of code page 437", ImportAnsi, WithSauce("x", SauceKind::kAnsi, 106, std::string("IBM EGA 437\0", 12)),
     {"\"IBM EGA 437\" (SAUCE): the program shows the IBM VGA font only"}},
    {"the height named before the control byte met first", ImportAnsi,
     Ans("\x1b[5;3H\x07\x1b[0;4m" + std::string(21, '\n') + "x"), {"row 26, column 1", "below row 25"}},
    {"the first fault named when the picture fits", ImportAnsi, Ans("\x1b[5;3H\x07\x1b[0;4mx"), {"07h", "row 5, column 3"}},
    {"a NUL", ImportAnsi, Ans(std::string("a\0", 2)), {"00h", "row 1, column 2"}},
    {"a backspace", ImportAnsi, Ans("ab\x08"), {"08h"}},
    {"a bell", ImportAnsi, Ans("\x07"), {"07h"}},
    {"wrap off, which the page cannot do", ImportAnsi, Ans("\x1b[7l"), {"ESC[7l"}},
    {"a true-colour SGR", ImportAnsi, Ans("\x1b[38;2;255;0;0mx"), {"true-colour", "ESC[38;2;255;0;0m"}},
    {"a 256-colour SGR", ImportAnsi, Ans("\r\n\x1b[48;5;200mx"), {"256-colour", "row 2, column 1"}},
    {"a true-colour code of PabloDraw's", ImportAnsi, Ans("\x1b[1;255;0;0t"), {"true-colour"}},
    {"an SGR the PC cannot show", ImportAnsi, Ans("\x1b[0;4m"), {"SGR 4"}},
    {"a font selection", ImportAnsi, Ans("\x1b[0;5 D"), {"font selection"}},
    {"an ANSI in an Amiga font", ImportAnsi, WithSauce("x", SauceKind::kAnsi, 106, std::string("Amiga Topaz 1\0", 14)),
     {"Amiga Topaz 1"}},
    {"an ANSI 132 columns wide", ImportAnsi, WithSauce("x", SauceKind::kAnsi, 96, Bytes({132, 0})), {"132 columns wide"}},
    {"an escape not ended", ImportAnsi, Ans("abc\x1b[1;3"), {"not ended", "byte 3"}},
    {"an escape at the very end", ImportAnsi, "abc\x1b", {"not ended"}},
    {"an escape cut by the end of file", ImportAnsi, Ans("abc\x1b[1\x1a"), {"not ended"}},
    {"ESC without [", ImportAnsi, Ans("\x1b" "7"), {"ESC without ["}},
    {"an escape the importer does not read", ImportAnsi, Ans("\x1b[6n"), {"ESC[6n"}},
    {"a glyph below row 25", ImportAnsi, Ans("\x1b[25;80Hab"), {"below row 25", "row 26, column 1"}},
    {"a raw control byte", ImportAnsi, Ans("\x1b[3;7H\t"), {"09h", "row 3, column 7"}},
    {"an escape of a thousand bytes", ImportAnsi, Ans("\x1b[" + std::string(1000, '1') + "m"), {"longer than 64"}},
};

// Only ArtError counts as a refusal: another exception leaves the loop and fails the test.
// ADD_FAILURE is reached when the reader returns normally, and it does not stop the cases that
// follow.
TEST(SceneImport, RefusesWhatTheProgramCannotShowAndSaysWhere) {
  for (const auto& c : kRefusals) {
    SCOPED_TRACE(c.name);
    try {
      c.read(c.file);
      ADD_FAILURE() << "not refused";
    } catch (const ArtError& error) {
      for (const auto& part : c.says) EXPECT_NE(std::string(error.what()).find(part), std::string::npos) << error.what();
    }
  }
}

TEST(SceneExport, RefusesWhatAFormatCannotCarry) {
  Picture control = RowsWritten(5);
  control.cells[2 * kColumns + 6] = Cell{0x1A, 0x07};
  Picture tab = RowsWritten(1);
  tab.cells[kColumns - 1] = Cell{0x09, 0x07};
  // Each export is wrapped in a function so that it runs inside the try below and not while the
  // table is being built. The lengths are one past the limit: 36 characters for a title of 35, 65
  // for a comment line of 64.
  const struct {
    const char* name;
    std::function<void()> write;
    std::string says;
  } cases[] = {
      {"the end of file in .ANS", [&] { ToAnsi(control, {}); }, "row 3, column 7: the control glyph 1Ah"},
      {"a tab in .ANS", [&] { ToAnsi(tab, {}); }, "row 1, column 80: the control glyph 09h"},
      {"a title of 36 characters", [] { ToAnsi({}, {std::string(36, 'x'), "", "", {}}); }, "the title: 36 characters"},
      {"an author outside code page 437", [] { ToBinaryText({}, {"", "\xE2\x82\xAC", "", {}}); }, "code page 437"},
      {"a comment of 65 characters", [] { ToXBin({}, {"", "", "", {std::string(65, 'c')}}); }, "a comment: 65"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.write();
      ADD_FAILURE() << "not refused";
    } catch (const ArtError& error) {
      EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
    }
  }
  // The control glyph goes out whole as .BIN and .XB.
  EXPECT_EQ(ImportBin(ToBinaryText(control, {})).picture.cells[2 * kColumns + 6], (Cell{0x1A, 0x07}));
  // Cell 2 x 80 + 6 is row 3, column 7, the one .ANS refused above. In .BIN and .XB a cell has a
  // fixed place, so 1Ah is just a glyph code there and cannot end the file early.
  EXPECT_EQ(ImportXBin(ToXBin(control, {})).picture.cells[2 * kColumns + 6], (Cell{0x1A, 0x07}));
}

TEST(SauceLines, ReadBackWhatTheyWriteAndRefuseWhatDoesNotFit) {
  // The title has letters outside ASCII that code page 437 does hold. The empty comment and the
  // indented one check that a comment line is neither dropped nor trimmed at its start.
  const SauceFields fields{"Tôvask: ☺ and ▓", "kestrel", "19961231", {"one", "", "  indented"}};
  EXPECT_EQ(ReadSauceLines("# a picture\n" + SauceLines(fields) + "glyphs\n"), fields);
  // One space after the colon belongs to the syntax and the others to the value, so three spaces
  // leave two. Blanks at the end go, and the CR with them.
  EXPECT_EQ(ReadSauceLines("# sauce-title:   spaced  \r\n").title, "  spaced");
  // One fault per text: a title of 36 characters, a letter code page 437 lacks, a date with
  // dashes, a month 13, a misspelt key, and a key given twice. The misspelt key has to be refused
  // and not taken for an ordinary note, or the field would be lost without a word.
  for (const char* bad : {"# sauce-title: 123456789012345678901234567890123456\n", "# sauce-author: €\n",
                          "# sauce-date: 1996-12-31\n", "# sauce-date: 19961331\n", "# sauce-titel: x\n",
                          "# sauce-title: a\n# sauce-title: b\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(ReadSauceLines(std::string("# first\n") + bad), ArtError);
  }
}

// --- Reading ANSI ---

struct Expect {
  // Columns and rows count from 1, as in the ANSI cursor commands. The text fills successive cells
  // and runs on into the next row, so 80 x 24 blanks from column 1 of row 2 reach the end of the
  // page. Where two entries overlap, the later one wins.
  int column;
  int row;
  std::string text;
  std::uint8_t attr;
};

struct AnsiCase {
  const char* name;
  std::string ans;
  std::vector<Expect> cells;  // every other cell is the cleared blank
};

// Attributes are in the PC's order, which swaps ANSI's red and blue bits. Red, SGR 31, is 4 there,
// and bold adds 8: 0Ch. Blink 80h, blue background 10h and green 2 make 92h. For SGR 7, bold
// yellow on red is 4Eh; swapping the colours but leaving bold on the letters gives 6Ch. In the EL
// case the cursor stands on column 3 after the move back by 4, so ESC[K clears columns 3 to 6 and
// ESC[1K columns 1 to 3, its own included.
const std::vector<AnsiCase> kAnsiCases = {
    {"plain text from the top left", "ab", {{1, 1, "ab", 0x07}}},
    {"CR LF starts the next row", "a\r\nb\nc", {{1, 1, "a", 0x07}, {1, 2, "b", 0x07}, {1, 3, "c", 0x07}}},
    {"the wrap after column 80 comes at once", std::string(80, 'w') + "x\r\ny",
     {{1, 1, std::string(80, 'w'), 0x07}, {1, 2, "x", 0x07}, {1, 3, "y", 0x07}}},
    {"CUP and its defaults", "\x1b[3;5Ha\x1b[Hb\x1b[2fc\x1b[;9Hd",
     {{1, 1, "b", 0x07}, {9, 1, "d", 0x07}, {1, 2, "c", 0x07}, {5, 3, "a", 0x07}}},
    {"CUP beyond the page stops at its edge", "\x1b[99;99Ha", {{80, 25, "a", 0x07}}},
    {"CUF, CUB, CUU and CUD, each held at the edge", "\x1b[5C1\x1b[3D2\x1b[2B3\x1b[A4\x1b[99C5\x1b[99D6\x1b[99A7",
     {{2, 1, "7", 0x07}, {4, 1, "2", 0x07}, {6, 1, "1", 0x07}, {6, 2, "4", 0x07}, {80, 2, "5", 0x07}, {1, 3, "6", 0x07},
      {5, 3, "3", 0x07}}},
    {"saving and restoring the cursor", "\x1b[2;3Ha\x1b[s\x1b[5;5Hb\x1b[uc", {{3, 2, "ac", 0x07}, {5, 5, "b", 0x07}}},
    {"SGR colours in ANSI order, bold and blink", "\x1b[1;31ma\x1b[0;5;44;32mb\x1b[22;25;36mc",
     {{1, 1, "a", 0x0C}, {2, 1, "b", 0x92}, {3, 1, "c", 0x13}}},
    {"SGR 7 swaps the colours, bold stays on the letters", "\x1b[1;33;41;7ma\x1b[27mb",
     {{1, 1, "a", 0x6C}, {2, 1, "b", 0x4E}}},
    {"an empty SGR resets", "\x1b[1;32ma\x1b[mb\x1b[;34mc", {{1, 1, "a", 0x0A}, {2, 1, "b", 0x07}, {3, 1, "c", 0x01}}},
    {"ED 2 clears in the colour of the moment and goes home", "abc\x1b[44m\x1b[2Jd",
     {{1, 1, "d", 0x17}, {2, 1, std::string(79, ' '), 0x17}, {1, 2, std::string(80 * 24, ' '), 0x17}}},
    {"EL clears to the row's end, its start or all of it",
     "abcdef\x1b[4D\x1b[K\r\nghijkl\x1b[4D\x1b[1K\r\nmn\x1b[2K",
     {{1, 1, "ab", 0x07}, {1, 2, "   ", 0x07}, {4, 2, "jkl", 0x07}}},
    {"the file ends at 1Ah", "ab\x1a" "cd", {{1, 1, "ab", 0x07}}},
    {"modes the page keeps anyway are passed over", "\x1b[?7h\x1b[?25l\x1b[?33lab", {{1, 1, "ab", 0x07}}},
    {"moves below the page are fine while nothing is written there", "\x1b[25;1Hz\r\n\r\n\r\n", {{1, 25, "z", 0x07}}},
};

TEST(SceneImport, ReadsTheAnsiTheEditorsWrite) {
  for (const auto& c : kAnsiCases) {
    SCOPED_TRACE(c.name);
    Picture expected;
    expected.cells.fill(Cell{});
    for (const auto& e : c.cells) {
      for (std::size_t i = 0; i < e.text.size(); ++i) {
        // Column 5 of row 3 becomes (3 - 1) x 80 + 5 - 1 = cell 164. Nothing checks the end of the
        // page, so an entry must fit on it.
        expected.cells[static_cast<std::size_t>((e.row - 1) * kColumns + e.column - 1) + i] =
            Cell{static_cast<std::uint8_t>(e.text[i]), e.attr};
      }
    }
    const Imported imported = ImportAnsi(c.ans);
    EXPECT_FALSE(imported.sauce.has_value());
    for (std::size_t i = 0; i < kPageCells; ++i) {
      ASSERT_EQ(imported.picture.cells[i], expected.cells[i]) << "column " << i % kColumns + 1 << ", row " << i / kColumns + 1;
    }
  }
}

TEST(SceneImport, AnsiEndsWhereItsRecordSaysIfThatComesFirst) {
  const auto with_size = [](std::uint32_t size) {
    std::string file = WithSauce("abcd", SauceKind::kAnsi);
    // Offset 90 of the record holds the data size, four bytes with the lowest first. The stream
    // itself stays at four letters, so the field can be made to disagree with it.
    for (int i = 0; i < 4; ++i) file[file.size() - 128 + 90 + static_cast<std::size_t>(i)] = static_cast<char>(size >> (8 * i));
    return ImportAnsi(file).picture;
  };
  const auto shown = [](const Picture& p) { return std::string{static_cast<char>(p.cells[0]->ch), static_cast<char>(p.cells[3]->ch)}; };
  // Cells 1 and 4 are enough to tell where reading stopped. A size of 2 ends after "ab" and leaves
  // cell 4 blank, while 0 is taken as no size given and the stream is read up to its EOF
  // character.
  EXPECT_EQ(shown(with_size(2)), "a ");
  EXPECT_EQ(shown(with_size(0)), "ad");
  EXPECT_EQ(shown(with_size(5)), "ad");  // one past the EOF character, as some editors count
}

TEST(SceneImport, TakesAnXBinPaletteThatIsThePcsOwn) {
  const std::string vga_palette = Bytes({0, 0, 0, 0, 0, 42, 0, 42, 0, 0, 42, 42, 42, 0, 0, 42, 0, 42, 42, 21, 0, 42, 42, 42,
                                         21, 21, 21, 21, 21, 63, 21, 63, 21, 21, 63, 63, 63, 21, 21, 63, 21, 63, 63, 63, 21,
                                         63, 63, 63});
  std::string cells = kCells;
  // A marked first cell proves that the cells are read from behind the palette. If the palette's
  // bytes were taken for cells, cell 1 would not be a 'p'.
  cells[0] = 'p';
  EXPECT_EQ(ImportXBin(XbHeader(80, 25, 16, 0x01) + vga_palette + cells).picture.cells[0], (Cell{'p', 0x07}));
}

TEST(SceneImport, ReadsCompressedXBinRunsAcrossRows) {
  // Two rows: 3 plain cells, 64 and 6 of one character in changing colours, 5 of one colour
  // with changing characters, then one cell 82 times, over the row's end.
  std::string data = XbHeader(80, 2, 16, 0x04) + Bytes({0x02, 'a', 0x01, 'b', 0x02, 'c', 0x03});
  // The upper two bits of a count byte give the kind of run and the lower six its length less one.
  // 40h | 63 is 64 cells of one character, followed by 64 attributes; 80h shares the attribute,
  // C0h shares both, and 00h shares nothing.
  data += Bytes({0x40 | 63, 0xDB});
  for (int i = 0; i < 64; ++i) data += static_cast<char>(i);
  data += Bytes({0x40 | 5, 0xB0, 1, 2, 3, 4, 5, 6});
  data += Bytes({0x80 | 4, 0x1E, 'v', 'w', 'x', 'y', 'z'});
  // The first row has 3 + 64 + 6 + 5 = 78 cells so far. This run of 64 starts at column 79,
  // crosses into row 2 and ends at column 62 there; the last 18 cells fill it to column 80.
  // Together that is 160 cells, the two rows the header promises.
  data += Bytes({0xC0 | 63, 0, 0x70}) + Bytes({0xC0 | 17, ' ', 0x70});
  const Picture picture = ImportXBin(data).picture;
  const auto at = [&](int column, int row) { return *picture.cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)]; };
  EXPECT_EQ(at(1, 1), (Cell{'a', 1}));
  EXPECT_EQ(at(3, 1), (Cell{'c', 3}));
  EXPECT_EQ(at(4, 1), (Cell{0xDB, 0}));
  EXPECT_EQ(at(67, 1), (Cell{0xDB, 63}));
  EXPECT_EQ(at(68, 1), (Cell{0xB0, 1}));
  EXPECT_EQ(at(73, 1), (Cell{0xB0, 6}));
  EXPECT_EQ(at(74, 1), (Cell{'v', 0x1E}));
  EXPECT_EQ(at(78, 1), (Cell{'z', 0x1E}));
  EXPECT_EQ(at(79, 1), (Cell{' ', 0x70}));  // a NUL comes in as a space
  EXPECT_EQ(at(80, 2), (Cell{' ', 0x70}));
  EXPECT_EQ(at(1, 3), Cell{});  // rows the file leaves out are blank
}

// --- What the page can show is taken ---

// Rows of 40 cells: the letters of `text` in grey, the rest blank.
std::string BinRow(const std::string& text, int width) {
  // The result is 2 x width bytes whatever the text: a shorter text is filled up with blanks, a
  // longer one is cut. BinRow("", 38) is thus 76 bytes, leaving room for two more cells in a row
  // of 40.
  std::string row;
  for (int i = 0; i < width; ++i) {
    row += i < static_cast<int>(text.size()) ? text[static_cast<std::size_t>(i)] : ' ';
    row += '\x07';
  }
  return row;
}

// Gives the control codes that an .ANS may hold raw because they are drawn as glyphs. Both the
// import and the export test use this set, so the two sides are held to the same rule.
std::string DrawnControls() {
  std::string glyphs;
  for (int code = 1; code < 0x20; ++code) {
    // Left out are 07h to 0Ah, 0Dh, 1Ah and 1Bh, which act on the stream or are refused by the
    // importer; NUL is skipped by starting at 1. That leaves 24 codes.
    if (code < 7 || code == 0x0B || code == 0x0C || (code >= 0x0E && code != 0x1A && code != 0x1B)) {
      glyphs += static_cast<char>(code);
    }
  }
  return glyphs;
}

// Compressed XBin cells: `cells` of one character in one colour.
std::string XbRuns(int cells, int ch, int attr) {
  std::string runs;
  // A count byte can express 64 cells at most, so longer stretches are split: 1200 cells become 18
  // runs of 64 and one of 48. Row ends are ignored, which the reader allows.
  for (; cells > 0; cells -= 64) runs += Bytes({0xC0 | (std::min(cells, 64) - 1), ch, attr});
  return runs;
}

// These are the counterpart to the refusals: files close to a refused one that must pass. The
// warning comes last with a default, so entries that expect none can leave it out.
struct TakenCase {
  const char* name;
  std::function<Imported(std::string_view)> read;
  std::string file;
  std::vector<Expect> cells;  // every other cell is the cleared blank
  std::string warning = {};   // in the one warning given, or none when empty
};

// Some traces. After the line end of row 25 the cursor is on row 26; one up and two right puts it
// on row 25, column 3, so CD follows AB. For SGR 39 and 49, brown on blue is 16h, the default
// letters make it 17h, the default background 07h, and bold 0Fh. The 40-column BIN has 80 bytes a
// row, so the two red-yellow cells after 40 + 38 others fall on columns 39 and 40 of row 2.
const std::vector<TakenCase> kTaken = {
    {"a BIN with the iCE flag and no bright background", ImportBin,
     WithSauce(BinRow("blink", 80) + kCells.substr(160), SauceKind::kBinaryText, 105, Bytes({0x0D})),
     {{1, 1, "blink", 0x07}, {6, 1, std::string(75, ' '), 0x07}, {1, 2, std::string(24 * 80, '\x07'), 0x07}}},
    {"an XBin with the non-blink flag and no bright background", ImportXBin,
     XbHeader(80, 1, 16, 0x08) + BinRow("dark", 80), {{1, 1, "dark", 0x07}}},
    {"an ANSI with ESC[?33h and no bright background", ImportAnsi, Ans("\x1b[?33h\x1b[1;44mice"), {{1, 1, "ice", 0x1F}}},
    {"an ANSI with the iCE flag in its record and no bright background", ImportAnsi,
     WithSauce("\x1b[1;31mok", SauceKind::kAnsi, 105, Bytes({0x01})), {{1, 1, "ok", 0x0C}}},
    {"a move up after the line end of row 25 counts from row 26", ImportAnsi, Ans("\x1b[25;1HAB\r\n\x1b[A\x1b[2CCD"),
     {{1, 25, "ABCD", 0x07}}},
    {"a move down below the page stays there", ImportAnsi, Ans("\x1b[25;1Hx\r\n\x1b[B\x1b[Ay"), {{1, 25, "y", 0x07}}},
    {"the control glyphs DOS draws", ImportAnsi, Ans("\x1b[1;32m" + DrawnControls()), {{1, 1, DrawnControls(), 0x0A}}},
    {"ANSI.SYS's wrap on, in both its forms", ImportAnsi, Ans("\x1b[7h\x1b[=7hab"), {{1, 1, "ab", 0x07}}},
    {"SGR 39 and 49: the default grey and black", ImportAnsi, Ans("\x1b[33;44mA\x1b[39mB\x1b[49mC\x1b[1;39mD"),
     {{1, 1, "A", 0x16}, {2, 1, "B", 0x17}, {3, 1, "C", 0x07}, {4, 1, "D", 0x0F}}},
    {"a BIN of 24 rows with no record", ImportBin, BinRow("top", 80) + std::string(22 * 160, '\x07') + BinRow("24th", 80),
     {{1, 1, "top", 0x07}, {4, 1, std::string(77, ' '), 0x07}, {1, 2, std::string(22 * 80, '\x07'), 0x07},
      {1, 24, "24th", 0x07}}},
    {"a BIN 40 columns wide stands at the left", ImportBin,
     WithSauce(BinRow("left", 40) + BinRow("", 38) + "r\x0er\x0e", SauceKind::kBinaryText, 95, Bytes({20})),
     {{1, 1, "left", 0x07}, {39, 2, "rr", 0x0E}}},
    {"an XBin 40 columns wide stands at the left", ImportXBin, XbHeader(40, 2, 16, 0) + BinRow("", 40) + BinRow("x", 40),
     {{1, 2, "x", 0x07}}},
    {"an ANSI 75 columns wide wraps there and stands at the left", ImportAnsi,
     WithSauce(std::string(76, 'w'), SauceKind::kAnsi, 96, Bytes({75, 0})),
     {{1, 1, std::string(75, 'w'), 0x07}, {1, 2, "w", 0x07}}},
    {"a SAUCE date that is not one is left out", ImportAnsi, WithSauce("x", SauceKind::kAnsi, 82, "19960000"),
     {{1, 1, "x", 0x07}}, "\"19960000\" is not a date"},
    {"comment lines counted but missing are left out", ImportAnsi, WithSauce("x", SauceKind::kAnsi, 104, Bytes({3})),
     {{1, 1, "x", 0x07}}, "3 comment lines"},
    // Rows past the page with nothing to see in them: the picture only looks taller.
    {"an ANSI whose record counts blank rows past the page", ImportAnsi, WithSauce("x", SauceKind::kAnsi, 98, Bytes({30, 0})),
     {{1, 1, "x", 0x07}}, "rows 26 to 30 (the SAUCE record's 30 lines)"},
    {"an ANSI with blanks and black on black below the page", ImportAnsi,
     Ans("\x1b[25;1Hz\r\n   \x1b[30m\xdb\xdb\r\n\x1b[K\x1b[2;5H\x1b[1;37my"),
     {{5, 2, "y", 0x0F}, {1, 25, "z", 0x07}}, "rows 26 to 27 (written with blanks)"},
    {"a BIN of 27 rows, the last two blank", ImportBin, BinRow("top", 80) + std::string(24 * 160, '\x07') + BinRow("", 80) +
     std::string(160, '\0'),
     {{1, 1, "top", 0x07}, {4, 1, std::string(77, ' '), 0x07}, {1, 2, std::string(24 * 80, '\x07'), 0x07}},
     "rows 26 to 27 (the file's cells)"},
    {"an XBin of 40 rows, those past 25 in black on black", ImportXBin,
     XbHeader(80, 40, 16, 0x04) + Bytes({0x02, 'a', 0x01, 'b', 0x02, 'c', 0x03}) + XbRuns(25 * 80 - 3, ' ', 0x07) +
         XbRuns(15 * 80, 0xDB, 0x00),
     {{1, 1, "a", 0x01}, {2, 1, "b", 0x02}, {3, 1, "c", 0x03}, {4, 1, std::string(77, ' '), 0x07},
      {1, 2, std::string(24 * 80, ' '), 0x07}},
     "rows 26 to 40 (XBin header)"},
    // The VGA's glyphs at every size SAUCE names them.
    {"an ANSI in IBM VGA25G, the VGA's 8x19 glyphs", ImportAnsi, WithSauce("x", SauceKind::kAnsi, 106, std::string("IBM VGA25G\0", 11)),
     {{1, 1, "x", 0x07}}},
    {"a BIN in IBM VGA50 437", ImportBin, WithSauce(BinRow("x", 80), SauceKind::kBinaryText, 106, std::string("IBM VGA50 437\0", 14)),
     {{1, 1, "x", 0x07}, {2, 1, std::string(79, ' '), 0x07}}},
    // Control strings are passed over whole: their bytes are neither glyphs nor rows.
    {"a macro, a window title and an APC passed over", ImportAnsi,
     Ans("a\x1bP1;0;0!z" + std::string(3000, 'm') + "\x1b\\b\x1b]2;" + std::string(2000, 't') + "\x07" "c\x1b_" +
         std::string(2000, '\n') + "\x1b\\d\x1b^pm\x1b\\\x1bXsos\x1b[1me"),
     {{1, 1, "abcd", 0x07}, {5, 1, "e", 0x0F}}},
    {"a string broken off by an escape", ImportAnsi, Ans("a\x1b]0;title\x1b[1mb"), {{1, 1, "a", 0x07}, {2, 1, "b", 0x0F}}},
};

Picture Expected(const std::vector<Expect>& cells) {
  Picture expected;
  // The importers return a page without unwritten cells, so the expected one starts filled with
  // blanks and not with unset cells, which would compare unequal.
  expected.cells.fill(Cell{});
  for (const auto& e : cells) {
    for (std::size_t i = 0; i < e.text.size(); ++i) {
      expected.cells[static_cast<std::size_t>((e.row - 1) * kColumns + e.column - 1) + i] =
          Cell{static_cast<std::uint8_t>(e.text[i]), e.attr};
    }
  }
  return expected;
}

void ExpectPage(const Picture& picture, const Picture& expected) {
  for (std::size_t i = 0; i < kPageCells; ++i) {
    // The assertion ends this function at the first difference but not the test that called it.
    // One misplaced glyph would otherwise report a failure for each cell after it.
    ASSERT_EQ(picture.cells[i], expected.cells[i]) << "column " << i % kColumns + 1 << ", row " << i / kColumns + 1;
  }
}

TEST(SceneImport, TakesWhatThePageCanShow) {
  for (const auto& c : kTaken) {
    SCOPED_TRACE(c.name);
    Imported imported;
    try {
      imported = c.read(c.file);
    } catch (const ArtError& error) {
      ADD_FAILURE() << "refused: " << error.what();
      // After a refusal there is no picture to look at, so the case ends here; comparing the empty
      // Imported would only bury the message under cell differences.
      continue;
    }
    ExpectPage(imported.picture, Expected(c.cells));
    if (c.warning.empty()) {
      EXPECT_TRUE(imported.warnings.empty());
    } else {
      ASSERT_EQ(imported.warnings.size(), 1u);
      EXPECT_NE(imported.warnings[0].find(c.warning), std::string::npos) << imported.warnings[0];
      // Not each warning comes with a record: the BIN of 27 rows and the XBin of 40 have none.
      // Where WithSauce supplied one, its title "t" must survive, so a bad field costs that field
      // and not the whole record.
      if (imported.sauce) {
        EXPECT_TRUE(imported.sauce->date.empty() || imported.sauce->comments.empty());
        EXPECT_EQ(imported.sauce->title, "t");  // the rest of the record is kept
      }
    }
  }
}

#ifdef DRAVAPP_VGA_FONT_AT_HAND
// An XBin carrying a font: the picture uses ░, A and B unless told otherwise.
std::string XBinWithFont(const std::array<std::uint8_t, 4096>& font, const std::string& text = "\xb0" "AB") {
  // Flag 02h announces the font, which stands between header and cells: 256 glyphs of 16 lines,
  // 4096 bytes. The rest of the row is filled with spaces, so the space's glyph is in use as well
  // and is checked like the others.
  return XbHeader(80, 1, 16, 0x02) + std::string(font.begin(), font.end()) + BinRow(text, 80);
}

std::array<std::uint8_t, 4096> VgaFont() {
  std::array<std::uint8_t, 4096> font{};
  std::copy(kVgaFont.begin(), kVgaFont.end(), font.begin());
  return font;
}

TEST(SceneImport, TakesAnXBinWhoseFontIsTheVgas) {
  EXPECT_EQ(ImportXBin(XBinWithFont(VgaFont())).picture.cells[1], (Cell{'A', 0x07}));
  // The IBM VGA font the editors embed draws some letters otherwise (a slab-serif M, a dotted
  // zero, a rounder f): those drawings pass, and so does every glyph the picture does not use
  // changed.
  std::array<std::uint8_t, 4096> ibm = VgaFont();
  // A glyph's 16 lines start at its code times 16. Only the glyphs in the table are replaced; the
  // rest stay as the program's font has them.
  for (const auto& glyph : kIbmVgaGlyphs) std::copy(glyph.lines.begin(), glyph.lines.end(), ibm.begin() + glyph.code * 16);
  EXPECT_NO_THROW(ImportXBin(XBinWithFont(ibm, "\xb0" "M0fvAB")));
  for (int glyph = 0; glyph < 256; ++glyph) {
    if (glyph != 0xB0 && glyph != 'A' && glyph != 'B' && glyph != ' ') ibm[static_cast<std::size_t>(glyph) * 16 + 7] ^= 0x81;
  }
  EXPECT_NO_THROW(ImportXBin(XBinWithFont(ibm)));

  // Letters drawn as others, a few dots apart: g as q, v as w.
  for (const auto& [drawn, as] : {std::pair{'g', 'q'}, std::pair{'v', 'w'}}) {
    std::array<std::uint8_t, 4096> font = VgaFont();
    // The 16 lines of one letter are copied over another, so the font holds a well-formed glyph in
    // the wrong place. Accepting known redrawings must not stretch to a letter that reads as a
    // different one.
    std::copy_n(font.begin() + as * 16, 16, font.begin() + drawn * 16);
    try {
      ImportXBin(XBinWithFont(font, std::string("\xb0") + drawn));
      ADD_FAILURE() << drawn << " drawn as " << as << " was taken";
    } catch (const ArtError& error) {
      EXPECT_NE(std::string(error.what()).find("row 1, column 2: the glyph " + HexByte(static_cast<std::uint8_t>(drawn))),
                std::string::npos) << error.what();
    }
  }

  const struct {
    const char* name;
    std::size_t at;  // the first byte of the font changed
    std::size_t lines;
    std::uint8_t flip;
    std::string says;
  } refused[] = {
      {"a shade one dot off", 0xB0 * 16 + 3, 1, 0x01, "row 1, column 1: the glyph B0h"},
      {"a letter one dot off", 'A' * 16 + 12, 1, 0x01, "row 1, column 2: the glyph 41h"},
      {"a letter redrawn", 'B' * 16, 16, 0xFF, "row 1, column 3: the glyph 42h"},
      {"a blank with a dot", ' ' * 16 + 8, 1, 0x10, "row 1, column 4: the glyph 20h"},
  };
  for (const auto& r : refused) {
    SCOPED_TRACE(r.name);
    std::array<std::uint8_t, 4096> font = VgaFont();
    // XOR makes sure the line differs from the real font whatever dots it had. VgaFont hands out a
    // new copy for each case, so earlier damage does not carry over.
    for (std::size_t line = 0; line < r.lines; ++line) font[r.at + line] ^= r.flip;
    try {
      ImportXBin(XBinWithFont(font));
      ADD_FAILURE() << "not refused";
    } catch (const ArtError& error) {
      EXPECT_NE(std::string(error.what()).find(r.says), std::string::npos) << error.what();
      EXPECT_NE(std::string(error.what()).find("without the font"), std::string::npos) << error.what();
    }
  }
}
#endif

TEST(SceneExport, AnsiCarriesTheControlGlyphsTheViewersDrawAndSaysSo) {
  Picture picture = RowsWritten(3);
  const std::string glyphs = DrawnControls();
  for (std::size_t i = 0; i < glyphs.size(); ++i) {
    // Cell 80 + 50 is row 2, column 51. The 24 glyphs end at column 74 and share one colour, so
    // neither a row's end nor a colour change breaks them up in the stream, and the search for the
    // whole string can succeed.
    picture.cells[kColumns + 50 + i] = Cell{static_cast<std::uint8_t>(glyphs[i]), 0x1B};
  }
  const std::string ans = ToAnsi(picture, {});
  EXPECT_NE(ans.find(glyphs), std::string::npos);  // raw, as the editors write them
  EXPECT_EQ(KeepUnwritten(ImportAnsi(ans).picture, picture), picture);
  const std::vector<std::string> warnings = AnsiWarnings(picture);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find(std::to_string(glyphs.size()) + " control glyphs (the first at row 2, column 51)"),
            std::string::npos) << warnings[0];
  EXPECT_NE(warnings[0].find("terminal"), std::string::npos) << warnings[0];
  for (const char* name : kSources) EXPECT_TRUE(AnsiWarnings(ParseArt(ReadSource(name))).empty()) << name;
}

// --- Writing sources ---

TEST(WriteArt, KeepsTheSourceItReplacesAndChangesOnlyWhatChanged) {
  // CR LF line ends, notes after rows, lowercase digits and repeats, no SAUCE lines yet.
  std::string previous = "# a picture\r\n# drawn by hand\r\n\r\nglyphs\r\n";
  // Builds one section of 25 rows, with the first and last given separately. The note after the
  // closing bar differs from row to row, so a note lost or moved by WriteArt shows in the
  // comparison.
  const auto rows = [&](const std::string& first, const std::string& rest, const std::string& last) {
    for (int row = 1; row <= kRows; ++row) {
      previous += "|" + (row == 1 ? first : row == kRows ? last : rest) + "| note " + std::to_string(row) + "\r\n";
    }
  };
  rows("Hi" + std::string(78, ' '), std::string(80, ' '), std::string(80, ' '));
  previous += "\r\nforeground\r\n";
  rows("a..7" + std::string(76, '7'), std::string(80, '.'), std::string(70, '.') + std::string(10, '-'));
  previous += "background\r\n";
  rows("0" + std::string(79, '.'), std::string(80, '.'), std::string(70, '.') + std::string(10, '-'));

  Picture picture = ParseArt(previous);
  // The position found must equal the length of the two notes, which places the new lines straight
  // after them and before the blank line. Empty fields still get their lines, and these take over
  // the source's CR LF.
  EXPECT_EQ(WriteArt(picture, {}, previous).find("# sauce-title:\r\n# sauce-author:\r\n# sauce-date:\r\n\r\nglyphs"),
            std::string("# a picture\r\n# drawn by hand\r\n").size());

  picture.cells[1]->attr = 0x0C;  // row 1, column 2: light red where it was light green
  std::string expected = previous;
  // A dot repeats the digit to its left. Column 3 stood for the "a" of column 1 through column 2;
  // with column 2 now C it would read as C, so it has to be spelled out. The untouched "a" keeps
  // its lowercase, while new digits are written in uppercase.
  expected.replace(expected.find("|a..7"), 5, "|aCA7");  // the repeat after it now needs its digit
  expected.insert(expected.find("\r\nglyphs"), "# sauce-title: T\r\n# sauce-author: A\r\n# sauce-date: 20261221\r\n");
  EXPECT_EQ(WriteArt(picture, {"T", "A", "20261221", {}}, previous), expected);
}

// --- Unwritten cells ---

TEST(SceneImport, KeepsUnwrittenOnlyWhereNothingIsDrawn) {
  // The template has row 1 whole and row 2 up to column 70. The drawing below has a blank in each
  // cell, as an import gives, plus three cells with something to see: one in the written part, one
  // in the gap and one far below the template's rows.
  Picture templ = RowsWritten(2);
  for (int column = 71; column <= 80; ++column) templ.cells[static_cast<std::size_t>(kColumns + column - 1)].reset();
  Picture drawn;
  drawn.cells.fill(Cell{});
  drawn.cells[0] = Cell{'x', 0x1E};
  drawn.cells[static_cast<std::size_t>(kColumns + 74)] = Cell{' ', 0x10};      // a blue blank at row 2, column 75
  drawn.cells[static_cast<std::size_t>(4 * kColumns + 39)] = Cell{'*', 0x0F};  // row 5, column 40

  const Picture kept = KeepUnwritten(drawn, templ);
  const auto written = [&](int column, int row) {
    return kept.cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)].has_value();
  };
  EXPECT_TRUE(written(80, 1));   // written in the template: stays so, however blank
  EXPECT_TRUE(written(75, 2));   // something to see on a blue background
  EXPECT_FALSE(written(76, 2));  // blank on black, unwritten before
  EXPECT_TRUE(written(1, 5));    // the row must be written up to the star
  EXPECT_TRUE(written(40, 5));
  EXPECT_FALSE(written(41, 5));
  EXPECT_FALSE(written(1, 6));
  // Unwritten cells cannot be scattered freely, as the row 5 checks show: the cells before the
  // star count as written. Crunch throwing here would mean KeepUnwritten made a picture that could
  // not be stored.
  EXPECT_NO_THROW(Crunch(kept));  // a shape the crunched format holds

  // Without a template a blank has nothing to vouch for it. Cell 2 is unset here, though with the
  // template it would stay written along with the rest of row 1.
  const Picture untemplated = KeepUnwritten(drawn, std::nullopt);
  EXPECT_TRUE(untemplated.cells[0].has_value());
  EXPECT_FALSE(untemplated.cells[1].has_value());
}

}  // namespace
}  // namespace dravapp
