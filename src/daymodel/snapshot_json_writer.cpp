// Writing snapshots and list items with RapidJSON's Writer, straight into the result string (or only
// counting what would be written).
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstring>
#include <ostream>

#include "daymodel/json_string.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/utf8_text.h"

namespace pellory::daymodel {
namespace {

using Task = WidgetSharable::Task;
using Goal = WidgetSharable::Goal;

// What follows a day key in a goal's history: the end of the key and the entry's value.
constexpr std::string_view memberValue(bool done) {
  return done ? "\":true" : "\":false";
}

// An output stream for the Writer that fills a std::string without a second buffer to copy from.
class StringSink {
 public:
  using Ch = char;
  explicit StringSink(std::size_t expectedSize) { text_.resize(expectedSize); }

  void reserve(std::size_t count) {
    if (used_ + count > text_.size()) text_.resize(std::max(text_.size() * 2, used_ + count));
  }
  void putUnsafe(char c) { text_[used_++] = c; }
  // `,"key":true` (without the comma for the first member); key must be escaped already.
  void appendMember(bool first, std::string_view key, bool done) {
    const std::string_view value = memberValue(done);
    // A usual day key is ten bytes: copies of a fixed size into a local buffer compile to a few moves.
    constexpr std::size_t kUsualKeyLength = 10;
    if (key.size() == kUsualKeyLength) {
      char member[kUsualKeyLength + 9];
      char* out = member;
      if (!first) *out++ = ',';
      *out++ = '"';
      std::memcpy(out, key.data(), kUsualKeyLength);
      out += kUsualKeyLength;
      std::memcpy(out, value.data(), 7);  // ":true plus one byte to spare, or ":false
      out += value.size();
      // All of the buffer is copied, a fixed size again; only its used part counts.
      reserve(sizeof member);
      std::memcpy(text_.data() + used_, member, sizeof member);
      used_ += static_cast<std::size_t>(out - member);
      return;
    }
    reserve(key.size() + value.size() + 2);
    char* out = text_.data() + used_;
    if (!first) *out++ = ',';
    *out++ = '"';
    std::memcpy(out, key.data(), key.size());
    out += key.size();
    std::memcpy(out, value.data(), value.size());
    out += value.size();
    used_ = static_cast<std::size_t>(out - text_.data());
  }
  void append(std::string_view bytes) {
    reserve(bytes.size());
    std::memcpy(text_.data() + used_, bytes.data(), bytes.size());
    used_ += bytes.size();
  }
  void Put(char c) {
    reserve(1);
    putUnsafe(c);
  }
  void Flush() {}
  std::string_view written() const { return {text_.data(), used_}; }
  // Starts again at the beginning, keeping the room it has.
  void clear() { used_ = 0; }
  std::string take() && {
    text_.resize(used_);
    return std::move(text_);
  }

 private:
  std::string text_;
  std::size_t used_ = 0;
};

// Found by the Writer through argument-dependent lookup, these take its fast paths.
void PutReserve(StringSink& sink, std::size_t count) {
  sink.reserve(count);
}
void PutUnsafe(StringSink& sink, char c) {
  sink.putUnsafe(c);
}

// A sink that only counts what would be written to it: the writer's own code, run for the size of its
// text. A day key's characters are never looked at, only its length.
class CountingSink {
 public:
  using Ch = char;
  void reserve(std::size_t) {}
  void putUnsafe(char) { ++count_; }
  void appendMember(bool first, std::string_view key, bool done) {
    count_ += (first ? 0 : 1) + 1 + key.size() + memberValue(done).size();
  }
  void append(std::string_view bytes) { count_ += bytes.size(); }
  void Put(char) { ++count_; }
  void Flush() {}
  std::size_t count() const { return count_; }

 private:
  std::size_t count_ = 0;
};

void PutReserve(CountingSink&, std::size_t) {}
void PutUnsafe(CountingSink& sink, char c) {
  sink.putUnsafe(c);
}

template <class Sink>
using Writer = rapidjson::Writer<Sink>;

// Text is written as UTF-8; a record holding ill-formed bytes (only possible through a caller's mistake)
// is written with replacement characters, so the output always reads back.
template <class Emit>
void asWellFormedUtf8(std::string_view text, Emit emit) {
  if (isWellFormedUtf8(text)) {
    emit(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  } else {
    const std::string repaired = withReplacementCharacters(text);
    emit(repaired.data(), static_cast<rapidjson::SizeType>(repaired.size()));
  }
}

template <class Sink>
void writeText(Writer<Sink>& writer, std::string_view text) {
  asWellFormedUtf8(text,
                   [&writer](const char* data, rapidjson::SizeType size) { writer.String(data, size); });
}

template <class Sink>
void writeKey(Writer<Sink>& writer, std::string_view key) {
  asWellFormedUtf8(key, [&writer](const char* data, rapidjson::SizeType size) { writer.Key(data, size); });
}

template <class Sink>
void writeMember(Writer<Sink>& writer, std::string_view key, std::string_view text) {
  writeKey(writer, key);
  writeText(writer, text);
}

template <class Sink>
void writeBooleanMember(Writer<Sink>& writer, std::string_view key, bool value) {
  writeKey(writer, key);
  writer.Bool(value);
}

// A goal's history is most of a snapshot: hundreds of thousands of short members. Each is written with one
// copy of its few pieces, where one Writer call per key and per value would copy them byte by byte. The
// Writer writes straight to the sink and keeps no buffer, so after it has written the member's separator
// (an empty raw value) the object can follow. Keys of the usual shape need neither escapes nor a UTF-8
// check; any other key gets both.
template <class Sink>
void writeDoneDays(Writer<Sink>& writer, Sink& sink, const DoneDays& doneDays) {
  writer.RawValue("", 0, rapidjson::kObjectType);
  sink.append("{");
  bool first = true;
  std::string escaped;
  doneDays.forEachByShape(
      [&](std::string_view dayKey, bool done) {
        sink.appendMember(first, dayKey, done);
        first = false;
      },
      [&](std::string_view dayKey, bool done) {
        escaped.clear();
        appendJsonString(escaped,
                         isWellFormedUtf8(dayKey) ? std::string(dayKey) : withReplacementCharacters(dayKey));
        sink.appendMember(first, std::string_view(escaped).substr(1, escaped.size() - 2), done);
        first = false;
      });
  sink.append("}");
}

template <class Sink>
void writeTask(Writer<Sink>& writer, const Task& task) {
  writer.StartObject();
  writeMember(writer, "title", task.title);
  writeMember(writer, "color", task.color);
  writeMember(writer, "completionDayString", task.completionDayString);
  writeBooleanMember(writer, "isDone", task.isDone);
  writeMember(writer, "objectIDString", task.objectIDString);
  writer.EndObject();
}

template <class Sink>
void writeGoal(Writer<Sink>& writer, Sink& sink, const Goal& goal) {
  writer.StartObject();
  writeMember(writer, "title", goal.title);
  writeMember(writer, "color", goal.color);
  writeKey(writer, "doneDays");
  writeDoneDays(writer, sink, goal.doneDays);
  writeMember(writer, "objectIDString", goal.objectIDString);
  if (goal.activeDays) {
    writeKey(writer, "activeDays");
    writer.StartArray();
    for (const std::int64_t weekday : *goal.activeDays) writer.Int64(weekday);
    writer.EndArray();
  }
  writer.EndObject();
}

// A close upper estimate of the encoded size, so the output string is allocated about once.
std::size_t expectedSize(const Task& task) {
  return 96 + task.title.size() + task.color.size() + task.completionDayString.size() +
         task.objectIDString.size();
}
std::size_t expectedSize(const Goal& goal) {
  return 96 + goal.title.size() + goal.color.size() + goal.objectIDString.size() + goal.doneDays.size() * 20 +
         (goal.activeDays ? 16 + goal.activeDays->size() * 3 : 0);
}

// The whole snapshot into the sink; `afterItem` is called after each task and each goal, where the
// document may be taken out of the sink so far.
template <class Sink, class AfterItem>
void writeWidgetSharable(Writer<Sink>& writer, Sink& sink, const WidgetSharable& snapshot,
                         const AfterItem& afterItem) {
  writer.StartObject();
  writeKey(writer, "tasks");
  writer.StartArray();
  for (const Task& task : snapshot.tasks) {
    writeTask(writer, task);
    afterItem();
  }
  writer.EndArray();
  writeKey(writer, "goals");
  writer.StartArray();
  for (const Goal& goal : snapshot.goals) {
    writeGoal(writer, sink, goal);
    afterItem();
  }
  writer.EndArray();
  writeBooleanMember(writer, "needUpdateCoredata", snapshot.needUpdateCoredata);
  writeKey(writer, "settings");
  writer.StartObject();
  writeBooleanMember(writer, "completedToBottom", snapshot.settings.completedToBottom);
  writeBooleanMember(writer, "hideCompleted", snapshot.settings.hideCompleted);
  writer.EndObject();
  writer.EndObject();
}

// The whole snapshot handed to `use` in pieces of about 64 KiB, the text never whole.
template <class Use>
void encodeInPieces(const WidgetSharable& snapshot, const Use& use) {
  constexpr std::size_t kPiece = 64 * 1024;
  StringSink sink(2 * kPiece);
  Writer<StringSink> writer(sink);
  const auto passOn = [&] {
    use(sink.written());
    sink.clear();
  };
  writeWidgetSharable(writer, sink, snapshot, [&] {
    if (sink.written().size() >= kPiece) passOn();
  });
  passOn();
}

}  // namespace

std::string encodeWidgetSharable(const WidgetSharable& snapshot) {
  std::size_t size = 128;
  for (const Task& task : snapshot.tasks) size += expectedSize(task);
  for (const Goal& goal : snapshot.goals) size += expectedSize(goal);
  StringSink sink(size);
  Writer<StringSink> writer(sink);
  writeWidgetSharable(writer, sink, snapshot, [] {});
  return std::move(sink).take();
}

void writeWidgetSharable(const WidgetSharable& snapshot, std::ostream& out) {
  encodeInPieces(snapshot, [&out](std::string_view piece) {
    out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
  });
}

std::size_t encodedWidgetSharableSize(const WidgetSharable& snapshot) {
  CountingSink sink;
  Writer<CountingSink> writer(sink);
  writeWidgetSharable(writer, sink, snapshot, [] {});
  return sink.count();
}

std::string encodeCombinedGoal(const WidgetSharable::CombinedGoal& item) {
  StringSink sink(64 + (item.isTask() ? expectedSize(*item.task()) : expectedSize(*item.goal())));
  Writer<StringSink> writer(sink);
  writer.StartObject();
  writeKey(writer, item.isTask() ? "task" : "goal");
  writer.StartObject();
  writeKey(writer, "_0");
  if (item.isTask()) {
    writeTask(writer, *item.task());
  } else {
    writeGoal(writer, sink, *item.goal());
  }
  writer.EndObject();
  writer.EndObject();
  return std::move(sink).take();
}

}  // namespace pellory::daymodel
