// Reading application files back, on arbitrary bytes: the applications found lie inside the
// file, in order and apart; each one read alone is that application again; neither its text nor
// the page's reading of the file holds a control code but the CR LF line ends; and the writer's
// repair of an unfinished end cuts off exactly the torn end, never a whole application.
#include <optional>
#include <string>
#include <string_view>

#include "applications/application_file.h"
#include "applications/application_reader.h"
#include "fuzz_support.h"
#include "platform/dos/files.h"
#include "platform/pc/cp437.h"
#include "shell/inbox_listing.h"

namespace {

// No C0 code but CR LF pairs (or, with `json`, none at all), no DEL, no C1, and UTF-8 throughout.
void CheckNoControl(std::string_view utf8, bool json) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> c = dravapp::NextUtf8(utf8, i);
    FUZZ_CHECK(c.has_value());
    if (!json && *c == '\r') {
      FUZZ_CHECK(i < utf8.size() && utf8[i] == '\n');
      ++i;
      continue;
    }
    FUZZ_CHECK(*c >= 0x20 && !(*c >= 0x7F && *c <= 0x9F));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const dravapp::FileReading reading = dravapp::ReadApplicationFile(bytes);
  FUZZ_CHECK(reading.verdict != dravapp::FileVerdict::Foreign || reading.applications.empty());
  FUZZ_CHECK((reading.verdict == dravapp::FileVerdict::Empty) ==
             (bytes.empty() || (bytes[0] == dravapp::kCtrlZ && bytes.size() <= dravapp::kCtrlZTailBytes)));
  std::size_t next = 0;
  for (const dravapp::ReadApplication& a : reading.applications) {
    FUZZ_CHECK(a.offset >= next && a.size > 0 && a.offset + a.size <= bytes.size());
    next = a.offset + a.size;
    const dravapp::FileReading alone = dravapp::ReadApplicationFile(std::string_view(bytes).substr(a.offset, a.size));
    FUZZ_CHECK(alone.verdict == dravapp::FileVerdict::Applications && alone.applications.size() == 1);
    FUZZ_CHECK(alone.applications[0].kind == a.kind && alone.applications[0].handle == a.handle);
  }
  if (reading.verdict == dravapp::FileVerdict::Torn) FUZZ_CHECK(reading.torn_at >= next && reading.torn_at <= bytes.size());

  // The writer's repair, of a whole file or of its end (the earlier part unseen), cuts off the
  // start of one application and nothing whole; a file read as torn from its start is mended.
  for (const bool whole_file : {true, false}) {
    const std::optional<std::size_t> cut = dravapp::UnfinishedTailAt(bytes, whole_file);
    if (!cut) continue;
    FUZZ_CHECK(*cut <= bytes.size());
    const dravapp::FileReading cut_off = dravapp::ReadApplicationFile(std::string_view(bytes).substr(*cut));
    FUZZ_CHECK(cut_off.verdict == dravapp::FileVerdict::Torn && cut_off.applications.empty());
  }
  if (reading.verdict == dravapp::FileVerdict::Torn && reading.whole_end > 0)
    FUZZ_CHECK(dravapp::UnfinishedTailAt(bytes, true) == reading.whole_end);

  CheckNoControl(dravapp::ApplicationTextToUtf8(bytes), false);
  CheckNoControl(dravapp::SavedFileJson(bytes), true);
  CheckNoControl(dravapp::VisibleName(bytes), true);
  return 0;
}
