#pragma once

#include <memory>
#include <span>
#include <string>

#include "phoneapp/speech_model.h"
#include "platform/base/result.h"

// Recognition of streamed speech: 16 kHz mono samples in, the words heard so far out.
namespace pellory::phoneapp {

// One speech session: one utterance, from the first chunk to finish(). Used from one thread at a time.
class SpeechRecognition {
 public:
  virtual ~SpeechRecognition() = default;
  // Takes the next samples (16 kHz, mono, nominally -1 … 1; larger values are clipped) and returns the
  // whole text recognised so far (words in lower case separated by spaces; empty before any word).
  virtual std::string accept(std::span<const float> samples) = 0;
  // Ends the utterance and returns the final text. Later calls of accept or finish return it again.
  virtual std::string finish() = 0;
};

// Makes one fresh recognition per speech session, so nothing of one session leaks into the next.
class SpeechRecognizer {
 public:
  virtual ~SpeechRecognizer() = default;
  // A new session, or a plain sentence saying why none can be started.
  virtual base::Result<std::unique_ptr<SpeechRecognition>> startSession() = 0;
};

// pocketsphinx with the given model files. Fails with a plain sentence when the decoder cannot be set up
// with them. The recognizer and its sessions belong to the thread that uses them.
base::Result<std::unique_ptr<SpeechRecognizer>> openPocketsphinxRecognizer(const SpeechModelFiles& files);

}  // namespace pellory::phoneapp
