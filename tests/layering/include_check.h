// Reading #include lines and judging each against the room table.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dravapp::layering {

struct Violation {
  std::string file;  // relative to the tree's top, with '/'
  int line;
  std::string why;
  friend bool operator==(const Violation&, const Violation&) = default;
};

// The room a file of the tree (a path relative to its top) belongs to; empty when none.
std::string_view RoomOf(std::string_view file);

// Every #include of `source` (the text of `file`) that the table does not allow. A quoted
// include names a file from the top of the tree, or else beside the including file; `exists`
// says whether the tree has a file.
std::vector<Violation> CheckIncludes(std::string_view file, std::string_view source,
                                     const std::function<bool(const std::string&)>& exists);

// The C++ sources and headers of the tree under `top`, relative to it, skipping hidden folders
// and build trees (folders holding a CMakeCache.txt).
std::vector<std::string> SourceFiles(const std::filesystem::path& top);

}  // namespace dravapp::layering
