// Checking and entering the applications' folder on POSIX.
#include "platform/dos/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dravapp {

#if defined(__linux__) && !DRAVAPP_PORTABLE
const std::uint64_t kFilesForANewFile = 1;
#else
const std::uint64_t kFilesForANewFile = 2;
#endif

std::string EnterFolder(const std::string& path) {
  struct stat info;
  // stat follows symbolic links, so a link that leads to a folder passes as one.
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT ? "does not exist" : std::string("cannot be reached: ") + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  // Files are made in it and found in it; asked as the program's effective user.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return std::string("cannot be written: ") + std::strerror(errno);
  // Entered last, so a path that fails a check leaves the current folder as it was.
  if (::chdir(path.c_str()) != 0) return std::string("cannot be entered: ") + std::strerror(errno);
  return {};
}

// Measures ".", so EnterFolder has to run first when the applications go elsewhere.
std::optional<FolderRoom> CurrentFolderRoom() {
  struct statvfs info;
  if (::statvfs(".", &info) != 0) return std::nullopt;
  FolderRoom room;
  // f_bavail counts in f_frsize units; f_bsize stands in when that is 0.
  room.block_bytes = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  room.free_bytes = static_cast<std::uint64_t>(info.f_bavail) * room.block_bytes;
  room.free_files = info.f_favail;
  // A total of 0 means no count is kept, and RoomShortfall then ignores free_files.
  room.counts_files = info.f_files != 0;
  return room;
}

std::string RoomShortfall(const FolderRoom& room, std::uint64_t file_bytes) {
  // A block size of 0 would divide by zero below.
  const std::uint64_t block = room.block_bytes != 0 ? room.block_bytes : 1;
  // Rounds up to whole blocks, then adds one: with 4096-byte blocks, 5000 bytes take 2 + 1 blocks,
  // 12288 bytes; an empty file still needs 4096.
  const std::uint64_t needed = (file_bytes + block - 1) / block * block + block;
  const bool bytes_short = room.free_bytes < needed;
  const bool files_short = room.counts_files && room.free_files < kFilesForANewFile;
  if (!bytes_short && !files_short) return {};
  std::string what = "has no room for another application: ";
  if (bytes_short)
    what += std::to_string(room.free_bytes) + " bytes free, " + std::to_string(needed) + " needed";
  if (bytes_short && files_short) what += "; ";
  if (files_short) what += "no more files can be made on its file system";
  return what;
}

}  // namespace dravapp
