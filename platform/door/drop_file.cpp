// Drop files read line by line: each field where the board writes it, numbers checked, the
// rest of the lines left alone (boards add their own).
#include "platform/door/drop_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dravapp {

namespace {

// Turns a board's drop file into a DropFile, or into one line of error. ReadDropFile finds the
// file, reads it whole within a size limit, picks the format by name or first bytes, and hands the
// text to ParseDropFile, which splits it into lines for the parser of that format. Both parsers
// address fields by fixed line position and check the line count before they index. The lines are
// views into the text, so the text has to outlive the parsing; names are copied out into strings.
constexpr std::size_t kDoor32Lines = 11;
constexpr std::size_t kDoorSysLines = 21;  // up to the screen rows; the alias is on line 36
constexpr int kLongestMinutes = 24 * 60 * 366;

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  // Blank lines are kept, since dropping one would shift every field after it. A final newline
  // adds no extra line: "2\r\n5\r\n" gives "2" and "5".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

std::optional<int> Number(std::string_view text, int least, int most) {
  text = Trimmed(text);
  int value = 0;
  const auto [end, wrong] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole trimmed field has to be the number: "12x" stops before the end and fails, as do an
  // empty field, a leading plus sign and a value too large for int.
  if (text.empty() || wrong != std::errc() || end != text.data() + text.size() || value < least || value > most)
    return std::nullopt;
  return value;
}

// A field shown in an error: printable ASCII only, and short.
std::string Shown(std::string_view text) {
  std::string out;
  for (const char c : text.substr(0, 24)) out += c >= 0x20 && c < 0x7F ? c : '?';
  return "'" + out + "'";
}

std::optional<DropFile> Door32(const std::vector<std::string_view>& lines, std::string& error) {
  if (lines.size() < kDoor32Lines) {
    error = "it has " + std::to_string(lines.size()) + " lines, where DOOR32.SYS has 11";
    return std::nullopt;
  }
  // `line` counts from 1, as the error text does, hence the -1 at the index. The first bad field
  // sets the error and later ones leave it alone, so the topmost is reported.
  const auto field = [&](std::size_t line, int least, int most, const char* what) {
    const std::optional<int> value = Number(lines[line - 1], least, most);
    if (!value && error.empty())
      error = "line " + std::to_string(line) + " (" + what + ") is " + Shown(lines[line - 1]) + ", not a number from " +
              std::to_string(least) + " to " + std::to_string(most);
    return value;
  };
  const auto comm = field(1, 0, 2, "comm type");
  const auto handle = field(2, -1, 1 << 30, "socket handle");
  const auto minutes = field(9, 0, kLongestMinutes, "minutes left");
  const auto emulation = field(10, 0, 5, "emulation");
  const auto node = field(11, 0, 1 << 30, "node");
  // An empty error proves that all five fields hold values, which makes the dereferences below
  // valid. This relies on the error being empty on entry, which ParseDropFile sees to.
  if (!error.empty()) return std::nullopt;
  if (*comm == 1) {
    error = "it names a serial line (comm type 1): dravapp takes the caller on stdio or a telnet socket";
    return std::nullopt;
  }
  DropFile drop;
  drop.kind = DropFileKind::Door32;
  drop.socket = *comm == 2 ? *handle : -1;
  drop.real_name = std::string(Trimmed(lines[5]));
  drop.alias = std::string(Trimmed(lines[6]));
  drop.minutes_left = *minutes;
  drop.ansi = *emulation != 0;
  drop.node = *node;
  return drop;
}

std::optional<DropFile> DoorSys(const std::vector<std::string_view>& lines, std::string& error) {
  if (lines.size() < kDoorSysLines) {
    error = "it has " + std::to_string(lines.size()) + " lines, where DOOR.SYS has 31 or more";
    return std::nullopt;
  }
  const std::string_view port = Trimmed(lines[0]);
  if (port.size() < 4 || port.substr(0, 3) != "COM" || port.find(':') == std::string_view::npos) {
    error = "line 1 (comm port) is " + Shown(port) + ", not COMn:";
    return std::nullopt;
  }
  DropFile drop;
  drop.kind = DropFileKind::DoorSys;
  // "COM0:SOCKET7" leaves "SOCKET7" here, and the digits after its six letters give socket 7.
  // "COM1:" leaves nothing, so the socket stays -1.
  const std::string_view after = port.substr(port.find(':') + 1);
  if (after.starts_with("SOCKET")) {
    const auto handle = Number(after.substr(6), 0, 1 << 30);
    if (!handle) {
      error = "line 1 (comm port) is " + Shown(port) + ", not COM0:SOCKETn";
      return std::nullopt;
    }
    drop.socket = *handle;
  }
  const auto node = Number(lines[3], 0, 1 << 30);
  const auto minutes = Number(lines[18], 0, kLongestMinutes);
  const auto rows = Number(lines[20], 0, 9999);
  if (!node || !minutes || !rows) {
    // Names the first bad field in file order; the nested choices here and in the message have to
    // test in the same order.
    const std::size_t line = !node ? 4 : !minutes ? 19 : 21;
    error = "line " + std::to_string(line) + " (" + (!node ? "node" : !minutes ? "minutes left" : "screen rows") + ") is " +
            Shown(lines[line - 1]) + ", not a number";
    return std::nullopt;
  }
  drop.node = *node;
  drop.minutes_left = *minutes;
  // 0 rows means no answer: screen_rows stays empty rather than holding a height of 0.
  if (*rows > 0) drop.screen_rows = *rows;
  drop.real_name = std::string(Trimmed(lines[9]));
  drop.alias = lines.size() >= 36 ? std::string(Trimmed(lines[35])) : std::string();
  const std::string_view graphics = Trimmed(lines[19]);
  // Anything but exactly "7E", even an empty line, counts as ANSI.
  drop.ansi = graphics != "7E";
  return drop;
}

bool SameName(std::string_view a, std::string_view b) {
  // Sizes are compared first because std::equal reads as many characters from `b` as `a` has. Only
  // A to Z are folded, whatever the locale.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::string_view BaseName(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// The drop file in `folder`: DOOR32.SYS before DOOR.SYS, each in any case.
std::optional<std::string> FindInFolder(const std::string& folder) {
  DIR* dir = opendir(folder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::optional<std::string> door32, door_sys;
  while (const dirent* entry = readdir(dir)) {
    // Keeps the name as the folder spells it, since opening a made-up spelling would fail on a
    // case-sensitive file system. Of two spellings of one name, the first that readdir returns
    // wins.
    if (SameName(entry->d_name, "door32.sys") && !door32) door32 = entry->d_name;
    else if (SameName(entry->d_name, "door.sys") && !door_sys) door_sys = entry->d_name;
  }
  closedir(dir);
  const std::optional<std::string>& found = door32 ? door32 : door_sys;
  if (!found) return std::nullopt;
  return folder + (folder.ends_with('/') ? "" : "/") + *found;
}

}  // namespace

DropFileKind KindOf(std::string_view name, std::string_view text) {
  if (SameName(name, "door32.sys")) return DropFileKind::Door32;
  if (SameName(name, "door.sys")) return DropFileKind::DoorSys;
  // DOOR.SYS opens with its port, "COM...", while DOOR32.SYS opens with a number, so three letters
  // tell them apart under any other file name.
  return text.starts_with("COM") ? DropFileKind::DoorSys : DropFileKind::Door32;
}

std::optional<DropFile> ParseDropFile(DropFileKind kind, std::string_view text, std::string& error) {
  error.clear();
  const std::vector<std::string_view> lines = Lines(text);
  return kind == DropFileKind::Door32 ? Door32(lines, error) : DoorSys(lines, error);
}

std::optional<DropFile> ReadDropFile(const std::string& given, std::string& error) {
  std::string path = given;
  struct stat status{};
  if (stat(path.c_str(), &status) != 0) {
    error = "the drop file '" + given + "' cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  if (S_ISDIR(status.st_mode)) {
    const std::optional<std::string> found = FindInFolder(path);
    if (!found) {
      error = "the folder '" + given + "' holds no DOOR32.SYS or DOOR.SYS";
      return std::nullopt;
    }
    path = *found;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "the drop file '" + path + "' cannot be read: " + std::strerror(errno);
    return std::nullopt;
  }
  std::string text;
  char buffer[4096];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read before any byte came is no failure; the read is tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved before close, which may change errno and so the reason shown.
      const int wrong = errno;
      close(fd);
      error = "the drop file '" + path + "' cannot be read: " + std::strerror(wrong);
      return std::nullopt;
    }
    if (n == 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    // Tested after each block, so a source without end stops too, with at most one 4096-byte block
    // held past the limit. Exactly 16 KiB is still accepted.
    if (text.size() > kLongestDropFile_bytes) {
      close(fd);
      error = "the drop file '" + path + "' is too long for one (more than 16 KiB)";
      return std::nullopt;
    }
  }
  close(fd);
  const DropFileKind kind = KindOf(BaseName(path), text);
  std::optional<DropFile> drop = ParseDropFile(kind, text, error);
  if (!drop) {
    // The right side is built in full before the assignment, so the parser's own reason can be
    // wrapped in the new text.
    error = std::string("the drop file '") + path + "' (" + (kind == DropFileKind::Door32 ? "DOOR32.SYS" : "DOOR.SYS") +
            ") cannot be used: " + error;
    return std::nullopt;
  }
  if (!drop->ansi) {
    error = "the caller's terminal takes plain ASCII (drop file '" + path + "'); dravapp needs ANSI";
    return std::nullopt;
  }
  return drop;
}

}  // namespace dravapp
