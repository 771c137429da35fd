// The entries of a folder as they are on disk, for listing what it holds: each file read whole
// while no program writes it, nothing followed and nothing run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dravapp {

enum class EntryType { File, Folder, Link, Special, Unreadable };

struct FolderEntry {
  std::string name;               // as the file system holds it: any bytes but '/' and NUL
  EntryType type = EntryType::Special;
  std::int64_t size_bytes = 0;
  std::int64_t written_unix_s = 0;  // when it was last written
  std::string contents;           // a File's bytes
  std::string error;              // why an Unreadable one could not be read
};

// Files larger than this are not read: no application file comes near it.
inline constexpr std::int64_t kLargestReadFileBytes = 16 << 20;

// Every entry of the folder but "." and "..", sorted by name. Links are listed, not followed;
// fifos and devices are never opened. A file being written by the program (it holds its lock)
// is read once that write is done. Empty when done; else why the folder cannot be read.
std::string ReadFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries);

}  // namespace dravapp
