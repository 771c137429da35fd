// `dravapp --list`: each entry read back as applications where it is one, shown as a table for
// people or as JSON for scripts.
#include "shell/inbox_listing.h"

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <string_view>

#include "applications/application_reader.h"
#include "platform/pc/cp437.h"
#include "platform/pc/hex.h"

namespace dravapp {

namespace {

// Characters that are not controls but reorder or break the text around them: the bidi
// controls, the line and paragraph separators, the byte order mark.
bool TurnsTextAround(char32_t c) {
  // The ranges take in the direction marks, the separators with the embeddings and overrides, and
  // the isolates. U+061C, the Arabic letter mark, and U+FEFF lie outside them and are tested
  // singly.
  return (c >= 0x200E && c <= 0x200F) || (c >= 0x2028 && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
         c == 0x061C || c == 0xFEFF;
}

// Gives the shortest encoding's length in bytes; VisibleName compares it with the bytes actually
// read to find overlong forms.
std::size_t Utf8Length(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The JSON gets UTC with a Z, the table local time to the minute. A time the C library cannot
// break down into a date comes out as "?".
std::string TimeText(std::int64_t unix_s, bool utc) {
  const std::time_t t = static_cast<std::time_t>(unix_s);
  std::tm parts{};
  if (utc ? !gmtime_r(&t, &parts) : !localtime_r(&t, &parts)) return "?";
  char text[32];
  std::strftime(text, sizeof text, utc ? "%Y-%m-%dT%H:%M:%SZ" : "%Y-%m-%d %H:%M", &parts);
  return text;
}

// Counts code points by skipping continuation bytes (10xxxxxx): an e with an acute accent is two
// bytes but counts as one.
std::size_t Columns(std::string_view utf8) {
  return static_cast<std::size_t>(std::count_if(utf8.begin(), utf8.end(), [](char c) { return (c & 0xC0) != 0x80; }));
}

// Quotes a UTF-8 text for JSON. Beyond what JSON demands it also escapes DEL, the C1 controls and
// the characters of TurnsTextAround, so printing the output does not reorder the text. Other
// characters are copied as their own bytes.
std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t start = i;
    const std::optional<char32_t> c = NextUtf8(utf8, i);
    if (!c) {  // not reached: every text here is UTF-8 already
      out += "\\ufffd";
      i = start + 1;
      continue;
    }
    if (*c == '"' || *c == '\\') {
      out += '\\';
      out += static_cast<char>(*c);
    } else if (*c == '\r') {
      out += "\\r";
    } else if (*c == '\n') {
      out += "\\n";
    } else if (*c < 0x20 || (*c >= 0x7F && *c <= 0x9F) || TurnsTextAround(*c)) {
      // Four digits are enough, since the highest code point that gets here is U+FEFF; no
      // surrogate pairs are needed.
      out += "\\u" + Hex(static_cast<unsigned>(*c), 4, HexCase::Lower);
    } else {
      out.append(utf8.substr(start, i - start));
    }
  }
  return out + "\"";
}

// Serves twice: as the texts of one line, and in Table as the column widths, where the length of
// each string of spaces is the width.
struct Row {
  std::string file, handle, kind, written, applications, size;
};

// The entry's type decides first; the verdict counts only for a regular file, since the other
// types have no content that was judged.
std::string_view VerdictWord(const FolderEntry& entry, FileVerdict verdict) {
  switch (entry.type) {
    case EntryType::Folder: return "folder";
    case EntryType::Link: return "link";
    case EntryType::Special: return "special";
    case EntryType::Unreadable: return "unreadable";
    case EntryType::File: break;
  }
  switch (verdict) {
    case FileVerdict::Applications: return "applications";
    case FileVerdict::Empty: return "empty";
    case FileVerdict::Torn: return "torn";
    case FileVerdict::Foreign: return "not an application";
  }
  return "not an application";
}

std::string TableRow(const Row& row, const Row& widths) {
  auto pad = [](std::string text, std::size_t width, bool right) {
    // Padding by columns instead of bytes keeps accented handles lined up. The subtraction is
    // guarded because the sizes are unsigned and would wrap.
    const std::size_t have = Columns(text);
    const std::string fill(width > have ? width - have : 0, ' ');
    return right ? fill + text : text + fill;
  };
  std::string line = pad(row.file, widths.file.size(), false) + "  " + pad(row.handle, widths.handle.size(), false) +
                     "  " + pad(row.kind, widths.kind.size(), false) + "  " +
                     pad(row.written, widths.written.size(), false) + "  " +
                     pad(row.applications, widths.applications.size(), true) + "  " +
                     pad(row.size, widths.size.size(), true);
  line.erase(line.find_last_not_of(' ') + 1);
  return line + "\n";
}

// What a file holds, read once through.
StreamReading Summary(const std::string& folder, FolderEntry& entry) {
  StreamReading summary;
  if (entry.type == EntryType::File)
    ReadEntryFile(folder, entry, [&](int, const FileBytes& bytes) {
      summary = ReadApplicationStream(bytes, nullptr);
      // Returning false ends the reading after this pass; one look is enough for a table row.
      return false;
    });
  // The type is tested again after the read, so a summary is kept only for an entry that still
  // counts as a file.
  if (entry.type != EntryType::File) summary = StreamReading{};
  return summary;
}

void Table(const std::string& folder, std::vector<FolderEntry>& entries, const ListingOutput& out) {
  // Rows are gathered before the first one is written, because a width is known only when the last
  // entry has been read. The heading is an ordinary row and so sets the minimum widths.
  std::vector<Row> rows = {{"FILE", "HANDLE", "KIND", "WRITTEN", "APPS", "SIZE"}};
  for (FolderEntry& entry : entries) {
    const StreamReading summary = Summary(folder, entry);
    const FileVerdict verdict = summary.reading.verdict;
    Row row{VisibleName(entry.name), "-", std::string(VerdictWord(entry, verdict)), "-", "-", "-"};
    if (summary.last) {
      row.handle = Cp437ToUtf8(summary.last->handle);
      row.applications = std::to_string(summary.applications);
      // A torn file that still yields an application shows its handle and count, but keeps "torn"
      // as its kind.
      if (verdict == FileVerdict::Applications) row.kind = std::string(KindWord(summary.last->kind));
    } else if (entry.type == EntryType::File && (verdict == FileVerdict::Torn || verdict == FileVerdict::Empty)) {
      // Zero is shown where the content was recognised and holds nothing; a foreign file keeps the
      // "-".
      row.applications = "0";
    }
    if (entry.type == EntryType::Unreadable && !entry.error.empty()) row.kind += ": " + entry.error;
    // An unreadable entry with no time recorded keeps "-" for both time and size instead of
    // showing 1970 and a made-up size.
    if (entry.type != EntryType::Unreadable || entry.written_unix_s != 0) {
      row.written = TimeText(entry.written_unix_s, false);
      row.size = std::to_string(entry.size_bytes);
    }
    rows.push_back(std::move(row));
  }
  Row widths;
  for (const Row& row : rows) {
    // Widths only grow: a six-column heading followed by a handle of eight columns leaves eight
    // spaces.
    auto widen = [](std::string& width, const std::string& text) { width.resize(std::max(width.size(), Columns(text)), ' '); };
    widen(widths.file, row.file);
    widen(widths.handle, row.handle);
    widen(widths.kind, row.kind);
    widen(widths.written, row.written);
    widen(widths.applications, row.applications);
    widen(widths.size, row.size);
  }
  for (const Row& row : rows) out(TableRow(row, widths));
}

// The standard alphabet of RFC 4648, with padding.
std::string Base64(std::string_view bytes) {
  constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t n = std::min<std::size_t>(3, bytes.size() - i);
    std::uint32_t group = 0;
    // Missing bytes at the end are filled with zeros. The cast stops a negative char from setting
    // the higher bits of the group.
    for (std::size_t k = 0; k < 3; ++k) group = group << 8 | (k < n ? static_cast<unsigned char>(bytes[i + k]) : 0u);
    // A group of n bytes gives n + 1 digits and then padding. The single byte 4Dh makes the group
    // 4D0000h, whose first two sixes of bits are 19 and 16: "TQ==".
    for (std::size_t k = 0; k < 4; ++k) text += k <= n ? kDigits[(group >> (18 - 6 * k)) & 0x3F] : '=';
  }
  return text;
}

// One file's object: what it is, then its applications as they are read.
void JsonEntry(const std::string& folder, FolderEntry& entry, const ListingOutput& out) {
  StreamReading summary;
  bool begun = false;
  std::size_t listed = 0;
  // Writes the object's head and leaves its applications array open. It reads the summary at the
  // moment it is called, so the first pass has to be finished by then.
  auto begin = [&] {
    const std::string shown = VisibleName(entry.name);
    std::string text = "  {\"file\": " + JsonString(shown);
    // A name that had to be escaped to be shown, as it is: it may hold any bytes.
    if (shown != entry.name) text += ", \"file_base64\": \"" + Base64(entry.name) + "\"";
    text += ", \"type\": " + JsonString(VerdictWord(entry, summary.reading.verdict));
    text += ", \"size\": " + std::to_string(entry.size_bytes);
    text += ", \"written\": " + JsonString(TimeText(entry.written_unix_s, true));
    text += ", \"written_unix\": " + std::to_string(entry.written_unix_s);
    if (entry.type == EntryType::Unreadable) text += ", \"error\": " + JsonString(entry.error);
    if (entry.type == EntryType::File && summary.reading.verdict == FileVerdict::Torn)
      text += ", \"torn_at\": " + std::to_string(summary.reading.torn_at);
    out(text + ", \"applications\": [");
    begun = true;
  };
  if (entry.type == EntryType::File) {
    // Once through to tell what the file is, and again, when it holds applications, for them.
    ReadEntryFile(folder, entry, [&](int pass, const FileBytes& bytes) {
      if (pass == 0) {
        summary = ReadApplicationStream(bytes, nullptr);
        // True asks for the second pass. A torn file with applications in it gets one too.
        return summary.reading.verdict != FileVerdict::Foreign && summary.applications > 0;
      }
      begin();
      ReadApplicationStream(bytes, [&](const ReadApplication& a, std::string_view record) {
        if (listed++ == summary.applications) return;  // written since the first pass: not in this look
        // The counter has already been raised here, so 1 means the first application, which takes
        // no comma before it.
        out((listed == 1 ? "\n" : ",\n") + std::string("    {\"handle\": ") + JsonString(Cp437ToUtf8(a.handle)) +
            ", \"kind\": " + JsonString(KindWord(a.kind)) + ", \"offset\": " + std::to_string(a.offset) +
            ", \"size\": " + std::to_string(a.size) + ", \"text\": " + JsonString(ApplicationTextToUtf8(record)) + "}");
      });
      return false;
    });
  }
  // Reached by folders, links and the like, and by files for which no second pass was made; they
  // still get a complete object with an empty array.
  if (!begun) {
    if (entry.type != EntryType::File) summary = StreamReading{};
    begin();
  }
  out(listed == 0 ? "]}" : "\n  ]}");
}

// Writes piece by piece, so the listing is never held whole here. Separators go before each entry
// but the first, which avoids a trailing comma.
void Json(const std::string& folder, std::vector<FolderEntry>& entries, const ListingOutput& out) {
  out("{\"folder\": " + JsonString(VisibleName(folder)) + ", \"files\": [");
  for (std::size_t i = 0; i < entries.size(); ++i) {
    out(i == 0 ? "\n" : ",\n");
    JsonEntry(folder, entries[i], out);
  }
  out(entries.empty() ? "]}\n" : "\n]}\n");
}

}  // namespace

std::string VisibleName(const std::string& name) {
  const std::string_view bytes = name;
  std::string out;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t start = i;
    std::optional<char32_t> c = NextUtf8(bytes, i);
    // Overlong forms and surrogates are not UTF-8 either; a terminal may read them otherwise.
    if (c && (*c > 0x10FFFF || (*c >= 0xD800 && *c <= 0xDFFF) || i - start != Utf8Length(*c))) c.reset();
    if (!c) {
      out += "\\x" + Hex(static_cast<unsigned char>(bytes[start]), 2);
      // Only the first byte of a bad sequence is escaped and decoding resumes right after it, so
      // valid characters that follow are kept.
      i = start + 1;
    } else if (*c < 0x20 || *c == 0x7F) {
      out += "\\x" + Hex(static_cast<unsigned>(*c), 2);
    } else if ((*c >= 0x80 && *c <= 0x9F) || TurnsTextAround(*c)) {
      out += "\\u" + Hex(static_cast<unsigned>(*c), 4);
    } else if (*c == '\\') {
      // Doubling keeps a real backslash apart from the ones that start an escape.
      out += "\\\\";
    } else {
      out.append(bytes.substr(start, i - start));
    }
  }
  return out;
}

// Works on bytes in memory instead of a folder entry. Handle and kind come from the last
// application and are left out when there is none, while the text covers all the bytes given.
std::string SavedFileJson(std::string_view bytes) {
  const FileReading reading = ReadApplicationFile(bytes);
  FolderEntry file;
  // VerdictWord looks at the type first; File makes it go on to the verdict.
  file.type = EntryType::File;
  std::string json = "{\"type\": " + JsonString(VerdictWord(file, reading.verdict));
  if (!reading.applications.empty()) {
    const ReadApplication& last = reading.applications.back();
    json += ", \"handle\": " + JsonString(Cp437ToUtf8(last.handle)) + ", \"kind\": " + JsonString(KindWord(last.kind));
  }
  return json + ", \"text\": " + JsonString(ApplicationTextToUtf8(bytes)) + "}";
}

// The entries are not const because reading a file may update its entry. The table passes on whole
// lines, the JSON fragments that make sense only when joined in order.
void WriteListing(const std::string& folder, std::vector<FolderEntry>& entries, ListingFormat format, const ListingOutput& out) {
  if (format == ListingFormat::Json) {
    Json(folder, entries, out);
  } else {
    Table(folder, entries, out);
  }
}

std::string ListingText(const std::string& folder, std::vector<FolderEntry>& entries, ListingFormat format) {
  std::string text;
  WriteListing(folder, entries, format, [&](std::string_view part) { text += part; });
  return text;
}

}  // namespace dravapp
