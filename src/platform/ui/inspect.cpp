#include "platform/ui/inspect.h"

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstdio>

#include "platform/ui/accessibility_elements.h"

namespace pellory::ui {
namespace {

std::string transformText(const AffineTransform& t) {
  return "[" + formatLength(t.a) + " " + formatLength(t.b) + " " + formatLength(t.c) + " " +
         formatLength(t.d) + " " + formatLength(t.tx) + " " + formatLength(t.ty) + "]";
}

template <class Matches>
std::vector<int> find(const LayoutRecord& record, Matches matches) {
  std::vector<int> found;
  for (std::size_t i = 0; i < record.nodes.size(); ++i) {
    if (matches(record.nodes[i])) found.push_back(static_cast<int>(i));
  }
  return found;
}

// Texts go whole, a NUL character included.
void writeString(rapidjson::Writer<rapidjson::StringBuffer>& writer, const std::string& text) {
  writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

bool showsText(const LayoutNode& node) {
  return node.role == "Text" || node.role == "Image";
}

}  // namespace

std::vector<int> findByText(const LayoutRecord& record, std::string_view text) {
  return find(record, [&](const LayoutNode& node) { return showsText(node) && node.text == text; });
}
std::vector<int> findByRole(const LayoutRecord& record, std::string_view role) {
  return find(record, [&](const LayoutNode& node) { return node.role == role; });
}
std::vector<int> findById(const LayoutRecord& record, std::string_view identifier) {
  return find(record, [&](const LayoutNode& node) { return node.identifier == identifier; });
}

std::string dumpText(const LayoutRecord& record) {
  std::string out;
  for (const auto& node : record.nodes) {
    out.append(static_cast<std::size_t>(node.depth) * 2, ' ');
    out += node.role;
    if (showsText(node)) out += " \"" + node.text + "\"";
    if (!node.identifier.empty()) out += " #" + node.identifier;
    if (node.tag) out += " tag=" + std::to_string(*node.tag);
    out += " " + formatRect(node.frame);
    if (!node.layer.empty()) out += " layer=" + node.layer;
    if (node.opacity != 1) out += " opacity=" + formatLength(node.opacity);
    if (!node.transform.isIdentity()) out += " transform=" + transformText(node.transform);
    if (!node.hitTestable) out += " hitTesting=off";
    if (!node.action.description.empty()) out += " action=\"" + node.action.description + "\"";
    for (const auto& [key, value] : node.attributes) out += " " + key + "=" + value;
    out += "\n";
  }
  return out;
}

std::string dumpJSON(const LayoutRecord& record) {
  rapidjson::StringBuffer buffer;
  rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
  auto rect = [&](const Rect& r) {
    writer.StartArray();
    for (double v : {r.x, r.y, r.width, r.height}) writer.Double(v);
    writer.EndArray();
  };
  writer.StartObject();
  writer.Key("canvas");
  writer.StartObject();
  writer.Key("width");
  writer.Double(record.canvas.width);
  writer.Key("height");
  writer.Double(record.canvas.height);
  writer.EndObject();
  writer.Key("nodes");
  writer.StartArray();
  for (const auto& node : record.nodes) {
    writer.StartObject();
    writer.Key("role");
    writeString(writer, node.role);
    if (showsText(node)) {
      writer.Key("text");
      writeString(writer, node.text);
    }
    if (!node.identifier.empty()) {
      writer.Key("id");
      writeString(writer, node.identifier);
    }
    if (node.tag) {
      writer.Key("tag");
      writer.Int(*node.tag);
    }
    writer.Key("frame");
    rect(node.frame);
    writer.Key("parent");
    writer.Int(node.parent);
    if (!node.layer.empty()) {
      writer.Key("layer");
      writeString(writer, node.layer);
    }
    writer.Key("opacity");
    writer.Double(node.opacity);
    if (!node.transform.isIdentity()) {
      const auto& t = node.transform;
      writer.Key("transform");
      writer.StartArray();
      for (double v : {t.a, t.b, t.c, t.d, t.tx, t.ty}) writer.Double(v);
      writer.EndArray();
    }
    writer.Key("hitTestable");
    writer.Bool(node.hitTestable);
    if (!node.action.description.empty()) {
      writer.Key("action");
      writeString(writer, node.action.description);
    }
    if (!node.attributes.empty()) {
      writer.Key("attributes");
      writer.StartObject();
      for (const auto& [key, value] : node.attributes) {
        writer.Key(key.c_str());
        writeString(writer, value);
      }
      writer.EndObject();
    }
    writer.EndObject();
  }
  writer.EndArray();
  writer.Key("accessibility");
  writer.StartArray();
  for (const AccessibilityElement& element : accessibilityElements(record)) {
    writer.StartObject();
    for (const auto& [key, text] : {std::pair{"label", &element.label}, std::pair{"value", &element.value},
                                    std::pair{"hint", &element.hint}}) {
      if (text->empty()) continue;
      writer.Key(key);
      writeString(writer, *text);
    }
    for (const auto& [key, list] :
         {std::pair{"traits", element.traits.names()}, std::pair{"actions", element.actions}}) {
      if (list.empty()) continue;
      writer.Key(key);
      writer.StartArray();
      for (const std::string& text : list) writeString(writer, text);
      writer.EndArray();
    }
    writer.Key("frame");
    rect(element.frame);
    writer.EndObject();
  }
  writer.EndArray();
  writer.EndObject();
  return buffer.GetString();
}

}  // namespace pellory::ui
