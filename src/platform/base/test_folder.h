#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

namespace pellory::base {

// A new, empty folder of its own under the temporary folder, removed with everything in it when the test
// ends: tests that run at the same time (other binaries, other builds) never share a socket or a store.
class TestFolder {
 public:
  TestFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellory-test-XXXXXX").string();
    path_ = ::mkdtemp(pattern.data());
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace pellory::base
