#include "simulator/page_json.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/calendar/instant_text.h"

namespace pellory::simulator {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(Writer& writer, const std::string& text) {
  writer.String(text.c_str(), rapidjson::SizeType(text.size()));
}

void writeMember(Writer& writer, const char* key, const std::string& text) {
  writer.Key(key);
  writeString(writer, text);
}

void writeMember(Writer& writer, const char* key, bool value) {
  writer.Key(key);
  writer.Bool(value);
}

void writeStrings(Writer& writer, const std::vector<std::string>& texts) {
  writer.StartArray();
  for (const std::string& text : texts) writeString(writer, text);
  writer.EndArray();
}

std::optional<std::string> stringMember(const rapidjson::Value& object, const char* name) {
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return std::nullopt;
  return std::string(found->value.GetString(), found->value.GetStringLength());
}

std::optional<ui::Rect> frameOf(const rapidjson::Value& node) {
  const auto frame = node.FindMember("frame");
  if (frame == node.MemberEnd() || !frame->value.IsArray() || frame->value.Size() != 4) return std::nullopt;
  const auto& f = frame->value;
  if (!f[0].IsNumber() || !f[1].IsNumber() || !f[2].IsNumber() || !f[3].IsNumber()) return std::nullopt;
  return ui::Rect{f[0].GetDouble(), f[1].GetDouble(), f[2].GetDouble(), f[3].GetDouble()};
}

void writeRect(Writer& writer, const ui::Rect& rect) {
  writer.StartArray();
  for (double value : {rect.x, rect.y, rect.width, rect.height}) writer.Double(value);
  writer.EndArray();
}

void writeMotions(Writer& writer, const std::vector<Motion>& motions) {
  writer.Key("framesPerSecond");
  writer.Double(kMotionFramesPerSecond);
  writer.Key("motions");
  writer.StartArray();
  for (const Motion& motion : motions) {
    writer.StartObject();
    writer.Key("region");
    writeRect(writer, motion.region);

    writeMember(writer, "overPrevious", motion.overPrevious);
    writeMember(writer, "what", motion.what);
    // A frame is [a, b, c, d, tx, ty, opacity].
    writer.Key("frames");
    writer.StartArray();
    for (const Motion::Frame& frame : motion.frames) {
      writer.StartArray();
      const ui::AffineTransform& t = frame.transform;
      for (double value : {t.a, t.b, t.c, t.d, t.tx, t.ty, frame.opacity}) writer.Double(value);
      writer.EndArray();
    }
    writer.EndArray();
    writer.EndObject();
  }
  writer.EndArray();
}

std::vector<std::string> stringsMember(const rapidjson::Value& object, const char* name) {
  std::vector<std::string> out;
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsArray()) return out;
  for (const auto& item : found->value.GetArray()) {
    if (item.IsString()) out.emplace_back(item.GetString(), item.GetStringLength());
  }
  return out;
}

std::vector<TreeElement> accessibilityOf(const rapidjson::Value& tree) {
  std::vector<TreeElement> elements;
  const auto list = tree.FindMember("accessibility");
  if (list == tree.MemberEnd() || !list->value.IsArray()) return elements;
  for (const auto& item : list->value.GetArray()) {
    if (!item.IsObject()) continue;
    const std::optional<ui::Rect> frame = frameOf(item);
    if (!frame) continue;
    elements.push_back({stringMember(item, "label").value_or(""), stringMember(item, "value").value_or(""),
                        stringMember(item, "hint").value_or(""), stringsMember(item, "traits"),
                        stringsMember(item, "actions"), frame->x, frame->y, frame->width, frame->height});
  }
  return elements;
}

void writeAccessibility(Writer& writer, const std::vector<TreeElement>& elements) {
  writer.Key("accessibility");
  writer.StartArray();
  for (const TreeElement& element : elements) {
    writer.StartObject();
    for (const auto& [key, text] : {std::pair{"label", &element.label}, std::pair{"value", &element.value},
                                    std::pair{"hint", &element.hint}}) {
      if (!text->empty()) writeMember(writer, key, *text);
    }
    for (const auto& [key, list] :
         {std::pair{"traits", &element.traits}, std::pair{"actions", &element.actions}}) {
      if (list->empty()) continue;
      writer.Key(key);
      writeStrings(writer, *list);
    }
    writer.Key("frame");
    writeRect(writer, {element.x, element.y, element.width, element.height});
    writer.EndObject();
  }
  writer.EndArray();
}

TreeSummary summarizeTree(const rapidjson::Value& tree) {
  TreeSummary summary;
  summary.accessibility = accessibilityOf(tree);
  if (auto canvas = tree.FindMember("canvas"); canvas != tree.MemberEnd() && canvas->value.IsObject()) {
    const auto& size = canvas->value;
    if (size.HasMember("width") && size["width"].IsNumber()) summary.size.width = size["width"].GetDouble();
    if (size.HasMember("height") && size["height"].IsNumber())
      summary.size.height = size["height"].GetDouble();
  }
  if (auto nodes = tree.FindMember("nodes"); nodes != tree.MemberEnd() && nodes->value.IsArray()) {
    for (const auto& node : nodes->value.GetArray()) {
      if (!node.IsObject()) continue;
      if (auto text = node.FindMember("text"); text != node.MemberEnd() && text->value.IsString()) {
        summary.texts.emplace_back(text->value.GetString(), text->value.GetStringLength());
      }
      const std::optional<ui::Rect> frame = frameOf(node);
      if (!frame) continue;
      if (const auto action = stringMember(node, "action")) {
        summary.buttons.push_back({frame->x, frame->y, frame->width, frame->height, *action});
      }
      const auto attributes = node.FindMember("attributes");
      if (attributes == node.MemberEnd() || !attributes->value.IsObject()) continue;
      const auto transition = stringMember(attributes->value, "transition");
      if (transition) summary.transitions.push_back({*frame, *transition});
      if (const auto animation = stringMember(attributes->value, "animation")) {
        // "CURVE value=VALUE"; several animations on one node are joined by "; ", and the first is taken.
        const std::string first = animation->substr(0, animation->find("; "));
        const std::size_t value = first.rfind(" value=");
        if (value == std::string::npos) continue;
        summary.animated.push_back({*frame, first.substr(0, value), first.substr(value + 7),
                                    stringMember(attributes->value, "effect").value_or(""),
                                    transition.value_or("")});
      }
    }
  }
  return summary;
}

}  // namespace

std::optional<TreeSummary> summarizeTree(const std::string& treeJson) {
  rapidjson::Document tree;
  tree.Parse(treeJson.c_str(), treeJson.size());
  if (tree.HasParseError() || !tree.IsObject()) return std::nullopt;
  return summarizeTree(tree);
}

std::optional<DrawnWidget> readDrawnWidget(const std::string& line) {
  rapidjson::Document drawn;
  drawn.Parse(line.c_str(), line.size());
  if (drawn.HasParseError() || !drawn.IsObject()) return std::nullopt;
  const auto kind = stringMember(drawn, "kind");
  const auto family = stringMember(drawn, "family");
  const auto file = stringMember(drawn, "out");
  // Both ends const, or clang finds the comparison ambiguous in C++20 (the iterator's == is a member).
  const rapidjson::Value& members = drawn;
  const auto tree = members.FindMember("tree");
  if (!kind || !family || !file || tree == members.MemberEnd() || !tree->value.IsObject())
    return std::nullopt;
  return DrawnWidget{*kind + "-" + *family, *family, *file, summarizeTree(tree->value)};
}

std::string surfaceEventJson(const Surface& surface, const TreeSummary& tree, int version,
                             const std::vector<Motion>& motions) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writer.Key("id");
  writeString(writer, surface.id);
  writer.Key("screen");
  writer.String(screenName(surface.screen));
  writer.Key("kind");
  writeString(writer, surface.kind);
  writer.Key("family");
  writeString(writer, surface.family);
  writer.Key("width");
  writer.Double(tree.size.width);
  writer.Key("height");
  writer.Double(tree.size.height);
  writer.Key("texts");
  writeStrings(writer, tree.texts);
  writer.Key("buttons");
  writer.StartArray();
  for (const TreeButton& button : tree.buttons) {
    writer.StartObject();
    writer.Key("frame");
    writeRect(writer, {button.x, button.y, button.width, button.height});
    writer.Key("action");
    writeString(writer, button.action);
    writer.EndObject();
  }
  writer.EndArray();
  writeAccessibility(writer, tree.accessibility);
  writer.Key("version");
  writer.Int(version);
  writeMotions(writer, motions);
  writer.EndObject();
  return buffer.GetString();
}

std::string logEventJson(const std::string& source, const std::string& text) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writer.Key("source");
  writeString(writer, source);
  writer.Key("text");
  writeString(writer, text);
  writer.EndObject();
  return buffer.GetString();
}

std::string watchLogEventJson(const std::string& watchLine) {
  // The watch app's line is a JSON object already and is carried as it is, inside the envelope, once it
  // reads as one whole: RapidJSON stops at a NUL and passes over bytes of a byte order mark before the
  // text, and a line break inside would end the page's event.
  rapidjson::Document event;
  event.Parse<rapidjson::kParseValidateEncodingFlag>(watchLine.c_str(), watchLine.size());
  if (event.HasParseError() || !event.IsObject() || !watchLine.starts_with('{') ||
      watchLine.find_first_of(std::string_view("\0\r\n", 3)) != std::string::npos)
    return logEventJson("watch", watchLine);
  return std::string(R"({"source":"watch","event":)") + watchLine + "}";
}

std::string controlsEventJson(const DeviceControls& controls) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writer.Key("clock");
  if (controls.clock) {
    writeString(writer, calendar::formatInstantToTheSecond(controls.now()));
  } else {
    writer.Null();
  }
  writeMember(writer, "appearance", controls.appearance);
  writeMember(writer, "locale", controls.locale);
  writeMember(writer, "phoneReachable", controls.phoneReachable);
  writeMember(writer, "aiAnswer", controls.aiAnswer);
  writer.Key("locales");
  writeStrings(writer, offeredLocales());
  writer.Key("aiAnswers");
  writeStrings(writer, offeredAIAnswers());
  writer.EndObject();
  return buffer.GetString();
}

}  // namespace pellory::simulator
