#include "simulator/page_requests.h"

#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/calendar/device_calendar.h"
#include "platform/calendar/fixed_wall_clock.h"

namespace pellory::simulator {
namespace {

base::Result<rapidjson::Document> objectOf(std::string_view text) {
  rapidjson::Document body;
  body.Parse(text.data(), text.size());
  if (body.HasParseError() || !body.IsObject()) return base::Error{"the body is not a JSON object"};
  return body;
}

std::optional<std::string> stringField(const rapidjson::Value& body, const char* name) {
  const auto found = body.FindMember(name);
  if (found == body.MemberEnd() || !found->value.IsString()) return std::nullopt;
  return std::string(found->value.GetString(), found->value.GetStringLength());
}

std::optional<double> finiteField(const rapidjson::Value& body, const char* name) {
  const auto found = body.FindMember(name);
  if (found == body.MemberEnd() || !found->value.IsNumber()) return std::nullopt;
  const double value = found->value.GetDouble();
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// A title or day from the page, for a command line argument: one line of text, not an option.
bool isPlainArgument(const std::string& text) {
  return !text.empty() && text.size() <= 500 && text.front() != '-' &&
         text.find_first_of("\r\n") == std::string::npos;
}

// Appends "--OPTION VALUE" to the command when the body has the field (and it is not empty); fails when
// its value is not a plain argument.
base::Status appendOption(const rapidjson::Value& body, const char* field,
                          std::vector<std::string>& command) {
  const auto value = stringField(body, field);
  if (!value || value->empty()) return {};
  if (!isPlainArgument(*value)) return base::Error{std::string(field) + ": one line of text, not an option"};
  command.insert(command.end(), {std::string("--") + field, *value});
  return {};
}

// A few seconds after the next midnight of the devices' calendar.
calendar::Instant pastNextMidnight(const DeviceControls& controls) {
  const calendar::Instant now = controls.now();
  calendar::DeviceCalendar calendar({"", controls.locale, ""},
                                    std::make_shared<calendar::FixedWallClock>(now));
  return calendar.addingDays(calendar.removeTimeStampSafe(now), 1) + std::chrono::seconds(5);
}

}  // namespace

base::Result<WidgetTap> readWidgetTap(std::string_view text) {
  base::Result<rapidjson::Document> body = objectOf(text);
  if (!body) return body.error();
  const auto id = stringField(*body, "id");
  const auto x = finiteField(*body, "x");
  const auto y = finiteField(*body, "y");
  if (!id || !x || !y) return base::Error{"a tap is {\"id\", \"x\", \"y\"}"};
  return WidgetTap{*id, *x, *y};
}

base::Result<std::string> readWatchInputLine(std::string_view text) {
  base::Result<rapidjson::Document> body = objectOf(text);
  if (!body) return body.error();
  std::optional<std::string> line = stringField(*body, "line");
  if (!line) return base::Error{"a watch event is {\"line\"}"};
  return std::move(*line);
}

base::Result<std::vector<std::string>> readPhoneAddition(std::string_view text) {
  base::Result<rapidjson::Document> body = objectOf(text);
  if (!body) return body.error();
  const auto type = stringField(*body, "type");
  const auto title = stringField(*body, "title");
  if (!type || (*type != "task" && *type != "goal") || !title || !isPlainArgument(*title))
    return base::Error{"an addition is {\"type\": \"task\"|\"goal\", \"title\", …}"};
  std::vector<std::string> command = {"add", *type, *title};
  if (base::Status day = appendOption(*body, *type == "task" ? "day" : "days", command); !day)
    return day.error();
  if (base::Status color = appendOption(*body, "color", command); !color) return color.error();
  return command;
}

base::Result<std::vector<std::string>> readPhoneTick(std::string_view text) {
  base::Result<rapidjson::Document> body = objectOf(text);
  if (!body) return body.error();
  const auto id = stringField(*body, "id");
  if (!id || !isPlainArgument(*id)) return base::Error{"a tick is {\"id\", \"day\"}"};
  std::vector<std::string> command = {"tick", *id};
  if (base::Status day = appendOption(*body, "day", command); !day) return day.error();
  return command;
}

base::Result<DeviceControls> readControlsChange(DeviceControls controls, std::string_view text) {
  base::Result<rapidjson::Document> read = objectOf(text);
  if (!read) return read.error();
  const rapidjson::Document& body = *read;
  if (const auto clock = body.FindMember("clock"); clock != body.MemberEnd()) {
    const auto setTo = [&](calendar::Instant instant) {
      controls.clock = DeviceControls::SetClock{instant, std::chrono::steady_clock::now()};
    };
    if (clock->value.IsNull()) {
      controls.clock.reset();
    } else if (clock->value.IsString() && std::string_view(clock->value.GetString()) == "past-midnight") {
      setTo(pastNextMidnight(controls));
    } else if (clock->value.IsNumber() && std::isfinite(clock->value.GetDouble()) &&
               std::abs(clock->value.GetDouble()) < 1e14) {
      setTo(calendar::Instant{std::chrono::milliseconds(std::llround(clock->value.GetDouble()))});
    } else {
      return base::Error{"clock: milliseconds since 1970, null or \"past-midnight\""};
    }
  }
  if (const auto appearance = stringField(body, "appearance")) {
    if (*appearance != "light" && *appearance != "dark") return base::Error{"appearance: light or dark"};
    controls.appearance = *appearance;
  }
  if (const auto locale = stringField(body, "locale")) {
    if (std::find(offeredLocales().begin(), offeredLocales().end(), *locale) == offeredLocales().end())
      return base::Error{"locale: not one of the offered locales"};
    controls.locale = *locale;
  }
  if (const auto answer = stringField(body, "aiAnswer")) {
    if (std::find(offeredAIAnswers().begin(), offeredAIAnswers().end(), *answer) == offeredAIAnswers().end())
      return base::Error{"aiAnswer: not one of the AI service's answer modes"};
    controls.aiAnswer = *answer;
  }
  if (const auto reachable = body.FindMember("phoneReachable"); reachable != body.MemberEnd()) {
    if (!reachable->value.IsBool()) return base::Error{"phoneReachable: true or false"};
    controls.phoneReachable = reachable->value.GetBool();
  }
  return controls;
}

}  // namespace pellory::simulator
