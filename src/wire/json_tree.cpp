#include "wire/json_tree.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <charconv>
#include <cmath>

#include "daymodel/utf8_text.h"

namespace pellory::wire {
namespace {

// Deeper documents are refused: none of ours nests more than a few levels, and a bound keeps the tree's
// recursive teardown shallow.
constexpr std::size_t kMaxDepth = 64;

// Builds the tree from the reader's events, with an explicit stack of open containers. Numbers arrive as
// text, so RapidJSON's own number conversion is never used.
class TreeBuilder : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, TreeBuilder> {
 public:
  JsonNode root;
  bool tooDeep = false;
  bool unpairedSurrogate = false;

  bool Null() { return add(JsonNode{}); }
  bool Bool(bool b) {
    JsonNode node;
    node.type = JsonNode::Type::boolean;
    node.boolean = b;
    return add(std::move(node));
  }
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    return add(leaf(JsonNode::Type::number, text, length));
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    if (!wellFormed(text, length)) return false;
    return add(leaf(JsonNode::Type::string, text, length));
  }
  bool StartObject() { return open(JsonNode::Type::object); }
  bool Key(const char* text, rapidjson::SizeType length, bool) {
    if (!wellFormed(text, length)) return false;
    open_.back()->memberNames.emplace_back(text, length);
    open_.back()->memberValues.emplace_back();
    return true;
  }
  bool EndObject(rapidjson::SizeType) { return close(); }
  bool StartArray() { return open(JsonNode::Type::array); }
  bool EndArray(rapidjson::SizeType) { return close(); }

 private:
  // The bytes were checked as UTF-8 on the way in; only an unpaired surrogate escape can make a decoded
  // text ill-formed, and such a text could not be written back as it was read.
  bool wellFormed(const char* text, rapidjson::SizeType length) {
    unpairedSurrogate = daymodel::holdsEncodedSurrogate({text, length});
    return !unpairedSurrogate;
  }
  static JsonNode leaf(JsonNode::Type type, const char* text, rapidjson::SizeType length) {
    JsonNode node;
    node.type = type;
    node.text.assign(text, length);
    return node;
  }

  // Where the next value goes: the root, the newest array element, or the value of the newest key.
  JsonNode* slot() {
    if (open_.empty()) return &root;
    JsonNode* container = open_.back();
    if (container->type == JsonNode::Type::array) return &container->elements.emplace_back();
    return &container->memberValues.back();
  }
  bool add(JsonNode node) {
    *slot() = std::move(node);
    return true;
  }
  bool open(JsonNode::Type type) {
    if (open_.size() >= kMaxDepth) {
      tooDeep = true;
      return false;
    }
    JsonNode* node = slot();
    node->type = type;
    open_.push_back(node);
    return true;
  }
  bool close() {
    open_.pop_back();
    return true;
  }

  // Pointers into the tree stay valid: a container's vector only grows while it is the newest one open.
  std::vector<JsonNode*> open_;
};

}  // namespace

const JsonNode* JsonNode::find(std::string_view name) const {
  for (std::size_t i = 0; i < memberNames.size(); ++i) {
    if (memberNames[i] == name) return &memberValues[i];
  }
  return nullptr;
}

std::optional<std::int64_t> JsonNode::integer() const {
  if (type != Type::number || text.find_first_of(".eE") != std::string::npos) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> JsonNode::real() const {
  if (type != Type::number) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

const char* JsonNode::typeName() const {
  switch (type) {
    case Type::null:
      return "null";
    case Type::boolean:
      return "boolean";
    case Type::number:
      return "number";
    case Type::string:
      return "string";
    case Type::array:
      return "array";
    case Type::object:
      return "object";
  }
  return "";
}

base::Result<JsonNode> parseJsonTree(std::string_view text) {
  constexpr unsigned kFlags = rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag |
                              rapidjson::kParseNumbersAsStringsFlag;
  TreeBuilder builder;
  rapidjson::MemoryStream stream(text.data(), text.size());
  rapidjson::Reader reader;
  const rapidjson::ParseResult result = reader.Parse<kFlags>(stream, builder);
  if (builder.tooDeep)
    return base::Error{"offset " + std::to_string(result.Offset()) + ": nested too deeply"};
  if (builder.unpairedSurrogate) {
    return base::Error{"offset " + std::to_string(result.Offset()) + ": unpaired surrogate escape"};
  }
  if (result.IsError()) {
    return base::Error{"offset " + std::to_string(result.Offset()) + ": " +
                       rapidjson::GetParseError_En(result.Code())};
  }
  return std::move(builder.root);
}

}  // namespace pellory::wire
