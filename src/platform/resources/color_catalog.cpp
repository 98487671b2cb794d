#include "platform/resources/color_catalog.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include "platform/resources/file_text.h"

namespace pellory::resources {
namespace {

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::optional<Rgba8> parseHex(std::string_view text) {
  if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return std::nullopt;
  std::uint8_t channels[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i * 2 + 1 < text.size(); ++i) {
    int high = hexDigit(text[1 + 2 * i]);
    int low = hexDigit(text[2 + 2 * i]);
    if (high < 0 || low < 0) return std::nullopt;
    channels[i] = static_cast<std::uint8_t>(high * 16 + low);
  }
  return Rgba8{channels[0], channels[1], channels[2], channels[3]};
}

base::Result<Rgba8> readAppearance(const rapidjson::Value& entry, const char* member,
                                   const std::string& name) {
  const auto& value = entry[member];
  if (!value.IsString()) return base::Error{name + "." + member + ": expected a \"#rrggbb\" text"};
  auto color = parseHex({value.GetString(), value.GetStringLength()});
  if (!color) return base::Error{name + "." + member + ": not a colour: " + value.GetString()};
  return *color;
}

}  // namespace

base::Result<ColorCatalog> ColorCatalog::parse(std::string_view json) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseValidateEncodingFlag>(json.data(), json.size());
  if (document.HasParseError()) {
    return base::Error{std::string("colour catalogue: ") +
                       rapidjson::GetParseError_En(document.GetParseError()) + " at offset " +
                       std::to_string(document.GetErrorOffset())};
  }
  if (!document.IsObject()) return base::Error{"colour catalogue: expected an object of named colours"};
  std::map<std::string, NamedColor, std::less<>> colors;
  // Members are walked by index: comparing RapidJSON's member iterators is ambiguous under C++20's
  // reversed operators, which clang refuses.
  for (rapidjson::SizeType index = 0; index < document.MemberCount(); ++index) {
    const auto& member = *(document.MemberBegin() + index);
    std::string name(member.name.GetString(), member.name.GetStringLength());
    if (!member.value.IsObject() || !member.value.HasMember("light")) {
      return base::Error{name + ": expected {\"light\": …, \"dark\": …}"};
    }
    auto light = readAppearance(member.value, "light", name);
    if (!light) return light.error();
    NamedColor color{*light, *light};
    if (member.value.HasMember("dark")) {
      auto dark = readAppearance(member.value, "dark", name);
      if (!dark) return dark.error();
      color.dark = *dark;
    }
    colors.emplace(std::move(name), color);
  }
  return ColorCatalog(std::move(colors));
}

base::Result<ColorCatalog> ColorCatalog::load(const std::string& path) {
  auto text = readFileText(path);
  if (!text) return text.error();
  auto catalog = parse(*text);
  if (!catalog) return base::Error{path + ": " + catalog.error().message};
  return catalog;
}

std::optional<NamedColor> ColorCatalog::find(std::string_view name) const {
  auto found = colors_.find(name);
  if (found == colors_.end()) return std::nullopt;
  return found->second;
}

}  // namespace pellory::resources
