#include "simulator/watch_input.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cmath>
#include <cstdlib>
#include <sstream>

namespace pellory::simulator {
namespace {

bool isFiniteNumber(const std::string& text) {
  if (text.empty() || text.size() > 32) return false;
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  return end == text.c_str() + text.size() && std::isfinite(value);
}

bool isCount(const std::string& text) {
  return !text.empty() && text.size() < 6 && text.find_first_not_of("0123456789") == std::string::npos;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> result;
  for (std::string word; in >> word;) result.push_back(word);
  return result;
}

std::string stringMember(const rapidjson::Value& object, const char* name) {
  const auto found = object.FindMember(name);
  if (found == object.MemberEnd() || !found->value.IsString()) return {};
  return {found->value.GetString(), found->value.GetStringLength()};
}

}  // namespace

base::Status checkWatchInput(const std::string& line) {
  constexpr std::size_t kLongestLine = 1000;
  if (line.size() > kLongestLine || line.find_first_of("\r\n") != std::string::npos) {
    return base::Error{"a watch event is one line of at most 1000 characters"};
  }
  const std::vector<std::string> parts = words(line);
  if (parts.empty()) return base::Error{"an empty watch event"};
  const std::string& verb = parts.front();
  const std::size_t arguments = parts.size() - 1;
  bool good = false;
  if (verb == "tap") {
    good = arguments == 2 && isFiniteNumber(parts[1]) && isFiniteNumber(parts[2]);
  } else if (verb == "scroll") {
    good = arguments == 1 && isFiniteNumber(parts[1]);
  } else if (verb == "tap-row" || verb == "delete-item") {
    good = arguments == 1 && isCount(parts[1]);
  } else if (verb == "swipe") {
    good = arguments == 1 && (parts[1] == "left" || parts[1] == "right");
  } else if (verb == "scene") {
    good = arguments == 1 && (parts[1] == "background" || parts[1] == "active");
  } else if (verb == "type") {
    good = arguments >= 1;
  } else if (verb == "tap-add" || verb == "tap-close" || verb == "alert-ok" || verb == "tap-mic" ||
             verb == "tap-generate" || verb == "tap-add-all") {
    good = arguments == 0;
  } else {
    return base::Error{"\"" + verb + "\" is not a watch event the page can send"};
  }
  if (!good) return base::Error{"\"" + line + "\": wrong arguments for " + verb};
  return {};
}

std::optional<WatchOutput> readWatchOutput(const std::string& line) {
  rapidjson::Document document;
  document.Parse(line.c_str(), line.size());
  if (document.HasParseError() || !document.IsObject()) return std::nullopt;
  WatchOutput output;
  const std::string event = stringMember(document, "event");
  if (event == "render") {
    if (const std::string file = stringMember(document, "out"); !file.empty()) output.renderedFile = file;
  } else if (event == "tree" && document.HasMember("record")) {
    rapidjson::StringBuffer record;
    rapidjson::Writer<rapidjson::StringBuffer> writer(record);
    document["record"].Accept(writer);
    output.tree = summarizeTree(record.GetString());
  }
  const rapidjson::Value& members = document;
  if (const auto line = members.FindMember("line");
      event == "refused" && line != members.MemberEnd() && line->value.IsInt() && line->value.GetInt() > 0) {
    output.refusal = WatchOutput::Refusal{line->value.GetInt(), stringMember(document, "error")};
  }
  output.complicationsReloaded = event == "complicationsReloaded";
  if (event == "view") {
    output.viewChange = stringMember(document, "animation").empty()
                            ? WatchOutput::ViewChange::withoutAnimation
                            : WatchOutput::ViewChange::animated;
  }
  return output;
}

}  // namespace pellory::simulator
