#pragma once

#include <sndfile.h>

#include <filesystem>
#include <memory>

#include "platform/base/result.h"

namespace pellory::audio {

// A sound file open for reading (WAV or any format libsndfile reads) whose header describes what a
// microphone could have recorded (microphone_limits.h). For this folder's inputs; not thread-safe.
class SoundFile {
 public:
  // Fails with "FILE: reason" when the file cannot be read as audio, or "FILE: FIELD …" when its header
  // lies outside what a microphone can be.
  static base::Result<SoundFile> open(const std::filesystem::path& path);

  SNDFILE* handle() const { return file_.get(); }
  const SF_INFO& info() const { return info_; }

 private:
  struct Closer {
    void operator()(SNDFILE* file) const { sf_close(file); }
  };
  SoundFile(SNDFILE* file, const SF_INFO& info) : file_(file), info_(info) {}
  std::unique_ptr<SNDFILE, Closer> file_;
  SF_INFO info_;
};

}  // namespace pellory::audio
