// SAUCE, the record the scene's editors and viewers keep after a picture (title, author, group,
// date, size and how to show it), and the `# sauce-...:` header lines that carry its fields in
// a picture source:
//
//   # sauce-title: Application Generator      at most 35 characters
//   # sauce-author: vantor                     at most 20
//   # sauce-date: 19961221                     CCYYMMDD
//   # sauce-comment: a line of at most 64      any number of these, up to 255
//
// The group is always the program's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dravapp::crunch_tool {

inline constexpr std::string_view kGroup = "dravlens tovask";

// What a picture says about itself, as UTF-8 text.
struct SauceFields {
  std::string title;
  std::string author;
  std::string date;  // CCYYMMDD, or empty
  std::vector<std::string> comments;
  friend bool operator==(const SauceFields&, const SauceFields&) = default;
};

// The kinds of file a record is written for.
enum class SauceKind { kAnsi, kBinaryText, kXBin };

// A record as read from a file.
struct SauceRecord {
  SauceFields fields;
  std::uint8_t data_type = 0;
  std::uint8_t file_type = 0;
  std::uint16_t width = 0;  // TInfo1
  std::uint16_t lines = 0;  // TInfo2
  std::uint8_t flags = 0;   // TFlags
  std::string font;         // TInfoS, without its padding
  std::uint32_t file_size = 0;  // the bytes of picture before the record, or 0 when not given
};

inline constexpr std::uint8_t kSauceIceColours = 0x01;  // TFlags: the blink bit is a bright background
inline constexpr std::uint8_t kSauceCharacter = 1, kSauceBinaryText = 5, kSauceXBin = 6;

// A file parted into its picture and its record.
struct SaucedFile {
  std::string_view data;  // what comes before the EOF character, the comment block and the record
  std::optional<SauceRecord> sauce;
  std::vector<std::string> warnings;  // the fields of the record left out, and why
};

// Throws ArtError for a record cut short. A date that is not CCYYMMDD, or comment lines counted
// with no comment block before the record, leave that field out with a warning: the picture is
// still whole.
SaucedFile SplitSauce(std::string_view file);

// The EOF character, the comment block and the record that follow `data_size` bytes of picture
// `lines` rows high. Throws ArtError when a field does not fit.
std::string SauceTail(const SauceFields& fields, SauceKind kind, std::uint32_t data_size, int lines);

// The header lines of a source. Throws ArtError naming a line that does not fit its field.
SauceFields ReadSauceLines(std::string_view source);
// The header lines for `fields`, each ending in a newline.
std::string SauceLines(const SauceFields& fields);

}  // namespace dravapp::crunch_tool
