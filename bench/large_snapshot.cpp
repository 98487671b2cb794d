#include "large_snapshot.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "daymodel/snapshot_json.h"

namespace pellory::bench {
namespace {

// A small fixed-seed generator, so every run benchmarks the same document.
class Random {
 public:
  std::uint32_t next() {
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<std::uint32_t>(state_ >> 33);
  }
  std::uint32_t below(std::uint32_t bound) { return next() % bound; }

 private:
  std::uint64_t state_ = 0x5eed;
};

constexpr std::array<const char*, 8> kTitles = {"Drink water",     "Read 20 pages", "Méditer dix minutes",
                                                "読書 📚",          "Walk the dog",  "Übungen für den Rücken",
                                                "Practice guitar", "Call grandma"};

std::string dayKey(std::chrono::sys_days day) {
  const std::chrono::year_month_day date(day);
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(date.year()),
                static_cast<unsigned>(date.month()), static_cast<unsigned>(date.day()));
  return text;
}

// An identifier as the phone's object store prints one, with its slashes escaped the way the phone's
// JSON encoder writes them.
std::string objectID(const char* entity, int number) {
  char text[128];
  std::snprintf(text, sizeof text, R"(x-coredata:\/\/9F3C2A1E-6B7D-4E8F-A0B1-C2D3E4F5A6B7\/%s\/p%d)", entity,
                number);
  return text;
}

void appendTask(std::string& json, Random& random, int number, std::chrono::sys_days today) {
  json += R"({"isDone":)";
  json += random.below(3) == 0 ? "true" : "false";
  json += R"(,"title":")";
  json += kTitles[random.below(kTitles.size())];
  json += " #" + std::to_string(number);
  json += R"(","objectIDString":")" + objectID("TaskEntity", number);
  json += R"(","completionDayString":")" + dayKey(today - std::chrono::days{random.below(60)});
  json += R"(","color":"Color-)" + std::to_string(1 + random.below(12)) + R"("})";
}

void appendGoal(std::string& json, Random& random, int number, int doneDays, std::chrono::sys_days today) {
  json += R"({"color":"Color-)" + std::to_string(1 + random.below(12));
  json += R"(","objectIDString":")" + objectID("GoalEntity", number);
  json += R"(","title":")";
  json += kTitles[random.below(kTitles.size())];
  json += R"(","doneDays":{)";
  std::vector<int> order(static_cast<std::size_t>(doneDays));
  std::iota(order.begin(), order.end(), 0);
  for (std::size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[random.below(i)]);
  for (std::size_t i = 0; i < order.size(); ++i) {
    if (i > 0) json += ',';
    json += '"' + dayKey(today - std::chrono::days{order[i]}) + "\":";
    json += random.below(10) < 7 ? "true" : "false";
  }
  json += '}';
  if (number % 3 == 0) {
    json += R"(,"activeDays":[)";
    bool first = true;
    for (int weekday = 1; weekday <= 7; ++weekday) {
      if (random.below(2) == 0) continue;
      if (!first) json += ',';
      json += std::to_string(weekday);
      first = false;
    }
    json += ']';
  }
  json += '}';
}

}  // namespace

std::string largeSnapshotJson(LargeSnapshotShape shape) {
  using namespace std::chrono;
  const sys_days today = sys_days{2025y / March / 5};
  Random random;
  std::string json = R"({"needUpdateCoredata":false,"goals":[)";
  json.reserve(static_cast<std::size_t>(shape.goals) *
                   (static_cast<std::size_t>(shape.doneDaysPerGoal) * 19 + 200) +
               static_cast<std::size_t>(shape.tasks) * 220 + 256);
  for (int i = 0; i < shape.goals; ++i) {
    if (i > 0) json += ',';
    appendGoal(json, random, i, shape.doneDaysPerGoal, today);
  }
  json += R"(],"tasks":[)";
  for (int i = 0; i < shape.tasks; ++i) {
    if (i > 0) json += ',';
    appendTask(json, random, i, today);
  }
  json += R"(],"settings":{"hideCompleted":false,"completedToBottom":true}})";
  return json;
}

LargeSnapshotShape scalingShape(int index) {
  constexpr std::array<LargeSnapshotShape, kScalingShapes> kShapes = {{
      {.goals = 3, .doneDaysPerGoal = 250, .tasks = 5},
      {.goals = 12, .doneDaysPerGoal = 1000, .tasks = 80},
      {},
      {.goals = 1200, .doneDaysPerGoal = 1000, .tasks = 8000},
  }};
  return kShapes.at(static_cast<std::size_t>(index));
}

daymodel::WidgetSharable largeSnapshot(LargeSnapshotShape shape) {
  base::Result<daymodel::WidgetSharable> decoded = daymodel::decodeWidgetSharable(largeSnapshotJson(shape));
  if (!decoded) throw std::logic_error("generated snapshot does not decode: " + decoded.error().message);
  return std::move(decoded).value();
}

}  // namespace pellory::bench
