// The include checker: a line reader, the room of each side of an include, and the verdict.
#include "layering/include_check.h"

#include <algorithm>
#include <regex>

#include "layering/room_table.h"

namespace dravapp::layering {

namespace {

namespace fs = std::filesystem;

// Compares whole words between single spaces, so "terminal" is not found in "terminal-core", as a
// substring search would have it. A name that itself holds a space, such as "browser entry", can
// never match, and an empty list matches nothing.
bool HasWord(std::string_view words, std::string_view word) {
  std::size_t start = 0;
  while (start < words.size()) {
    // The last word has no space after it, so find gives npos; capping that at the size keeps end
    // + 1 from wrapping to 0 and starting the list again.
    const std::size_t end = std::min(words.find(' ', start), words.size());
    if (words.substr(start, end - start) == word) return true;
    start = end + 1;
  }
  return false;
}

bool InGroup(const HeaderGroup& group, std::string_view header) {
  std::size_t start = 0;
  const std::string_view list = group.headers;
  while (start < list.size()) {
    const std::size_t end = std::min(list.find(' ', start), list.size());
    const std::string_view entry = list.substr(start, end - start);
    // Two spaces side by side give an empty entry, on which back() is undefined, so emptiness is
    // tested first. An entry ending in a slash takes whatever lies under it: "ncursesw/" covers
    // "ncursesw/curses.h".
    if (!entry.empty() && (entry == header || (entry.back() == '/' && header.starts_with(entry)))) return true;
    start = end + 1;
  }
  return false;
}

const Room* FindRoom(std::string_view file) {
  const Room* best = nullptr;
  for (const Room& room : kRooms) {
    const bool folder = room.path.back() == '/';
    const bool match = folder ? file.starts_with(room.path) : file == room.path;
    // The longest path wins whatever the order of the rows: platform/terminal/renderer.cpp matches
    // the folder platform/terminal/ and its own row, and the longer one puts it in terminal-core.
    if (match && (!best || room.path.size() > best->path.size())) best = &room;
  }
  return best;
}

// Who may use a group of headers, for the message: each room once (a room of single files has
// a row a file, side by side).
std::string RoomsWith(std::string_view group) {
  std::string names;
  std::string_view last;
  for (const Room& room : kRooms) {
    if (room.headers == "*" || !HasWord(room.headers, group) || room.name == last) continue;
    if (!names.empty()) names += ", ";
    names += room.name;
    last = room.name;
  }
  return names;
}

std::string VerdictOnSystem(const Room& room, const std::string& header) {
  if (room.headers == "*") return {};
  std::string groups;
  for (const HeaderGroup& group : kHeaderGroups) {
    if (!InGroup(group, header)) continue;
    // One permitted group is enough, so a refusal has to wait until the whole table is searched:
    // <fstream> is in both files and streams, and tools, which has only streams, may use it.
    if (HasWord(room.headers, group.name)) return {};
    groups += groups.empty() ? "" : "; ";
    groups += std::string(group.name) + " headers are for " + RoomsWith(group.name);
  }
  if (groups.empty()) return {};
  return std::string(room.name) + " may not include <" + header + "> (" + groups + ")";
}

std::string VerdictOnProject(const Room& room, std::string_view file, const std::string& name,
                             const std::function<bool(const std::string&)>& exists) {
  std::string target = name;
  if (!exists(target)) {
    // FindRoom compares path text, so any ".." has to be folded away first: from
    // screens/slots.cpp, "../platform/terminal/tty.h" becomes platform/terminal/tty.h. The
    // messages keep the name as it was written.
    target = (fs::path(file).parent_path() / name).lexically_normal().generic_string();
    if (!exists(target)) {
      if (room.may_include == "*") return {};
      return std::string(room.name) + " includes \"" + name + "\", which the tree does not have";
    }
  }
  if (room.may_include == "*" || HasWord(room.also_files, target)) return {};
  const Room* to = FindRoom(target);
  if (!to) return std::string(room.name) + " includes \"" + name + "\", which is in no room";
  // The pointer test covers a single row. terminal-core has a row for each file, so those rows
  // name terminal-core in may_include to let its files include each other.
  if (to == &room || HasWord(room.may_include, to->name)) return {};
  return std::string(room.name) + " may not include " + std::string(to->name) + " (\"" + name + "\")";
}

}  // namespace

std::string_view RoomOf(std::string_view file) {
  const Room* room = FindRoom(file);
  return room ? room->name : std::string_view{};
}

std::vector<Violation> CheckIncludes(std::string_view file, std::string_view source,
                                     const std::function<bool(const std::string&)>& exists) {
  static const std::regex kInclude(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  std::vector<Violation> violations;
  const Room* room = FindRoom(file);
  if (!room) {
    violations.push_back({std::string(file), 0, "is in no room of the table"});
    return violations;
  }
  int line_number = 0;
  std::size_t start = 0;
  while (start < source.size()) {
    const std::size_t end = std::min(source.find('\n', start), source.size());
    const std::string line(source.substr(start, end - start));
    start = end + 1;
    ++line_number;
    std::smatch match;
    if (!std::regex_search(line, match, kInclude)) continue;
    const std::string name = match[2];
    // An include in angle brackets that names a file from the top of the tree is judged as a
    // project include, so the brackets do not get it past the room rules.
    const bool quoted = match[1] == "\"" || exists(name);
    const std::string why = quoted ? VerdictOnProject(*room, file, name, exists) : VerdictOnSystem(*room, name);
    if (!why.empty()) violations.push_back({std::string(file), line_number, why});
  }
  return violations;
}

std::vector<std::string> SourceFiles(const fs::path& top) {
  constexpr std::string_view kExtensions[] = {".cpp", ".cc", ".h", ".hpp", ".inc"};
  std::vector<std::string> files;
  for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path& path = it->path();
    if (it->is_directory()) {
      // The walk is told not to enter the folder. Only folders below top are tested this way,
      // never top itself.
      if (path.filename().string().starts_with('.') || fs::exists(path / "CMakeCache.txt")) it.disable_recursion_pending();
      continue;
    }
    const std::string extension = path.extension().string();
    if (std::find(std::begin(kExtensions), std::end(kExtensions), extension) == std::end(kExtensions)) continue;
    files.push_back(fs::relative(path, top).generic_string());
  }
  // Directory iteration has no set order; sorting makes the list, and so the order of reported
  // failures, repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace dravapp::layering
