// `dravapp --list`: what a folder of applications holds, one line per file, or as JSON.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/folder_entries.h"

namespace dravapp {

enum class ListingFormat { Table, Json };

// The listing of `entries` (as ReadFolderEntries gives them) of `folder`. Everything from the
// files is shown as text: code page 437 as its glyphs, a name's control characters, bytes that
// are not UTF-8 and characters that turn text around as \x.. or \u.... escapes, so nothing a
// file holds reaches the terminal as a control.
std::string ListingText(const std::string& folder, const std::vector<FolderEntry>& entries, ListingFormat format);

// A file name as it can safely be shown: see ListingText.
std::string VisibleName(const std::string& name);

// One saved file for the web page, as JSON: {"type", "handle" and "kind" of its latest
// application, "text": the whole file in UTF-8 as ApplicationTextToUtf8 gives it}.
std::string SavedFileJson(std::string_view bytes);

}  // namespace dravapp
