#include "wire/watch_ai_item.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <functional>

#include "daymodel/json_path.h"
#include "wire/json_tree.h"

namespace pellory::wire {
namespace {

using Json = JsonNode;
using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

const char* kindText(WatchAIItem::Kind kind) {
  return kind == WatchAIItem::Kind::task ? "task" : "habit";
}

const char* failureText(WatchAIResult::Failure failure) {
  switch (failure) {
    case WatchAIResult::Failure::rateLimit:
      return "rateLimit";
    case WatchAIResult::Failure::generationError:
      return "generationError";
    case WatchAIResult::Failure::phoneBusy:
      return "phoneBusy";
  }
  return "";
}

std::string join(std::string path, std::string_view member) {
  daymodel::appendMemberSegment(path, member, false);
  return path;
}

std::string indexed(std::string path, std::size_t index) {
  daymodel::appendIndexSegment(path, static_cast<long long>(index));
  return path;
}

// Reads one JSON value into a field; the error says where and why.
using Problem = std::optional<base::Error>;

Problem mistyped(const std::string& path, const char* expected, const Json& found) {
  return base::Error{path + ": expected " + expected + ", found " + found.typeName()};
}

Problem read(const Json& json, const std::string& path, std::string& out) {
  if (json.type != Json::Type::string) return mistyped(path, "string", json);
  out = json.text;
  return std::nullopt;
}

Problem read(const Json& json, const std::string& path, std::int64_t& out) {
  const auto integer = json.integer();
  if (!integer) return mistyped(path, "integer", json);
  out = *integer;
  return std::nullopt;
}

Problem read(const Json& json, const std::string& path, WireInstant& out) {
  if (json.type != Json::Type::number) return mistyped(path, "number of seconds since 2001-01-01", json);
  const std::optional<WireInstant> instant = WireInstant::parse(json.text);
  if (!instant) return base::Error{path + ": instant out of range"};
  out = *instant;
  return std::nullopt;
}

Problem read(const Json& json, const std::string& path, Uuid& out) {
  if (json.type != Json::Type::string) return mistyped(path, "identifier string", json);
  auto parsed = Uuid::parse(json.text);
  if (!parsed) return base::Error{path + ": not an identifier"};
  out = *parsed;
  return std::nullopt;
}

template <class Enum, std::size_t N>
Problem readEnum(const Json& json, const std::string& path, Enum& out, const std::array<Enum, N>& cases,
                 const char* (*text)(Enum)) {
  if (json.type != Json::Type::string) return mistyped(path, "string", json);
  for (Enum candidate : cases) {
    if (json.text == text(candidate)) {
      out = candidate;
      return std::nullopt;
    }
  }
  return base::Error{path + ": unknown value \"" + json.text + "\""};
}

Problem read(const Json& json, const std::string& path, WatchAIItem::Kind& out) {
  return readEnum(json, path, out, std::array{WatchAIItem::Kind::task, WatchAIItem::Kind::habit}, kindText);
}

Problem read(const Json& json, const std::string& path, WatchAIResult::Failure& out) {
  using F = WatchAIResult::Failure;
  return readEnum(json, path, out, std::array{F::rateLimit, F::generationError, F::phoneBusy}, failureText);
}

Problem read(const Json& json, const std::string& path, WatchAIItem& out);
void write(Writer& writer, const WatchAIItem& item);

template <class T>
Problem read(const Json& json, const std::string& path, std::vector<T>& out) {
  if (json.type != Json::Type::array) return mistyped(path, "array", json);
  out.clear();
  out.reserve(json.elements.size());
  for (std::size_t i = 0; i < json.elements.size(); ++i) {
    T element{};
    if (auto problem = read(json.elements[i], indexed(path, i), element)) return problem;
    out.push_back(std::move(element));
  }
  return std::nullopt;
}

// A required member must be present with the right type.
template <class T>
Problem member(const Json& object, const std::string& path, const char* name, T& out) {
  const Json* found = object.find(name);
  if (!found) return base::Error{join(path, name) + ": missing"};
  return read(*found, join(path, name), out);
}

// An optional member may be missing or null, both meaning absent.
template <class T>
Problem member(const Json& object, const std::string& path, const char* name, std::optional<T>& out) {
  const Json* found = object.find(name);
  out.reset();
  if (!found || found->type == Json::Type::null) return std::nullopt;
  T value{};
  if (auto problem = read(*found, join(path, name), value)) return problem;
  out = std::move(value);
  return std::nullopt;
}

Problem read(const Json& json, const std::string& path, WatchAIItem& out) {
  if (json.type != Json::Type::object) return mistyped(path.empty() ? "(document)" : path, "object", json);
  for (auto problem :
       {member(json, path, "id", out.id), member(json, path, "kind", out.kind),
        member(json, path, "title", out.title), member(json, path, "color", out.color),
        member(json, path, "note", out.note), member(json, path, "completionDay", out.completionDay),
        member(json, path, "completionTime", out.completionTime),
        member(json, path, "notificationTime", out.notificationTime), member(json, path, "tag", out.tag),
        member(json, path, "priority", out.priority), member(json, path, "subtasks", out.subtasks),
        member(json, path, "repeatRule", out.repeatRule), member(json, path, "goal", out.goal),
        member(json, path, "activeDays", out.activeDays),
        member(json, path, "goalPeriodicity", out.goalPeriodicity),
        member(json, path, "reminderTime", out.reminderTime),
        member(json, path, "reminderWeekDays", out.reminderWeekDays)}) {
    if (problem) return problem;
  }
  return std::nullopt;
}

Problem read(const Json& json, const std::string& path, WatchAIResult& out) {
  if (json.type != Json::Type::object) return mistyped("(document)", "object", json);
  if (auto problem = member(json, path, "items", out.items)) return problem;
  return member(json, path, "failure", out.failure);
}

template <class T>
base::Result<T> decode(std::string_view text, const std::string& rootPath) {
  auto tree = parseJsonTree(text);
  if (!tree) return tree.error();
  T value{};
  if (auto problem = read(*tree, rootPath, value)) return *problem;
  return value;
}

void writeString(Writer& writer, const std::string& text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

void write(Writer& writer, const std::string& v) {
  writeString(writer, v);
}
void write(Writer& writer, std::int64_t v) {
  writer.Int64(v);
}
void write(Writer& writer, const WireInstant& v) {
  const std::string text = v.text();
  writer.RawValue(text.data(), text.size(), rapidjson::kNumberType);
}
template <class T>
void write(Writer& writer, const std::vector<T>& list) {
  writer.StartArray();
  for (const T& element : list) write(writer, element);
  writer.EndArray();
}

template <class T>
void writeMember(Writer& writer, const char* name, const T& value) {
  writer.Key(name);
  write(writer, value);
}

template <class T>
void writeMember(Writer& writer, const char* name, const std::optional<T>& value) {
  if (value) writeMember(writer, name, *value);
}

void write(Writer& writer, const WatchAIItem& item) {
  writer.StartObject();
  writeMember(writer, "id", item.id.text());
  writeMember(writer, "kind", std::string(kindText(item.kind)));
  writeMember(writer, "title", item.title);
  writeMember(writer, "color", item.color);
  writeMember(writer, "note", item.note);
  writeMember(writer, "completionDay", item.completionDay);
  writeMember(writer, "completionTime", item.completionTime);
  writeMember(writer, "notificationTime", item.notificationTime);
  writeMember(writer, "tag", item.tag);
  writeMember(writer, "priority", item.priority);
  writeMember(writer, "subtasks", item.subtasks);
  writeMember(writer, "repeatRule", item.repeatRule);
  writeMember(writer, "goal", item.goal);
  writeMember(writer, "activeDays", item.activeDays);
  writeMember(writer, "goalPeriodicity", item.goalPeriodicity);
  writeMember(writer, "reminderTime", item.reminderTime);
  writeMember(writer, "reminderWeekDays", item.reminderWeekDays);
  writer.EndObject();
}

template <class T>
std::string encode(const T& value) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  write(writer, value);
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace

base::Result<WatchAIItem> decodeWatchAIItem(std::string_view json) {
  return decode<WatchAIItem>(json, "");
}

base::Result<std::vector<WatchAIItem>> decodeWatchAIItems(std::string_view json) {
  return decode<std::vector<WatchAIItem>>(json, "");
}

base::Result<WatchAIResult> decodeWatchAIResult(std::string_view json) {
  return decode<WatchAIResult>(json, "");
}

std::string encodeWatchAIItem(const WatchAIItem& item) {
  return encode(item);
}
std::string encodeWatchAIItems(const std::vector<WatchAIItem>& items) {
  return encode(items);
}

std::string encodeWatchAIResult(const WatchAIResult& result) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writeMember(writer, "items", result.items);
  if (result.failure) writeMember(writer, "failure", std::string(failureText(*result.failure)));
  writer.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace pellory::wire

// Equal items have equal encodings, so the hash of the encoding agrees with equality over every field.
std::size_t std::hash<pellory::wire::WatchAIItem>::operator()(
    const pellory::wire::WatchAIItem& item) const noexcept {
  return std::hash<std::string>{}(pellory::wire::encodeWatchAIItem(item));
}
