#pragma once

// A property-list dictionary made from fuzz bytes in the shape the link's peers send: keys mostly from
// the messages' vocabulary, values of every type, texts mostly from a list of those a peer would send
// (actions, identifiers, JSON documents), so that a few bytes reach deep into what handles a message.

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

#include "platform/link/session.h"

namespace pellory::fuzzing {

struct Vocabulary {
  std::vector<std::string> keys;
  std::vector<std::string> texts;
};

inline const std::string& pick(FuzzedDataProvider& fuzz, const std::vector<std::string>& choices) {
  return choices[fuzz.ConsumeIntegralInRange<std::size_t>(0, choices.size() - 1)];
}

inline std::string fuzzedText(FuzzedDataProvider& fuzz, const Vocabulary& words) {
  if (!words.texts.empty() && fuzz.ConsumeBool()) return pick(fuzz, words.texts);
  return fuzz.ConsumeRandomLengthString(256);
}

inline link::Dictionary fuzzedDictionary(FuzzedDataProvider& fuzz, const Vocabulary& words, int depth = 0);

inline link::Value fuzzedValue(FuzzedDataProvider& fuzz, const Vocabulary& words, int depth) {
  switch (fuzz.ConsumeIntegralInRange(0, depth < 2 ? 7 : 5)) {
    case 0:
      return fuzz.ConsumeBool();
    case 1:
      return fuzz.ConsumeIntegral<std::int64_t>();
    case 2:
      return fuzz.ConsumeFloatingPoint<double>();
    case 3:
      return link::Data{fuzzedText(fuzz, words)};
    case 4:
      return link::Date{fuzz.ConsumeFloatingPoint<double>()};
    case 6: {
      link::Array array;
      for (int i = fuzz.ConsumeIntegralInRange(0, 4); i > 0; --i)
        array.push_back(fuzzedValue(fuzz, words, depth + 1));
      return array;
    }
    case 7:
      return fuzzedDictionary(fuzz, words, depth + 1);
    default:
      return fuzzedText(fuzz, words);
  }
}

inline link::Dictionary fuzzedDictionary(FuzzedDataProvider& fuzz, const Vocabulary& words, int depth) {
  link::Dictionary dictionary;
  for (int i = fuzz.ConsumeIntegralInRange(0, 6); i > 0 && fuzz.remaining_bytes() > 0; --i) {
    std::string key = !words.keys.empty() && fuzz.ConsumeIntegralInRange(0, 7) != 0
                          ? pick(fuzz, words.keys)
                          : fuzz.ConsumeRandomLengthString(32);
    dictionary.insert_or_assign(std::move(key), fuzzedValue(fuzz, words, depth));
  }
  return dictionary;
}

// Sends such a dictionary from the session the way the input picks: as a message without a reply or with
// one, as user info, or as the application context.
inline void sendFuzzedDictionary(FuzzedDataProvider& fuzz, link::Session& from, const Vocabulary& words) {
  const int way = fuzz.ConsumeIntegralInRange(0, 3);
  link::Dictionary dictionary = fuzzedDictionary(fuzz, words);
  if (way == 0) from.sendMessage(dictionary, nullptr, nullptr);
  if (way == 1)
    from.sendMessage(
        dictionary, [](const link::Dictionary&) {}, [](const link::LinkError&) {});
  if (way == 2) (void)from.transferUserInfo(dictionary);
  if (way == 3) (void)from.updateApplicationContext(dictionary);
}

}  // namespace pellory::fuzzing
