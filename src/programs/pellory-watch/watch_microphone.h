#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio_input.h"
#include "platform/audio/utterance_input.h"
#include "platform/base/result.h"
#include "watchapp/watch_event_line.h"

namespace pellory::cli {

// The watch's microphone during `watch run`, chosen by --microphone SOURCE:
//   voice (the default)  the host's voice: silence, and what `speak` says into it
//   alsa[:DEVICE]        a capture device of ALSA ("alsa" alone is "alsa:default")
//   generated            a 440 Hz tone
//   none                 no microphone: capture fails with the bad-input-format error
//   FILE                 a sound file (WAV or any format libsndfile reads), from its start at each capture
// The voice and files are paced in real time, or delivered at once under virtual time; the tone is
// always paced in real time.
struct WatchMicrophone {
  std::shared_ptr<audio::AudioInput> input;
  std::shared_ptr<audio::UtteranceInput> voice;  // for "voice" only
};
// Fails with why when the source cannot be opened (no such device, an unreadable file).
base::Result<WatchMicrophone> openWatchMicrophone(const std::string& source, audio::Pacing pacing);

// What the voice says for an utterance: the text spoken by espeak-ng, or the sound file's samples, at the
// voice's rate. Fails when espeak-ng cannot speak or the file cannot be read.
base::Result<std::vector<float>> utteranceSamples(const watchapp::Utterance& utterance);

}  // namespace pellory::cli
