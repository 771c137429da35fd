// The application file: HANDLE.APP in the current folder, created or appended to, header and
// body lines of the applicant's kind.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "applications/applicant_kind.h"

namespace dravapp {

// The group's logo, lines 2 to 13 of every application's header.
inline constexpr int kLogoLines = 12;
extern const std::array<std::string_view, kLogoLines> kApplicationLogo;

// One line of an application as written: its label, then the answer at `answer` in the form's
// answers (kNoAnswer: the label alone).
inline constexpr int kNoAnswer = -1;
struct ApplicationLine {
  Text label;
  int answer = kNoAnswer;
};

// Every line of one application of `kind`, header and body, in file order.
std::vector<ApplicationLine> ApplicationTemplate(ApplicantKind kind);

// The file an application of `handle` goes to: its first eight characters, with '/' and '\'
// made '_' so that the file stays in the current folder, then ".APP".
Text ApplicationFileName(const Text& handle);

// True when an entry of any kind (file, directory, ...) has this name.
bool FileExists(const Text& name);

// The bytes of one application as a file holds it: header and body lines, CR LF each.
std::string ApplicationRecord(ApplicantKind kind, const Answers& answers);
// Every line of the file ends so.
inline constexpr std::string_view kLineEnd = "\r\n";
// An application added to a file follows two empty lines.
inline constexpr std::string_view kSeparator = "\r\n\r\n";
inline constexpr std::size_t kSeparatorBytes = kSeparator.size();

// Where an application left unfinished at the end of a file begins (an earlier run stopped
// part way: killed, a power cut), so that it can be cut off before the next is added: the
// place in `bytes` (the file's last bytes up to where writing resumes, or all of them when
// `whole_file`), or nothing when they end in a whole application, or in something else,
// which is left alone. Read as the reader reads a file, from the last application's first line.
std::optional<std::size_t> UnfinishedTailAt(std::string_view bytes, bool whole_file);

// Write the application whole, or leave the file as it was and end the program with the
// run-time error report: a new file appears only whole, an append is one synced write.
// `answers` holds one text per form field of `kind`, the handle first, and the handle is not
// empty. A file that ends in an application an earlier run left unfinished (killed, a power
// cut) has that part cut off first, and a notice says so.
void WriteApplication(ApplicantKind kind, const Answers& answers);

// What the writer has to tell the operator (a file it mended), for stderr once the terminal is
// given back; taken, the list is empty again.
std::vector<std::string> TakeFileNotices();

}  // namespace dravapp
