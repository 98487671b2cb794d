#include "watchapp/watch_audio_streamer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "platform/audio/generated_signal_input.h"
#include "platform/link/in_process_pair.h"
#include "platform/link/recording_delegate.h"

namespace pellory::watchapp {
namespace {

using audio::AudioError;
using audio::GeneratedSignal;

// The phone's side: keeps every audio chunk it receives.
struct ChunkCollector : link::RecordingDelegate {
  std::vector<std::string> chunks;
  void didReceiveMessageData(const link::Data& data) override { chunks.push_back(data.bytes); }
};

std::vector<float> samplesOf(const std::vector<std::string>& chunks) {
  std::vector<float> samples;
  for (const std::string& chunk : chunks) {
    EXPECT_EQ(chunk.size() % 4, 0u);
    for (std::size_t i = 0; i + 4 <= chunk.size(); i += 4) {
      const auto* b = reinterpret_cast<const unsigned char*>(chunk.data() + i);
      const std::uint32_t bits = b[0] | (b[1] << 8) | (b[2] << 16) | (std::uint32_t{b[3]} << 24);
      float value;
      std::memcpy(&value, &bits, 4);
      samples.push_back(value);
    }
  }
  return samples;
}

struct WatchAudioStreamerTest : ::testing::Test {
  runloop::ManualClock clock;
  runloop::TaskQueue main{clock};
  link::InProcessPair pair{clock};
  ChunkCollector phone;
  std::unique_ptr<audio::AudioApplication> application = granted();
  static std::unique_ptr<audio::AudioApplication> granted() {
    return std::make_unique<audio::AudioApplication>(audio::RecordPermission::granted,
                                                     audio::AudioApplication::Prompt());
  }
  audio::AudioSession audioSession;

  WatchAudioStreamerTest() {
    pair.phone().setDelegate(&phone);
    pair.phone().activate();
    pair.watch().activate();
    clock.settle();
  }

  std::unique_ptr<WatchAudioStreamer> streamerHearing(std::shared_ptr<audio::AudioInput> microphone) {
    return std::make_unique<WatchAudioStreamer>(WatchAudioStreamer::Environment{
        &main, application.get(), &audioSession, std::move(microphone), &pair.watch()});
  }
  // Starts, lets the whole finite input play, stops, and lets the link deliver.
  void captureAll(WatchAudioStreamer& streamer) {
    ASSERT_EQ(streamer.start(), std::nullopt);
    streamer.audioEngine().waitUntilInputEnds();
    streamer.stop();
    clock.settle();
  }
};

TEST_F(WatchAudioStreamerTest, SendsOneSixteenKilohertzChunkPerInputBuffer) {
  struct Case {
    double rate;
    std::uint32_t inputBuffer;  // the microphone's own size, whatever the tap asks for
    std::uint32_t requested;    // 0.2 s of the input rate
    std::size_t chunkFrames;    // each chunk after the first
  };
  for (const Case& c : std::vector<Case>{{48000, 9600, 9600, 3200},
                                         {44100, 8820, 8820, 3200},
                                         {48000, 4800, 9600, 1600},
                                         {44100, 4410, 8820, 1600}}) {
    SCOPED_TRACE(std::to_string(c.rate) + " Hz, buffers of " + std::to_string(c.inputBuffer));
    phone.chunks.clear();
    const GeneratedSignal signal{.sampleRate = c.rate,
                                 .bufferFrames = c.inputBuffer,
                                 .frequency = 523,
                                 .totalFrames = std::uint64_t{c.inputBuffer} * 8};
    auto streamer = streamerHearing(audio::makeGeneratedSignalInput(signal));
    captureAll(*streamer);
    EXPECT_EQ(streamer->audioEngine().inputNode().requestedBufferSize(), c.requested);
    ASSERT_EQ(phone.chunks.size(), 8u);
    EXPECT_LT(phone.chunks[0].size(), 4 * c.chunkFrames) << "the resampler's delay comes out of the first";
    for (std::size_t i = 1; i < phone.chunks.size(); ++i) {
      // The resampler hands out its output in blocks of its own: about a third of the buffer each time.
      EXPECT_NEAR(double(phone.chunks[i].size()), 4.0 * c.chunkFrames, 0.1 * 4 * c.chunkFrames)
          << "chunk " << i;
    }

    // Continuous: the chunks joined equal one conversion of the whole signal, without clicks at their edges.
    auto oneShot =
        audio::AudioConverter::make({.sampleRate = c.rate, .channelCount = 1}, streamer->targetFormat());
    audio::PCMBuffer whole =
        *audio::PCMBuffer::make({.sampleRate = c.rate, .channelCount = 1}, c.inputBuffer * 8);
    for (std::uint32_t i = 0; i < whole.frameCapacity(); ++i)
      whole.channel(0)[i] = generatedSample(signal, i);
    whole.setFrameLength(whole.frameCapacity());
    audio::PCMBuffer expected = *audio::PCMBuffer::make(streamer->targetFormat(), 30000);
    bool handed = false;
    std::optional<AudioError> error;
    (void)oneShot->convert(expected, error, [&](std::uint32_t, audio::AudioConverter::InputStatus& s) {
      s = handed ? audio::AudioConverter::InputStatus::noDataNow
                 : audio::AudioConverter::InputStatus::haveData;
      return std::exchange(handed, true) ? nullptr : &whole;
    });
    const std::vector<float> joined = samplesOf(phone.chunks);
    ASSERT_LE(joined.size(), expected.frameLength());
    double worst = 0;
    double steepest = 0;
    for (std::size_t i = 0; i < joined.size(); ++i) {
      worst = std::max(worst, double(std::fabs(joined[i] - expected.samples(0)[i])));
      if (i > 200 && i + 1 < joined.size())
        steepest = std::max(steepest, double(std::fabs(joined[i + 1] - joined[i])));
    }
    EXPECT_LT(worst, 1e-5);
    EXPECT_LT(steepest, 2 * M_PI * 523 / 16000 * 0.5 * 1.02) << "a step no larger than the tone's own";
  }
}

TEST_F(WatchAudioStreamerTest, StartingTwiceInstallsOneTapAndStoppingWhenStoppedDoesNothing) {
  auto streamer = streamerHearing(audio::makeGeneratedSignalInput({.pacing = audio::Pacing::realTime}));
  streamer->stop();
  EXPECT_TRUE(audioSession.requests().empty());
  ASSERT_EQ(streamer->start(), std::nullopt);
  ASSERT_EQ(streamer->start(), std::nullopt);
  EXPECT_TRUE(streamer->isRunning());
  EXPECT_EQ(streamer->audioEngine().inputNode().tapsInstalled(), 1u);
  EXPECT_THAT(audioSession.requests(), ::testing::ElementsAre("setCategory record measurement duckOthers",
                                                              "setActive true notifyOthersOnDeactivation"));
  streamer->stop();
  EXPECT_FALSE(streamer->isRunning());
  EXPECT_FALSE(streamer->audioEngine().isRunning());
  EXPECT_FALSE(streamer->audioEngine().inputNode().hasTap(0));
  EXPECT_TRUE(audioSession.isActive()) << "the session is left as it is";
}

TEST_F(WatchAudioStreamerTest, EveryFailedStartLeavesTheStreamerStopped) {
  const AudioError busy{audio::kOSStatusErrorDomain, audio::kSessionCannotStartRecording, "busy"};
  struct Case {
    const char* name;
    std::function<void(WatchAudioStreamerTest&)> arrange;
    std::shared_ptr<audio::AudioInput> microphone;
    std::string error;
    std::size_t sessionRequests;
  };
  const std::vector<Case> cases = {
      {"permission denied", [](auto& t) { t.application = audio::audioApplicationFor("denied"); },
       audio::makeGeneratedSignalInput({}), "micPermissionDenied", 0},
      {"permission undetermined", [](auto& t) { t.application = audio::audioApplicationFor("granted"); },
       audio::makeGeneratedSignalInput({}), "micPermissionDenied", 0},
      {"category refused", [busy](auto& t) { t.audioSession.refuseCategory(busy); },
       audio::makeGeneratedSignalInput({}), describe(busy), 1},
      {"activation refused", [busy](auto& t) { t.audioSession.refuseActivation(busy); },
       audio::makeGeneratedSignalInput({}), describe(busy), 2},
      {"no input format", {}, audio::makeNoInput(), "\"Invalid input format\" (WatchAudioStreamer -1)", 2},
      {"engine does not start", {}, audio::makeGeneratedSignalInput({.refuseOpen = busy}), describe(busy), 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    application = granted();
    audioSession.refuseCategory(std::nullopt);
    audioSession.refuseActivation(std::nullopt);
    const std::size_t before = audioSession.requests().size();
    if (c.arrange) c.arrange(*this);
    auto streamer = streamerHearing(c.microphone);
    for (int attempt = 0; attempt < 2; ++attempt) {
      const auto error = streamer->start();
      ASSERT_TRUE(error);
      EXPECT_EQ(describe(*error), c.error);
      EXPECT_FALSE(streamer->isRunning());
      EXPECT_FALSE(streamer->audioEngine().inputNode().hasTap(0)) << "no tap is left behind";
    }
    EXPECT_EQ(audioSession.requests().size() - before, 2 * c.sessionRequests);
  }
}

TEST_F(WatchAudioStreamerTest, ChunksAreDroppedSilentlyWhileThePhoneIsAway) {
  auto streamer = streamerHearing(audio::makeGeneratedSignalInput({.totalFrames = 48000}));
  pair.setReachable(false);
  clock.settle();
  captureAll(*streamer);
  EXPECT_TRUE(phone.chunks.empty());
  EXPECT_EQ(pair.watch().outstandingUserInfoTransfers(), 0u) << "nothing is queued for later";
}

TEST_F(WatchAudioStreamerTest, AskingForPermissionPromptsOnlyWhenUndetermined) {
  application = audio::audioApplicationFor("granted");
  auto streamer = streamerHearing(audio::makeGeneratedSignalInput({}));
  std::vector<bool> answers;
  for (int i = 0; i < 2; ++i)
    runloop::spawn<bool>(streamer->requestMicPermission(), [&](bool g) { answers.push_back(g); });
  clock.settle();
  EXPECT_THAT(answers, ::testing::ElementsAre(true, true));
  EXPECT_EQ(application->promptsShown(), 1u);
}

}  // namespace
}  // namespace pellory::watchapp
