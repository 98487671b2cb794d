#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/audio/audio_error.h"
#include "platform/audio/audio_format.h"
#include "platform/audio/pcm_buffer.h"

struct soxr;

namespace pellory::audio {

// Converts PCM audio from one format to a mono format of any rate, on soxr's streaming resampler (high
// quality). Several input channels are mixed down to their mean. The resampler keeps its state (its filter
// history and any input it could not yet turn into output) from one conversion to the next until reset, so
// buffers converted one after the other join into one continuous signal; the price is a short delay at the
// start, which the first outputs make up for by being slightly shorter. Use from one thread at a time.
class AudioConverter {
 public:
  enum class InputStatus { haveData, noDataNow, endOfStream };
  enum class OutputStatus { haveData, inputRanDry, endOfStream, error };
  // Asked for more input: returns the next buffer with haveData, or sets noDataNow / endOfStream and returns
  // nullptr. `packetsWanted` is a hint.
  using InputBlock = std::function<const PCMBuffer*(std::uint32_t packetsWanted, InputStatus& status)>;

  // nullptr when the formats cannot be converted (either describes no audio, or the output is not mono).
  static std::unique_ptr<AudioConverter> make(const AudioFormat& from, const AudioFormat& to);
  ~AudioConverter();
  AudioConverter(const AudioConverter&) = delete;
  AudioConverter& operator=(const AudioConverter&) = delete;

  // Fills `output` (of the output format) from its start with as much converted audio as it holds, taking
  // input from `input` until the block has no data now or the output is full; with endOfStream the
  // resampler is drained. haveData when output was produced and more may follow, inputRanDry when no data
  // came and nothing was produced, endOfStream once drained, error (with `error` set) for a buffer of
  // another format or a failure of the resampler.
  OutputStatus convert(PCMBuffer& output, std::optional<AudioError>& error, const InputBlock& input);
  // Forgets the state: the next conversion starts a new signal.
  void reset();

 private:
  AudioConverter(const AudioFormat& from, const AudioFormat& to, soxr* resampler);
  // Feeds `mono` (or drains with an empty span and end = true) and appends what comes out; the input the
  // output had no room for stays in pending_.
  bool process(std::span<const float> mono, PCMBuffer& output, std::optional<AudioError>& error);

  AudioFormat from_;
  AudioFormat to_;
  soxr* resampler_;
  std::vector<float> mono_;
  std::vector<float> pending_;
};

}  // namespace pellory::audio
