// The folder the applications go to, when it is not the one the program was started in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace dravapp {

// Make `path` the current folder, once it is known to be a folder this program may write in.
// Empty when done; else what is wrong with it, to follow the folder's name in a message
// ("does not exist", "is not a folder", "cannot be written: ...").
std::string EnterFolder(const std::string& path);

// What the current folder's file system has left, as statvfs(3) reports it to this user.
struct FolderRoom {
  std::uint64_t free_bytes = 0;
  std::uint64_t block_bytes = 0;
  std::uint64_t free_files = 0;
  bool counts_files = true;  // false where the file system keeps no count of files (btrfs, ...)
};
// Empty when the folder's file system cannot say.
std::optional<FolderRoom> CurrentFolderRoom();

// The free files (inodes) a new application file takes while it is made: one for a file made
// unnamed and then linked (Linux), two where it is made under a temporary name and then linked
// (tmpfs counts each link as a file).
extern const std::uint64_t kFilesForANewFile;

// Whether one more file of `file_bytes` fits: it takes whole blocks, and the folder may need one
// more block for its name, and kFilesForANewFile free files. Empty when it fits; else what is
// short, to follow the folder's name in a message.
std::string RoomShortfall(const FolderRoom& room, std::uint64_t file_bytes);

}  // namespace dravapp
