#pragma once

#include <stdlib.h>

#include <cassert>
#include <filesystem>
#include <string>

namespace pellory::testing {

// A fresh folder under the system's temporary directory, removed with everything in it at the end of
// the owner's life. For tests only.
class TemporaryFolder {
 public:
  TemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellory-test-XXXXXX").string();
    const char* made = ::mkdtemp(pattern.data());
    assert(made != nullptr && "mkdtemp failed: the temporary directory is not writable");
    path_ = made;
  }
  ~TemporaryFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace pellory::testing
