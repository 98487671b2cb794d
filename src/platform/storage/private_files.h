#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/base/result.h"

namespace pellory::storage {

// Success when name can serve as one folder name below a device folder: not empty, no path
// separator, no NUL, no "..". what names the kind of name in the error ("app-group identifier").
base::Status checkFolderName(std::string_view name, std::string_view what);

// Creates the folder and any missing parents with owner-only permissions (0700). Of the folders that
// already exist, privateFrom (a part of the path; the folder itself when empty) and those below it must
// be the user's own, open to nobody else and no link: one that is not is refused, not used. Fails when
// a part of the path exists and is not a folder.
base::Status makePrivateFolders(const std::filesystem::path& folder,
                                const std::filesystem::path& privateFrom = {});

// Writes every byte to the descriptor, going on after an interrupted or partial write; the system's reason
// when it cannot.
base::Status writeAll(int fd, std::string_view bytes);

// Replaces the file's content whole: the bytes go to a temporary file beside it (mode 0600),
// are flushed to disk and renamed over the file, so a reader sees the old or the new content.
base::Status replaceFileContent(const std::filesystem::path& file, std::string_view bytes);

// The most a file read here may hold unless its reader says otherwise: a snapshot's documented maximum.
inline constexpr std::size_t kFileReadLimit = std::size_t{64} << 20;

// The whole content of the file, or an error naming the file and the reason; a file (or a device such
// as /dev/zero) that holds more than `limit` bytes is refused after reading limit + 1 of them.
base::Result<std::string> readFileContent(const std::filesystem::path& file,
                                          std::size_t limit = kFileReadLimit);

}  // namespace pellory::storage
