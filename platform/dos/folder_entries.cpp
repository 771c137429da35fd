// Reading a folder's entries on POSIX: openat/fstatat relative to the folder itself, so a name
// is never taken for an option or a path, and O_NOFOLLOW | O_NONBLOCK so that a link or a fifo
// put in the folder cannot lead the reader elsewhere or stall it.
#include "platform/dos/folder_entries.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string_view>
#include <thread>

#include "platform/dos/files.h"

namespace dravapp {

namespace {

// A writer holds its lock for the few milliseconds of one application; one that holds it far
// longer is not waited for, and the file is read as it stands.
constexpr auto kLockWait = std::chrono::seconds(2);
constexpr auto kLockPoll = std::chrono::milliseconds(5);

EntryType TypeOf(mode_t mode) {
  if (S_ISREG(mode)) return EntryType::File;
  if (S_ISDIR(mode)) return EntryType::Folder;
  if (S_ISLNK(mode)) return EntryType::Link;
  return EntryType::Special;
}

void Unreadable(FolderEntry& entry, const std::string& why) {
  entry.type = EntryType::Unreadable;
  entry.error = why;
}

void ShareLock(int fd) {
  const auto give_up = std::chrono::steady_clock::now() + kLockWait;
  while (::flock(fd, LOCK_SH | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= give_up) return;
    std::this_thread::sleep_for(kLockPoll);
  }
}

}  // namespace

std::string ReadFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries) {
  entries.clear();
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return std::strerror(errno);
  DIR* dir = ::fdopendir(folder_fd);
  if (!dir) {
    const std::string why = std::strerror(errno);
    ::close(folder_fd);
    return why;
  }
  std::string error;
  while (true) {
    errno = 0;
    const dirent* d = ::readdir(dir);
    if (!d) {
      if (errno != 0) error = std::strerror(errno);
      break;
    }
    const std::string name = d->d_name;
    if (name == "." || name == ".." || name.starts_with(kTemporaryPrefix)) continue;
    FolderEntry entry;
    entry.name = name;
    struct stat info;
    if (::fstatat(::dirfd(dir), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
      Unreadable(entry, std::strerror(errno));
    } else {
      entry.type = TypeOf(info.st_mode);
      entry.size_bytes = info.st_size;
      entry.written_unix_s = info.st_mtime;
    }
    entries.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(entries.begin(), entries.end(), [](const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; });
  if (!error.empty()) entries.clear();
  return error;
}

void ReadEntryFile(const std::string& folder, FolderEntry& entry, const std::function<bool(int pass, const FileBytes& bytes)>& read) {
  const int folder_fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder_fd < 0) return Unreadable(entry, std::strerror(errno));
  int fd;
  do fd = ::openat(folder_fd, entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  const int open_errno = errno;
  ::close(folder_fd);
  if (fd < 0) return Unreadable(entry, std::strerror(open_errno));
  ShareLock(fd);
  struct stat info;
  if (::fstat(fd, &info) != 0) {
    Unreadable(entry, std::strerror(errno));
  } else if (!S_ISREG(info.st_mode)) {
    entry.type = TypeOf(info.st_mode);  // replaced since it was looked at
  } else {
    entry.size_bytes = info.st_size;
    entry.written_unix_s = info.st_mtime;
    std::int64_t at = 0;
    const FileBytes bytes = [&](char* into, std::size_t most) -> std::size_t {
      while (entry.type == EntryType::File) {
        const ssize_t n = ::pread(fd, into, most, static_cast<off_t>(at));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          Unreadable(entry, std::strerror(errno));
          break;
        }
        at += n;
        return static_cast<std::size_t>(n);
      }
      return 0;
    };
    for (int pass = 0; entry.type == EntryType::File; ++pass) {
      at = 0;
      if (!read(pass, bytes)) break;
    }
  }
  ::close(fd);
}

}  // namespace dravapp
