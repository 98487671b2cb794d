// Reading snapshots and list items: RapidJSON's SAX reader feeds one handler that builds the records as the
// events arrive, with no document tree in between. The text is checked as UTF-8, and the iterative parser
// keeps nesting depth off the call stack, so no input can overflow it.
#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

#include "daymodel/json_path.h"
#include "daymodel/snapshot_json.h"
#include "daymodel/usual_day_entries.h"
#include "daymodel/utf8_text.h"

namespace pellory::daymodel {
namespace {

using Task = WidgetSharable::Task;
using Goal = WidgetSharable::Goal;

constexpr const char* kInvalidNumberOfCases = "Invalid number of keys found, expected one.";
// Text that no well-formed string holds, so that whatever reads also writes back unchanged.
constexpr const char* kUnpairedSurrogate = "unpaired surrogate escape";

enum class JsonType { kNull, kBoolean, kNumber, kString, kObject, kArray };

const char* nameOf(JsonType type) {
  constexpr std::array<const char*, 6> kNames = {"null", "boolean", "number", "string", "object", "array"};
  return kNames[static_cast<std::size_t>(type)];
}

// The members this system knows, across all its objects.
enum class Field : std::uint8_t {
  kNone,
  kUnknown,
  kTasks,
  kGoals,
  kNeedUpdateCoredata,
  kSettings,
  kTitle,
  kColor,
  kCompletionDayString,
  kIsDone,
  kObjectIDString,
  kDoneDays,
  kActiveDays,
  kCompletedToBottom,
  kHideCompleted,
  kTaskCase,
  kGoalCase,
  kPayload,
};

const char* nameOf(Field field) {
  constexpr std::array<const char*, 18> kNames = {"",
                                                  "",
                                                  "tasks",
                                                  "goals",
                                                  "needUpdateCoredata",
                                                  "settings",
                                                  "title",
                                                  "color",
                                                  "completionDayString",
                                                  "isDone",
                                                  "objectIDString",
                                                  "doneDays",
                                                  "activeDays",
                                                  "completedToBottom",
                                                  "hideCompleted",
                                                  "task",
                                                  "goal",
                                                  "_0"};
  return kNames[static_cast<std::size_t>(field)];
}

constexpr std::uint32_t bit(Field field) {
  return 1u << static_cast<unsigned>(field);
}

// What is being read: the containers of the format, plus a value under an unknown key being skipped.
enum class Kind : std::uint8_t {
  kRoot,
  kSnapshot,
  kTaskList,
  kTask,
  kGoalList,
  kGoal,
  kDoneDays,
  kActiveDays,
  kSettings,
  kCombinedGoal,
  kCase,  // {"_0": …} under "task" or "goal"
  kSkip,
};

struct Member {
  std::string_view name;
  Field field;
};

struct ObjectShape {
  std::vector<Member> members;
  std::uint32_t required;
};

const ObjectShape& shapeOf(Kind kind) {
  static const ObjectShape kSnapshot{
      {{"tasks", Field::kTasks},
       {"goals", Field::kGoals},
       {"needUpdateCoredata", Field::kNeedUpdateCoredata},
       {"settings", Field::kSettings}},
      bit(Field::kTasks) | bit(Field::kGoals) | bit(Field::kNeedUpdateCoredata)};
  static const ObjectShape kTask{{{"title", Field::kTitle},
                                  {"color", Field::kColor},
                                  {"completionDayString", Field::kCompletionDayString},
                                  {"isDone", Field::kIsDone},
                                  {"objectIDString", Field::kObjectIDString}},
                                 bit(Field::kTitle) | bit(Field::kColor) | bit(Field::kCompletionDayString) |
                                     bit(Field::kIsDone) | bit(Field::kObjectIDString)};
  static const ObjectShape kGoal{
      {{"title", Field::kTitle},
       {"color", Field::kColor},
       {"doneDays", Field::kDoneDays},
       {"objectIDString", Field::kObjectIDString},
       {"activeDays", Field::kActiveDays}},
      bit(Field::kTitle) | bit(Field::kColor) | bit(Field::kDoneDays) | bit(Field::kObjectIDString)};
  static const ObjectShape kSettings{
      {{"completedToBottom", Field::kCompletedToBottom}, {"hideCompleted", Field::kHideCompleted}},
      bit(Field::kCompletedToBottom) | bit(Field::kHideCompleted)};
  static const ObjectShape kCombinedGoal{{{"task", Field::kTaskCase}, {"goal", Field::kGoalCase}}, 0};
  static const ObjectShape kCase{{{"_0", Field::kPayload}}, bit(Field::kPayload)};
  static const ObjectShape kNone{{}, 0};
  switch (kind) {
    case Kind::kSnapshot:
      return kSnapshot;
    case Kind::kTask:
      return kTask;
    case Kind::kGoal:
      return kGoal;
    case Kind::kSettings:
      return kSettings;
    case Kind::kCombinedGoal:
      return kCombinedGoal;
    case Kind::kCase:
      return kCase;
    default:
      return kNone;
  }
}

Field fieldNamed(Kind kind, std::string_view name) {
  for (const Member& member : shapeOf(kind).members) {
    if (member.name == name) return member.field;
  }
  return Field::kUnknown;
}

// What the next value must be.
enum class Slot : std::uint8_t {
  kSnapshot,
  kCombinedGoal,
  kTaskList,
  kTask,
  kGoalList,
  kGoal,
  kDoneDays,
  kActiveDaysOrNull,
  kSettingsOrNull,
  kCase,
  kString,
  kBoolean,
  kInteger,
  kSkip,
};

const char* expectation(Slot slot) {
  switch (slot) {
    case Slot::kTaskList:
    case Slot::kGoalList:
      return "array";
    case Slot::kActiveDaysOrNull:
      return "array or null";
    case Slot::kSettingsOrNull:
      return "object or null";
    case Slot::kString:
      return "string";
    case Slot::kBoolean:
      return "boolean";
    case Slot::kInteger:
      return "integer";
    default:
      return "object";
  }
}

struct Frame {
  explicit Frame(Kind kind, int depth = 0) : kind(kind), depth(depth) {}

  Kind kind;
  Field field = Field::kNone;  // objects: the member being read
  std::uint32_t seen = 0;      // objects: the known members met so far
  long long index = -1;        // arrays: the element being read
  int depth = 0;               // skipped values: open containers
  std::string key;             // the member name when it is unknown
};

// A stream that takes a done-days object's entries of the usual shape off its text itself, far quicker
// than the reader's events one by one (they are most of a snapshot's bytes).
class UsualDayEntryShortcut {
 public:
  // Called with the stream at the object's opening brace, before the reader takes it: enters the entries
  // that readUsualDayEntries takes and leaves the stream at the last byte they took, which the reader
  // then takes in the brace's stead.
  virtual void takeUsualDayEntries(DoneDays::Builder& days) = 0;

 protected:
  ~UsualDayEntryShortcut() = default;
};

class RecordHandler {
 public:
  explicit RecordHandler(Slot root, const KeptDays* kept = nullptr) : root_(root), kept_(kept) {
    frames_.emplace_back(Kind::kRoot);
  }

  // The stream being read, when it can take done-days entries itself.
  void useShortcut(UsualDayEntryShortcut& stream) { shortcut_ = &stream; }

  bool Null() {
    const Slot slot = beginValue();
    if (slot == Slot::kSkip) return true;
    if (slot == Slot::kSettingsOrNull) {
      snapshot_.settings = {};
      return true;
    }
    if (slot == Slot::kActiveDaysOrNull) {
      goal_->activeDays.reset();
      return true;
    }
    return typeMismatch(slot, JsonType::kNull);
  }

  bool Bool(bool value) {
    const Slot slot = beginValue();
    if (slot == Slot::kSkip) return true;
    if (slot != Slot::kBoolean) return typeMismatch(slot, JsonType::kBoolean);
    Frame& top = frames_.back();
    switch (top.kind) {
      case Kind::kDoneDays:
        doneDays_.setLastValue(value);
        break;
      case Kind::kSnapshot:
        snapshot_.needUpdateCoredata = value;
        break;
      case Kind::kTask:
        task_->isDone = value;
        break;
      default:
        (top.field == Field::kCompletedToBottom ? snapshot_.settings.completedToBottom
                                                : snapshot_.settings.hideCompleted) = value;
    }
    return true;
  }

  bool Int(int value) { return integer(value); }
  bool Uint(unsigned value) { return integer(value); }
  bool Int64(std::int64_t value) { return integer(value); }
  bool Uint64(std::uint64_t value) {
    constexpr auto kLargest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return integer(value > kLargest ? std::nullopt : std::optional(static_cast<std::int64_t>(value)));
  }
  bool Double(double) {
    const Slot slot = beginValue();
    return slot == Slot::kSkip || typeMismatch(slot, JsonType::kNumber);
  }
  bool RawNumber(const char*, rapidjson::SizeType, bool) { return Double(0); }

  bool String(const char* text, rapidjson::SizeType length, bool) {
    const Slot slot = beginValue();
    if (slot == Slot::kSkip) return true;
    if (slot != Slot::kString) return typeMismatch(slot, JsonType::kString);
    if (holdsEncodedSurrogate({text, length})) return fail(path(), kUnpairedSurrogate);
    stringField() = std::string_view(text, length);
    return true;
  }

  bool StartObject() {
    const Slot slot = beginValue();
    switch (slot) {
      case Slot::kSkip:
        return startSkip();
      case Slot::kSnapshot:
        return push(Kind::kSnapshot);
      case Slot::kCombinedGoal:
        return push(Kind::kCombinedGoal);
      case Slot::kSettingsOrNull:
        return push(Kind::kSettings);
      case Slot::kCase:
        return push(Kind::kCase);
      case Slot::kDoneDays:
        doneDays_ = {};
        if (shortcut_ != nullptr) shortcut_->takeUsualDayEntries(doneDays_);
        return push(Kind::kDoneDays);
      case Slot::kTask:
        task_ = &newTask();
        return push(Kind::kTask);
      case Slot::kGoal:
        goal_ = &newGoal();
        return push(Kind::kGoal);
      default:
        return typeMismatch(slot, JsonType::kObject);
    }
  }

  bool Key(const char* text, rapidjson::SizeType length, bool) {
    Frame& top = frames_.back();
    const std::string_view name(text, length);
    if (top.kind == Kind::kSkip) return true;
    if (top.kind == Kind::kDoneDays) {
      if (holdsEncodedSurrogate(name)) return fail(pathToObject(), kUnpairedSurrogate);
      doneDays_.addKey(name);
      return true;
    }
    top.field = fieldNamed(top.kind, name);
    if (top.field == Field::kUnknown) {
      top.key.assign(name);
    } else {
      top.seen |= bit(top.field);
    }
    return true;
  }

  bool EndObject(rapidjson::SizeType) {
    Frame& top = frames_.back();
    if (top.kind == Kind::kSkip) return endSkip();
    const std::uint32_t required = shapeOf(top.kind).required;
    if ((top.seen & required) != required) {
      for (const Member& member : shapeOf(top.kind).members) {
        if ((required & bit(member.field)) != 0 && (top.seen & bit(member.field)) == 0) {
          return fail(pathToObject(), "missing key \"" + std::string(member.name) + "\"");
        }
      }
    }
    if (top.kind == Kind::kCombinedGoal) {
      const bool hasTask = (top.seen & bit(Field::kTaskCase)) != 0;
      const bool hasGoal = (top.seen & bit(Field::kGoalCase)) != 0;
      if (hasTask == hasGoal) return fail(pathToObject(), kInvalidNumberOfCases);
      caseIsTask_ = hasTask;
    }
    if (top.kind == Kind::kDoneDays) goal_->doneDays = std::move(doneDays_).build();
    const Kind ended = top.kind;
    frames_.pop_back();
    if (kept_ != nullptr && frames_.back().kind != Kind::kCase) {
      if (ended == Kind::kTask) keepTask();
      if (ended == Kind::kGoal) keepGoal();
    }
    return true;
  }

  bool StartArray() {
    const Slot slot = beginValue();
    switch (slot) {
      case Slot::kSkip:
        return startSkip();
      case Slot::kTaskList:
        snapshot_.tasks.clear();
        return push(Kind::kTaskList);
      case Slot::kGoalList:
        snapshot_.goals.clear();
        return push(Kind::kGoalList);
      case Slot::kActiveDaysOrNull:
        goal_->activeDays.emplace();
        return push(Kind::kActiveDays);
      default:
        return typeMismatch(slot, JsonType::kArray);
    }
  }

  bool EndArray(rapidjson::SizeType) {
    if (frames_.back().kind == Kind::kSkip) return endSkip();
    frames_.pop_back();
    return true;
  }

  // After a failed parse: the reason the handler gave, if it stopped the parse itself.
  const std::optional<std::string>& error() const { return error_; }
  // The path of the value being read, for errors the parser itself reports.
  std::string path() const { return pathOf(frames_.size()); }

  WidgetSharable& snapshot() { return snapshot_; }
  WidgetSharable::CombinedGoal combinedGoal() && {
    return caseIsTask_ ? WidgetSharable::CombinedGoal(std::move(*caseTask_))
                       : WidgetSharable::CombinedGoal(std::move(*caseGoal_));
  }

 private:
  // Moves to the next value of the innermost container and says what that value must be.
  Slot beginValue() {
    Frame& top = frames_.back();
    switch (top.kind) {
      case Kind::kRoot:
        return root_;
      case Kind::kSkip:
        return Slot::kSkip;
      case Kind::kTaskList:
        ++top.index;
        return Slot::kTask;
      case Kind::kGoalList:
        ++top.index;
        return Slot::kGoal;
      case Kind::kActiveDays:
        ++top.index;
        return Slot::kInteger;
      case Kind::kDoneDays:
        return Slot::kBoolean;
      default:
        return slotOf(top.field);
    }
  }

  Slot slotOf(Field field) const {
    switch (field) {
      case Field::kTasks:
        return Slot::kTaskList;
      case Field::kGoals:
        return Slot::kGoalList;
      case Field::kSettings:
        return Slot::kSettingsOrNull;
      case Field::kDoneDays:
        return Slot::kDoneDays;
      case Field::kActiveDays:
        return Slot::kActiveDaysOrNull;
      case Field::kTitle:
      case Field::kColor:
      case Field::kCompletionDayString:
      case Field::kObjectIDString:
        return Slot::kString;
      case Field::kNeedUpdateCoredata:
      case Field::kIsDone:
      case Field::kCompletedToBottom:
      case Field::kHideCompleted:
        return Slot::kBoolean;
      case Field::kTaskCase:
      case Field::kGoalCase:
        return Slot::kCase;
      case Field::kPayload:
        // The case frame's parent says which case this is.
        return frames_[frames_.size() - 2].field == Field::kTaskCase ? Slot::kTask : Slot::kGoal;
      default:
        return Slot::kSkip;
    }
  }

  std::string& stringField() {
    const Frame& top = frames_.back();
    const bool inTask = top.kind == Kind::kTask;
    switch (top.field) {
      case Field::kTitle:
        return inTask ? task_->title : goal_->title;
      case Field::kColor:
        return inTask ? task_->color : goal_->color;
      case Field::kCompletionDayString:
        return task_->completionDayString;
      default:
        return inTask ? task_->objectIDString : goal_->objectIDString;
    }
  }

  // An integer value; nothing when it does not fit 64 bits.
  bool integer(std::optional<std::int64_t> value) {
    const Slot slot = beginValue();
    if (slot == Slot::kSkip) return true;
    if (slot != Slot::kInteger) return typeMismatch(slot, JsonType::kNumber);
    if (!value) return fail(path(), "integer out of range");
    goal_->activeDays->insert(*value);
    return true;
  }

  // A task just read stays when it is planned for a kept day.
  void keepTask() {
    if (std::none_of(kept_->days.begin(), kept_->days.end(),
                     [&](const DayNames& day) { return day.isNamedBy(task_->completionDayString); })) {
      snapshot_.tasks.pop_back();
    }
  }

  // A goal just read stays when it is scheduled on a kept weekday, with only the kept days' entries.
  void keepGoal() {
    const auto& weekdays = kept_->weekdays;
    if (goal_->activeDays && std::none_of(weekdays.begin(), weekdays.end(), [&](int weekday) {
          return goal_->activeDays->contains(weekday);
        })) {
      snapshot_.goals.pop_back();
      return;
    }
    goal_->doneDays = goal_->doneDays.onlyDays(kept_->days);
  }

  Task& newTask() {
    if (frames_.back().kind == Kind::kCase) return caseTask_.emplace(Task{});
    return snapshot_.tasks.emplace_back();
  }
  Goal& newGoal() {
    if (frames_.back().kind == Kind::kCase) return caseGoal_.emplace(Goal{});
    return snapshot_.goals.emplace_back();
  }

  bool push(Kind kind) {
    frames_.emplace_back(kind);
    return true;
  }

  bool startSkip() {
    Frame& top = frames_.back();
    if (top.kind == Kind::kSkip) {
      ++top.depth;
    } else {
      frames_.emplace_back(Kind::kSkip, 1);
    }
    return true;
  }

  bool endSkip() {
    if (--frames_.back().depth == 0) frames_.pop_back();
    return true;
  }

  bool typeMismatch(Slot slot, JsonType found) {
    return fail(path(), std::string("expected ") + expectation(slot) + ", found " + nameOf(found));
  }

  bool fail(std::string path, std::string reason) {
    error_ = path.empty() ? std::move(reason) : std::move(path) + ": " + reason;
    return false;
  }

  // The path of the innermost object itself, without the member being read.
  std::string pathToObject() const { return pathOf(frames_.size() - 1); }

  // The path through the first `count` frames, each contributing the member or element it is reading.
  std::string pathOf(std::size_t count) const {
    std::string path;
    for (std::size_t i = 0; i < count; ++i) {
      const Frame& frame = frames_[i];
      switch (frame.kind) {
        case Kind::kRoot:
        case Kind::kSkip:
          break;
        case Kind::kTaskList:
        case Kind::kGoalList:
        case Kind::kActiveDays:
          if (frame.index >= 0) appendIndexSegment(path, frame.index);
          break;
        case Kind::kDoneDays:
          // The day key just read is the builder's last; paths are built only for errors about it.
          if (const auto key = doneDays_.lastKey()) appendMemberSegment(path, *key, true);
          break;
        default:
          if (frame.field == Field::kUnknown) {
            appendMemberSegment(path, frame.key, false);
          } else if (frame.field != Field::kNone) {
            appendMemberSegment(path, nameOf(frame.field), false);
          }
      }
    }
    return path;
  }

  Slot root_;
  const KeptDays* kept_;  // absent: everything is kept
  UsualDayEntryShortcut* shortcut_ = nullptr;
  std::vector<Frame> frames_;
  WidgetSharable snapshot_;
  Task* task_ = nullptr;
  Goal* goal_ = nullptr;
  DoneDays::Builder doneDays_;
  std::optional<Task> caseTask_;
  std::optional<Goal> caseGoal_;
  bool caseIsTask_ = false;
  std::optional<std::string> error_;
};

// The writing side of a stream read as if in place: the reader unescapes each string into one side
// buffer instead of copying it byte by byte onto its own stack. No string is longer than the text, so a
// buffer of the text's size never overflows; it is allocated uninitialised, and only as much of it
// becomes resident as the longest string needs.
class SideBuffer {
 public:
  using Ch = char;
  explicit SideBuffer(std::size_t textSize) : buffer_(new char[textSize + 1]) {}

  Ch* PutBegin() { return out_ = buffer_.get(); }
  void Put(Ch c) { *out_++ = c; }
  std::size_t PutEnd(Ch* begin) { return static_cast<std::size_t>(out_ - begin); }

 private:
  std::unique_ptr<char[]> buffer_;
  char* out_ = nullptr;
};

// A writable copy of the text, read in place.
class InPlaceStream final : public rapidjson::InsituStringStream, public UsualDayEntryShortcut {
 public:
  explicit InPlaceStream(char* text, std::size_t size)
      : rapidjson::InsituStringStream(text), end_(text + size) {}

  void takeUsualDayEntries(DoneDays::Builder& days) override {
    src_ += readUsualDayEntries({src_ + 1, end_}, days);
  }

 private:
  const char* end_;
};

// Read-only text read as if in place.
class SideBufferStream final : public SideBuffer, public UsualDayEntryShortcut {
 public:
  explicit SideBufferStream(std::string_view text)
      : SideBuffer(text.size()), begin_(text.data()), next_(text.data()), end_(text.data() + text.size()) {}

  Ch Peek() const { return next_ == end_ ? '\0' : *next_; }
  Ch Take() { return next_ == end_ ? '\0' : *next_++; }
  std::size_t Tell() const { return static_cast<std::size_t>(next_ - begin_); }

  void takeUsualDayEntries(DoneDays::Builder& days) override {
    next_ += readUsualDayEntries({next_ + 1, end_}, days);
  }

 private:
  const char* begin_;
  const char* next_;
  const char* end_;
};

// Text pulled from a source a buffer at a time, read as if in place. Each buffer is checked as UTF-8
// when it arrives (a sequence cut by its end waits for the next); the text ends for the reader where a
// check fails, and the reader's error there is then read as the encoding's fault.
class PiecewiseStream final : public SideBuffer, public UsualDayEntryShortcut {
 public:
  explicit PiecewiseStream(base::ByteSource& source)
      : SideBuffer(source.size()), source_(source), buffer_(new char[kBufferSize]) {}

  Ch Peek() { return next_ != end_ || refill() ? *next_ : '\0'; }
  Ch Take() { return next_ != end_ || refill() ? *next_++ : '\0'; }
  std::size_t Tell() const { return checked_ - static_cast<std::size_t>(end_ - next_); }

  // A buffer at a time; near a buffer's end the unread bytes move to the front of the next, so an entry
  // is never cut by where a buffer ends.
  void takeUsualDayEntries(DoneDays::Builder& days) override {
    for (;;) {
      while (static_cast<std::size_t>(end_ - next_) <= kLongestUsualDayEntry &&
             refill(static_cast<std::size_t>(end_ - next_))) {
      }
      const std::size_t taken = readUsualDayEntries({next_ + 1, end_}, days);
      if (taken == 0) return;
      next_ += taken;
    }
  }

  // Where the first ill-formed UTF-8 sequence begins, when the text holds one.
  std::optional<std::size_t> illFormedAt() const { return illFormedAt_; }

 private:
  static constexpr std::size_t kBufferSize = 64 * 1024;
  static constexpr std::size_t kLongestSequence = 4;

  // Reads the next buffer behind the `kept` last bytes of this one (moved to the front); true when it
  // added checked bytes.
  bool refill(std::size_t kept = 0) {
    if (illFormedAt_) return false;
    char* const begin = buffer_.get();
    // The kept bytes and an unfinished sequence left by the last buffer.
    if (kept + unchecked_ > 0) std::memmove(begin, end_ - kept, kept + unchecked_);
    const std::size_t read = source_.read({begin + kept + unchecked_, kBufferSize - kept - unchecked_});
    const std::size_t held = unchecked_ + read;
    const std::size_t wellFormed = wellFormedUtf8Prefix({begin + kept, held});
    unchecked_ = held - wellFormed;
    // A short tail that more text may finish waits; anything else is ill-formed.
    if (unchecked_ > 0 && (read == 0 || unchecked_ >= kLongestSequence)) illFormedAt_ = checked_ + wellFormed;
    checked_ += wellFormed;
    next_ = begin;
    end_ = begin + kept + wellFormed;
    return wellFormed > 0 || (read > 0 && !illFormedAt_ && refill(kept));
  }

  base::ByteSource& source_;
  std::unique_ptr<char[]> buffer_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
  std::size_t checked_ = 0;    // bytes of the text handed to the reader so far, or being handed
  std::size_t unchecked_ = 0;  // bytes after end_ that wait for the next buffer
  std::optional<std::size_t> illFormedAt_;
};

// Runs the reader over the whole text (size bytes); the error names the path and the reason.
template <unsigned kFlags, class Stream>
std::optional<base::Error> runReader(Stream& bytes, std::size_t size, RecordHandler& handler) {
  rapidjson::Reader reader;
  rapidjson::ParseResult result = reader.Parse<kFlags | rapidjson::kParseIterativeFlag>(bytes, handler);
  // The reader takes a NUL byte for the end of the text; whatever follows one is refused here.
  if (!result.IsError() && bytes.Tell() != size) {
    result.Set(rapidjson::kParseErrorDocumentRootNotSingular, bytes.Tell());
  }
  // Text checked as it streams ends where it is ill-formed. Where the reader then complains of the end,
  // it is told what it would have said of the ill-formed byte: inside a string, that its encoding is
  // at fault; before the document, that no value starts there.
  if constexpr (requires { bytes.illFormedAt(); }) {
    if (result.IsError() && bytes.illFormedAt() == result.Offset()) {
      if (result.Code() == rapidjson::kParseErrorStringMissQuotationMark) {
        result.Set(rapidjson::kParseErrorStringInvalidEncoding, result.Offset());
      } else if (result.Code() == rapidjson::kParseErrorDocumentEmpty) {
        result.Set(rapidjson::kParseErrorValueInvalid, result.Offset());
      }
    }
  }
  if (!result.IsError()) return std::nullopt;
  if (handler.error()) return base::Error{*handler.error()};
  std::string reason = std::string("invalid JSON at offset ") + std::to_string(result.Offset()) + ": " +
                       rapidjson::GetParseError_En(result.Code());
  std::string path = handler.path();
  return base::Error{path.empty() ? std::move(reason) : std::move(path) + ": " + reason};
}

// Checking the whole text as UTF-8 up front, with an ASCII fast path, is several times quicker than the
// reader's check character by character. Text that fails is read with the reader's check, which finds
// the string at fault and names its path. A writable copy of the text (NUL-terminated), when there is
// one, is parsed in place; read-only text goes through a side buffer.
std::optional<base::Error> parse(std::string_view json, char* writableCopy, RecordHandler& handler) {
  if (!isWellFormedUtf8(json)) {
    rapidjson::MemoryStream bytes(json.data(), json.size());
    return runReader<rapidjson::kParseValidateEncodingFlag>(bytes, json.size(), handler);
  }
  if (writableCopy != nullptr) {
    InPlaceStream bytes(writableCopy, json.size());
    handler.useShortcut(bytes);
    return runReader<rapidjson::kParseInsituFlag>(bytes, json.size(), handler);
  }
  SideBufferStream bytes(json);
  handler.useShortcut(bytes);
  return runReader<rapidjson::kParseInsituFlag>(bytes, json.size(), handler);
}

// Counts the members "task" and "goal" of a top-level object, reading nothing else; -1 for text that is
// not a JSON object.
int caseKeyCount(std::string_view json) {
  struct Counter : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Counter> {
    int depth = 0;
    bool task = false, goal = false, object = false;
    bool StartObject() {
      object = object || depth == 0;
      ++depth;
      return true;
    }
    bool EndObject(rapidjson::SizeType) { return --depth, true; }
    bool StartArray() { return ++depth, true; }
    bool EndArray(rapidjson::SizeType) { return --depth, true; }
    bool Key(const char* text, rapidjson::SizeType length, bool) {
      if (depth == 1) {
        const std::string_view name(text, length);
        task = task || name == "task";
        goal = goal || name == "goal";
      }
      return true;
    }
    bool Default() { return true; }
  } counter;
  rapidjson::MemoryStream bytes(json.data(), json.size());
  rapidjson::Reader reader;
  constexpr unsigned kFlags = rapidjson::kParseIterativeFlag | rapidjson::kParseValidateEncodingFlag;
  if (reader.Parse<kFlags>(bytes, counter).IsError() || !counter.object) return -1;
  return int{counter.task} + int{counter.goal};
}

base::Result<WidgetSharable> decodePiecewise(base::ByteSource& json, const KeptDays* days) {
  RecordHandler handler(Slot::kSnapshot, days);
  PiecewiseStream bytes(json);
  handler.useShortcut(bytes);
  if (auto error = runReader<rapidjson::kParseInsituFlag>(bytes, json.size(), handler))
    return *std::move(error);
  return std::move(handler.snapshot());
}

}  // namespace

base::Result<WidgetSharable> decodeWidgetSharable(std::string_view json) {
  RecordHandler handler(Slot::kSnapshot);
  if (auto error = parse(json, nullptr, handler)) return *std::move(error);
  return std::move(handler.snapshot());
}

base::Result<WidgetSharable> decodeWidgetSharable(base::ByteSource& json) {
  return decodePiecewise(json, nullptr);
}

base::Result<WidgetSharable> decodeWidgetSharable(base::ByteSource& json, const KeptDays& days) {
  return decodePiecewise(json, &days);
}

base::Result<WidgetSharable> decodeWidgetSharableInPlace(std::string json) {
  RecordHandler handler(Slot::kSnapshot);
  if (auto error = parse(json, json.data(), handler)) return *std::move(error);
  return std::move(handler.snapshot());
}

WidgetSharable decodeWidgetSharableOrEmpty(std::string_view json) {
  base::Result<WidgetSharable> decoded = decodeWidgetSharable(json);
  return decoded ? std::move(decoded).value() : WidgetSharable::empty();
}

base::Result<WidgetSharable::CombinedGoal> decodeCombinedGoal(std::string_view json) {
  RecordHandler handler(Slot::kCombinedGoal);
  if (auto error = parse(json, nullptr, handler)) {
    // The case is chosen before its content is read: with both cases (or neither) that is the error,
    // even where the content of one is bad as well.
    const int cases = caseKeyCount(json);
    if (cases == 0 || cases == 2) return base::Error{kInvalidNumberOfCases};
    return *std::move(error);
  }
  return std::move(handler).combinedGoal();
}

}  // namespace pellory::daymodel
