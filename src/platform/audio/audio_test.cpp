#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sndfile.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/audio/audio_converter.h"
#include "platform/audio/audio_engine.h"
#include "platform/audio/audio_session.h"
#include "platform/audio/file_and_device_inputs.h"
#include "platform/audio/generated_signal_input.h"
#include "platform/audio/record_permission.h"
#include "platform/audio/spoken_sound.h"
#include "platform/audio/utterance_input.h"
#include "platform/base/test_folder.h"

namespace pellory::audio {
namespace {

const AudioFormat kSpeechFormat{.sampleRate = 16000, .channelCount = 1};

PCMBuffer bufferOf(const GeneratedSignal& signal, std::uint64_t first, std::uint32_t frames) {
  PCMBuffer buffer = *PCMBuffer::make({.sampleRate = signal.sampleRate, .channelCount = 1}, frames);
  for (std::uint32_t i = 0; i < frames; ++i) buffer.channel(0)[i] = generatedSample(signal, first + i);
  buffer.setFrameLength(frames);
  return buffer;
}

// Converts each buffer on its own, as a capture callback does: one buffer handed over, then no data now.
std::vector<float> convertBufferByBuffer(AudioConverter& converter, const std::vector<PCMBuffer>& buffers,
                                         std::vector<std::uint32_t>* sizes = nullptr) {
  std::vector<float> out;
  for (const PCMBuffer& buffer : buffers) {
    const auto capacity = static_cast<std::uint32_t>(
        std::ceil(kSpeechFormat.sampleRate / buffer.format().sampleRate * buffer.frameLength()));
    PCMBuffer output = *PCMBuffer::make(kSpeechFormat, capacity + 64);
    bool handed = false;
    std::optional<AudioError> error;
    const auto status = converter.convert(output, error, [&](std::uint32_t, AudioConverter::InputStatus& s) {
      s = handed ? AudioConverter::InputStatus::noDataNow : AudioConverter::InputStatus::haveData;
      return std::exchange(handed, true) ? nullptr : &buffer;
    });
    EXPECT_NE(status, AudioConverter::OutputStatus::error);
    if (sizes) sizes->push_back(output.frameLength());
    out.insert(out.end(), output.samples(0).begin(), output.samples(0).end());
  }
  return out;
}

TEST(AudioConverter, BuffersConvertedOneByOneJoinIntoTheOneShotConversion) {
  for (double rate : {48000.0, 44100.0}) {
    SCOPED_TRACE(rate);
    const GeneratedSignal signal{.sampleRate = rate, .frequency = 437};
    const auto frames = static_cast<std::uint32_t>(rate * 0.2);
    std::vector<PCMBuffer> buffers;
    for (int i = 0; i < 10; ++i) buffers.push_back(bufferOf(signal, std::uint64_t{frames} * i, frames));
    auto streaming = AudioConverter::make(buffers[0].format(), kSpeechFormat);
    ASSERT_TRUE(streaming);
    std::vector<std::uint32_t> sizes;
    const std::vector<float> joined = convertBufferByBuffer(*streaming, buffers, &sizes);
    // soxr hands out its output in blocks of its own, so a chunk is about a third of its buffer, not exactly.
    for (std::size_t i = 1; i < sizes.size(); ++i) EXPECT_NEAR(sizes[i], 3200, 320) << "buffer " << i;

    auto oneShot = AudioConverter::make(buffers[0].format(), kSpeechFormat);
    const std::vector<float> whole = convertBufferByBuffer(*oneShot, {bufferOf(signal, 0, frames * 10)});
    ASSERT_GE(whole.size(), joined.size());
    double worst = 0;
    for (std::size_t i = 0; i < joined.size(); ++i)
      worst = std::max(worst, double(std::fabs(joined[i] - whole[i])));
    EXPECT_LT(worst, 1e-5);
    // No clicks: the largest step between neighbours is that of the tone itself (2π f / 16 kHz × amplitude).
    double steepest = 0;
    for (std::size_t i = 1000; i + 1 < joined.size(); ++i) {
      steepest = std::max(steepest, double(std::fabs(joined[i + 1] - joined[i])));
    }
    EXPECT_LT(steepest, 2 * M_PI * 437 / 16000 * 0.5 * 1.02);
  }
}

TEST(AudioConverter, RefusesWhatItCannotConvert) {
  EXPECT_FALSE(AudioConverter::make({.sampleRate = 0, .channelCount = 1}, kSpeechFormat));
  EXPECT_FALSE(AudioConverter::make({.sampleRate = 48000, .channelCount = 1},
                                    {.sampleRate = 16000, .channelCount = 2}));
  auto converter = AudioConverter::make({.sampleRate = 48000, .channelCount = 2}, kSpeechFormat);
  ASSERT_TRUE(converter);
  PCMBuffer wrong = bufferOf({.sampleRate = 44100}, 0, 441);
  PCMBuffer output = *PCMBuffer::make(kSpeechFormat, 1000);
  std::optional<AudioError> error;
  EXPECT_EQ(converter->convert(output, error,
                               [&](std::uint32_t, AudioConverter::InputStatus& s) {
                                 s = AudioConverter::InputStatus::haveData;
                                 return &wrong;
                               }),
            AudioConverter::OutputStatus::error);
  EXPECT_TRUE(error);
}

TEST(AudioEngine, DeliversBuffersOfTheInputsOwnSizeOnACaptureThread) {
  AudioEngine engine(
      makeGeneratedSignalInput({.sampleRate = 44100, .bufferFrames = 4410, .totalFrames = 10000}));
  std::vector<std::uint32_t> sizes;
  std::thread::id thread;
  ASSERT_TRUE(
      engine.inputNode().installTap(0, 8820, engine.inputNode().outputFormat(0), [&](const PCMBuffer& b) {
        sizes.push_back(b.frameLength());
        thread = std::this_thread::get_id();
      }));
  EXPECT_FALSE(
      engine.inputNode().installTap(0, 8820, engine.inputNode().outputFormat(0), [](const PCMBuffer&) {}))
      << "one tap per bus";
  engine.prepare();
  ASSERT_EQ(engine.start(), std::nullopt);
  engine.waitUntilInputEnds();
  engine.stop();
  EXPECT_THAT(sizes, ::testing::ElementsAre(4410, 4410, 1180));
  EXPECT_NE(thread, std::this_thread::get_id());
  EXPECT_EQ(engine.inputNode().tapsInstalled(), 1u);
  EXPECT_EQ(engine.inputNode().requestedBufferSize(), 8820u);
}

// An input that asks for buffers beyond any microphone's ends its capture instead of the capture thread
// running out of memory and stopping the program.
TEST(AudioEngine, AnInputAskingForAHugeBufferEndsItsCaptureAndStopsNothingElse) {
  EXPECT_FALSE(PCMBuffer::make({.sampleRate = 48000, .channelCount = 8}, 0xffffffffu));
  EXPECT_TRUE(PCMBuffer::make({.sampleRate = 48000, .channelCount = 8}, PCMBuffer::kMaximumSamples / 8));
  EXPECT_FALSE(PCMBuffer::make({.sampleRate = 48000, .channelCount = 8}, PCMBuffer::kMaximumSamples / 8 + 1));
  AudioEngine engine(makeGeneratedSignalInput({.channelCount = 1024, .bufferFrames = 1u << 30}));
  std::size_t buffers = 0;
  ASSERT_TRUE(engine.inputNode().installTap(0, 1, engine.inputNode().outputFormat(0),
                                            [&](const PCMBuffer&) { ++buffers; }));
  ASSERT_EQ(engine.start(), std::nullopt);
  engine.waitUntilInputEnds();
  engine.stop();
  EXPECT_EQ(buffers, 0u);
}

TEST(AudioEngine, AnInputThatCannotStartIsTheEnginesError) {
  const AudioError busy{kOSStatusErrorDomain, kSessionCannotStartRecording, "busy"};
  AudioEngine engine(makeGeneratedSignalInput({.refuseOpen = busy}));
  EXPECT_EQ(engine.start(), busy);
  EXPECT_FALSE(engine.isRunning());
  AudioEngine silent(makeNoInput());
  EXPECT_EQ(silent.inputNode().outputFormat(0).sampleRate, 0);
  EXPECT_TRUE(silent.start());
}

// A WAV file of two channels, each holding one value throughout.
bool writeStereoWav(const std::filesystem::path& path, int rate, sf_count_t frames,
                    std::pair<float, float> values, int sampleFormat) {
  SF_INFO info{.frames = 0,
               .samplerate = rate,
               .channels = 2,
               .format = SF_FORMAT_WAV | sampleFormat,
               .sections = 0,
               .seekable = 0};
  SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
  if (file == nullptr) return false;
  std::vector<float> samples(2 * static_cast<std::size_t>(frames));
  for (std::size_t i = 0; i < samples.size(); i += 2)
    samples[i] = values.first, samples[i + 1] = values.second;
  const bool written = sf_writef_float(file, samples.data(), frames) == frames;
  return sf_close(file) == 0 && written;
}

TEST(SoundFileInput, PlaysAFileInItsOwnFormat) {
  base::TestFolder folder;
  const auto path = folder.path() / "speech.wav";
  ASSERT_TRUE(writeStereoWav(path, 22050, 3000, {0.25f, -0.25f}, SF_FORMAT_PCM_16));

  auto input = makeSoundFileInput(path, {.pacing = Pacing::atOnce});
  ASSERT_TRUE(input.ok()) << input.error().message;
  EXPECT_EQ((*input)->format(), (AudioFormat{.sampleRate = 22050, .channelCount = 2}));
  AudioEngine engine(*input);
  std::vector<std::uint32_t> sizes;
  float right = 0;
  ASSERT_TRUE(
      engine.inputNode().installTap(0, 1, engine.inputNode().outputFormat(0), [&](const PCMBuffer& b) {
        sizes.push_back(b.frameLength());
        right = b.samples(1)[0];
      }));
  ASSERT_EQ(engine.start(), std::nullopt);
  engine.waitUntilInputEnds();
  engine.stop();
  EXPECT_THAT(sizes, ::testing::ElementsAre(2205, 795));
  EXPECT_FLOAT_EQ(right, -0.25f);
  EXPECT_FALSE(makeSoundFileInput(folder.path() / "missing.wav").ok());
}

// A WAV file of 16-bit samples as a hostile header describes it: any rate and channels, `data` bytes of
// samples after a data chunk that claims `claimed` bytes.
void writeWavHeader(const std::filesystem::path& path, std::uint32_t rate, std::uint16_t channels,
                    std::uint32_t claimed, std::size_t data) {
  std::string bytes;
  auto put = [&bytes](std::uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes.push_back(static_cast<char>(value >> (8 * i)));
  };
  const std::uint32_t blockAlign = channels * 2u;
  bytes += "RIFF";
  put(36 + data, 4);
  bytes += "WAVEfmt ";
  put(16, 4);
  put(1, 2);  // integer PCM
  put(channels, 2);
  put(rate, 4);
  put(std::uint64_t{rate} * blockAlign, 4);
  put(blockAlign, 2);
  put(16, 2);
  bytes += "data";
  put(claimed, 4);
  bytes.append(data, '\0');
  std::ofstream(path, std::ios::binary) << bytes;
}

// Runs `body` in a child process whose address space may grow by at most `bytes` (no limit under the
// address sanitizer, which reserves its shadow memory up front); what it returned, or how it ended when
// it did not return within ten seconds.
std::string runWithMemoryLimit(std::size_t bytes, const std::function<std::string()>& body) {
  int out[2];
  if (::pipe(out) != 0) return "no pipe";
  std::fflush(nullptr);
  const pid_t child = ::fork();
  if (child == 0) {
    ::close(out[0]);
#if !defined(__SANITIZE_ADDRESS__)
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlimit limit{.rlim_cur = pages * ::sysconf(_SC_PAGESIZE) + bytes,
                       .rlim_max = pages * ::sysconf(_SC_PAGESIZE) + bytes};
    ::setrlimit(RLIMIT_AS, &limit);
#else
    (void)bytes;
#endif
    const std::string said = body();
    (void)!::write(out[1], said.data(), said.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string said;
  pollfd readable{.fd = out[0], .events = POLLIN, .revents = 0};
  for (char chunk[4096]; ::poll(&readable, 1, 10'000) == 1;) {
    const ssize_t got = ::read(out[0], chunk, sizeof chunk);
    if (got <= 0) break;
    said.append(chunk, static_cast<std::size_t>(got));
  }
  ::close(out[0]);
  int status = 0;
  for (int waited = 0; ::waitpid(child, &status, WNOHANG) == 0; ++waited) {
    if (waited == 10'000) {
      ::kill(child, SIGKILL);
      ::waitpid(child, &status, 0);
      return "still running after 10 s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (WIFSIGNALED(status)) return std::string("ended by ") + ::strsignal(WTERMSIG(status));
  return said;
}

// A header that describes no microphone (a rate of 2,147,483,647 Hz asked for buffers of 860 MB, and with
// 8 channels the capture thread ran out of memory and stopped the program; 1 Hz resampled to the voice's
// rate asked for gigabytes) is refused with a line naming the field, before anything is made of it, both as
// the microphone and as what is said into one. What a microphone can be is taken, up to its limits.
TEST(SoundFileInput, AHeaderThatDescribesNoMicrophoneIsRefusedBeforeAnythingIsAllocated) {
  base::TestFolder folder;
  struct Case {
    const char* name;
    std::function<bool(const std::filesystem::path&)> write;
    const char* refusal;  // nullptr: accepted
  };
  auto header = [](std::uint32_t rate, std::uint16_t channels, std::uint32_t claimed, std::size_t data) {
    return [=](const std::filesystem::path& path) {
      writeWavHeader(path, rate, channels, claimed, data);
      return true;
    };
  };
  auto silence = [](int rate, int channels, sf_count_t frames, int format) {
    return [=](const std::filesystem::path& path) {
      SF_INFO info{.frames = 0,
                   .samplerate = rate,
                   .channels = channels,
                   .format = format,
                   .sections = 0,
                   .seekable = 0};
      SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
      if (file == nullptr) return false;
      const std::vector<float> block(std::size_t{8000} * channels, 0.0f);
      bool written = true;
      for (sf_count_t left = frames; left > 0 && written; left -= 8000)
        written = sf_writef_float(file, block.data(), std::min<sf_count_t>(left, 8000)) > 0;
      return sf_close(file) == 0 && written;
    };
  };
  const std::vector<Case> cases = {
      {"rate.wav", header(2'147'483'647, 1, 0x7fffffff, 2), "sample rate 2147483647 Hz"},
      {"rate8.wav", header(2'147'483'647, 8, 0x7fffffff, 16), "sample rate 2147483647 Hz"},
      {"slow.wav", header(1, 1, 40'000, 40'000), "sample rate 1 Hz"},
      {"low.wav", header(7999, 1, 200, 200), "sample rate 7999 Hz"},
      {"channels.wav", header(48000, 1024, 8192, 8192), "1024 channels"},
      {"nine.wav", header(48000, 9, 180, 180), "9 channels"},
      {"long.flac", silence(8000, 1, 601 * 8000, SF_FORMAT_FLAC | SF_FORMAT_PCM_16), "length 601 s"},
      {"widest.wav", silence(384000, 8, 1000, SF_FORMAT_WAV | SF_FORMAT_PCM_16), nullptr},
      {"narrowest.wav", silence(8000, 1, 1000, SF_FORMAT_WAV | SF_FORMAT_PCM_16), nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::filesystem::path path = folder.path() / c.name;
    ASSERT_TRUE(c.write(path));
    const std::string said = runWithMemoryLimit(std::size_t{256} << 20, [&] {
      std::string said;
      base::Result<std::shared_ptr<AudioInput>> input = makeSoundFileInput(path, {.pacing = Pacing::atOnce});
      if (input) {
        AudioEngine engine(*input);
        std::size_t buffers = 0;
        engine.inputNode().installTap(0, 1, engine.inputNode().outputFormat(0),
                                      [&](const PCMBuffer&) { ++buffers; });
        if (engine.start()) return std::string("the engine did not start");
        engine.waitUntilInputEnds();
        said += "played " + std::string(buffers > 0 ? "some" : "nothing") + "\n";
      } else {
        said += input.error().message + "\n";
      }
      base::Result<std::vector<float>> samples = readMonoSamples(path, 48000);
      said +=
          samples ? "read " + std::to_string(samples->size()) + " samples\n" : samples.error().message + "\n";
      return said;
    });
    if (c.refusal == nullptr) {
      EXPECT_THAT(said, ::testing::MatchesRegex("played some\nread [0-9]+ samples\n"));
      continue;
    }
    // The same one line from the microphone and from what is said into one.
    const std::string line = path.string() + ": " + c.refusal;
    EXPECT_THAT(said, ::testing::StartsWith(line)) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 2) << said;
    EXPECT_EQ(said.substr(0, said.find('\n') + 1), said.substr(said.find('\n') + 1)) << said;
  }
}

TEST(UtteranceInput, HearsEachUtteranceOnceAndKnowsWhenTheEngineIsDoneWithIt) {
  UtteranceInput voice(Pacing::atOnce);
  ASSERT_EQ(voice.open(), std::nullopt);
  EXPECT_TRUE(voice.heardAll()) << "nothing said yet";
  voice.say(std::vector<float>(10000, 0.5f));
  auto buffer = PCMBuffer::make(voice.format(), voice.bufferFrames()).value();
  std::vector<std::uint32_t> sizes;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(voice.read(buffer, {}));
    sizes.push_back(buffer.frameLength());
  }
  EXPECT_THAT(sizes, ::testing::ElementsAre(4800, 4800, 400));
  EXPECT_FLOAT_EQ(buffer.samples(0)[399], 0.5f);
  EXPECT_FALSE(voice.heardAll()) << "the last buffer may still be in the engine's hands";
  std::jthread engine([&](std::stop_token stop) { EXPECT_FALSE(voice.read(buffer, stop)); });
  while (!voice.heardAll()) std::this_thread::yield();  // the engine came back for more
  engine.request_stop();
}

TEST(SpokenSound, ASoundFileIsReadAsItsFirstChannelAtTheAskedRate) {
  base::TestFolder folder;
  const auto path = folder.path() / "tone.wav";
  ASSERT_TRUE(writeStereoWav(path, 8000, 8000, {0.25f, -0.75f}, SF_FORMAT_FLOAT));
  const auto samples = readMonoSamples(path, 48000);
  ASSERT_TRUE(samples.ok()) << samples.error().message;
  EXPECT_NEAR(static_cast<double>(samples->size()), 48000, 64);
  EXPECT_NEAR((*samples)[24000], 0.25f, 1e-3) << "the first channel, not a mix";
  EXPECT_FALSE(readMonoSamples(folder.path() / "missing.wav", 48000).ok());
}

TEST(RecordPermission, ThePromptIsAnsweredByTheDeviceSetting) {
  struct Case {
    const char* setting;
    bool granted;
    RecordPermission after;
    std::size_t prompts;  // after asking twice
  };
  for (const Case& c : std::vector<Case>{{"granted", true, RecordPermission::granted, 1},
                                         {"denied", false, RecordPermission::denied, 0},
                                         {"undetermined", false, RecordPermission::undetermined, 2}}) {
    SCOPED_TRACE(c.setting);
    std::unique_ptr<AudioApplication> application = audioApplicationFor(c.setting);
    for (int i = 0; i < 2; ++i) {
      application->requestRecordPermission([&](bool granted) { EXPECT_EQ(granted, c.granted); });
    }
    EXPECT_EQ(application->recordPermission(), c.after);
    EXPECT_EQ(application->promptsShown(), c.prompts);
  }
}

TEST(AudioSession, KeepsWhatItIsToldUnlessItRefuses) {
  AudioSession session;
  EXPECT_EQ(session.setCategory(AudioSession::Category::record, AudioSession::Mode::measurement,
                                AudioSession::duckOthers),
            std::nullopt);
  const AudioError refused{kOSStatusErrorDomain, kSessionInsufficientPriority, "busy"};
  session.refuseActivation(refused);
  EXPECT_EQ(session.setActive(true, AudioSession::notifyOthersOnDeactivation), refused);
  EXPECT_FALSE(session.isActive());
  EXPECT_EQ(session.category(), AudioSession::Category::record);
  EXPECT_THAT(session.requests(), ::testing::ElementsAre("setCategory record measurement duckOthers",
                                                         "setActive true notifyOthersOnDeactivation"));
}

}  // namespace
}  // namespace pellory::audio
