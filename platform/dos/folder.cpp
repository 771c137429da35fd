// Checking and entering the applications' folder on POSIX.
#include "platform/dos/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace dravapp {

std::string EnterFolder(const std::string& path) {
  struct stat info;
  if (::stat(path.c_str(), &info) != 0)
    return errno == ENOENT ? "does not exist" : std::string("cannot be reached: ") + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return "is not a folder";
  // Files are made in it and found in it; asked as the program's effective user.
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return std::string("cannot be written: ") + std::strerror(errno);
  if (::chdir(path.c_str()) != 0) return std::string("cannot be entered: ") + std::strerror(errno);
  return {};
}

}  // namespace dravapp
