// A folder of a test's own, and reading a file whole.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace dravapp::testing {

// Made new and empty under the system's temporary folder, as `<name>-XXXXXX`, and made the
// working directory; on destruction the test's working directory is given back and the folder
// removed with everything in it.
class ScratchFolder {
 public:
  explicit ScratchFolder(std::string_view name);
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // Make the folder `sub` inside this one (made when missing) the working directory.
  std::filesystem::path Enter(const std::filesystem::path& sub) const;

 private:
  std::filesystem::path home_;
  std::filesystem::path path_;
};

// Every byte of the file; empty when there is none.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace dravapp::testing
