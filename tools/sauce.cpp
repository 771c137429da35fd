// SAUCE records, read and written, and the source header lines that hold their fields.
#include "tools/sauce.h"

#include <algorithm>
#include <array>

#include "platform/pc/cp437.h"
#include "tools/crunch.h"

namespace dravapp::crunch_tool {

namespace {

// Moves a picture's title, author, date and comments between SAUCE records and the `# sauce-`
// lines of a source. SplitSauce cuts the record and its comment block off the end of a file and
// decodes them, and SauceTail builds the same bytes for a file being written. ReadSauceLines and
// SauceLines do the matching work for source text. Text is UTF-8 in SauceFields and code page 437
// in records, and FieldBytes holds it to the field widths in both SauceTail and ReadSauceLines.
constexpr std::string_view kRecordId = "SAUCE00";
constexpr std::string_view kCommentId = "COMNT";
constexpr std::size_t kRecordSize = 128;
constexpr std::size_t kCommentSize = 64;
// The widths fix the record's offsets: 7 bytes of id, then 35 + 20 + 20 + 8, put the file size at
// byte 90. SplitSauce uses those offsets as plain numbers, so the two must change together.
constexpr std::size_t kTitleSize = 35, kAuthorSize = 20, kGroupSize = 20, kDateSize = 8, kFontSize = 22;
constexpr std::size_t kMostComments = 255;
constexpr char kEndOfFile = '\x1a';
constexpr std::uint8_t kAnsiFile = 1;
constexpr std::uint8_t kNinePixelFont = 0x04, kLegacyAspect = 0x08;
constexpr std::string_view kFont = "IBM VGA";
constexpr std::string_view kLinePrefix = "# sauce-";

// A header line's key and the field it fills, with the field's width in characters.
struct Key {
  std::string_view name;
  std::size_t width;
};
// The order gives each key its index in ReadSauceLines' `seen`.
constexpr auto kKeys = std::to_array<Key>({{"title", kTitleSize}, {"author", kAuthorSize}, {"date", kDateSize},
                                          {"comment", kCommentSize}});

// The digits are checked first, so std::stoi cannot throw. The day is not matched to the month:
// 20230231 passes, 20231301 does not.
bool IsDate(std::string_view date) {
  if (date.size() != kDateSize || !std::all_of(date.begin(), date.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return false;
  }
  const int month = std::stoi(std::string(date.substr(4, 2)));
  const int day = std::stoi(std::string(date.substr(6, 2)));
  return month >= 1 && month <= 12 && day >= 1 && day <= 31;
}

std::uint32_t LittleEndian(std::string_view bytes) {
  std::uint32_t value = 0;
  // Starts at the last byte, the highest: 50h 00h gives 80. The cast keeps bytes from 80h up from
  // being sign-extended. At most four bytes fit.
  for (std::size_t i = bytes.size(); i-- > 0;) value = value << 8 | static_cast<std::uint8_t>(bytes[i]);
  return value;
}

void PutLittleEndian(std::string& out, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

// A field as text: code page 437 to UTF-8, without the padding (spaces or NULs) at its end.
std::string FieldText(std::string_view field) {
  // The length 2 is given because the set holds a NUL, which would otherwise end the literal. A
  // field of nothing but padding becomes empty.
  const auto end = field.find_last_not_of(std::string_view(" \0", 2));
  return Cp437ToUtf8(field.substr(0, end == std::string_view::npos ? 0 : end + 1));
}

// `text` in code page 437, at most `width` characters; `what` names it in the error.
std::string FieldBytes(std::string_view text, std::size_t width, const std::string& what) {
  // Width is measured after conversion, where a character is one byte, so an accented letter
  // counts once although UTF-8 needs two bytes for it.
  const auto bytes = Utf8ToCp437(text);
  if (!bytes) throw ArtError(what + ": a character outside code page 437");
  if (bytes->size() > width) {
    throw ArtError(what + ": " + std::to_string(bytes->size()) + " characters, more than the " + std::to_string(width) +
                   " SAUCE holds");
  }
  return *bytes;
}

// `bytes` must not be longer than `width`, or the subtraction wraps around; FieldBytes sees to
// that for the texts that come from SauceFields.
void PutField(std::string& out, std::string_view bytes, std::size_t width, char pad = ' ') {
  out += bytes;
  out.append(width - bytes.size(), pad);
}

}  // namespace

SaucedFile SplitSauce(std::string_view file) {
  // A file under 128 bytes is searched from its start. In a 200-byte file the record must begin at
  // 72; an id found at 100 instead means that only 100 of its 128 bytes are there.
  const std::size_t found = file.size() >= kRecordSize ? file.size() - kRecordSize : 0;
  if (file.size() < kRecordSize || !file.substr(found).starts_with(kRecordId)) {
    // A record's start in the last 127 bytes is a record that lost its end.
    const std::size_t cut = file.find(kRecordId, found);
    if (cut == std::string_view::npos) return {file, std::nullopt, {}};
    throw ArtError("a SAUCE record cut short: " + std::to_string(file.size() - cut) + " of its 128 bytes");
  }
  const std::string_view record = file.substr(found);
  SauceRecord sauce;
  std::vector<std::string> warnings;
  sauce.fields.title = FieldText(record.substr(7, kTitleSize));
  sauce.fields.author = FieldText(record.substr(42, kAuthorSize));
  sauce.fields.date = FieldText(record.substr(82, kDateSize));
  // A bad date costs a warning, not the import. It has to be cleared, since ReadSauceLines would
  // refuse a source that held it.
  if (!sauce.fields.date.empty() && !IsDate(sauce.fields.date)) {
    warnings.push_back("the SAUCE date \"" + sauce.fields.date + "\" is not a date written CCYYMMDD; left out");
    sauce.fields.date.clear();
  }
  sauce.file_size = LittleEndian(record.substr(90, 4));
  sauce.data_type = static_cast<std::uint8_t>(record[94]);
  sauce.file_type = static_cast<std::uint8_t>(record[95]);
  sauce.width = static_cast<std::uint16_t>(LittleEndian(record.substr(96, 2)));
  sauce.lines = static_cast<std::uint16_t>(LittleEndian(record.substr(98, 2)));
  const auto comment_count = static_cast<std::uint8_t>(record[104]);
  sauce.flags = static_cast<std::uint8_t>(record[105]);
  sauce.font = std::string(record.substr(106, kFontSize));
  // Cuts at the first NUL. Without one, erasing from size() does nothing, whereas erase(npos)
  // would throw.
  sauce.font.erase(std::min(sauce.font.find('\0'), sauce.font.size()));

  std::size_t data_end = found;
  if (comment_count > 0) {
    // Two comments make a block of 5 + 2 * 64 = 133 bytes. The size is compared with `data_end`
    // first, so the subtraction cannot go below zero.
    const std::size_t block = kCommentId.size() + comment_count * kCommentSize;
    if (block > data_end || file.substr(data_end - block, kCommentId.size()) != kCommentId) {
      // The bytes before the record are picture then, as the record's FileSize may also say.
      warnings.push_back("the SAUCE record counts " + std::to_string(comment_count) +
                         " comment lines, but no comment block of that size comes before it; comments left out");
    } else {
      data_end -= block;
      for (std::size_t i = 0; i < comment_count; ++i) {
        sauce.fields.comments.push_back(
            FieldText(file.substr(data_end + kCommentId.size() + i * kCommentSize, kCommentSize)));
      }
    }
  }
  // Drops a single end-of-file byte, the one right before the comment block or record; earlier
  // ones stay in the picture data.
  if (data_end > 0 && file[data_end - 1] == kEndOfFile) --data_end;
  return {file.substr(0, data_end), std::move(sauce), std::move(warnings)};
}

std::string SauceTail(const SauceFields& fields, SauceKind kind, std::uint32_t data_size, int lines) {
  // The count is stored in one byte further down.
  if (fields.comments.size() > kMostComments) throw ArtError("more than 255 SAUCE comment lines");
  std::string tail(1, kEndOfFile);
  if (!fields.comments.empty()) {
    tail += kCommentId;
    for (const auto& comment : fields.comments) PutField(tail, FieldBytes(comment, kCommentSize, "a comment"), kCommentSize);
  }
  std::string record(kRecordId);
  PutField(record, FieldBytes(fields.title, kTitleSize, "the title"), kTitleSize);
  PutField(record, FieldBytes(fields.author, kAuthorSize, "the author"), kAuthorSize);
  PutField(record, kGroup, kGroupSize);
  PutField(record, FieldBytes(fields.date, kDateSize, "the date"), kDateSize);
  PutLittleEndian(record, data_size, 4);
  // Letter spacing and aspect are the VGA's text mode: 9 dots, stretched to 4:3. XBin has no
  // room for them; its header names the font's height.
  const bool character = kind != SauceKind::kXBin;
  // Each case must add exactly six bytes: the data type, the file type and two 16-bit values. That
  // takes the record from byte 94 to 100, and the four zero bytes after it put the comment count
  // at 104, where SplitSauce reads it.
  switch (kind) {
    case SauceKind::kAnsi:
      record += static_cast<char>(kSauceCharacter);
      record += static_cast<char>(kAnsiFile);
      PutLittleEndian(record, 80, 2);
      PutLittleEndian(record, static_cast<std::uint32_t>(lines), 2);
      break;
    case SauceKind::kBinaryText:
      record += static_cast<char>(kSauceBinaryText);
      record += static_cast<char>(80 / 2);  // the width in pairs of columns
      PutLittleEndian(record, 0, 4);
      break;
    case SauceKind::kXBin:
      // Width and lines, as the XBin header gives them and the editors write them here too.
      record += static_cast<char>(kSauceXBin);
      record += '\0';
      PutLittleEndian(record, 80, 2);
      PutLittleEndian(record, static_cast<std::uint32_t>(lines), 2);
      break;
  }
  PutLittleEndian(record, 0, 4);  // TInfo3, TInfo4
  record += static_cast<char>(fields.comments.size());
  record += static_cast<char>(character ? kNinePixelFont | kLegacyAspect : 0);
  PutField(record, character ? kFont : "", kFontSize, '\0');
  return tail + record;
}

SauceFields ReadSauceLines(std::string_view source) {
  SauceFields fields;
  std::array<bool, kKeys.size()> seen{};
  int line_number = 0;
  for (std::string_view line : SourceLines(source)) {
    ++line_number;
    // Header lines are taken from anywhere in the source, not only from its top.
    if (!line.starts_with(kLinePrefix)) continue;
    line.remove_prefix(kLinePrefix.size());
    const std::string where = "line " + std::to_string(line_number);
    const std::size_t colon = line.find(':');
    const auto key = std::find_if(kKeys.begin(), kKeys.end(), [&](const Key& k) { return line.substr(0, colon) == k.name; });
    // The colon needs its own test: without one the whole line is compared, and a bare `#
    // sauce-title` would match a key.
    if (colon == std::string_view::npos || key == kKeys.end()) {
      throw ArtError(where + ": a header line is sauce-title, sauce-author, sauce-date or sauce-comment, then a colon");
    }
    std::string_view value = line.substr(colon + 1);
    // Takes off just the one space SauceLines puts in, so further leading spaces belong to the
    // value. Spaces at the end are all dropped.
    if (value.starts_with(' ')) value.remove_prefix(1);
    while (value.ends_with(' ')) value.remove_suffix(1);
    const std::string text(value);
    // Called only for its errors, so a text too long for SAUCE is reported with its line number
    // while the source is read. The text itself is kept in UTF-8.
    FieldBytes(text, key->width, where);
    const auto index = static_cast<std::size_t>(key - kKeys.begin());
    // Comments may repeat and keep their order, so they never reach the `seen` check. An empty one
    // is kept as a blank comment line.
    if (key->name == "comment") {
      if (fields.comments.size() == kMostComments) throw ArtError(where + ": more than 255 comment lines");
      fields.comments.push_back(text);
      continue;
    }
    if (seen[index]) throw ArtError(where + ": a second sauce-" + std::string(key->name));
    seen[index] = true;
    if (key->name == "date" && !text.empty() && !IsDate(text)) throw ArtError(where + ": a date is written CCYYMMDD");
    (key->name == "title" ? fields.title : key->name == "author" ? fields.author : fields.date) = text;
  }
  return fields;
}

// Title, author and date get a line even when empty, such as `# sauce-title:`, which
// ReadSauceLines reads back as empty.
std::string SauceLines(const SauceFields& fields) {
  const auto line = [](std::string_view key, const std::string& value) {
    return std::string(kLinePrefix) + std::string(key) + ":" + (value.empty() ? "" : " " + value) + "\n";
  };
  std::string lines = line("title", fields.title) + line("author", fields.author) + line("date", fields.date);
  for (const auto& comment : fields.comments) lines += line("comment", comment);
  return lines;
}

}  // namespace dravapp::crunch_tool
