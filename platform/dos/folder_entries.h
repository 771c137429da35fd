// The entries of a folder as they are on disk, for listing what it holds, and each file's
// bytes read in order while no program writes it: nothing followed and nothing run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace dravapp {

enum class EntryType { File, Folder, Link, Special, Unreadable };

struct FolderEntry {
  std::string name;               // as the file system holds it: any bytes but '/' and NUL
  EntryType type = EntryType::Special;
  std::int64_t size_bytes = 0;
  std::int64_t written_unix_s = 0;  // when it was last written
  std::string error;              // why an Unreadable one could not be read
};

// Every entry of the folder but "." and "..", and but the temporary files the program writes
// a new application into before it has its name, sorted by name. Links are listed, not
// followed. Empty when done; else why the folder cannot be read.
std::string ReadFolderEntries(const std::string& folder, std::vector<FolderEntry>& entries);

// A file's bytes in order: fills at most `most` bytes at `into` and answers how many, 0 at the
// end (or at a read error, which the entry then tells).
using FileBytes = std::function<std::size_t(char* into, std::size_t most)>;

// Reads the File `entry` of `folder` from its start, handing `read` the pass's number (0 first)
// and the file's bytes, again for as long as `read` answers true, all under one look at the
// file: one that a program is writing (it holds its lock) is read once that write is done, and
// none is written while it is read. Fifos and devices put in the file's place are never
// opened, links never followed. The entry is updated with what the file is once open (its size,
// when written; a type of its own when it was replaced by something else; Unreadable, with why,
// when it cannot be read, in which case `read` may have had part of it).
void ReadEntryFile(const std::string& folder, FolderEntry& entry, const std::function<bool(int pass, const FileBytes& bytes)>& read);

}  // namespace dravapp
