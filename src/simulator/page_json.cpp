#include "simulator/page_json.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "platform/widgetkit/iso8601.h"

namespace pellory::simulator {
namespace {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

void writeString(Writer& writer, const std::string& text) {
  writer.String(text.c_str(), rapidjson::SizeType(text.size()));
}

void writeStrings(Writer& writer, const std::vector<std::string>& texts) {
  writer.StartArray();
  for (const std::string& text : texts) writeString(writer, text);
  writer.EndArray();
}

}  // namespace

std::optional<TreeSummary> summarizeTree(const std::string& treeJson) {
  rapidjson::Document tree;
  tree.Parse(treeJson.c_str(), treeJson.size());
  if (tree.HasParseError() || !tree.IsObject()) return std::nullopt;
  TreeSummary summary;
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
      const auto action = node.FindMember("action");
      const auto frame = node.FindMember("frame");
      if (action != node.MemberEnd() && action->value.IsString() && frame != node.MemberEnd() &&
          frame->value.IsArray() && frame->value.Size() == 4) {
        const auto& f = frame->value;
        if (f[0].IsNumber() && f[1].IsNumber() && f[2].IsNumber() && f[3].IsNumber()) {
          summary.buttons.push_back(
              {f[0].GetDouble(), f[1].GetDouble(), f[2].GetDouble(), f[3].GetDouble(),
               std::string(action->value.GetString(), action->value.GetStringLength())});
        }
      }
    }
  }
  return summary;
}

std::string surfaceEventJson(const Surface& surface, const TreeSummary& tree, int version) {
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
    writer.StartArray();
    for (double value : {button.x, button.y, button.width, button.height}) writer.Double(value);
    writer.EndArray();
    writer.Key("action");
    writeString(writer, button.action);
    writer.EndObject();
  }
  writer.EndArray();
  writer.Key("version");
  writer.Int(version);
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
  // The watch app's line is JSON already; it is carried as it is, inside the envelope.
  return std::string(R"({"source":"watch","event":)") + watchLine + "}";
}

std::string controlsEventJson(const DeviceControls& controls) {
  rapidjson::StringBuffer buffer;
  Writer writer(buffer);
  writer.StartObject();
  writer.Key("clock");
  if (controls.clock) {
    writeString(writer, widgetkit::iso8601(controls.now()));
  } else {
    writer.Null();
  }
  writer.Key("appearance");
  writeString(writer, controls.appearance);
  writer.Key("locale");
  writeString(writer, controls.locale);
  writer.Key("phoneReachable");
  writer.Bool(controls.phoneReachable);
  writer.Key("aiAnswer");
  writeString(writer, controls.aiAnswer);
  writer.Key("locales");
  writeStrings(writer, offeredLocales());
  writer.Key("aiAnswers");
  writeStrings(writer, offeredAIAnswers());
  writer.EndObject();
  return buffer.GetString();
}

}  // namespace pellory::simulator
