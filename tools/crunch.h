// The crunch tool's library: picture sources in, crunched streams out (the scene's formats are
// in scene_export.h and scene_import.h, source writing in art_writer.h).
//
// A picture source (screens/art/*.art) holds three layers, each 25 rows of 80 cells between
// bars, in any order: `glyphs` (the code page 437 glyphs, UTF-8), `foreground` (one hex digit
// 0-F a cell) and `background` (one hex digit a cell: the background 0-7, plus 8 to blink).
// In the colour layers `.` repeats the previous written cell's value (the decoder starts at 0),
// and `-` marks a cell the picture leaves unwritten: it must be `-` in both colour layers, blank
// in the glyphs, and may only end a row, since a crunched stream can skip only to a new row.
// Lines starting with `#`, blank lines and anything after a row's closing bar are comments;
// `# sauce-...:` lines among them hold the picture's title, author and date (sauce.h).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/text_page.h"

namespace dravapp::crunch_tool {

inline constexpr std::size_t kPageCells = static_cast<std::size_t>(kColumns) * kRows;

// The layers of a picture source, and the names they go by in it.
enum Layer { kGlyphs, kForeground, kBackground, kLayerCount };
inline constexpr auto kLayerNames = std::to_array<std::string_view>({"glyphs", "foreground", "background"});
static_assert(kLayerNames.size() == kLayerCount);

// Every cell of the page, or nothing where the picture leaves the cleared blank.
struct Picture {
  std::array<std::optional<Cell>, kPageCells> cells{};
  friend bool operator==(const Picture&, const Picture&) = default;
};

// A source that cannot be read, or a picture the crunched format cannot hold.
struct ArtError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The lines of a text, without their line ends (LF or CR LF).
std::vector<std::string_view> SourceLines(std::string_view text);

// "1Ah": a byte as messages name it.
std::string HexByte(std::uint8_t byte);

// The control bytes DOS and the scene's editors and viewers draw as glyphs (☺ ♥ ► ▬ and the
// like): all of 01h-1Fh but BEL, BS, TAB, LF and CR, on which viewers and terminals disagree,
// and 1Ah and ESC, the end of the file and the start of a sequence.
bool DrawnControl(std::uint8_t byte);

// Throws ArtError naming the line at fault.
Picture ParseArt(std::string_view source);

// The shortest stream the greedy encoder finds: runs for spaces and repeats, attribute codes
// only where the attribute changes, new-row codes only where a row ends early. Throws ArtError
// when a cell is unwritten mid-row or the stream outgrows its 16-bit length.
std::vector<std::uint8_t> Crunch(const Picture& picture);

// "title_screen.art" -> "TitleScreen": the constant a source defines.
std::string ConstantName(std::string_view path);

struct NamedImage {
  std::string name;
  std::vector<std::uint8_t> bytes;
};
// A C++ file defining one ScreenImage constant per image.
std::string ImagesSource(const std::vector<NamedImage>& images);

}  // namespace dravapp::crunch_tool
