// `dravapp --list`: what a folder of applications holds, one line per file, or as JSON.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/folder_entries.h"

namespace dravapp {

enum class ListingFormat { Table, Json };

// Writes the listing of `entries` (as ReadFolderEntries gives them) of `folder` to `out` as it
// goes, each file read as it is listed (ReadEntryFile updates its entry): a file of any size is
// read holding no more than a few applications. Everything from the files is shown as text:
// code page 437 as its glyphs, a name's control characters, bytes that are not UTF-8 and
// characters that turn text around as \x.. or \u.... escapes, so nothing a file holds reaches
// the terminal as a control; the JSON gives such a name's bytes as they are too, in base64.
using ListingOutput = std::function<void(std::string_view text)>;
void WriteListing(const std::string& folder, std::vector<FolderEntry>& entries, ListingFormat format, const ListingOutput& out);
// The same, as one text.
std::string ListingText(const std::string& folder, std::vector<FolderEntry>& entries, ListingFormat format);

// A file name as it can safely be shown: see ListingText.
std::string VisibleName(const std::string& name);

// One saved file for the web page, as JSON: {"type", "handle" and "kind" of its latest
// application, "text": the whole file in UTF-8 as ApplicationTextToUtf8 gives it}.
std::string SavedFileJson(std::string_view bytes);

}  // namespace dravapp
