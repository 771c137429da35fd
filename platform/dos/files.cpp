// DOS file services on POSIX: descriptors, flock(2) for the lock, errno mapped to DOS codes.
#include "platform/dos/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <iterator>

namespace dravapp {

namespace {

constexpr char kCtrlZ = '\x1A';
constexpr std::int64_t kTailBytes = 128;  // how far back from the end a Ctrl-Z cuts the file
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

// The test seam: a countdown of steps to the one that fails, 0 when off.
int fault_countdown = 0;
int fault_errno = 0;

bool FaultHere(int& error_number) {
  if (fault_countdown == 0 || --fault_countdown != 0) return false;
  error_number = fault_errno;
  return true;
}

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
  if (FaultHere(error)) return Failed(FileStep::Lock, error);
  int rc;
  do rc = ::flock(file.descriptor, LOCK_EX);
  while (rc != 0 && errno == EINTR);
  if (rc != 0 || ::fstat(file.descriptor, &info) != 0) return Failed(FileStep::Lock, errno);
  return {};
}

// Lock a named file, then make sure the name still leads to it: a program that held the lock
// before may have removed the file.
FileStatus LockNamed(DosFile& file, struct stat& info) {
  if (FileStatus locked = Lock(file, info); locked.error != 0) return locked;
  if (info.st_nlink == 0) return {kDosFileNotFound, FileStep::Lock};
  return {};
}

// The folder a file name is in.
std::string FolderOf(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Give an unnamed file its name; fails with EEXIST when the name is taken. Through /proc any
// user may do it; without /proc, AT_EMPTY_PATH still serves a privileged one.
bool LinkUnnamed(int fd, const std::string& name) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != ENOENT || ::access("/proc/self/fd", F_OK) == 0) return false;
  return ::linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0;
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

// The file created under its name and locked right after. An appender may come between the
// two; it then leaves the file not empty, and this program appends in its turn.
FileStatus CreateNamedFile(const std::string& name, DosFile& file) {
  // O_EXCL: never truncate a file another program made since the search, nor follow a link.
  file.descriptor = OpenRetrying(name, O_RDWR | O_CREAT | O_EXCL);
  if (file.descriptor < 0) return Failed(FileStep::Create, errno);
  file.created = true;
  file.name = name;
  struct stat info;
  if (FileStatus locked = LockNamed(file, info); locked.error != 0) {
    AbandonFile(file);
    return locked;
  }
  if (info.st_size != 0) {
    CloseQuietly(file.descriptor);
    return {kDosFileExists, FileStep::Create};
  }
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
  if (FaultHere(error)) return Failed(FileStep::Create, error);
  // The file is made unnamed, locked, and only then linked under its name, so another program
  // never finds it before its maker holds the lock. Where that cannot be done (a file system
  // without unnamed files, a folder that is gone) the name itself is tried, which also gives
  // the file system's own answer for it.
  file.descriptor = OpenRetrying(FolderOf(name), O_RDWR | O_TMPFILE);
  if (file.descriptor < 0) return CreateNamedFile(name, file);
  struct stat info;
  if (FileStatus locked = Lock(file, info); locked.error != 0) {
    CloseQuietly(file.descriptor);
    return locked;
  }
  bool linked = false;
  if (FaultHere(error)) {
    errno = error;
  } else {
    linked = LinkUnnamed(file.descriptor, name);
  }
  if (!linked && (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP)) {
    // No way to name it here (no /proc to do it through, a file system without links, the
    // folder gone): the name itself is tried, and answers for itself.
    CloseQuietly(file.descriptor);
    return CreateNamedFile(name, file);
  }
  if (!linked) {
    // EEXIST: another program made the file first; its maker's lock will hold us back.
    const FileStatus failed = Failed(FileStep::Link, errno);
    CloseQuietly(file.descriptor);
    return failed;
  }
  file.created = true;
  file.name = name;
  return {};
}

FileStatus OpenForAppend(const std::string& name, DosFile& file) {
  file = DosFile{};
  int error = 0;
  if (FaultHere(error)) return Failed(FileStep::Open, error);
  // A symbolic link is not followed: in a folder shared by many it could lead anywhere.
  file.descriptor = OpenRetrying(name, O_RDWR | O_NOFOLLOW);
  if (file.descriptor < 0 && errno == ELOOP) return {kDosAccessDenied, FileStep::Open};
  if (file.descriptor < 0) return Failed(FileStep::Open, errno);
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
  const std::int64_t tail_start = std::max<std::int64_t>(0, file.original_end - kTailBytes);
  std::string tail(static_cast<std::size_t>(file.original_end - tail_start), '\0');
  std::size_t got = 0;
  while (got < tail.size()) {
    ssize_t n = -1;
    if (FaultHere(error)) {
      errno = error;
    } else {
      n = ::pread(file.descriptor, tail.data() + got, tail.size() - got, static_cast<off_t>(tail_start) + static_cast<off_t>(got));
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
  if (const std::size_t z = tail.find(kCtrlZ); z != std::string::npos) {
    file.resume_at = tail_start + static_cast<std::int64_t>(z);
    file.cut_tail = tail.substr(z);
    int rc = -1;
    if (FaultHere(error)) {
      errno = error;
    } else {
      rc = ::ftruncate(file.descriptor, static_cast<off_t>(file.resume_at));
    }
    if (rc != 0) {
      const FileStatus failed = Failed(FileStep::Cut, errno);
      AbandonFile(file);
      return failed;
    }
  }
  file.end = file.resume_at;
  return {};
}

FileStatus WriteLine(DosFile& file, std::string_view text) {
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text).append("\r\n");
  int error = 0;
  if (FaultHere(error)) {
    if (error != 0) return Failed(FileStep::Write, error);
    const std::size_t half = line.size() / 2;
    if (WriteAllAt(file.descriptor, line.data(), half, file.end)) file.end += static_cast<std::int64_t>(half);
    return {kDosDiskFull, FileStep::Write};
  }
  if (!WriteAllAt(file.descriptor, line.data(), line.size(), file.end)) return Failed(FileStep::Write, errno);
  file.end += static_cast<std::int64_t>(line.size());
  return {};
}

FileStatus CloseFile(DosFile& file) {
  int error = 0;
  if (FaultHere(error)) return Failed(FileStep::Close, error);
#ifdef __EMSCRIPTEN__
  // The browser's file systems have no late write errors for close to report, and their dup
  // opens the file again by name with its first flags, which O_EXCL refuses.
  const int closed_at_once = ::close(file.descriptor);
  file.descriptor = -1;
  if (closed_at_once != 0) return Failed(FileStep::Close, errno);
  return {};
#endif
  // close(2) reports late write errors but frees the descriptor even then; a duplicate keeps
  // the file open and the lock held, so a failed close can still be undone.
  const int keeper = ::fcntl(file.descriptor, F_DUPFD_CLOEXEC, 0);
  if (keeper < 0) return Failed(FileStep::Close, errno);
  const int closed = ::close(file.descriptor);
  file.descriptor = keeper;
  if (closed != 0 && errno != EINTR) return Failed(FileStep::Close, errno);
  CloseQuietly(file.descriptor);
  return {};
}

void AbandonFile(DosFile& file) {
  if (file.descriptor < 0) return;
  if (file.created) {
    // Removed while still locked, and only while the name still leads to this file; a program
    // waiting for the lock then finds it gone and looks again.
    struct stat held;
    struct stat named;
    if (::fstat(file.descriptor, &held) == 0 && ::lstat(file.name.c_str(), &named) == 0 &&
        held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
      ::unlink(file.name.c_str());
    }
  } else {
    if (!file.cut_tail.empty()) WriteAllAt(file.descriptor, file.cut_tail.data(), file.cut_tail.size(), file.resume_at);
    // Best effort: the failure that brought us here is the one reported.
    [[maybe_unused]] const int truncated = ::ftruncate(file.descriptor, static_cast<off_t>(file.original_end));
  }
  CloseQuietly(file.descriptor);
}

void FailFileStep(int step_number, int error_number) {
  fault_countdown = step_number;
  fault_errno = error_number;
}

}  // namespace dravapp
