// The ambiguous-width probe played into a terminal of a width table: one that draws East Asian
// ambiguous-width characters two cells wide (a CJK set-up) is caught, one that draws them
// narrow is not, and the answer is told from keys typed around it however the reads cut it.
#include "platform/terminal/ambiguous_width.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/pc/cp437.h"
#include "platform/terminal/input_parser.h"

namespace dravapp {
namespace {

// The East Asian Ambiguous characters among the PC's glyphs (Unicode's EastAsianWidth.txt).
constexpr char32_t kAmbiguous[][2] = {
    {0x00A1, 0x00A1}, {0x00A7, 0x00A7}, {0x00AA, 0x00AA}, {0x00B0, 0x00B2}, {0x00B6, 0x00B7}, {0x00BA, 0x00BA},
    {0x00BC, 0x00BD}, {0x00BF, 0x00BF}, {0x00C6, 0x00C6}, {0x00DF, 0x00E1}, {0x00E6, 0x00E6}, {0x00E8, 0x00EA},
    {0x00EC, 0x00ED}, {0x00F2, 0x00F3}, {0x00F7, 0x00F7}, {0x00F9, 0x00FA}, {0x00FC, 0x00FC}, {0x0393, 0x0393},
    {0x0398, 0x0398}, {0x03A3, 0x03A3}, {0x03A6, 0x03A6}, {0x03A9, 0x03A9}, {0x03B1, 0x03B1}, {0x03B4, 0x03B5},
    {0x03C0, 0x03C0}, {0x03C3, 0x03C4}, {0x03C6, 0x03C6}, {0x2022, 0x2022}, {0x207F, 0x207F}, {0x2190, 0x2195},
    {0x221A, 0x221A}, {0x221E, 0x221F}, {0x2229, 0x2229}, {0x2248, 0x2248}, {0x2261, 0x2261}, {0x2264, 0x2265},
    {0x2500, 0x2500}, {0x2502, 0x2502}, {0x250C, 0x250C}, {0x2510, 0x2510}, {0x2514, 0x2514}, {0x2518, 0x2518},
    {0x251C, 0x251C}, {0x2524, 0x2524}, {0x252C, 0x252C}, {0x2534, 0x2534}, {0x253C, 0x253C}, {0x2550, 0x256C},
    {0x2580, 0x2580}, {0x2584, 0x2584}, {0x2588, 0x2588}, {0x258C, 0x258C}, {0x2592, 0x2593}, {0x25A0, 0x25A0},
    {0x25B2, 0x25B2}, {0x25BC, 0x25BC}, {0x25CB, 0x25CB}, {0x2640, 0x2640}, {0x2642, 0x2642}, {0x2660, 0x2660},
    {0x2663, 0x2663}, {0x2665, 0x2665}, {0x266A, 0x266A},
};

bool Ambiguous(char32_t c) {
  for (const auto& range : kAmbiguous)
    if (c >= range[0] && c <= range[1]) return true;
  return false;
}

// A terminal that draws ambiguous characters `ambiguous_cells` wide: it plays `bytes` (cursor
// moves, UTF-8 text, cursor reports) and gives back its answers.
std::string Answers(std::string_view bytes, int ambiguous_cells) {
  std::string answers;
  int row = 1, column = 1;
  for (std::size_t i = 0; i < bytes.size();) {
    if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
      std::size_t end = i + 2;
      while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7e)) ++end;
      const std::string parameters(bytes.substr(i + 2, end - i - 2));
      if (bytes[end] == 'H') {
        const std::size_t semicolon = parameters.find(';');
        row = std::stoi(parameters.substr(0, semicolon));
        column = std::stoi(parameters.substr(semicolon + 1));
      } else if (bytes[end] == 'n' && parameters == "6") {
        answers += "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "R";
      }
      i = end + 1;
      continue;
    }
    const auto lead = static_cast<unsigned char>(bytes[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
    char32_t c = length == 1 ? lead : lead & (0x7f >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3f);
    column += Ambiguous(c) ? ambiguous_cells : 1;
    i += length;
  }
  return answers;
}

TEST(AmbiguousWidth, ProbeDrawsAnAmbiguousGlyphOfThePictures) {
  // The probe's glyph is one the PC draws (its full block), so a terminal that draws the
  // pictures' blocks wide draws it wide too.
  const std::string_view probe = AmbiguousWidthProbe();
  EXPECT_NE(probe.find("\xe2\x96\x88"), std::string_view::npos);
  EXPECT_EQ(Cp437ToUnicode(219), U'\u2588');
  EXPECT_TRUE(Ambiguous(U'\u2588'));
}

TEST(AmbiguousWidth, WideTerminalIsCaughtAndNarrowOneIsNot) {
  struct Case {
    const char* name;
    int ambiguous_cells;
    std::string before, after;  // keys typed around the answer
    bool wide;
  };
  const Case cases[] = {
      {"ambiguous two cells wide (CJK)", 2, "", "", true},
      {"ambiguous narrow", 1, "", "", false},
      {"keys typed before and after the answer stay keys", 2, "ab\x1b[A", "c", true},
      {"Ctrl+Insert (ESC [ 2 ; 5 ~) before the answer is no answer", 1, "\x1b[2;5~", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string input = c.before + Answers(AmbiguousWidthProbe(), c.ambiguous_cells) + c.after;
    TerminalInput parser;
    std::vector<TerminalEvent> events;
    for (const char byte : input) parser.Feed(std::string_view(&byte, 1), events);  // cut at every byte
    int answers = 0;
    std::size_t keys = 0;
    for (const TerminalEvent& event : events) {
      if (const auto* report = AnswerIf<CursorReport>(event)) {
        ASSERT_TRUE(IsAmbiguousWidthAnswer(report->row));
        EXPECT_EQ(VerdictOf(report->row, report->column), c.wide ? WidthVerdict::Wide : WidthVerdict::Narrow);
        ++answers;
      } else {
        EXPECT_TRUE(std::holds_alternative<KeyStroke>(event));
        ++keys;
      }
    }
    EXPECT_EQ(answers, 1);
    TerminalInput typed;
    std::vector<TerminalEvent> typed_events;
    typed.Feed(c.before + c.after, typed_events);
    EXPECT_EQ(keys, typed_events.size());
  }
}

}  // namespace
}  // namespace dravapp
