/*
 * Gives a test its own working directory: the process moves into a unique new folder and later
 * back, so files written by relative path vanish with it.
 */
#include "support/scratch_folder.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <system_error>

namespace dravapp::testing {

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder(std::string_view name) : home_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / name).string() + "-XXXXXX";
  // mkdtemp replaces the X's in place, so pattern then holds the real path.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a scratch folder " + pattern);
  path_ = pattern;
  fs::current_path(path_);
}

ScratchFolder::~ScratchFolder() {
  std::error_code ignored;
  // Leave first, or the working directory would be the folder being removed.
  fs::current_path(home_, ignored);
  fs::remove_all(path_, ignored);
}

fs::path ScratchFolder::Enter(const fs::path& sub) const {
  const fs::path folder = path_ / sub;
  fs::create_directories(folder);
  fs::current_path(folder);
  return folder;
}

std::string ReadFileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace dravapp::testing
