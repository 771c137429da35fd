// DOS file services on POSIX: descriptors, flock(2) for the lock, errno mapped to DOS codes.
// A record reaches the disk whole or not at all: a new file is written and synced while it has
// no name (an unnamed file, or a temporary name) and only then linked under its own; an
// append is one write, synced before the lock is let go.
#include "platform/dos/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <ctime>
#include <iterator>
#include <random>
#include <string_view>

namespace dravapp {

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// DOS extended error codes besides those of files.h.
constexpr int kDosInvalidHandle = 6;
constexpr int kDosOutOfMemory = 8;
constexpr int kDosWriteProtected = 19;
constexpr int kDosWriteFault = 29;
constexpr int kDosReadFault = 30;
constexpr int kDosGeneralFailure = 31;
constexpr int kDosLockViolation = 33;

struct DosErrorOf {
  int errno_value;
  int dos_error;
};
// Disk full is the 101 of a write the disk did not take in full.
constexpr DosErrorOf kDosErrors[] = {
    {ENOENT, kDosFileNotFound},      {ENOTDIR, kDosPathNotFound},      {ENAMETOOLONG, kDosPathNotFound},
    {ELOOP, kDosPathNotFound},       {EMFILE, kDosTooManyOpenFiles},   {ENFILE, kDosTooManyOpenFiles},
    {EACCES, kDosAccessDenied},      {EPERM, kDosAccessDenied},        {EISDIR, kDosAccessDenied},
    {ETXTBSY, kDosAccessDenied},     {EBADF, kDosInvalidHandle},       {ENOMEM, kDosOutOfMemory},
    {EROFS, kDosWriteProtected},     {EWOULDBLOCK, kDosLockViolation}, {ENOLCK, kDosLockViolation},
    {EEXIST, kDosFileExists},        {ENOSPC, kDosDiskFull},           {EDQUOT, kDosDiskFull},
    {EFBIG, kDosDiskFull},
};
// A value listed twice would have its later row never apply.
constexpr bool EachErrnoOnce() {
  for (std::size_t i = 0; i < std::size(kDosErrors); ++i)
    for (std::size_t j = i + 1; j < std::size(kDosErrors); ++j)
      if (kDosErrors[i].errno_value == kDosErrors[j].errno_value) return false;
  return true;
}
static_assert(EachErrnoOnce(), "an errno value has two rows");

FileStatus Failed(FileStep step, int errno_value) {
  // Creating through a folder that is not there is "path not found", not "file not found".
  if (errno_value == ENOENT && step == FileStep::Create) return {kDosPathNotFound, step};
  if (errno_value == EIO) return {step == FileStep::ReadTail ? kDosReadFault : kDosWriteFault, step};
  for (const DosErrorOf& e : kDosErrors) {
    if (e.errno_value == errno_value) return {e.dos_error, step};
  }
  return {kDosGeneralFailure, step};
}

// The test seams: a countdown of steps to the one that fails or is killed, 0 when off.
int fault_countdown = 0;
int fault_errno = 0;
bool fault_kills = false;
bool kill_half_written = false;

// A killed program runs none of its own clean-up: _exit leaves the files as SIGKILL would.
[[noreturn]] void Killed() { ::_exit(128 + 9); }

enum class Fault { None, Fail, HalfWrite };

// Before each step: whether the seam makes it fail (with its errno in `error_number`); a kill
// happens here and now, save for a half write, which the write step does before it kills.
Fault FaultHere(int& error_number, bool write_step = false) {
  if (fault_countdown == 0 || --fault_countdown != 0) return Fault::None;
  if (fault_kills && !(kill_half_written && write_step)) Killed();
  error_number = fault_errno;
  if (fault_kills || (write_step && error_number == 0)) return Fault::HalfWrite;
  return Fault::Fail;
}

bool FaultFails(int& error_number) { return FaultHere(error_number) != Fault::None; }

int OpenRetrying(const std::string& name, int flags) {
  int fd;
  do fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NOCTTY, 0666);
  while (fd < 0 && errno == EINTR);
  return fd;
}

void CloseQuietly(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Lock the open file and look at it as it is once locked.
FileStatus Lock(DosFile& file, struct stat& info) {
  int error = 0;
  if (FaultFails(error)) return Failed(FileStep::Lock, error);
  int rc;
  do rc = ::flock(file.descriptor, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  if (rc != 0 || ::fstat(file.descriptor, &info) != 0) return Failed(FileStep::Lock, errno);
  return {};
}

// Lock a named file, then make sure the name still leads to it: a program that held the lock
// before may have removed the file, or moved it out of the folder (an operator collecting).
FileStatus LockNamed(DosFile& file, struct stat& info) {
  if (FileStatus locked = Lock(file, info); locked.error != 0) return locked;
  struct stat named;
  if (info.st_nlink == 0 || ::lstat(file.name.c_str(), &named) != 0 || named.st_dev != info.st_dev ||
      named.st_ino != info.st_ino)
    return {kDosFileNotFound, FileStep::Lock};
  return {};
}

// The folder a file name is in, and the name within it.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// pwrite the whole of `bytes` at `offset`; false with errno set when it stops short.
bool WriteAllAt(int fd, const char* bytes, std::size_t size, std::int64_t offset) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd, bytes, size, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// A new name in the folder is kept once the folder itself is on the disk.
void SyncFolderOf(const std::string& name) {
  const int folder = OpenRetrying(FolderOf(name), O_RDONLY | O_DIRECTORY);
  if (folder < 0) return;
  // Best effort: some file systems cannot sync a folder, and the file itself is synced.
  [[maybe_unused]] const int synced = ::fsync(folder);
  ::close(folder);
}

// The file made under its own name and locked right after, for a file system that can give a
// file no name of its own before it is written. An appender may come between the two; it then
// leaves the file not empty, and this program appends in its turn.
FileStatus CreateNamedFile(const std::string& name, DosFile& file) {
  // O_EXCL: never truncate a file another program made since the search, nor follow a link.
  file.descriptor = OpenRetrying(name, O_RDWR | O_CREAT | O_EXCL);
  if (file.descriptor < 0) return Failed(FileStep::Create, errno);
  file.created = true;
  file.named = true;
  file.name = name;
  struct stat info;
  if (FileStatus locked = LockNamed(file, info); locked.error != 0) {
    AbandonFile(file);
    // Gone before it was locked: another program's turn came between, and this one looks again.
    if (locked.error == kDosFileNotFound) return {kDosFileExists, FileStep::Create};
    return locked;
  }
  if (info.st_size != 0) {
    CloseQuietly(file.descriptor);
    return {kDosFileExists, FileStep::Create};
  }
  return {};
}

// A temporary file older than this that nobody holds is one a killed program left behind.
constexpr std::time_t kLeftBehind_s = 60;

// Removes the temporary files that programs killed while writing left in `folder`: its maker
// holds each live one locked from the moment it is made, and none lives a minute.
void RemoveLeftTemporaries(const std::string& folder) {
  DIR* entries = ::opendir(folder.c_str());
  if (!entries) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(entries)) {
    if (!std::string_view(entry->d_name).starts_with(kTemporaryPrefix)) continue;
    const std::string path = folder + "/" + entry->d_name;
    // Only a regular file is opened: opening a pipe, a device or a link under such a name may
    // block, wake its other end or reach somewhere else.
    struct stat seen;
    if (::fstatat(AT_FDCWD, path.c_str(), &seen, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(seen.st_mode)) continue;
    if (now - seen.st_mtime <= kLeftBehind_s) continue;
    int fd = OpenRetrying(path, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat info;
    // Still the file looked at (not one put in its place meanwhile), and held by nobody.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_dev == seen.st_dev && info.st_ino == seen.st_ino &&
        now - info.st_mtime > kLeftBehind_s && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
      ::unlink(path.c_str());
    CloseQuietly(fd);
  }
  ::closedir(entries);
}

// A file in the folder under a name of its own that no application has: a dot first, so that
// a listing of the folder's applications passes over it.
FileStatus CreateTemporaryFile(const std::string& name, DosFile& file) {
  std::random_device seed;
  std::mt19937 draw(seed());
  const std::string folder = FolderOf(name);
  RemoveLeftTemporaries(folder);
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string temporary = (folder == "." ? std::string() : folder + "/") + std::string(kTemporaryPrefix) + std::to_string(::getpid()) +
                                  "-" + std::to_string(draw() % 1000000000u);
    file.descriptor = OpenRetrying(temporary, O_RDWR | O_CREAT | O_EXCL);
    if (file.descriptor >= 0) {
      file.temporary_name = temporary;
      return {};
    }
    if (errno != EEXIST) return Failed(FileStep::Create, errno);
  }
  return Failed(FileStep::Create, EEXIST);
}

// Make the file, not yet under its name, and lock it. On Linux it is unnamed where the file
// system has unnamed files; elsewhere, and on file systems without them, it has a temporary
// name. The browser's file systems have neither links nor other programs: the file is made
// under its name.
FileStatus CreateUnnamed(const std::string& name, DosFile& file) {
#ifdef __EMSCRIPTEN__
  return CreateNamedFile(name, file);
#else
#if defined(__linux__) && !DRAVAPP_PORTABLE
  // Where this fails (a file system without unnamed files, a folder gone or not writable) a
  // temporary name is tried, which also gives the file system's own answer.
  file.descriptor = OpenRetrying(FolderOf(name), O_RDWR | O_TMPFILE);
#endif
  if (file.descriptor < 0) {
    if (FileStatus made = CreateTemporaryFile(name, file); made.error != 0) return made;
  }
  file.created = true;
  file.name = name;
  struct stat info;
  if (FileStatus locked = Lock(file, info); locked.error != 0) {
    AbandonFile(file);
    return locked;
  }
  return {};
#endif
}

// Give the written file its name; fails with EEXIST when the name is taken, and never
// replaces what has it.
bool LinkUnderName(const DosFile& file) {
#if defined(__linux__) && !DRAVAPP_PORTABLE
  if (file.temporary_name.empty()) {
    // Through /proc any user may name an unnamed file; without /proc, AT_EMPTY_PATH still
    // serves a privileged one.
    const std::string self = "/proc/self/fd/" + std::to_string(file.descriptor);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, file.name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
    if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return false;
    return ::linkat(file.descriptor, "", AT_FDCWD, file.name.c_str(), AT_EMPTY_PATH) == 0;
  }
#endif
  return ::link(file.temporary_name.c_str(), file.name.c_str()) == 0;
}

// The file's one write at `offset` (half of it when the seam says so), as a step.
FileStatus WriteStep(DosFile& file, std::string_view bytes, std::int64_t offset) {
  int error = 0;
  switch (FaultHere(error, true)) {
    case Fault::None: break;
    case Fault::Fail:
      return Failed(FileStep::Write, error);
    case Fault::HalfWrite: {
      WriteAllAt(file.descriptor, bytes.data(), bytes.size() / 2, offset);
      if (fault_kills) Killed();
      return {kDosDiskFull, FileStep::Write};
    }
  }
  if (!WriteAllAt(file.descriptor, bytes.data(), bytes.size(), offset)) return Failed(FileStep::Write, errno);
  return {};
}

FileStatus SyncStep(DosFile& file) {
  int error = 0;
  if (FaultFails(error)) return Failed(FileStep::Sync, error);
  int rc;
  do rc = ::fsync(file.descriptor);
  while (rc != 0 && errno == EINTR);
  if (rc != 0) return Failed(FileStep::Sync, errno);
  return {};
}

// Where a file system can link neither an unnamed file nor a temporary one, the record is
// written under its name after all, in one write, synced.
FileStatus NameByWritingAgain(DosFile& file, std::string_view bytes) {
  DosFile named;
  if (FileStatus made = CreateNamedFile(file.name, named); made.error != 0) return made;
  FileStatus status = WriteStep(named, bytes, 0);
  if (status.error == 0) status = SyncStep(named);
  if (status.error != 0) {
    AbandonFile(named);
    return status;
  }
  AbandonFile(file);  // the unnamed or temporary file, no longer needed
  file = std::move(named);
  return {};
}

FileStatus LinkStep(DosFile& file, std::string_view bytes) {
  int error = 0;
  bool linked = false;
  if (FaultFails(error)) {
    errno = error;
  } else {
    linked = LinkUnderName(file);
  }
  if (!linked && (errno == EPERM || errno == EOPNOTSUPP || errno == ENOSYS || errno == EXDEV ||
                  (errno == ENOENT && file.temporary_name.empty()))) {
    // No way to link here (no /proc to do it through, a file system without links).
    return NameByWritingAgain(file, bytes);
  }
  if (!linked) return Failed(FileStep::Link, errno);  // EEXIST: another program made the file first
  file.named = true;
  if (!file.temporary_name.empty()) {
    ::unlink(file.temporary_name.c_str());
    file.temporary_name.clear();
  }
  SyncFolderOf(file.name);
  return {};
}

}  // namespace

bool FindEntry(const std::string& name) {
  struct stat info;
  return ::lstat(name.c_str(), &info) == 0;
}

FileStatus CreateNewFile(const std::string& name, DosFile& file) {
  file = DosFile{};
  int error = 0;
  if (FaultFails(error)) return Failed(FileStep::Create, error);
  return CreateUnnamed(name, file);
}

FileStatus OpenForAppend(const std::string& name, DosFile& file, std::size_t tail_bytes) {
  file = DosFile{};
  int error = 0;
  if (FaultFails(error)) return Failed(FileStep::Open, error);
  // A symbolic link is not followed: in a folder shared by many it could lead anywhere.
  file.descriptor = OpenRetrying(name, O_RDWR | O_NOFOLLOW);
  if (file.descriptor < 0 && errno == ELOOP) return {kDosAccessDenied, FileStep::Open};
  if (file.descriptor < 0) return Failed(FileStep::Open, errno);
  file.name = name;
  struct stat info;
  if (::fstat(file.descriptor, &info) != 0) {
    const FileStatus failed = Failed(FileStep::Open, errno);
    CloseQuietly(file.descriptor);
    return failed;
  }
  // A file nobody may write is read-only, as the DOS attribute is, even to root.
  if ((info.st_mode & kWriteBits) == 0) {
    CloseQuietly(file.descriptor);
    return {kDosAccessDenied, FileStep::Open};
  }
  if (FileStatus locked = LockNamed(file, info); locked.error != 0) {
    CloseQuietly(file.descriptor);
    return locked;
  }

  file.original_end = info.st_size;
  tail_bytes = std::max(tail_bytes, kCtrlZTailBytes);
  file.tail_start = std::max<std::int64_t>(0, file.original_end - static_cast<std::int64_t>(tail_bytes));
  file.tail.assign(static_cast<std::size_t>(file.original_end - file.tail_start), '\0');
  std::size_t got = 0;
  while (got < file.tail.size()) {
    ssize_t n = -1;
    if (FaultFails(error)) {
      errno = error;
    } else {
      n = ::pread(file.descriptor, file.tail.data() + got, file.tail.size() - got,
                  static_cast<off_t>(file.tail_start) + static_cast<off_t>(got));
    }
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const FileStatus failed = n == 0 ? FileStatus{kDosReadFault, FileStep::ReadTail} : Failed(FileStep::ReadTail, errno);
      CloseQuietly(file.descriptor);
      return failed;
    }
    got += static_cast<std::size_t>(n);
  }

  file.resume_at = file.original_end;
  const std::size_t stretch = std::min(file.tail.size(), kCtrlZTailBytes);
  if (const std::size_t z = file.tail.find(kCtrlZ, file.tail.size() - stretch); z != std::string::npos)
    file.resume_at = file.tail_start + static_cast<std::int64_t>(z);
  return {};
}

FileStatus WriteWhole(DosFile& file, std::string_view bytes) {
  const std::int64_t end = file.resume_at + static_cast<std::int64_t>(bytes.size());
  // What lies past the resume point (a Ctrl-Z tail, an unfinished record) is written over.
  // Only what the record does not cover is cut, and first, so that a stop between the two
  // never leaves the record followed by old bytes.
  if (end < file.original_end) {
    int error = 0;
    int rc = -1;
    if (FaultFails(error)) {
      errno = error;
    } else {
      rc = ::ftruncate(file.descriptor, static_cast<off_t>(file.resume_at));
    }
    if (rc != 0) return Failed(FileStep::Cut, errno);
  }
  if (FileStatus written = WriteStep(file, bytes, file.resume_at); written.error != 0) return written;
  if (FileStatus synced = SyncStep(file); synced.error != 0) return synced;
  if (file.created && !file.named) return LinkStep(file, bytes);
  return {};
}

FileStatus CloseFile(DosFile& file) {
  int error = 0;
#ifdef __EMSCRIPTEN__
  if (FaultFails(error)) return Failed(FileStep::Close, error);
  // The browser's file systems have no late write errors for close to report, and their dup
  // opens the file again by name with its first flags, which O_EXCL refuses.
  const int closed_at_once = ::close(file.descriptor);
  file.descriptor = -1;
  if (closed_at_once != 0) return Failed(FileStep::Close, errno);
  return {};
#endif
  // The test seam fails the real close, below: it frees the descriptor as a failing one does.
  const bool fails = FaultFails(error);
  // close(2) reports late write errors but frees the descriptor even then; a duplicate keeps
  // the file open and the lock held, so a failed close can still be undone.
  const int keeper = ::fcntl(file.descriptor, F_DUPFD_CLOEXEC, 0);
  if (keeper < 0) return Failed(FileStep::Close, errno);
  int closed = ::close(file.descriptor);
  if (fails) {
    closed = -1;
    errno = error;
  }
  file.descriptor = keeper;
  if (closed != 0 && errno != EINTR) return Failed(FileStep::Close, errno);
  CloseQuietly(file.descriptor);
  return {};
}

void AbandonFile(DosFile& file) {
  if (file.descriptor < 0) return;
  if (file.created) {
    if (!file.temporary_name.empty()) ::unlink(file.temporary_name.c_str());
    // Removed while still locked, and only while the name still leads to this file; a program
    // waiting for the lock then finds it gone and looks again.
    struct stat held;
    struct stat named;
    if (file.named && ::fstat(file.descriptor, &held) == 0 && ::lstat(file.name.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      ::unlink(file.name.c_str());
    }
  } else {
    const std::size_t from = static_cast<std::size_t>(file.resume_at - file.tail_start);
    if (from < file.tail.size())
      WriteAllAt(file.descriptor, file.tail.data() + from, file.tail.size() - from, file.resume_at);
    // Best effort: the failure that brought us here is the one reported.
    [[maybe_unused]] const int truncated = ::ftruncate(file.descriptor, static_cast<off_t>(file.original_end));
    [[maybe_unused]] const int synced = ::fsync(file.descriptor);
  }
  file.temporary_name.clear();
  CloseQuietly(file.descriptor);
}

void FailFileStep(int step_number, int error_number) {
  fault_countdown = step_number;
  fault_errno = error_number;
  fault_kills = false;
  kill_half_written = false;
}

void KillAtFileStep(int step_number, bool half_write) {
  fault_countdown = step_number;
  fault_errno = 0;
  fault_kills = true;
  kill_half_written = half_write;
}

}  // namespace dravapp
