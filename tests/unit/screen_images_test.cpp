// The five built-in pictures: built from the current sources, and holding their fixed texts at
// their places and in their colours.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "screens/crunched.h"
#include "screens/screen_image.h"
#include "support/virtual_run.h"
#include "tools/crunch.h"

namespace dravapp {
namespace {

using testing::RowText;

// A cell that decoding skips still equals this value afterwards, which is how the tests tell
// unwritten cells from written ones. That works only while no picture writes a '#' with attribute
// 5Ah, since such a cell would pass for a skipped one.
constexpr Cell kFill{'#', 0x5A};  // what the page held before decoding

// The fill has to come before the decoding, so that the cells an image skips come back as kFill
// and not as blanks.
TextPage Decoded(const ScreenImage& image) {
  TextPage page;
  page.cells.fill(kFill);
  DecodeCrunched(image.bytes, image.length, page);
  return page;
}

struct Picture {
  const char* source;
  const ScreenImage* image;
};

// The source test and the palette test loop over this table, so a new picture is checked by them
// only once it has a row here. Only addresses are stored, so the order in which the images are
// initialised does not matter.
const std::vector<Picture> kPictures = {
    {"title_screen.art", &TitleScreen},           {"artist_form_screen.art", &ArtistFormScreen},
    {"ascii_form_screen.art", &AsciiFormScreen}, {"other_form_screen.art", &OtherFormScreen},
    {"closing_screen.art", &ClosingScreen},
};

// Binary mode hands the file's line ends to ParseArt unchanged. A source that cannot be opened
// gives empty text, and ParseArt then throws an ArtError about a layer with 0 rows.
crunch_tool::Picture ReadSource(const std::string& name) {
  std::ifstream in(std::string(DRAVAPP_ART_DIR) + "/" + name, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return crunch_tool::ParseArt(text.str());
}

TEST(ScreenImages, AreTheirSourcesCrunchedAndDecodeBack) {
  for (const auto& p : kPictures) {
    SCOPED_TRACE(p.source);
    const auto picture = ReadSource(p.source);
    const auto bytes = crunch_tool::Crunch(picture);
    // The linked bytes must equal what crunching the source gives now, so an image built from an
    // older source or encoding fails here even if it still decodes to the same page.
    EXPECT_EQ(std::vector<std::uint8_t>(p.image->bytes, p.image->bytes + p.image->length), bytes);
    const TextPage page = Decoded(*p.image);
    for (std::size_t i = 0; i < crunch_tool::kPageCells; ++i) {
      // Unwritten cells must still hold kFill, so a decoder that blanked them would fail. The
      // message counts from 1: i = 85 is column 85 % 80 + 1 = 6, row 85 / 80 + 1 = 2. ASSERT
      // leaves the whole test at the first wrong cell, so later pictures are then not compared.
      ASSERT_EQ(page.cells[i], picture.cells[i].value_or(kFill)) << "column " << i % kColumns + 1 << ", row " << i / kColumns + 1;
    }
  }
}

// How a fixed text is coloured.
enum class Style {
  Plain,            // every character in `first`
  InitialCapitals,  // the first character of each word in `first`, the rest in `rest`
  SpacedCapitals,   // letter-spaced words, parted by two spaces or more: as InitialCapitals
  FrameColours,     // any of the frames' white, light cyan and cyan
};

// Column and row count from 1, and the text holds one code page 437 byte per cell. `rest` is read
// only for the two capitals styles. FrameColours ignores the foreground in `first`, but spaces
// still take their background from it, so the 0 given with frames asks for black.
struct FixedText {
  const ScreenImage* image;
  int column;
  int row;
  std::string text;
  Style style;
  std::uint8_t first;
  std::uint8_t rest = 0;
};

constexpr std::uint8_t On(Colour fg, Colour bg = Black) { return MakeAttribute(fg, bg); }

// The count must not be negative: the cast would turn -1 into a huge size and std::string would
// throw.
std::string Repeat(int count, char ch) { return std::string(static_cast<std::size_t>(count), ch); }
const std::string kUpperHalves = Repeat(76, '\xDF');
const std::string kLowerHalves = Repeat(76, '\xDC');

// The frame of rows top to bottom, left and right edges as cell pairs.
std::vector<FixedText> Frame(const ScreenImage* image, int top, int bottom) {
  // The top row is 2 + 76 + 2 = 80 cells, the bottom one only 2 + 76 + 1 = 79, so column 80 of the
  // bottom row belongs to no fixed text.
  std::vector<FixedText> parts = {
      {image, 1, top, "\xB0\xDC" + kUpperHalves + "\xDC\xB0", Style::FrameColours, 0},
      {image, 1, bottom, " \xDF" + kLowerHalves + "\xDF", Style::FrameColours, 0},
  };
  for (int row : {top + 1, bottom - 1}) {
    parts.push_back({image, 1, row, "\xDE\xDD", Style::FrameColours, 0});
    parts.push_back({image, 79, row, "\xDE\xDD", Style::FrameColours, 0});
  }
  // With top 2 and bottom 10 the half blocks above stand in rows 3 and 9, and this loop covers
  // rows 4 to 8.
  for (int row = top + 2; row < bottom - 1; ++row) {
    parts.push_back({image, 1, row, "\xDB ", Style::FrameColours, 0});
    parts.push_back({image, 80, row, "\xDB", Style::FrameColours, 0});
  }
  return parts;
}

// A label, blank up to its colon, the white colon.
std::vector<FixedText> Label(const ScreenImage* image, int column, int row, const std::string& label, int colon) {
  // The padding makes the text end right before the colon: HANDLE at column 3 with its colon at 25
  // gets 25 - 3 - 6 = 16 spaces and fills columns 3 to 24. The colon is a text of its own because
  // its colour differs. A label too long for its colon would make the count negative.
  return {{image, column, row, label + Repeat(colon - column - static_cast<int>(label.size()), ' '), Style::InitialCapitals,
           On(Green), On(LightGreen)},
          {image, colon, row, ":", Style::Plain, On(White)}};
}

// `colon` must leave room for the longest label. FAVOURITE ANSI ARTIST has 21 characters and ends
// at column 23, so 25 fits; the ASCII form's label is one longer, hence 26.
std::vector<FixedText> ArtistForm(const ScreenImage* image, const std::string& kind, int colon, const std::string& third) {
  std::vector<FixedText> texts = {
      {image, 3, 1, "DRAVLEN'S TOVASK " + kind + " ARTIST APPLICATION FORM", Style::InitialCapitals, On(White), On(Yellow)},
      {image, 2, 12, "ANSWER THE FOLLOWING ABBREVIATIONS TO YOUR BEST ABILITY:", Style::InitialCapitals, On(White), On(Yellow)},
  };
  const auto add = [&](const std::vector<FixedText>& more) { texts.insert(texts.end(), more.begin(), more.end()); };
  add(Frame(image, 2, 10));
  add(Frame(image, 13, 20));
  const std::vector<std::string> labels = {"HANDLE",      "FIRST NAME (OPTIONAL)",   "YEARS DRAWING",
                                           "PAST GROUPS", "PRESENT GROUPS",          kind + " EDITOR USED",
                                           "FAVOURITE " + kind + " ARTIST"};
  // The labels' order is their order on the page: the seven fill rows 3 to 9, and the six
  // abbreviations below fill rows 14 to 19.
  for (std::size_t i = 0; i < labels.size(); ++i) add(Label(image, 3, 3 + static_cast<int>(i), labels[i], colon));
  const std::vector<std::string> abbreviations = {"DT", "SC", third, "ACID", "ICE", "CIA"};
  for (std::size_t i = 0; i < abbreviations.size(); ++i) add(Label(image, 3, 14 + static_cast<int>(i), abbreviations[i], 8));
  add(Label(image, 2, 21, "E-MAIL ADDRESS", 17));
  return texts;
}

// A line that changes colour midway is split into neighbouring texts, as the other form's title is
// around its dark grey quotes. The piece after the closing quote starts with its space, so that
// the A of ARTIST counts as the start of a word.
std::vector<FixedText> AllFixedTexts() {
  const std::string title = "D R A V L E N ' S   T O V A S K   A P P L I C A T I O N   G E N E R A T O R";
  std::vector<FixedText> texts = {
      {&TitleScreen, 1, 11, "\xDB\xDB", Style::Plain, On(Blue)},
      {&TitleScreen, 3, 11, title + Repeat(77 - static_cast<int>(title.size()), ' '), Style::Plain, On(White, Blue)},
      {&TitleScreen, 80, 11, "\xDB", Style::Plain, On(Blue)},
      {&TitleScreen, 21, 12, "yOu are applying tO dravlen's tovask as", Style::InitialCapitals, On(White), On(LightGrey)},
      {&TitleScreen, 60, 12, ":", Style::Plain, On(DarkGrey)},
      {&TitleScreen, 1, 13, Repeat(80, '\xDF'), Style::Plain, On(Green)},
      {&TitleScreen, 1, 14, Repeat(80, ' '), Style::Plain, On(Black)},
      {&TitleScreen, 1, 15, Repeat(80, '\xDC'), Style::Plain, On(Green)},

      {&OtherFormScreen, 3, 1, "DRAVLEN'S TOVASK ", Style::InitialCapitals, On(White), On(Yellow)},
      {&OtherFormScreen, 20, 1, "\"", Style::Plain, On(DarkGrey)},
      {&OtherFormScreen, 21, 1, "OTHER", Style::InitialCapitals, On(White), On(Yellow)},
      {&OtherFormScreen, 26, 1, "\"", Style::Plain, On(DarkGrey)},
      {&OtherFormScreen, 27, 1, " ARTIST APPLICATION FORM", Style::InitialCapitals, On(White), On(Yellow)},
      {&OtherFormScreen, 3, 9, "PLEASE SUPPLY US WITH SOME INFO ABOUT WHAT YOU HAVE TO OFFER (EG. IF YOU'RE",
       Style::InitialCapitals, On(White), On(Yellow)},
      {&OtherFormScreen, 3, 10, "APPLYING AS A DISTRO BOARD GIVE THE NUMBER)", Style::InitialCapitals, On(White), On(Yellow)},
      {&OtherFormScreen, 2, 11, "\xDA" + Repeat(76, '\xC4') + "\xBF", Style::FrameColours, 0},
      {&OtherFormScreen, 2, 18, "\xC0" + Repeat(76, '\xC4') + "\xD9", Style::FrameColours, 0},

      {&ClosingScreen, 1, 1, "Gimme more of that DT shit baby...", Style::Plain, On(DarkGrey)},
      {&ClosingScreen, 31, 5, "D R A V L E N ' S", Style::SpacedCapitals, On(LightCyan), On(Cyan)},
      {&ClosingScreen, 31, 7, "T O V A S K..", Style::SpacedCapitals, On(LightCyan), On(Cyan)},
      {&ClosingScreen, 31, 9, "B R I N G I N G   Y O U", Style::SpacedCapitals, On(LightCyan), On(Cyan)},
      {&ClosingScreen, 31, 10, "M A D   A R T", Style::SpacedCapitals, On(LightCyan), On(Cyan)},
      {&ClosingScreen, 33, 11, "F O R   T H A", Style::SpacedCapitals, On(LightCyan), On(Cyan)},
      {&ClosingScreen, 31, 12, "N I N E  -  S E V E N", Style::SpacedCapitals, On(LightCyan), On(Cyan)},
  };
  const auto add = [&](const std::vector<FixedText>& more) { texts.insert(texts.end(), more.begin(), more.end()); };
  add(ArtistForm(&ArtistFormScreen, "ANSI", 25, "AV"));
  add(ArtistForm(&AsciiFormScreen, "ASCII", 26, "RMRS"));
  const std::vector<std::string> other_labels = {"HANDLE", "FIRST NAME (OPTIONAL)", "PAST GROUPS", "PRESENT GROUPS",
                                                 "E-MAIL ADDRESS"};
  for (std::size_t i = 0; i < other_labels.size(); ++i) add(Label(&OtherFormScreen, 3, 3 + static_cast<int>(i), other_labels[i], 25));
  // The 76 spaces are part of the text, so the inside of the box must be written as blanks on
  // black; cells left at kFill would fail.
  for (int row = 12; row <= 17; ++row) {
    add({{&OtherFormScreen, 2, row, "\xB3" + Repeat(76, ' ') + "\xB3", Style::FrameColours, 0}});
  }
  return texts;
}

// The attribute a character of the text must have; spaces only keep the background.
bool Matches(const FixedText& t, std::size_t i, const Cell& cell) {
  // A space shows no foreground, so its foreground may be whatever was running when it was
  // written.
  const char ch = t.text[i];
  if (ch == ' ') return BackgroundOf(cell.attr) == BackgroundOf(t.first) && !BlinksIn(cell.attr);
  switch (t.style) {
    case Style::Plain:
      return cell.attr == t.first;
    case Style::InitialCapitals:
      // Only a space starts a new word. In "FIRST NAME (OPTIONAL)" the bracket takes `first` and
      // the O after it `rest`; in E-MAIL the M takes `rest`.
      return cell.attr == (i == 0 || t.text[i - 1] == ' ' ? t.first : t.rest);
    case Style::SpacedCapitals:
      // A single space only parts letters here, so two spaces must come before a new word. In "M A
      // D   A R T" the A at index 2 takes `rest`, the one at index 8 `first`. The dash in "N I N E
      // -  S E V E N" counts as a word too.
      return cell.attr == (i == 0 || (i >= 2 && t.text.compare(i - 2, 2, "  ") == 0) ? t.first : t.rest);
    case Style::FrameColours:
      return cell.attr == On(White) || cell.attr == On(LightCyan) || cell.attr == On(Cyan);
  }
  return false;
}

TEST(ScreenImages, HoldTheFixedTextsInPlaceAndColour) {
  for (const auto& t : AllFixedTexts()) {
    const TextPage page = Decoded(*t.image);
    const int last = t.column + static_cast<int>(t.text.size()) - 1;
    SCOPED_TRACE("row " + std::to_string(t.row) + ", columns " + std::to_string(t.column) + "-" + std::to_string(last));
    EXPECT_EQ(RowText(page, t.row, t.column, last), t.text);
    // Glyphs were compared as one string above; attributes go cell by cell, with EXPECT, so that
    // one run lists all the wrong columns.
    for (std::size_t i = 0; i < t.text.size(); ++i) {
      const Cell& cell = page.At(t.column + static_cast<int>(i), t.row);
      EXPECT_TRUE(Matches(t, i, cell)) << "column " << t.column + static_cast<int>(i) << " has attribute "
                                       << static_cast<int>(cell.attr);
    }
  }
}

TEST(ScreenImages, LeaveColumn80OfTheFormFramesBottomRowsUnwritten) {
  for (const ScreenImage* image : {&ArtistFormScreen, &AsciiFormScreen}) {
    const TextPage page = Decoded(*image);
    // Rows 10 and 20 are the bottoms of the two frames that ArtistForm places with Frame(image, 2,
    // 10) and Frame(image, 13, 20).
    EXPECT_EQ(page.At(80, 10), kFill);
    EXPECT_EQ(page.At(80, 20), kFill);
  }
}

// The art keeps to its palette: every cell that is no fixed text's, in each picture's art rows,
// has its foreground in the art's colours (unless its glyph is blank) and its background too
// (unless its glyph is a full block); anywhere else a picture writes only blanks on black.
struct Palette {
  // Rows count from 1 and both ends are included. The ranges of one picture must not overlap,
  // because the lookup in the test keeps the last match.
  const ScreenImage* image;
  int first_row;
  int last_row;
  std::set<int> foregrounds;
  std::set<int> backgrounds;
};

// These three codes show as empty cells in code page 437, so their foreground cannot be seen.
bool Blank(std::uint8_t ch) { return ch == ' ' || ch == 0x00 || ch == 0xFF; }

TEST(ScreenImages, ArtKeepsToItsColours) {
  // The form screens have no entry, so beyond their fixed texts they may hold only blanks on
  // black. The same goes for title rows 10 to 15 and 25.
  const std::vector<Palette> palettes = {
      // The logo in cyan, light cyan and white, partly on a cyan background.
      {&TitleScreen, 1, 9, {Cyan, LightCyan, White}, {Black, Cyan}},
      {&TitleScreen, 16, 24, {LightRed, Brown, White, LightGrey, DarkGrey}, {Black, Brown, LightGrey}},
      {&ClosingScreen, 3, 24, {Blue, LightBlue, Cyan, Magenta, LightRed}, {Black, Blue, Cyan, Magenta}},
  };
  const std::vector<FixedText> texts = AllFixedTexts();
  for (const auto& p : kPictures) {
    SCOPED_TRACE(p.source);
    const TextPage page = Decoded(*p.image);
    // Fixed texts can lie inside art rows, as in rows 5 to 12 of the closing screen, and have
    // colours outside the palette, so their cells are collected first and passed over. Images are
    // matched by address.
    std::set<std::pair<int, int>> fixed;
    for (const auto& t : texts) {
      if (t.image != p.image) continue;
      for (int i = 0; i < static_cast<int>(t.text.size()); ++i) fixed.insert({t.column + i, t.row});
    }
    for (int row = 1; row <= kRows; ++row) {
      // Stays null for a row outside the art, which selects the stricter check for blanks below.
      const Palette* art = nullptr;
      for (const auto& palette : palettes) {
        if (palette.image == p.image && row >= palette.first_row && row <= palette.last_row) art = &palette;
      }
      for (int column = 1; column <= kColumns; ++column) {
        const Cell& cell = page.At(column, row);
        // Unwritten cells still hold the fill's colours, which would fail either check.
        if (cell == kFill || fixed.count({column, row})) continue;
        SCOPED_TRACE("column " + std::to_string(column) + ", row " + std::to_string(row));
        if (!art) {
          EXPECT_TRUE(Blank(cell.ch) && BackgroundOf(cell.attr) == Black && !BlinksIn(cell.attr))
              << "glyph " << int{cell.ch} << ", attribute " << int{cell.attr} << " outside the art";
          continue;
        }
        EXPECT_FALSE(BlinksIn(cell.attr));
        // A full block covers its whole cell, so its background cannot be seen.
        if (cell.ch != 0xDB) {
          EXPECT_TRUE(art->backgrounds.count(BackgroundOf(cell.attr))) << "background " << int{BackgroundOf(cell.attr)};
        }
        if (!Blank(cell.ch)) {
          EXPECT_TRUE(art->foregrounds.count(ForegroundOf(cell.attr))) << "foreground " << int{ForegroundOf(cell.attr)};
        }
      }
    }
  }
}

}  // namespace
}  // namespace dravapp
