// The crunched format both ways: the decoder over every code and its limits, the crunch tool's
// source reader and encoder.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "screens/crunched.h"
#include "tools/crunch.h"
#include "tools/scene_export.h"

namespace dravapp {
namespace {

using crunch_tool::ArtError;
using crunch_tool::Crunch;
using crunch_tool::ParseArt;
using crunch_tool::Picture;

// Checks the crunched screen format in both directions on pages of 80 by 25 cells, each a
// character and an attribute. Decoder tests run streams over a page filled with this marker, so a
// cell left alone can be told from one written blank. Source tests spoil or vary a valid
// three-layer text and give it to ParseArt. Encoder tests build a Picture, whose cells may be
// unwritten, and send Crunch's bytes back through DecodeCrunched, so a change to the decoder can
// fail them too.
constexpr Cell kFill{'#', 0x5A};  // what the page held before decoding

TextPage FilledPage(Cell fill = kFill) {
  TextPage page;
  page.cells.fill(fill);
  return page;
}

// Cells written from (column, row) on, all in one attribute.
struct Span {
  int column;
  int row;
  // One byte for each cell. A span stays within its row; text that runs past column 80 is listed
  // as a second span.
  std::string text;
  // The low four bits are the foreground, the next three the background and the top bit is blink.
  std::uint8_t attr;
};

// Codes that each move down one row: from the top of the page, 24 of them lead to row 25.
std::vector<std::uint8_t> NewRows(int count) { return std::vector<std::uint8_t>(static_cast<std::size_t>(count), 0x18); }
std::vector<std::uint8_t> operator+(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct DecodeCase {
  const char* name;
  std::vector<std::uint8_t> buffer;
  std::size_t length;  // bytes of `buffer` given to the decoder; any byte after them must stay unread
  // Cells not listed must still hold the marker, so an empty list demands an untouched page.
  std::vector<Span> written;
};

// Attributes build up code by code: 1B sets blink (80h), 14 the background (C0h), 0E the
// foreground (CEh). Runs store their length less one. In the case about the row start, 1A 159 'x'
// fills rows 1 and 2, but the row start is still row 1, so 18h leads to row 2 and 'y' overwrites
// its first cell.
const std::vector<DecodeCase> kDecodeCases = {
    {"length 0 writes nothing", {'A'}, 0, {}},
    {"characters start in black on black", {'A', 'B'}, 2, {{1, 1, "AB", 0x00}}},
    {"foreground keeps background and blink", {0x1B, 0x14, 0x0E, 'x'}, 4, {{1, 1, "x", 0xCE}}},
    {"background keeps foreground and blink", {0x0C, 0x1B, 0x17, 'y', 0x10, 'z'}, 6, {{1, 1, "y", 0xFC}, {2, 1, "z", 0x8C}}},
    {"blink toggles", {0x0F, 0x1B, 'a', 0x1B, 'b'}, 5, {{1, 1, "a", 0x8F}, {2, 1, "b", 0x0F}}},
    {"1Ch-1Fh are ignored", {0x1C, 0x1D, 0x1E, 0x1F, 'z'}, 5, {{1, 1, "z", 0x00}}},
    {"20h and FFh are characters", {0x20, 0xFF}, 2, {{1, 1, " \xFF", 0x00}}},
    {"19h n writes n + 1 spaces", {0x09, 0x19, 0x02, 'q'}, 4, {{1, 1, "   q", 0x09}}},
    {"1Ah n c writes n + 1 copies of c", {0x0A, 0x1A, 0x03, 0xDB}, 4, {{1, 1, "\xDB\xDB\xDB\xDB", 0x0A}}},
    {"1Ah writes a code as a character", {0x1A, 0x01, 0x18}, 3, {{1, 1, "\x18\x18", 0x00}}},
    {"18h starts the next row", {'a', 0x18, 'b'}, 3, {{1, 1, "a", 0x00}, {1, 2, "b", 0x00}}},
    {"18h advances from the row start, not from the output position",
     {0x1A, 159, 'x', 0x18, 'y'}, 5, {{1, 1, std::string(80, 'x'), 0x00}, {1, 2, "y" + std::string(79, 'x'), 0x00}}},
    {"past column 80 the next row continues", {0x19, 78, 'a', 'b'}, 4,
     {{1, 1, std::string(79, ' ') + "a", 0x00}, {1, 2, "b", 0x00}}},
    {"18h on row 25 leaves the page", NewRows(24) + std::vector<std::uint8_t>{'a', 0x18, 'b'}, 27, {{1, 25, "a", 0x00}}},
    {"a run at the last cell stops at the page's end",
     NewRows(24) + std::vector<std::uint8_t>{0x19, 78, 0x1A, 255, '*'}, 29,
     {{1, 25, std::string(79, ' ') + "*", 0x00}}},
    {"a stream ending on 19h stops", {'a', 0x19}, 2, {{1, 1, "a", 0x00}}},
    {"19h with its count past the length stops", {'a', 0x19, 0x05}, 2, {{1, 1, "a", 0x00}}},
    {"a stream ending on 1Ah stops", {'a', 0x1A}, 2, {{1, 1, "a", 0x00}}},
    {"1Ah missing its character stops", {'a', 0x1A, 0x02, 'Z'}, 3, {{1, 1, "a", 0x00}}},
    {"a character past the length is not read", {'a', 'b'}, 1, {{1, 1, "a", 0x00}}},
};

TEST(DecodeCrunched, AppliesEveryCodeWithinTheLengthAndThePage) {
  for (const auto& c : kDecodeCases) {
    SCOPED_TRACE(c.name);
    TextPage expected = FilledPage();
    for (const auto& span : c.written) {
      for (std::size_t i = 0; i < span.text.size(); ++i) {
        expected.At(span.column + static_cast<int>(i), span.row) = Cell{static_cast<std::uint8_t>(span.text[i]), span.attr};
      }
    }
    TextPage page = FilledPage();
    // The length comes from the case and not from the buffer's size: some buffers hold more bytes,
    // and reading those would change the page.
    DecodeCrunched(c.buffer.data(), static_cast<std::uint16_t>(c.length), page);
    // Compares all the cells, so a stray write anywhere fails as well.
    EXPECT_EQ(page, expected);
  }
}

// --- Sources ---

// A source of the given layers; every row blank, grey on black, unless `edit` changes it.
struct Layers {
  // Rows are UTF-8, so a row may have more bytes than cells.
  std::vector<std::string> glyphs = std::vector<std::string>(kRows, std::string(kColumns, ' '));
  std::vector<std::string> fg = std::vector<std::string>(kRows, std::string(kColumns, '7'));
  std::vector<std::string> bg = std::vector<std::string>(kRows, std::string(kColumns, '0'));
  std::string extra;  // lines after the layers

  std::string Source() const {
    std::string text = "# a test picture\n";
    const auto layer = [&](const char* name, const std::vector<std::string>& rows) {
      text += std::string(name) + "\n";
      // The bars mark where a row ends, so blanks at its end still count as cells.
      for (const auto& row : rows) text += "|" + row + "|\n";
    };
    layer("glyphs", glyphs);
    layer("foreground", fg);
    layer("background", bg);
    return text + extra;
  }
};

struct BadSource {
  const char* name;
  // Makes one change to a valid source, so that nothing else can be the reason for the refusal.
  std::function<void(Layers&)> edit;
};

// A cell is unwritten when both colour layers have '-', and such cells may stand only at the end
// of a row. The first case breaks this: cell 11 of the fourth row is unwritten while cells 12 to
// 80 are not.
const std::vector<BadSource> kBadSources = {
    {"a written cell after an unwritten one", [](Layers& l) { l.fg[3][10] = l.bg[3][10] = '-'; }},
    {"unwritten in the foreground only", [](Layers& l) { l.fg[3].replace(70, 10, 10, '-'); }},
    {"unwritten in the background only", [](Layers& l) { l.bg[3].replace(70, 10, 10, '-'); }},
    {"a glyph in an unwritten cell",
     [](Layers& l) {
       // Unwritten in both layers and at the row's end, which is valid by itself; only the glyph
       // makes it wrong.
       l.fg[3][79] = l.bg[3][79] = '-';
       l.glyphs[3][79] = 'x';
     }},
    {"a foreground that is no hex digit", [](Layers& l) { l.fg[0][0] = 'g'; }},
    {"a background that is no hex digit", [](Layers& l) { l.bg[0][0] = ' '; }},
    {"a row of 79 cells", [](Layers& l) { l.glyphs[5].pop_back(); }},
    {"a row of 81 cells", [](Layers& l) { l.fg[5] += '7'; }},
    {"a glyph outside code page 437", [](Layers& l) { l.glyphs[0].replace(0, 1, "\xE2\x82\xAC"); }},
    {"a layer of 24 rows", [](Layers& l) { l.bg.pop_back(); }},
    {"a layer of 26 rows", [](Layers& l) { l.fg.push_back(std::string(kColumns, '7')); }},
    {"a second layer of a name", [](Layers& l) { l.extra = "glyphs\n"; }},
    {"a line that is neither", [](Layers& l) { l.extra = "colours\n"; }},
};

TEST(ParseArt, RejectsWhatTheFormatCannotHold) {
  for (const auto& c : kBadSources) {
    SCOPED_TRACE(c.name);
    Layers layers;
    c.edit(layers);
    EXPECT_THROW(ParseArt(layers.Source()), ArtError);
  }
}

TEST(ParseArt, ReadsGlyphsColoursRepeatsAndUnwrittenEnds) {
  Layers layers;
  layers.glyphs[0].replace(0, 9, "A\xE2\x96\x91\xE2\x96\x88 B");  // A, light shade, full block
  // The 9 bytes put in hold 5 cells, so the row needs 84 bytes to make 80 cells.
  layers.glyphs[0].resize(kColumns + 4, ' ');                     // three multi-byte glyphs
  layers.fg[0].replace(0, 4, "E..c");
  // A dot repeats the colour to its left: E..c over 1.9. gives 1E, 1E, 9E and 9C. A background
  // digit above 7 carries the blink bit.
  layers.bg[0].replace(0, 4, "1.9.");
  layers.fg[1] = layers.bg[1] = std::string(kColumns, '-');
  layers.fg[2].replace(76, 4, "----");
  layers.bg[2].replace(76, 4, "----");
  std::string source = layers.Source();
  // Steps over both bytes just put in; going on from at + 1 would find the same newline again
  // without end.
  for (std::size_t at = source.find('\n'); at != std::string::npos; at = source.find('\n', at + 2)) {
    source.replace(at, 1, "\r\n");
  }
  // Puts notes after the closing bar of the first foreground row, which must be ignored. The
  // search needs the line ends already changed.
  source.replace(source.find("|\r\n", source.find("foreground")), 1, "| row numbers and notes");

  const Picture picture = ParseArt(source);
  const auto at = [&](int column, int row) { return picture.cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)]; };
  // The extra parentheses keep the macro from splitting the cell at its comma.
  EXPECT_EQ(at(1, 1), (Cell{'A', 0x1E}));
  EXPECT_EQ(at(2, 1), (Cell{0xB0, 0x1E}));
  EXPECT_EQ(at(3, 1), (Cell{0xDB, 0x9E}));
  EXPECT_EQ(at(4, 1), (Cell{' ', 0x9C}));
  EXPECT_EQ(at(5, 1), (Cell{'B', 0x07}));
  EXPECT_FALSE(at(1, 2).has_value());
  EXPECT_EQ(at(76, 3), (Cell{' ', 0x07}));
  EXPECT_FALSE(at(77, 3).has_value());
}

// --- Encoder ---

Picture Blank() {
  Picture picture;
  // Black on black is the attribute the decoder starts in, so blank cells need no colour codes in
  // the expected streams.
  picture.cells.fill(Cell{' ', 0x00});
  return picture;
}

void Write(Picture& picture, int column, int row, std::string_view text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    picture.cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1) + i] = Cell{static_cast<std::uint8_t>(text[i]), attr};
  }
}

// Crunch accepts unwritten cells only up to the row's end, so cases pass 81 - column as the count,
// such as 75 from column 6.
void Unwrite(Picture& picture, int column, int row, int count) {
  for (int i = 0; i < count; ++i) picture.cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1 + i)].reset();
}

void UnwriteRowsFrom(Picture& picture, int row) {
  for (int r = row; r <= kRows; ++r) Unwrite(picture, 1, r, kColumns);
}

// Decoded over two different pages, the stream gives the picture and leaves unwritten cells alone.
void ExpectDecodesTo(const std::vector<std::uint8_t>& bytes, const Picture& picture) {
  ASSERT_LE(bytes.size(), 0xFFFFu);
  // A cell the stream misses keeps the fill and could equal the picture by chance, but not with
  // both fills.
  for (const Cell fill : {Cell{0x00, 0x00}, Cell{0xFF, 0xFF}}) {
    TextPage page = FilledPage(fill);
    DecodeCrunched(bytes.data(), static_cast<std::uint16_t>(bytes.size()), page);
    for (std::size_t i = 0; i < crunch_tool::kPageCells; ++i) {
      ASSERT_EQ(page.cells[i], picture.cells[i].value_or(fill)) << "cell " << i % kColumns + 1 << ", row " << i / kColumns + 1;
    }
  }
}

using Stream = std::vector<std::uint8_t>;

struct EncodeCase {
  const char* name;
  std::function<Picture()> picture;
  // When given, the bytes must match exactly, which holds the encoder to its short forms.
  std::optional<Stream> stream;  // none: any stream that decodes back
};

// The first case shows the arithmetic: seven runs of 256 spaces make 1792, and the last, 207 + 1,
// brings them to 2000.
const std::vector<EncodeCase> kEncodeCases = {
    {"a black page is runs of black spaces", [] { return Blank(); },
     Stream{0x19, 255, 0x19, 255, 0x19, 255, 0x19, 255, 0x19, 255, 0x19, 255, 0x19, 255, 0x19, 207}},
    {"nothing written is nothing to say", [] { return Picture{}; }, Stream{}},
    {"attribute codes only where it changes",
     [] {
       Picture p = Blank();
       Write(p, 1, 1, "ab", 0x1E);
       // Differs from 1E in blink alone, so a single 1Bh is enough, and another one leads back.
       Write(p, 3, 1, "cd", 0x9E);
       Write(p, 5, 1, "e", 0x1E);
       UnwriteRowsFrom(p, 2);
       Unwrite(p, 6, 1, 75);
       return p;
     },
     Stream{0x0E, 0x11, 'a', 'b', 0x1B, 'c', 'd', 0x1B, 'e'}},
    {"short runs are plain, long ones crunched",
     [] {
       Picture p = Blank();
       // Three x stay plain because a 1Ah run takes three bytes itself; four are shorter as a run.
       // A run of spaces takes two bytes, so three spaces already gain.
       Write(p, 1, 1, "  xxx xxxx" + std::string(3, ' '), 0x00);
       UnwriteRowsFrom(p, 2);
       Unwrite(p, 14, 1, 67);
       return p;
     },
     Stream{' ', ' ', 'x', 'x', 'x', ' ', 0x1A, 3, 'x', 0x19, 2}},
    {"codes below 20h as characters go through 1Ah",
     [] {
       Picture p = Blank();
       // As plain bytes these would act as codes, so even a single one is written as a run of
       // length 1, with count 0.
       Write(p, 1, 1, "\x18\x1B\x1B", 0x00);
       UnwriteRowsFrom(p, 2);
       Unwrite(p, 4, 1, 77);
       return p;
     },
     Stream{0x1A, 0, 0x18, 0x1A, 1, 0x1B}},
    {"a short row after full ones catches the row start up",
     [] {
       Picture p = Blank();
       Write(p, 1, 3, "a", 0x00);
       Unwrite(p, 2, 3, 79);
       // The 160 spaces before 'a' moved the output but not the row start, which is still row 1.
       // Reaching row 4 therefore takes three 18h codes.
       Write(p, 1, 4, "b", 0x00);
       UnwriteRowsFrom(p, 5);
       Unwrite(p, 2, 4, 79);
       return p;
     },
     Stream{0x19, 159, 'a', 0x18, 0x18, 0x18, 'b'}},
    {"rows left out in the middle are skipped",
     [] {
       Picture p = Blank();
       Write(p, 1, 1, "top", 0x07);
       Unwrite(p, 4, 1, 77);
       for (int row = 2; row <= 24; ++row) Unwrite(p, 1, row, kColumns);
       Write(p, 80, 25, "z", 0x8F);
       return p;
     },
     std::nullopt},
    {"runs longer than 256 and across rows, every colour",
     [] {
       Picture p;
       for (std::size_t i = 0; i < crunch_tool::kPageCells; ++i) {
         // 600 equal cells exceed two full runs and cross rows. From cell 1200 on, every seventh
         // character is below 20h and the attribute changes every seven cells, wrapping past FFh
         // to 0.
         p.cells[i] = Cell{static_cast<std::uint8_t>(i < 600 ? 0xDB : i < 1200 ? ' ' : i % 7 == 0 ? i % 32 : 0xB0),
                           static_cast<std::uint8_t>(i < 1200 ? 0x4C : i / 7)};
       }
       return p;
     },
     std::nullopt},
};

TEST(Crunch, EncodesShortStreamsThatDecodeBack) {
  for (const auto& c : kEncodeCases) {
    SCOPED_TRACE(c.name);
    const Picture picture = c.picture();
    const auto bytes = Crunch(picture);
    ExpectDecodesTo(bytes, picture);
    if (c.stream) {
      EXPECT_EQ(bytes, *c.stream);
    }
  }
}

TEST(Crunch, RefusesACellUnwrittenMidRow) {
  Picture picture = Blank();
  // Moving to the next row is the only way a stream leaves cells out, so a gap with written cells
  // after it cannot be encoded.
  Unwrite(picture, 40, 12, 1);
  EXPECT_THROW(Crunch(picture), ArtError);
}

TEST(ToBin, HoldsEveryCellAsCharacterAndAttribute) {
  Picture picture = Blank();
  Write(picture, 80, 2, "\xDB", 0x9C);
  Unwrite(picture, 1, 25, 1);
  const std::string bin = crunch_tool::ToBin(picture);
  ASSERT_EQ(bin.size(), 4000u);
  EXPECT_EQ(bin.substr(160 + 79 * 2, 2), "\xDB\x9C");
  // The flat form has no unwritten cells: the one at row 25 becomes a light grey blank, 20 07,
  // beside a written black blank, 20 00.
  EXPECT_EQ(bin.substr(24 * 160, 4), std::string("\x20\x07\x20\x00", 4));
}

}  // namespace
}  // namespace dravapp
