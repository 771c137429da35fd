// Collecting applications: moving the files out of the inbox while applicants may be saving
// into them, with nothing lost.
#pragma once

#include <string>
#include <vector>

namespace dravapp {

struct CollectedFile {
  std::string name;          // in the inbox
  std::string collected_as;  // in the destination: the same name, or NAME.2.APP, ... when that was taken
  std::string error;         // why it was not collected (it is still in the inbox); empty when it was
};

// Moves every application file (a file named *.APP with something in it) of `inbox` into
// `destination`, each one whole under the lock a writer takes, so that an application being
// saved is in the moved file and one saved after the move starts a new file in the inbox. On
// one file system a file is renamed; across two, it is copied, synced, and only then removed
// from the inbox, all under the lock. A name the destination holds already is never replaced.
// Empty when done (`moved` says how each file went); else why the folders cannot be used.
std::string CollectApplications(const std::string& inbox, const std::string& destination, std::vector<CollectedFile>& moved);

// Test seam: move by copying, as across two file systems, even where a rename would do.
void CollectByCopying(bool copy);

}  // namespace dravapp
