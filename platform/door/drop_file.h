// The drop file a bulletin board writes for a door: who is calling, on which line, for how long.
// DOOR32.SYS (11 lines) and DOOR.SYS (the GAP form, 31 or 52 lines), as Synchronet and
// ENiGMA½ write them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace dravapp {

enum class DropFileKind { Door32, DoorSys };

struct DropFile {
  DropFileKind kind = DropFileKind::Door32;
  // The caller's line: a socket the board hands over (DOOR32.SYS line 2 with comm type 2,
  // DOOR.SYS COM0:SOCKETn), or -1 for the door's own stdin and stdout.
  int socket = -1;
  std::string alias;      // code page 437, as the board wrote it
  std::string real_name;
  std::optional<int> minutes_left;
  std::optional<int> screen_rows;  // DOOR.SYS line 21
  int node = 0;
  bool ansi = true;  // false: the caller's terminal takes plain ASCII only
};

// The largest drop file read: far above the 52 lines of the longest form.
inline constexpr std::size_t kLongestDropFile_bytes = 16 * 1024;

// The text of a drop file of `kind`; nothing and one line in `error` when it is malformed.
std::optional<DropFile> ParseDropFile(DropFileKind kind, std::string_view text, std::string& error);

// The kind a file's name says (DOOR32.SYS, DOOR.SYS, in any case), or else its first line does.
DropFileKind KindOf(std::string_view name, std::string_view text);

// `path`: a drop file, or a folder holding DOOR32.SYS or DOOR.SYS (the name in any case).
// Nothing and one line in `error` when it is missing, unreadable or malformed.
std::optional<DropFile> ReadDropFile(const std::string& path, std::string& error);

}  // namespace dravapp
