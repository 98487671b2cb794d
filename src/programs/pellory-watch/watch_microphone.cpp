#include "programs/pellory-watch/watch_microphone.h"

#include <stdlib.h>

#include <filesystem>

#include "platform/audio/file_and_device_inputs.h"
#include "platform/audio/generated_signal_input.h"
#include "platform/audio/spoken_sound.h"

namespace pellory::cli {

base::Result<WatchMicrophone> openWatchMicrophone(const std::string& source, audio::Pacing pacing) {
  if (source == "voice") {
    auto voice = std::make_shared<audio::UtteranceInput>(pacing);
    return WatchMicrophone{voice, voice};
  }
  if (source == "none") return WatchMicrophone{audio::makeNoInput(), nullptr};
  if (source == "generated") {
    return WatchMicrophone{audio::makeGeneratedSignalInput({.pacing = audio::Pacing::realTime}), nullptr};
  }
  if (source == "alsa" || source.starts_with("alsa:")) {
    auto device = audio::makeAlsaInput(source == "alsa" ? "default" : source.substr(5));
    if (!device) return base::Error{"no microphone at " + source + ": " + device.error().message};
    return WatchMicrophone{*device, nullptr};
  }
  auto file = audio::makeSoundFileInput(source, {.pacing = pacing});
  if (!file)
    return base::Error{"the microphone is voice, alsa[:DEVICE], generated, none or a sound file; " +
                       file.error().message};
  return WatchMicrophone{*file, nullptr};
}

base::Result<std::vector<float>> utteranceSamples(const watchapp::Utterance& utterance) {
  const double rate = audio::UtteranceInput::kSampleRate;
  if (!utterance.soundFile.empty()) return audio::readMonoSamples(utterance.soundFile, rate);
  // espeak-ng writes a file: into a folder of our own, removed afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / "pellory-speech-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return base::Error{"cannot make a folder for the spoken text"};
  const std::filesystem::path folder(pattern);
  base::Result<std::vector<float>> samples = [&]() -> base::Result<std::vector<float>> {
    const std::filesystem::path wav = folder / "utterance.wav";
    if (base::Status spoken = audio::speakIntoSoundFile(utterance.text, wav); !spoken) return spoken.error();
    return audio::readMonoSamples(wav, rate);
  }();
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return samples;
}

}  // namespace pellory::cli
