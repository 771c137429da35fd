// Reading application files back: which applications a file holds, where each one lies, and
// its text for a reader in UTF-8.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "applications/applicant_kind.h"

namespace dravapp {

// The word for a kind in listings and mail: "ansi", "ascii", "rip", "vga" or "other".
std::string_view KindWord(ApplicantKind kind);

struct ReadApplication {
  ApplicantKind kind = ApplicantKind::AnsiArtist;
  Text handle;              // as written, code page 437
  std::size_t offset = 0;   // where its first line starts (after the empty lines of an append)
  std::size_t size = 0;     // its bytes, up to and including its last CR LF
};

enum class FileVerdict {
  Applications,  // one application or more, each whole, and nothing else
  Empty,         // no text at all: no bytes, or a Ctrl-Z alone
  Torn,          // whole applications (perhaps none), then one that stops short
  Foreign,       // not an application file: its bytes are not read as one
};

struct FileReading {
  FileVerdict verdict = FileVerdict::Foreign;
  std::vector<ReadApplication> applications;  // the whole ones, in file order; none when Foreign
  std::size_t torn_at = 0;                    // with Torn: where the unfinished one starts
  std::size_t whole_end = 0;                  // with Torn: where the last whole one ends (0: none)
};

// What the bytes of a file hold. A Ctrl-Z at the end of the file (within its last 128 bytes,
// as DOS editors leave it) ends the text there. The writer adds the two empty lines before an
// application to any file that is there, an empty one too, so the first may follow them.
FileReading ReadApplicationFile(std::string_view bytes);

// The same reading of a file too large to hold, its bytes taken in order from `source` (which
// fills at most `most` bytes at `into` and answers how many, 0 at the end of the file), with
// each whole application handed to `each` with its bytes as it is found: what is held at once
// is a few of the longest applications, whatever the file's size. The answer holds no
// applications; a Foreign file may have handed some to `each` before it showed what it is.
using ByteSource = std::function<std::size_t(char* into, std::size_t most)>;
using EachApplication = std::function<void(const ReadApplication& application, std::string_view bytes)>;
struct StreamReading {
  FileReading reading;                  // without its applications
  std::size_t applications = 0;         // how many whole ones
  std::optional<ReadApplication> last;  // the last whole one
};
StreamReading ReadApplicationStream(const ByteSource& source, const EachApplication& each);

// Code page 437 lines to UTF-8: each CR LF stays a line end, every other byte becomes the
// glyph the PC shows for it, so no control character is left in the text.
std::string ApplicationTextToUtf8(std::string_view cp437);

}  // namespace dravapp
