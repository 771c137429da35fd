// The application file: its name, the lines of each kind, and writing them whole or not at all.
#include "applications/application_file.h"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "applications/application_reader.h"
#include "platform/pc/cp437.h"
#include "platform/dos/files.h"
#include "platform/dos/runtime_error.h"
#include "platform/pc/tables.h"

namespace dravapp {

namespace {

constexpr std::size_t kNameChars = 8;
constexpr std::string_view kExtension = ".APP";

// Where each file step sits in this program, for the run-time error report.
struct FailureSite {
  FileStep step;
  CodeAddress at;
};
constexpr auto kFailureSites = OneRowPerValue<&FailureSite::step>(std::to_array<FailureSite>({
    {FileStep::Create, {0x0000, 0x0512}},
    {FileStep::Open, {0x0000, 0x0547}},
    {FileStep::Lock, {0x0000, 0x0563}},
    {FileStep::Link, {0x0000, 0x0571}},
    {FileStep::ReadTail, {0x0000, 0x0589}},
    {FileStep::Cut, {0x0000, 0x05B4}},
    {FileStep::Write, {0x0000, 0x05E2}},
    {FileStep::Sync, {0x0000, 0x05FB}},
    {FileStep::Close, {0x0000, 0x0617}},
}));

// Another program applying under the same name may create or remove the file between our look
// and our open, and an operator collecting the folder may move it away; then we look again.
// A look again follows only another program's change to the file, so it is seldom needed
// twice; the bound is far above what many writers and a collection take together.
constexpr int kOpenAttempts = 100;

constexpr auto kLogo = std::to_array<std::string_view>({
    R"(  ____     ____      ____    _     _   _       _____   __   _    ____    .)",
    R"( |  _ \   |  _ \    / __ \  | |   | | | |     |  ___| |  \ | |  / ___|     .)",
    R"( | | \ \  | |_) |  | (__) | \ \   / / | |     | |__   |   \| | ( (__       :)",
    R"( | |  | | |  _ /   |  __  |  \ \_/ /  | |     |  __|  | |\   |  \__ \    --:--)",
    R"( | |_/ /  | | \ \  | |  | |   \   /   | |___  | |___  | | \  |  ___) )     : .)",
    R"( |____/   |_|  \_\ |_|  |_|    \_/    |_____| |_____| |_|  \_| |____/       .)",
    R"(   _______    ____    _     _    ____     ____   _   __     ------- --- -- -)",
    R"(  |__   __|  / __ \  | |   | |  / __ \   / ___| | | / /     ------ --- -- -)",
    R"(     | |    | |  | | \ \   / / | (__) | ( (__   | |/ /      -------- --- -- -)",
    R"(     | |    | |  | |  \ \_/ /  |  __  |  \__ \  |   (       -------- --- -- -)",
    R"(     | |    | |__| |   \   /   | |  | |  ___) ) | |\ \      ------- --- -- -)",
    R"(     |_|     \____/     \_/    |_|  |_| |____/  |_| \_\     ------ --- -- -)",
});
static_assert(kLogo.size() == kLogoLines);

constexpr bool LogoFits() {
  constexpr auto kLengths = std::to_array<std::size_t>({74, 76, 76, 78, 78, 77, 76, 75, 77, 77, 76, 75});
  static_assert(kLengths.size() == kLogo.size());
  constexpr std::string_view kStrokes = " _\\/|:().-";
  for (std::size_t i = 0; i < kLogo.size(); ++i) {
    const std::string_view line = kLogo[i];
    const std::size_t lead = line.find_first_not_of(' ');
    if (line.size() != kLengths[i] || lead < 1 || lead > 5) return false;
    if (line.find_first_not_of(kStrokes) != std::string_view::npos) return false;
  }
  return true;
}
static_assert(LogoFits(), "logo lines: given lengths, 1-5 leading spaces, strokes only");

constexpr std::string_view kApplicationTagLine = "                            -- - dravlen temple -- ka!";
constexpr std::string_view kVersionLine =
    "            d e v e l o p e d   u s i n g   d r a v - a p p   vO.1         ";
constexpr std::string_view kTitleGroup = "d r a v l e n s   t o v a s k   ";
constexpr std::string_view kTitleEnd = "   a p p l i c a t i o n";
constexpr std::size_t kTitleWidth = 75;

struct KindTexts {
  ApplicantKind kind;
  std::string_view spaced_word;  // the kind in the title line
  std::size_t title_lead;        // spaces before and after the title
  std::size_t title_trail;
  std::string_view editor_label;
  std::string_view third_abbreviation_label;
};
constexpr auto kKinds = OneRowPerValue<&KindTexts::kind>(std::to_array<KindTexts>({
    {ApplicantKind::AnsiArtist, "a n s i", 7, 5, " - ansi editor used: ", " - av: "},
    {ApplicantKind::AsciiArtist, "a s c i i", 6, 4, " - ascii editor used: ", " - rmrs: "},
    {ApplicantKind::RipArtist, "r i p", 8, 6, " - rip editor used: ", " - av: "},
    {ApplicantKind::VgaArtist, "v g a", 8, 6, " - vga editor used: ", " - av: "},
    {ApplicantKind::OtherApplicant, "o t h e r", 6, 4, {}, {}},
}));
static_assert(std::all_of(kKinds.begin(), kKinds.end(), [](const KindTexts& k) {
  return k.title_lead + kTitleGroup.size() + k.spaced_word.size() + kTitleEnd.size() + k.title_trail == kTitleWidth;
}));

enum class LabelOf { Line, KindEditor, KindThirdAbbreviation };

// One body line: a label followed by an answer (by its place in the answers), or a label alone.
struct BodyLine {
  std::string_view label;
  int answer = kNoAnswer;
  LabelOf label_of = LabelOf::Line;
};

constexpr BodyLine kArtistBody[] = {
    {""},
    {"personal information -->"},
    {" - handle: ", 0},
    {" - first name: ", 1},
    {" - years drawing: ", 2},
    {" - past groups: ", 3},
    {" - present groups: ", 4},
    {{}, 5, LabelOf::KindEditor},
    {" - fav. artist: ", 6},
    {""},
    {"abbreviations -->"},
    {" - dt: ", 7},
    {" - sc: ", 8},
    {{}, 9, LabelOf::KindThirdAbbreviation},
    {" - acid: ", 10},
    {" - ice: ", 11},
    {" - cia: ", 12},
    {""},
    {"email address: ", 13},
    {""},
    {""},
    {"end of application -->"},
};
static_assert(std::size(kArtistBody) == 22);

constexpr BodyLine kOtherBody[] = {
    {""},
    {"personal information -->"},
    {" - handle: ", 0},
    {" - real name: ", 1},
    {" - past groups: ", 2},
    {" - present groups: ", 3},
    {" - email address: ", 4},
    {""},
    {"specify \"other\" (6 lines of comment) -->"},
    {" - ", 5},
    {" - ", 6},
    {" - ", 7},
    {" - ", 8},
    {" - ", 9},
    {" - ", 10},
};
static_assert(std::size(kOtherBody) == 15);

// How much of a file's end is read before appending: the Ctrl-Z stretch, and a whole record
// of the longest answers a record can hold followed by the start of another, to tell a record
// left unfinished from a whole one.
constexpr std::size_t kTailWindowBytes = 8192;

}  // namespace

std::vector<ApplicationLine> ApplicationTemplate(ApplicantKind kind) {
  const KindTexts& texts = kKinds[static_cast<std::size_t>(kind)];
  std::vector<ApplicationLine> lines;
  lines.push_back({Text(kApplicationTagLine)});
  for (const std::string_view logo_line : kLogo) lines.push_back({Text(logo_line)});
  lines.push_back({Text(texts.title_lead, ' ')
                       .append(kTitleGroup)
                       .append(texts.spaced_word)
                       .append(kTitleEnd)
                       .append(texts.title_trail, ' ')});
  lines.push_back({Text(kVersionLine)});

  const bool artist = kind != ApplicantKind::OtherApplicant;
  const auto body = artist ? std::begin(kArtistBody) : std::begin(kOtherBody);
  const auto body_end = artist ? std::end(kArtistBody) : std::end(kOtherBody);
  for (auto line = body; line != body_end; ++line) {
    std::string_view label = line->label;
    if (line->label_of == LabelOf::KindEditor) label = texts.editor_label;
    if (line->label_of == LabelOf::KindThirdAbbreviation) label = texts.third_abbreviation_label;
    lines.push_back({Text(label), line->answer});
  }
  return lines;
}

namespace {

std::vector<Text> ApplicationLines(ApplicantKind kind, const Answers& answers) {
  std::vector<Text> lines;
  for (const ApplicationLine& line : ApplicationTemplate(kind)) {
    Text text = line.label;
    if (line.answer != kNoAnswer) text += answers[static_cast<std::size_t>(line.answer)];
    lines.push_back(std::move(text));
  }
  return lines;
}

// Open the file of this run, appending when there is one: true when appending.
bool OpenApplicationFile(const std::string& system_name, DosFile& file, FileStatus& status) {
  const bool appending = FindEntry(system_name);
  status = appending ? OpenForAppend(system_name, file, kTailWindowBytes) : CreateNewFile(system_name, file);
  return appending;
}

bool Raced(const FileStatus& status, bool appending) {
  return status.error == (appending ? kDosFileNotFound : kDosFileExists);
}

std::vector<std::string> notices;

[[noreturn]] void Fail(DosFile& file, const FileStatus& status) {
  AbandonFile(file);
  RunTimeError(status.error, kFailureSites[static_cast<std::size_t>(status.step)].at);
}

}  // namespace

const std::array<std::string_view, kLogoLines> kApplicationLogo = kLogo;

Text ApplicationFileName(const Text& handle) {
  Text name = handle.substr(0, kNameChars);
  std::replace_if(name.begin(), name.end(), [](char c) { return c == '/' || c == '\\'; }, '_');
  return name.append(kExtension);
}

bool FileExists(const Text& name) { return FindEntry(Cp437ToUtf8(name)); }

std::string ApplicationRecord(ApplicantKind kind, const Answers& answers) {
  std::string record;
  for (const Text& line : ApplicationLines(kind, answers)) record.append(line).append(kLineEnd);
  return record;
}

std::optional<std::size_t> UnfinishedTailAt(std::string_view bytes, bool whole_file) {
  // From the last application's first line, at the start of a line; without one, a whole file
  // cut short inside its first is read from its start.
  const Text tag = Text(kApplicationTagLine).append(kLineEnd);
  std::size_t start = bytes.size();
  for (std::size_t at = bytes.rfind(tag); at != std::string_view::npos; at = at == 0 ? std::string_view::npos : bytes.rfind(tag, at - 1)) {
    if (at == 0 ? whole_file : at >= kLineEnd.size() && bytes.substr(at - kLineEnd.size(), kLineEnd.size()) == kLineEnd) {
      start = at;
      break;
    }
  }
  if (start == bytes.size()) {
    if (!whole_file) return std::nullopt;
    start = 0;
  }
  const FileReading reading = ReadApplicationFile(bytes.substr(start));
  if (reading.verdict != FileVerdict::Torn) return std::nullopt;
  if (reading.whole_end > 0) return start + reading.whole_end;
  // The empty lines written with it go with it.
  if (start >= kSeparator.size() && bytes.substr(start - kSeparator.size(), kSeparator.size()) == kSeparator &&
      (start > kSeparator.size() || whole_file))
    return start - kSeparator.size();
  return start;
}

std::vector<std::string> TakeFileNotices() { return std::exchange(notices, {}); }

void WriteApplication(ApplicantKind kind, const Answers& answers) {
  assert(answers.size() == static_cast<std::size_t>(kind == ApplicantKind::OtherApplicant ? kOtherAnswers : kArtistAnswers));
  const std::string record = ApplicationRecord(kind, answers);
  const Text name = ApplicationFileName(answers.front());
  const std::string system_name = Cp437ToUtf8(name);

  DosFile file;
  FileStatus status;
  for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
    const bool appending = OpenApplicationFile(system_name, file, status);
    if (Raced(status, appending)) continue;
    if (status.error != 0) Fail(file, status);
    std::string bytes;
    std::string notice;
    if (appending) {
      const std::size_t kept = static_cast<std::size_t>(file.resume_at - file.tail_start);
      const bool whole_file = file.tail_start == 0;
      if (const auto unfinished = UnfinishedTailAt(std::string_view(file.tail).substr(0, kept), whole_file)) {
        const std::int64_t cut_at = file.tail_start + static_cast<std::int64_t>(*unfinished);
        notice = "dravapp: " + system_name + " ended in an application left unfinished (" +
                 std::to_string(file.resume_at - cut_at) + " bytes); they were cut off before this one was added";
        file.resume_at = cut_at;
      }
      bytes.append(kSeparator);
    }
    bytes.append(record);
    status = WriteWhole(file, bytes);
    if (Raced(status, appending)) {
      AbandonFile(file);
      continue;
    }
    if (status.error != 0) Fail(file, status);
    status = CloseFile(file);
    if (status.error != 0) Fail(file, status);
    if (!notice.empty()) notices.push_back(std::move(notice));
    return;
  }
  Fail(file, status);
}

}  // namespace dravapp
