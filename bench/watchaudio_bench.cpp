// What the watch's capture thread does per 0.2 s microphone buffer (9600 frames at 48 kHz): convert it to
// 16 kHz mono float and send it as one binary data message (WatchAudioStreamer::convertAndSend), against
// soxr alone resampling the same buffer in the same run. The counter "xRealTime" is seconds of audio handled
// per second on one core (goal: 500 or more; convertAndSend within 1.2 times soxr alone). The "stalled link"
// case sends while the link's queue never runs: if sending ever waited on the link it would be slower than
// the drained case, so equal times show that the capture thread never blocks on the link.
#include <benchmark/benchmark.h>
#include <soxr.h>

#include <vector>

#include "platform/audio/generated_signal_input.h"
#include "platform/link/in_process_pair.h"
#include "watchapp/watch_audio_streamer.h"

namespace {

using namespace pellory;

constexpr double kRate = 48000;
constexpr std::uint32_t kFrames = 9600;
const audio::GeneratedSignal kSignal{.sampleRate = kRate, .bufferFrames = kFrames, .frequency = 440};

audio::PCMBuffer microphoneBuffer() {
  audio::PCMBuffer buffer = *audio::PCMBuffer::make({.sampleRate = kRate, .channelCount = 1}, kFrames);
  for (std::uint32_t i = 0; i < kFrames; ++i) buffer.channel(0)[i] = audio::generatedSample(kSignal, i);
  buffer.setFrameLength(kFrames);
  return buffer;
}

void countRealTime(benchmark::State& state) {
  state.counters["xRealTime"] =
      benchmark::Counter(kFrames / kRate, benchmark::Counter::kIsIterationInvariantRate);
}

void BM_SoxrAlone(benchmark::State& state) {
  const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
  const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
  const soxr_runtime_spec_t runtime = soxr_runtime_spec(1);
  soxr_t resampler = soxr_create(kRate, 16000, 1, nullptr, &io, &quality, &runtime);
  const audio::PCMBuffer input = microphoneBuffer();
  std::vector<float> output(3200 + 64);
  for (auto _ : state) {
    std::size_t used = 0;
    std::size_t produced = 0;
    soxr_process(resampler, input.samples(0).data(), kFrames, &used, output.data(), output.size(), &produced);
    benchmark::DoNotOptimize(produced);
  }
  soxr_delete(resampler);
  countRealTime(state);
}
BENCHMARK(BM_SoxrAlone);

// A started streamer whose microphone is silent, so that only the benchmark hands it buffers.
struct StreamerRig {
  runloop::ManualClock clock;
  runloop::TaskQueue main{clock};
  link::InProcessPair pair{clock};
  std::unique_ptr<audio::AudioApplication> application = std::make_unique<audio::AudioApplication>(
      audio::RecordPermission::granted, audio::AudioApplication::Prompt());
  audio::AudioSession audioSession;
  std::unique_ptr<watchapp::WatchAudioStreamer> streamer;

  StreamerRig() {
    pair.phone().activate();
    pair.watch().activate();
    clock.settle();
    audio::GeneratedSignal silent = kSignal;
    silent.totalFrames = 0;
    streamer = std::make_unique<watchapp::WatchAudioStreamer>(watchapp::WatchAudioStreamer::Environment{
        &main, application.get(), &audioSession, audio::makeGeneratedSignalInput(silent), &pair.watch()});
    if (streamer->start()) std::abort();
  }
};

void BM_ConvertAndSend(benchmark::State& state) {
  StreamerRig rig;
  const audio::PCMBuffer input = microphoneBuffer();
  std::size_t sent = 0;
  for (auto _ : state) {
    rig.streamer->convertAndSend(input);
    if (++sent % 64 == 0) {
      state.PauseTiming();
      rig.clock.settle();  // the phone takes what was sent
      state.ResumeTiming();
    }
  }
  countRealTime(state);
}
BENCHMARK(BM_ConvertAndSend);

void BM_ConvertAndSendOverAStalledLink(benchmark::State& state) {
  StreamerRig rig;
  const audio::PCMBuffer input = microphoneBuffer();
  for (auto _ : state) rig.streamer->convertAndSend(input);  // the link's queue never runs meanwhile
  countRealTime(state);
}
BENCHMARK(BM_ConvertAndSendOverAStalledLink)->Iterations(2000);

}  // namespace

BENCHMARK_MAIN();
