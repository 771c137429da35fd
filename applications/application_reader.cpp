// Reading application files back. Each kind's lines are fixed texts with answers between them.
// The field editor takes printable characters only, but a file may come from elsewhere (edited
// by hand, made by another program), so an answer is read as any bytes: each one runs to the
// first place, within the longest answer there can be, where the fixed text after it follows.
// The writer's repair of a file's unfinished end reads it with this same grammar.
#include "applications/application_reader.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

#include "applications/application_file.h"
#include "platform/dos/files.h"
#include "platform/pc/cp437.h"
#include "platform/pc/tables.h"

namespace dravapp {

namespace {

constexpr std::size_t kLongestAnswer = 255;
// Bytes taken from a file at a time, and how far past where the reading stands they must reach
// (unless the file ends first): more than the longest application and what follows it takes
// to tell (the next one's first line, or a Ctrl-Z tail).
constexpr std::size_t kChunkBytes = 64 << 10;
constexpr std::size_t kLookaheadBytes = 16 << 10;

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

[[maybe_unused]] std::size_t LongestRecord(const Pattern& pattern) {
  std::size_t bytes = pattern.answers.size() * kLongestAnswer;
  for (const std::string& text : pattern.fixed) bytes += text.size();
  return bytes;
}

const std::vector<Pattern>& Patterns() {
  static const std::vector<Pattern> patterns = [] {
    std::vector<Pattern> all;
    for (int k = 0; k < kApplicantKinds; ++k) {
      all.push_back(PatternOf(static_cast<ApplicantKind>(k)));
      assert(LongestRecord(all.back()) + kLongestAnswer + kCtrlZTailBytes + 256 < kLookaheadBytes);
    }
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

// A Ctrl-Z at `at` ends the text when it is within the file's last 128 bytes.
bool AtCtrlZTail(std::string_view bytes, std::size_t at) {
  return at < bytes.size() && bytes[at] == kCtrlZ && bytes.size() - at <= kCtrlZTailBytes;
}

// Where an application may end: the end of the file, a Ctrl-Z tail, or the two empty lines
// and the first line of the next one; unless `whole_only`, also the start of them at the end of
// the file, for a file written up to there.
bool MayEndAt(std::string_view bytes, std::size_t at, bool whole_only) {
  if (at == bytes.size() || AtCtrlZTail(bytes, at)) return true;
  static const std::string next =
      std::string(kSeparator) + ApplicationTemplate(ApplicantKind::AnsiArtist).front().label + std::string(kLineEnd);
  const Match m = MatchFixed(bytes, at, next);
  return whole_only ? m == Match::Whole : m != Match::Mismatch;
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
    // The last answer runs to the first place where a whole application may end (the end of
    // the file, a Ctrl-Z tail, the next one's separator and first line). Only where there is
    // none may it end where the start of a next one is cut short: an answer may itself end in
    // line ends, and a file that reads as whole applications is not taken for a torn one.
    for (const bool whole_only : {true, false}) {
      if (!last && !whole_only) break;
      ran_out = passed_an_end = false;
      for (std::size_t end = pos; end <= pos + kLongestAnswer; ++end) {
        const Match m = MatchFixed(bytes, end, next);
        if (m == Match::Short) {  // the file ends before the text after the answer could
          ran_out = true;
          break;
        }
        if (m == Match::Whole && (!last || MayEndAt(bytes, end + next.size(), whole_only))) {
          answer_end = end;
          break;
        }
        if (m == Match::Whole) passed_an_end = true;
      }
      if (answer_end) break;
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

// The part of the file the reading stands in: its bytes from `base` on, reaching the end of
// the file or kLookaheadBytes past the place asked for, whichever comes first.
struct Window {
  const ByteSource& source;
  std::string bytes;
  std::size_t base = 0;
  bool ends_file = false;

  // The window's bytes, reaching from `at` (a place in the file) far enough; `at` itself is
  // then at `at - base` in them.
  std::string_view Reach(std::size_t at) {
    if (at - base >= kChunkBytes) {
      bytes.erase(0, at - base);
      base = at;
    }
    while (!ends_file && bytes.size() - (at - base) < kLookaheadBytes) {
      const std::size_t had = bytes.size();
      bytes.resize(had + kChunkBytes);
      const std::size_t got = source(bytes.data() + had, kChunkBytes);
      bytes.resize(had + got);
      ends_file = got == 0;
    }
    return bytes;
  }
};

}  // namespace

std::string_view KindWord(ApplicantKind kind) { return kKindWords[static_cast<std::size_t>(kind)].word; }

StreamReading ReadApplicationStream(const ByteSource& source, const EachApplication& each) {
  StreamReading out;
  FileReading& reading = out.reading;
  Window window{source, {}, 0, false};
  std::string_view bytes = window.Reach(0);
  if (bytes.empty() || AtCtrlZTail(bytes, 0)) {
    reading.verdict = FileVerdict::Empty;
    return out;
  }
  std::size_t pos = 0;
  auto torn = [&](std::size_t at) {
    reading.verdict = FileVerdict::Torn;
    reading.torn_at = at;
    reading.whole_end = out.last ? out.last->offset + out.last->size : 0;
    return out;
  };
  // The empty lines the writer puts before an application in a file that was there, empty.
  switch (MatchFixed(bytes, 0, kSeparator)) {
    case Match::Whole: pos = kSeparator.size(); break;
    case Match::Short: return torn(0);
    case Match::Mismatch: break;
  }
  while (true) {
    bytes = window.Reach(pos);
    std::size_t at = pos - window.base;
    bool short_one = false;
    std::optional<RecordMatch> whole;
    ApplicantKind kind = ApplicantKind::AnsiArtist;
    for (const Pattern& pattern : Patterns()) {
      RecordMatch m = MatchRecord(bytes, at, pattern);
      if (m.match == Match::Whole) {
        whole = std::move(m);
        kind = pattern.kind;
        break;
      }
      if (m.match == Match::Short) short_one = true;
    }
    if (!whole) {
      if (short_one) return torn(pos);
      return StreamReading{};
    }
    const ReadApplication application{kind, std::move(whole->handle), pos, whole->end - at};
    if (each) each(application, bytes.substr(at, application.size));
    ++out.applications;
    out.last = application;
    pos += application.size;

    bytes = window.Reach(pos);
    at = pos - window.base;
    if (at == bytes.size() || AtCtrlZTail(bytes, at)) {
      reading.verdict = FileVerdict::Applications;
      return out;
    }
    const Match separator = MatchFixed(bytes, at, kSeparator);
    if (separator == Match::Mismatch) return StreamReading{};
    if (separator == Match::Short) return torn(pos);
    pos += kSeparator.size();
  }
}

FileReading ReadApplicationFile(std::string_view bytes) {
  std::size_t taken = 0;
  const ByteSource source = [&](char* into, std::size_t most) {
    const std::size_t n = std::min(most, bytes.size() - taken);
    std::copy_n(bytes.data() + taken, n, into);
    taken += n;
    return n;
  };
  std::vector<ReadApplication> applications;
  StreamReading stream = ReadApplicationStream(source, [&](const ReadApplication& a, std::string_view) { applications.push_back(a); });
  if (stream.reading.verdict != FileVerdict::Foreign) stream.reading.applications = std::move(applications);
  return stream.reading;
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
