// Collecting applications on POSIX: each file opened with no link followed, locked as a writer
// locks it (flock), looked up again once locked, and moved while the lock is held.
#include "platform/dos/collect.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <string_view>
#include <thread>

#include "platform/dos/files.h"

namespace dravapp {

namespace {

constexpr std::string_view kApplicationExtension = ".APP";
// A writer holds its lock for the few milliseconds of one application; a file locked longer
// than this is left for the next collection.
constexpr auto kLockWait = std::chrono::seconds(10);
constexpr int kMostNames = 1000;  // NAME.2.APP up to NAME.1000.APP

bool by_copying = false;

// An open descriptor, closed when it goes.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int d) : fd(d) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
};

std::string Why(int error_number) { return std::strerror(error_number); }

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The n-th name for `name` in the destination: the name itself, then NAME.2.APP, NAME.3.APP...
std::string NthName(const std::string& name, int n) {
  if (n == 1) return name;
  const std::string stem = name.substr(0, name.size() - kApplicationExtension.size());
  return stem + "." + std::to_string(n) + std::string(kApplicationExtension);
}

// Waits for the lock in the kernel's queue (a blocking flock), not by polling, so that a writer
// saving again and again cannot keep taking it first. The wait runs on a thread of its own, on
// a duplicate of the descriptor (the lock is the open file's, so it is held through either),
// and one lasting past kLockWait is given up: the thread lets the lock go should it come later.
bool Lock(int fd) {
#ifdef __EMSCRIPTEN__
  return ::flock(fd, LOCK_EX | LOCK_NB) == 0;  // the browser's files have no other programs
#else
  struct Wait {
    std::mutex mutex;
    std::condition_variable ended;
    bool finished = false;
    bool locked = false;
    bool given_up = false;
  };
  const auto wait = std::make_shared<Wait>();
  const int waiting_fd = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (waiting_fd < 0) return false;
  std::thread([wait, waiting_fd] {
    int rc;
    do rc = ::flock(waiting_fd, LOCK_EX);
    while (rc != 0 && errno == EINTR);
    const std::lock_guard<std::mutex> guard(wait->mutex);
    wait->finished = true;
    wait->locked = rc == 0;
    if (wait->given_up && wait->locked) ::flock(waiting_fd, LOCK_UN);
    ::close(waiting_fd);
    wait->ended.notify_all();
  }).detach();
  std::unique_lock<std::mutex> guard(wait->mutex);
  if (!wait->ended.wait_for(guard, kLockWait, [&] { return wait->finished; })) {
    wait->given_up = true;
    return false;
  }
  return wait->locked;
#endif
}

void SyncFolder(int folder_fd) {
  // Best effort: some file systems cannot sync a folder.
  [[maybe_unused]] const int synced = ::fsync(folder_fd);
}

// Gives the file `from` in `from_folder` the name `to` in `to_folder`, never replacing what has
// that name: 0, or the errno (EEXIST: the name is taken; EXDEV: another file system).
int MoveUnderNewName(int from_folder, const std::string& from, int to_folder, const std::string& to) {
#if defined(__linux__) && !defined(__EMSCRIPTEN__) && !DRAVAPP_PORTABLE
  if (::renameat2(from_folder, from.c_str(), to_folder, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
#endif
  if (::linkat(from_folder, from.c_str(), to_folder, to.c_str(), 0) == 0) {
    if (::unlinkat(from_folder, from.c_str(), 0) == 0) return 0;
    // Not moved after all: the new name goes again, and the file stays where it was.
    const int error = errno;
    ::unlinkat(to_folder, to.c_str(), 0);
    return error;
  }
  if (errno == EEXIST || errno == EXDEV) return errno;
  // No links here (or none to a file of another's): a rename, once the name is seen free.
  struct stat taken;
  if (::fstatat(to_folder, to.c_str(), &taken, AT_SYMLINK_NOFOLLOW) == 0) return EEXIST;
  return ::renameat(from_folder, from.c_str(), to_folder, to.c_str()) == 0 ? 0 : errno;
}

// A copy of the open file `source` made under a temporary name in the destination, synced:
// the temporary name, or empty with `error` set.
std::string CopyToTemporary(int source, const struct stat& info, int to_folder, std::string& error) {
  std::string temporary;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    temporary = std::string(kTemporaryPrefix) + "collect-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
    fd = ::openat(to_folder, temporary.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno != EEXIST) break;
  }
  if (fd < 0) {
    error = "cannot make a file in the destination: " + Why(errno);
    return {};
  }
  Descriptor copy(fd);
  ::flock(copy.fd, LOCK_EX);  // held, so that nobody takes it for one left behind
  char buffer[64 << 10];
  std::int64_t at = 0;
  while (true) {
    const ssize_t n = ::pread(source, buffer, sizeof buffer, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      error = "cannot read it: " + Why(errno);
      break;
    }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      const ssize_t w = ::pwrite(copy.fd, buffer + done, static_cast<std::size_t>(n - done), static_cast<off_t>(at + done));
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) {
        error = "cannot write the copy: " + Why(w == 0 ? ENOSPC : errno);
        break;
      }
      done += w;
    }
    if (!error.empty()) break;
    at += n;
  }
  if (error.empty()) {
    // As the inbox had it: its mode and when it was written.
    const struct timespec times[2] = {info.st_atim, info.st_mtim};
    ::fchmod(copy.fd, info.st_mode & 07777);
    ::futimens(copy.fd, times);
    if (::fsync(copy.fd) != 0) error = "cannot sync the copy: " + Why(errno);
  }
  if (!error.empty()) {
    ::unlinkat(to_folder, temporary.c_str(), 0);
    return {};
  }
  return temporary;
}

// Moves one file, locked, from the inbox: its name in the destination, or empty with `error`.
std::string CollectOne(int inbox, int destination, const std::string& name, std::string& error) {
  const Descriptor file(::openat(inbox, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (file.fd < 0) {
    error = Why(errno);
    return {};
  }
  struct stat info;
  if (::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = "not a file";
    return {};
  }
  if (!Lock(file.fd)) {
    error = "a program still writes it; left for the next collection";
    return {};
  }
  // Once locked, the name must still lead to it: a writer may have replaced it, another
  // collection moved it.
  struct stat named;
  if (::fstat(file.fd, &info) != 0 || ::fstatat(inbox, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !SameFile(info, named)) {
    error = "it changed while it was looked at; left for the next collection";
    return {};
  }
  std::string temporary;
  for (int n = 1; n <= kMostNames; ++n) {
    const std::string target = NthName(name, n);
    if (temporary.empty()) {
      const int moved = by_copying ? EXDEV : MoveUnderNewName(inbox, name, destination, target);
      if (moved == 0) {
        SyncFolder(destination);
        SyncFolder(inbox);
        return target;
      }
      if (moved == EEXIST) continue;
      if (moved != EXDEV) {
        error = Why(moved);
        return {};
      }
      temporary = CopyToTemporary(file.fd, info, destination, error);
      if (temporary.empty()) return {};
    }
    // The copy under its name, never over another's; then, and only then, the inbox's goes.
    const int named_copy = MoveUnderNewName(destination, temporary, destination, target);
    if (named_copy == EEXIST) continue;
    if (named_copy != 0) {
      error = "cannot name the copy: " + Why(named_copy);
      break;
    }
    SyncFolder(destination);
    if (::unlinkat(inbox, name.c_str(), 0) != 0) {
      error = "copied as " + target + ", but cannot be removed from the inbox: " + Why(errno);
      return target;
    }
    SyncFolder(inbox);
    return target;
  }
  if (error.empty()) error = "the destination holds too many files of that name";
  if (!temporary.empty()) ::unlinkat(destination, temporary.c_str(), 0);
  return {};
}

}  // namespace

std::string CollectApplications(const std::string& inbox, const std::string& destination, std::vector<CollectedFile>& moved) {
  moved.clear();
  const Descriptor from(::open(inbox.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (from.fd < 0) return "the inbox cannot be opened: " + Why(errno);
  const Descriptor to(::open(destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (to.fd < 0) return "the destination cannot be opened: " + Why(errno);
  struct stat from_info;
  struct stat to_info;
  if (::fstat(from.fd, &from_info) != 0 || ::fstat(to.fd, &to_info) != 0) return Why(errno);
  if (SameFile(from_info, to_info)) return "the destination is the inbox itself";

  std::vector<std::string> names;
  DIR* entries = ::fdopendir(::dup(from.fd));
  if (!entries) return "the inbox cannot be read: " + Why(errno);
  while (const dirent* entry = ::readdir(entries)) {
    const std::string_view name = entry->d_name;
    if (name.size() > kApplicationExtension.size() && name.ends_with(kApplicationExtension)) names.emplace_back(name);
  }
  ::closedir(entries);
  std::sort(names.begin(), names.end());

  for (const std::string& name : names) {
    struct stat seen;
    // Only files with something in them: an empty one may be a writer's that has not yet
    // written, or the operator's own.
    if (::fstatat(from.fd, name.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode) || seen.st_size == 0) continue;
    CollectedFile file{name, {}, {}};
    file.collected_as = CollectOne(from.fd, to.fd, name, file.error);
    moved.push_back(std::move(file));
  }
  return {};
}

void CollectByCopying(bool copy) { by_copying = copy; }

}  // namespace dravapp
