// Reading application files back. Each kind's lines are fixed texts with answers between them;
// an answer may hold any byte (a typed ♪ is a CR in the file), so each one runs to the first
// place, within the longest answer there can be, where the fixed text after it follows.
#include "applications/application_reader.h"

#include <algorithm>
#include <array>
#include <optional>

#include "applications/application_file.h"
#include "platform/pc/cp437.h"
#include "platform/pc/tables.h"

namespace dravapp {

namespace {

constexpr std::string_view kLineEnd = "\r\n";
constexpr std::string_view kAppendSeparator = "\r\n\r\n";  // the two empty lines before an appended one
constexpr std::size_t kLongestAnswer = 255;
constexpr char kCtrlZ = '\x1A';
constexpr std::size_t kCtrlZTailBytes = 128;

struct KindWordRow {
  ApplicantKind kind;
  std::string_view word;
};
constexpr auto kKindWords = OneRowPerValue<&KindWordRow::kind>(std::to_array<KindWordRow>({
    {ApplicantKind::AnsiArtist, "ansi"},
    {ApplicantKind::AsciiArtist, "ascii"},
    {ApplicantKind::RipArtist, "rip"},
    {ApplicantKind::VgaArtist, "vga"},
    {ApplicantKind::OtherApplicant, "other"},
}));

// One kind's application as fixed texts with an answer between each two: fixed[0] answer
// fixed[1] ... answer fixed[n].
struct Pattern {
  ApplicantKind kind;
  std::vector<std::string> fixed;
  std::vector<int> answers;  // which answer each gap holds
};

Pattern PatternOf(ApplicantKind kind) {
  Pattern pattern{kind, {std::string()}, {}};
  for (const ApplicationLine& line : ApplicationTemplate(kind)) {
    pattern.fixed.back() += line.label;
    if (line.answer != kNoAnswer) {
      pattern.answers.push_back(line.answer);
      pattern.fixed.emplace_back();
    }
    pattern.fixed.back() += kLineEnd;
  }
  return pattern;
}

const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = [] {
    std::vector<Pattern> all;
    for (int k = 0; k < kApplicantKinds; ++k) all.push_back(PatternOf(static_cast<ApplicantKind>(k)));
    return all;
  }();
  return patterns;
}

enum class Match { Whole, Short, Mismatch };

// `text` at `at`: Short when the bytes end inside it.
Match MatchFixed(std::string_view bytes, std::size_t at, std::string_view text) {
  const std::string_view there = bytes.substr(std::min(at, bytes.size()), text.size());
  if (!text.starts_with(there)) return Match::Mismatch;
  return there.size() == text.size() ? Match::Whole : Match::Short;
}

// Where an application may end: the end of the file, a Ctrl-Z tail, or the two empty lines
// and the first line of the next one (or the start of them, for a file written up to there).
bool MayEndAt(std::string_view bytes, std::size_t at) {
  if (at == bytes.size()) return true;
  if (bytes[at] == kCtrlZ && bytes.size() - at <= kCtrlZTailBytes) return true;
  static const std::string next =
      std::string(kAppendSeparator) + ApplicationTemplate(ApplicantKind::AnsiArtist).front().label + std::string(kLineEnd);
  return MatchFixed(bytes, at, next) != Match::Mismatch;
}

struct RecordMatch {
  Match match = Match::Mismatch;
  std::size_t end = 0;
  Text handle;
};

RecordMatch MatchRecord(std::string_view bytes, std::size_t at, const Pattern& pattern) {
  RecordMatch result;
  result.match = MatchFixed(bytes, at, pattern.fixed[0]);
  if (result.match != Match::Whole) return result;
  std::size_t pos = at + pattern.fixed[0].size();
  for (std::size_t gap = 0; gap < pattern.answers.size(); ++gap) {
    const std::string& next = pattern.fixed[gap + 1];
    const bool last = gap + 1 == pattern.answers.size();
    std::optional<std::size_t> answer_end;
    bool ran_out = false;
    bool passed_an_end = false;  // the text after the last answer, with something else after it
    for (std::size_t end = pos; end <= pos + kLongestAnswer; ++end) {
      const Match m = MatchFixed(bytes, end, next);
      if (m == Match::Short) {  // the file ends before the text after the answer could
        ran_out = true;
        break;
      }
      if (m == Match::Whole && (!last || MayEndAt(bytes, end + next.size()))) {
        answer_end = end;
        break;
      }
      if (m == Match::Whole) passed_an_end = true;
    }
    if (!answer_end) {
      result.match = ran_out && !passed_an_end ? Match::Short : Match::Mismatch;
      return result;
    }
    if (pattern.answers[gap] == 0) result.handle = Text(bytes.substr(pos, *answer_end - pos));
    pos = *answer_end + next.size();
  }
  result.end = pos;
  return result;
}

}  // namespace

std::string_view KindWord(ApplicantKind kind) { return kKindWords[static_cast<std::size_t>(kind)].word; }

FileReading ReadApplicationFile(std::string_view bytes) {
  FileReading reading;
  if (bytes.empty()) {
    reading.verdict = FileVerdict::Empty;
    return reading;
  }
  std::size_t pos = 0;
  while (true) {
    bool short_one = false;
    std::optional<RecordMatch> whole;
    ApplicantKind kind = ApplicantKind::AnsiArtist;
    for (const Pattern& pattern : Patterns()) {
      RecordMatch m = MatchRecord(bytes, pos, pattern);
      if (m.match == Match::Whole) {
        whole = std::move(m);
        kind = pattern.kind;
        break;
      }
      if (m.match == Match::Short) short_one = true;
    }
    if (!whole) {
      if (short_one) {
        reading.verdict = FileVerdict::Torn;
        reading.torn_at = pos;
      } else {
        reading = FileReading{};
      }
      return reading;
    }
    reading.applications.push_back({kind, std::move(whole->handle), pos, whole->end - pos});
    pos = whole->end;
    if (pos == bytes.size() || (bytes[pos] == kCtrlZ && bytes.size() - pos <= kCtrlZTailBytes)) {
      reading.verdict = FileVerdict::Applications;
      return reading;
    }
    const Match separator = MatchFixed(bytes, pos, kAppendSeparator);
    if (separator == Match::Mismatch) return FileReading{};
    if (separator == Match::Short) {
      reading.verdict = FileVerdict::Torn;
      reading.torn_at = pos;
      return reading;
    }
    pos += kAppendSeparator.size();
  }
}

std::string ApplicationTextToUtf8(std::string_view cp437) {
  std::string text;
  text.reserve(cp437.size() + cp437.size() / 4);
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    if (cp437.substr(i, kLineEnd.size()) == kLineEnd) {
      text += kLineEnd;
      ++i;
      continue;
    }
    text += Cp437ToUtf8(cp437.substr(i, 1));
  }
  return text;
}

}  // namespace dravapp
