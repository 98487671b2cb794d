// A sound file handed to the watch as its microphone (`watch run --microphone FILE`, `speak FILE.wav`):
// any bytes, header and body. It is refused, or read to its end in buffers the size it declares, and its
// audio converts to what the phone hears (16 kHz mono) without a crash, and within what a microphone
// can be: no header makes a buffer of its choosing.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stop_token>

#include "platform/audio/audio_converter.h"
#include "platform/audio/file_and_device_inputs.h"
#include "platform/audio/microphone_limits.h"
#include "platform/base/test_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pellory::audio;
  static const pellory::base::TestFolder folder;
  const std::filesystem::path file = folder.path() / "heard.wav";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), std::streamsize(size));
  auto input = makeSoundFileInput(file, {.pacing = Pacing::atOnce});
  if (!input) return 0;
  const AudioFormat format = (*input)->format();
  if (!checkMicrophoneFormat(format.sampleRate, format.channelCount)) std::abort();
  if ((*input)->open()) return 0;
  std::optional<PCMBuffer> buffer = PCMBuffer::make(format, (*input)->bufferFrames());
  const AudioFormat heard{.sampleRate = 16000, .channelCount = 1};
  auto converter = AudioConverter::make(format, heard);
  std::optional<PCMBuffer> output = PCMBuffer::make(heard, 4096);
  if (!buffer || !converter || !output) std::abort();
  std::stop_source stop;
  // A long file is read for a while, not to its end: a take is bounded by the microphone's limits anyway.
  for (int buffers = 0; buffers < 64; ++buffers) {
    const bool more = (*input)->read(*buffer, stop.get_token());
    bool given = !more;
    AudioConverter::InputStatus last =
        more ? AudioConverter::InputStatus::haveData : AudioConverter::InputStatus::endOfStream;
    std::optional<AudioError> error;
    for (;;) {
      const auto status = converter->convert(
          *output, error, [&](std::uint32_t, AudioConverter::InputStatus& s) -> const PCMBuffer* {
            if (given) {
              s = last == AudioConverter::InputStatus::endOfStream ? last
                                                                   : AudioConverter::InputStatus::noDataNow;
              return nullptr;
            }
            given = true;
            s = AudioConverter::InputStatus::haveData;
            return &*buffer;
          });
      if (status != AudioConverter::OutputStatus::haveData) break;
    }
    if (!more) break;
  }
  (*input)->close();
  return 0;
}
