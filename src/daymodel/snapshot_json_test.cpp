#include "daymodel/snapshot_json.h"

#include <gtest/gtest.h>

#include <sstream>

namespace pellory::daymodel {
namespace {

constexpr const char* kDefaultSettings = R"("settings":{"completedToBottom":true,"hideCompleted":false})";

std::string emptyWithSettings() {
  return std::string(R"({"tasks":[],"goals":[],"needUpdateCoredata":false,)") + kDefaultSettings + "}";
}

std::string written(const base::Result<WidgetSharable>& decoded) {
  return decoded ? encodeWidgetSharable(*decoded) : "error: " + decoded.error().message;
}

// The document read by every reader (from a view, in place, and piecewise in pieces of several
// sizes), which must all agree, and written back, as the widget rewrites a snapshot.
std::string normalized(std::string_view json) {
  const std::string fromView = written(decodeWidgetSharable(json));
  EXPECT_EQ(written(decodeWidgetSharableInPlace(std::string(json))), fromView) << "in place: " << json;
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, json.size() + 1}) {
    base::ViewByteSource source(json, piece);
    EXPECT_EQ(written(decodeWidgetSharable(source)), fromView) << "in pieces of " << piece << ": " << json;
  }
  return fromView;
}

TEST(SnapshotJson, ReadsGoodDocumentsAndWritesThemBackNormalized) {
  const struct {
    const char* json;
    std::string written;
  } cases[] = {
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":false})", emptyWithSettings()},
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":false,"settings":null})", emptyWithSettings()},
      {R"( { "settings" : {"hideCompleted":true,"completedToBottom":false}, "needUpdateCoredata":true,
             "goals":[], "tasks":[] } )",
       R"({"tasks":[],"goals":[],"needUpdateCoredata":true,"settings":{"completedToBottom":false,"hideCompleted":true}})"},
      // Unknown keys anywhere, with values of any shape, are dropped.
      {R"({"version":3,"tasks":[{"objectIDString":"T1","isDone":true,"completionDayString":"2025-03-05",
           "color":"Color-5","title":"Call","priority":{"a":[1,{"b":null}]}}],"goals":[],
           "needUpdateCoredata":false,"extra":[[[]]],"settings":{"completedToBottom":true,"hideCompleted":false,"x":1}})",
       R"({"tasks":[{"title":"Call","color":"Color-5","completionDayString":"2025-03-05","isDone":true,)"
       R"("objectIDString":"T1"}],"goals":[],"needUpdateCoredata":false,)" +
           std::string(kDefaultSettings) + "}"},
      // activeDays: absent stays absent, null reads as absent, [] stays empty, duplicates collapse.
      {R"({"tasks":[],"needUpdateCoredata":false,"goals":[
           {"title":"A","color":"c","doneDays":{},"objectIDString":"G1"},
           {"title":"B","color":"c","doneDays":{},"objectIDString":"G2","activeDays":null},
           {"title":"C","color":"c","doneDays":{},"objectIDString":"G3","activeDays":[]},
           {"title":"D","color":"c","doneDays":{},"objectIDString":"G4","activeDays":[6,2,6,2]}]})",
       R"({"tasks":[],"goals":[{"title":"A","color":"c","doneDays":{},"objectIDString":"G1"},)"
       R"({"title":"B","color":"c","doneDays":{},"objectIDString":"G2"},)"
       R"({"title":"C","color":"c","doneDays":{},"objectIDString":"G3","activeDays":[]},)"
       R"({"title":"D","color":"c","doneDays":{},"objectIDString":"G4","activeDays":[2,6]}],)"
       R"("needUpdateCoredata":false,)" +
           std::string(kDefaultSettings) + "}"},
      // A number of no weekday, up to 64 bits, is kept as it came rather than making the snapshot unreadable.
      {R"({"tasks":[],"needUpdateCoredata":false,"goals":[
           {"title":"A","color":"c","doneDays":{},"objectIDString":"G1","activeDays":[4294967296,-9223372036854775808,2]}]})",
       R"({"tasks":[],"goals":[{"title":"A","color":"c","doneDays":{},"objectIDString":"G1",)"
       R"("activeDays":[-9223372036854775808,2,4294967296]}],"needUpdateCoredata":false,)" +
           std::string(kDefaultSettings) + "}"},
      // Day keys are opaque: any text survives; a repeated key keeps its last value. Keys of the usual
      // shape, in any digits, come first, in the order of the numbers their digits write.
      {R"({"tasks":[],"needUpdateCoredata":false,"goals":[{"title":"A","color":"c","objectIDString":"G1",
           "doneDays":{"2025-03-06":true,"2025-3-5":false,"٢٠٢٥-٠٣-٠٥":true,"a\"b":true,"2025-03-04":true,"2025-03-04":false}}]})",
       R"({"tasks":[],"goals":[{"title":"A","color":"c","doneDays":{"2025-03-04":false,"٢٠٢٥-٠٣-٠٥":true,)"
       R"("2025-03-06":true,"2025-3-5":false,"a\"b":true},"objectIDString":"G1"}],"needUpdateCoredata":false,)" +
           std::string(kDefaultSettings) + "}"},
      // Text in any script, with characters of every UTF-8 length.
      {R"({"tasks":[{"title":"🙂 Läufe 日本 ok","color":"","completionDayString":"","isDone":false,)"
       R"("objectIDString":"T"}],"goals":[],"needUpdateCoredata":false})",
       R"({"tasks":[{"title":"🙂 Läufe 日本 ok","color":"","completionDayString":"","isDone":false,)"
       R"("objectIDString":"T"}],"goals":[],"needUpdateCoredata":false,)" +
           std::string(kDefaultSettings) + "}"},
      // Escapes are read; text is written as UTF-8 with only the escapes JSON needs.
      {R"({"tasks":[{"title":"caf\u00e9 \/ \"x\"\n","color":"","completionDayString":"","isDone":false,
           "objectIDString":"x-coredata:\/\/A\/T\/p1"}],"goals":[],"needUpdateCoredata":false})",
       R"({"tasks":[{"title":"café / \"x\"\n","color":"","completionDayString":"","isDone":false,)"
       R"("objectIDString":"x-coredata://A/T/p1"}],"goals":[],"needUpdateCoredata":false,)" +
           std::string(kDefaultSettings) + "}"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(normalized(c.json), c.written) << c.json;
    EXPECT_EQ(normalized(c.written), c.written) << "writing is stable";
  }
}

std::string goalsDocument(std::string_view fourthGoalDoneDays) {
  std::string goals;
  for (int i = 0; i < 3; ++i) goals += R"({"title":"G","color":"c","doneDays":{},"objectIDString":"G"},)";
  return R"({"tasks":[],"needUpdateCoredata":false,"goals":[)" + goals +
         R"({"title":"G","color":"c","objectIDString":"G","doneDays":)" + std::string(fourthGoalDoneDays) +
         "}]}";
}

TEST(SnapshotJson, RefusesBadDocumentsNamingPathAndReason) {
  const std::string task =
      R"({"title":"T","color":"c","completionDayString":"d","objectIDString":"T1","isDone":)";
  const std::string goal = R"({"title":"G","color":"c","doneDays":{},"objectIDString":"G1","activeDays":)";
  const auto withTask = [&](std::string isDone) {
    return R"({"goals":[],"needUpdateCoredata":false,"tasks":[)" + task + isDone + "}]}";
  };
  const auto withGoal = [&](std::string activeDays) {
    return R"({"tasks":[],"needUpdateCoredata":false,"goals":[)" + goal + activeDays + "}]}";
  };
  const struct {
    std::string json;
    const char* error;
  } cases[] = {
      {goalsDocument(R"({"2025-01-01":true,"2025-01-02":1})"),
       R"(goals[3].doneDays["2025-01-02"]: expected boolean, found number)"},
      {goalsDocument(R"([])"), "goals[3].doneDays: expected object, found array"},
      {goalsDocument(R"({,})"),
       "goals[3].doneDays: invalid JSON at offset 289: Missing a name for object member."},
      {goalsDocument(R"({"a\u0000":true,"x":null})"),
       R"(goals[3].doneDays["x"]: expected boolean, found null)"},
      {goalsDocument(R"({"a\u0000":"yes"})"),
       R"(goals[3].doneDays["a\u0000"]: expected boolean, found string)"},
      {goalsDocument(R"({"2025-01-01":true,"\uDC00":true})"), "goals[3].doneDays: unpaired surrogate escape"},
      {R"({"goals":[],"needUpdateCoredata":false,"tasks":[{"title":"a\uDDDDb"}]})",
       "tasks[0].title: unpaired surrogate escape"},
      {R"({"goals":[],"needUpdateCoredata":false,"tasks":[{"title":"\uD83D"}]})",
       "tasks[0].title: invalid JSON at offset 58: The surrogate pair in string is invalid."},
      {withTask("1"), "tasks[0].isDone: expected boolean, found number"},
      {withTask(R"("true")"), "tasks[0].isDone: expected boolean, found string"},
      {withTask("null"), "tasks[0].isDone: expected boolean, found null"},
      {R"({"goals":[],"needUpdateCoredata":false,"tasks":[{"title":"T","color":"c","isDone":true,"objectIDString":"T1"}]})",
       R"(tasks[0]: missing key "completionDayString")"},
      {R"({"goals":[],"needUpdateCoredata":false,"tasks":[{"title":7}]})",
       "tasks[0].title: expected string, found number"},
      {R"({"goals":[],"needUpdateCoredata":false,"tasks":{}})", "tasks: expected array, found object"},
      {R"({"goals":[],"needUpdateCoredata":false,"tasks":[[]]})", "tasks[0]: expected object, found array"},
      {withGoal("[1.5]"), "goals[0].activeDays[0]: expected integer, found number"},
      {withGoal("[1,2e0]"), "goals[0].activeDays[1]: expected integer, found number"},
      {withGoal("[9223372036854775808]"), "goals[0].activeDays[0]: integer out of range"},
      {withGoal("[18446744073709551615]"), "goals[0].activeDays[0]: integer out of range"},
      {withGoal(R"("1")"), "goals[0].activeDays: expected array or null, found string"},
      {withGoal(R"([true])"), "goals[0].activeDays[0]: expected integer, found boolean"},
      {R"({"tasks":[],"needUpdateCoredata":false,"goals":[{"title":"G","color":"c","objectIDString":"G1"}]})",
       R"(goals[0]: missing key "doneDays")"},
      {R"({"tasks":[],"goals":[]})", R"(missing key "needUpdateCoredata")"},
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":0})",
       "needUpdateCoredata: expected boolean, found number"},
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":false,"settings":{"completedToBottom":true}})",
       R"(settings: missing key "hideCompleted")"},
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":false,"settings":[]})",
       "settings: expected object or null, found array"},
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":false,"settings":{"completedToBottom":true,"hideCompleted":"no"}})",
       "settings.hideCompleted: expected boolean, found string"},
      {"[]", "expected object, found array"},
      {"null", "expected object, found null"},
      // Malformed JSON is refused even inside values that are skipped.
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":false,"x":[1,,2]})",
       "x: invalid JSON at offset 57: Invalid value."},
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":false,"odd key":tru})",
       R"(["odd key"]: invalid JSON at offset 63: Invalid value.)"},
      {"{\"tasks\":[],\"goals\":[],\"needUpdateCoredata\":false,\"x\":\"\xC3\x28\"}",
       "x: invalid JSON at offset 55: Invalid encoding in string."},
      {"{\"tasks\":[],\"goals\":[],\"needUpdateCoredata\":false,\"x\":\"ok \xF0\x9F\x98\"}",
       "x: invalid JSON at offset 58: Invalid encoding in string."},
      {"{\"tasks\":[],\"goals\":[],\"needUpdateCoredata\":false,\"\xE2\x82\":1}",
       "needUpdateCoredata: invalid JSON at offset 51: Invalid encoding in string."},
      {"{\"tasks\":[],\"goals\":[],\"needUpdateCoredata\":false}\xFF",
       "invalid JSON at offset 50: The document root must not be followed by other values."},
      {"{\"tasks\":[],\"goals\":[],\"needUpdateCoredata\":false,\"x\":\"\xC3",
       "x: invalid JSON at offset 55: Invalid encoding in string."},
      {" \xC3(", "invalid JSON at offset 1: Invalid value."},
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":NaN})",
       "needUpdateCoredata: invalid JSON at offset 44: Invalid value."},
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":false} {})",
       "invalid JSON at offset 51: The document root must not be followed by other values."},
      {std::string(R"({"tasks":[],"goals":[],"needUpdateCoredata":false})") + '\0' + "{}",
       "invalid JSON at offset 50: The document root must not be followed by other values."},
      {R"({"tasks":[],"goals":[],"needUpdateCoredata":false)",
       "needUpdateCoredata: invalid JSON at offset 49: Missing a comma or '}' after an object member."},
      {"", "invalid JSON at offset 0: The document is empty."},
  };
  for (const auto& c : cases) EXPECT_EQ(normalized(c.json), "error: " + std::string(c.error)) << c.json;
}

TEST(SnapshotJson, UnreadableDocumentsReadAsTheEmptySnapshot) {
  const WidgetSharable fallback =
      decodeWidgetSharableOrEmpty(R"({"tasks":[],"goals":[],"needUpdateCoredata":true,
      "settings":{"completedToBottom":false}})");
  EXPECT_EQ(encodeWidgetSharable(fallback), emptyWithSettings());
  const WidgetSharable read =
      decodeWidgetSharableOrEmpty(R"({"tasks":[],"goals":[],"needUpdateCoredata":true})");
  EXPECT_TRUE(read.needUpdateCoredata);
}

TEST(SnapshotJson, DeepNestingUnderAnUnknownKeyDoesNotExhaustTheStack) {
  const std::size_t depth = 200000;
  const std::string json = R"({"tasks":[],"goals":[],"needUpdateCoredata":false,"deep":)" +
                           std::string(depth, '[') + std::string(depth, ']') + "}";
  EXPECT_TRUE(decodeWidgetSharable(json).ok());
  EXPECT_FALSE(decodeWidgetSharable(json.substr(0, json.size() - 2)).ok());
}

TEST(SnapshotJson, UnpairedSurrogateEscapesAreRefusedSoWhatReadsAlsoWritesBackUnchanged) {
  const std::string paired =
      R"({"goals":[],"needUpdateCoredata":false,"tasks":[{"title":"a\uD83D\uDE00\uD7FF",)"
      R"("color":"c","completionDayString":"d","isDone":false,"objectIDString":"T1"}]})";
  auto decoded = decodeWidgetSharable(paired);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(decoded->tasks[0].title, "a\xF0\x9F\x98\x80\xED\x9F\xBF");
  auto again = decodeWidgetSharable(encodeWidgetSharable(*decoded));
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(again->tasks[0], decoded->tasks[0]);
}

TEST(SnapshotJson, EncodingRepairsIllFormedTextSoTheOutputReadsBack) {
  WidgetSharable snapshot;
  snapshot.tasks.push_back({"bad \xFF byte", "c", "2025-03-05", false, "T1"});
  snapshot.goals.push_back({"G", "c", {}, "G1", std::nullopt});
  snapshot.goals[0].doneDays.set("\xC0\x80", true);
  const std::string json = encodeWidgetSharable(snapshot);
  const base::Result<WidgetSharable> decoded = decodeWidgetSharable(json);
  ASSERT_TRUE(decoded.ok()) << decoded.error().message;
  EXPECT_EQ(decoded->tasks[0].title, "bad \xEF\xBF\xBD byte");
  EXPECT_TRUE(decoded->goals[0].doneDays.isDone("\xEF\xBF\xBD\xEF\xBF\xBD"));
}

TEST(SnapshotJson, WrittenToAStreamInPiecesIsTheSameText) {
  // Enough goals and days for the text to leave in several pieces, and one task with an odd title.
  WidgetSharable snapshot = WidgetSharable::empty();
  snapshot.tasks.push_back({"Stretch \"twice\"\n", "Color-5", "2024-06-01", true, "T1"});
  for (int goal = 0; goal < 90; ++goal) {
    WidgetSharable::Goal& added = snapshot.goals.emplace_back();
    added.title = "Goal " + std::to_string(goal);
    added.objectIDString = "G" + std::to_string(goal);
    for (int day = 1; day <= 28; ++day) {
      for (const char* month : {"2024-01-", "2024-02-", "2024-03-", "2024-04-", "2024-05-", "2024-06-"}) {
        added.doneDays.set(month + std::string(day < 10 ? "0" : "") + std::to_string(day), day % 3 == 0);
      }
    }
  }
  std::ostringstream out;
  writeWidgetSharable(snapshot, out);
  const std::string whole = encodeWidgetSharable(snapshot);
  ASSERT_GT(whole.size(), std::size_t{3 * 64 * 1024});
  EXPECT_EQ(out.str(), whole);
}

TEST(SnapshotJson, TheCountedSizeIsTheSizeOfTheWrittenText) {
  WidgetSharable odd = WidgetSharable::empty();
  odd.tasks.push_back({"\"quoted\"\n\t\u0001 \xFF bad", "Color-1", "2025-03-05", true, "T\\1"});
  odd.goals.push_back({"読書 📚", "Color-2", {}, "G1", std::set<std::int64_t>{1, 7}});
  odd.goals[0].doneDays.set("2025-03-05", true);
  odd.goals[0].doneDays.set("2025-03-06", false);
  odd.goals[0].doneDays.set("\xC0\x80", true);
  odd.goals[0].doneDays.set("day \"one\"", false);
  odd.goals.push_back({"", "", {}, "", std::set<std::int64_t>{}});
  for (const WidgetSharable& snapshot : {WidgetSharable::empty(), odd}) {
    EXPECT_EQ(encodedWidgetSharableSize(snapshot), encodeWidgetSharable(snapshot).size())
        << encodeWidgetSharable(snapshot);
  }
}

// The kept days' reading, in pieces of several sizes (which must agree), described: the tasks and goals
// it holds, each goal with its entries, or the error.
std::string keptOf(std::string_view json, const KeptDays& days) {
  std::string described;
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, json.size() + 1}) {
    base::ViewByteSource source(json, piece);
    const base::Result<WidgetSharable> kept = decodeWidgetSharable(source, days);
    std::string text = kept ? "" : "error: " + kept.error().message;
    if (kept) {
      for (const auto& task : kept->tasks) text += task.objectIDString + " ";
      text += "|";
      for (const auto& goal : kept->goals) {
        text += " " + goal.objectIDString + "{";
        goal.doneDays.forEach(
            [&](std::string_view key, bool done) { text += std::string(key) + (done ? "+" : "-"); });
        text += "}";
      }
      text += kept->needUpdateCoredata ? " | marked" : "";
    }
    if (piece != 1) {
      EXPECT_EQ(text, described) << "in pieces of " << piece;
    }
    described = text;
  }
  return described;
}

// A day named by its Latin key, as under a Gregorian calendar.
DayNames latinDay(const char* key) {
  return DayNames(key, {key});
}

TEST(SnapshotJson, ReadingKeptDaysHoldsOnlyWhatTheirListsAreMadeOf) {
  // Wednesday 5 and Thursday 6 March 2025; what was written in other digits names its day as well.
  const KeptDays days{{latinDay("2025-03-05"), latinDay("2025-03-06")}, {4, 5}};
  const std::string json = R"({"needUpdateCoredata":true,"settings":null,"tasks":[
      {"title":"a","color":"c","completionDayString":"2025-03-04","isDone":true,"objectIDString":"T-before"},
      {"title":"a","color":"c","completionDayString":"2025-03-05","isDone":true,"objectIDString":"T-today"},
      {"title":"a","color":"c","completionDayString":"2025-03-06","isDone":false,"objectIDString":"T-next"},
      {"title":"a","color":"c","completionDayString":"2025-3-5","isDone":false,"objectIDString":"T-odd"},
      {"title":"a","color":"c","completionDayString":"٢٠٢٥-٠٣-٠٦","isDone":false,"objectIDString":"T-arabic"}],
    "goals":[
      {"title":"g","color":"c","objectIDString":"G-daily","doneDays":{"2025-03-04":true,"2025-03-05":true,
       "2025-03-06":false,"1999-01-01":true,"٢٠٢٥-٠٣-٠٥":false,"٢٠٢٥-٠٣-٠٧":true}},
      {"title":"g","color":"c","objectIDString":"G-monday","activeDays":[2],"doneDays":{"2025-03-05":true}},
      {"title":"g","color":"c","objectIDString":"G-thursday","doneDays":{},"activeDays":[5,7]},
      {"title":"g","color":"c","objectIDString":"G-never","activeDays":[],"doneDays":{"2025-03-05":true}}]})";
  EXPECT_EQ(keptOf(json, days),
            "T-today T-next T-arabic | G-daily{2025-03-05+٢٠٢٥-٠٣-٠٥-2025-03-06-} G-thursday{} | marked");
  EXPECT_EQ(keptOf(json, {{latinDay("2025-03-04")}, {3}}), "T-before | G-daily{2025-03-04+} | marked");
  // Nothing is held of what the days do not show, but all of it is still read as strictly as ever.
  std::string bad = json;
  bad.replace(bad.find(R"("1999-01-01":true)"), 17, R"("1999-01-01":1)");
  EXPECT_EQ(keptOf(bad, days), R"(error: goals[0].doneDays["1999-01-01"]: expected boolean, found number)");
}

TEST(CombinedGoalJson, ReadsExactlyOneCase) {
  const std::string task =
      R"({"title":"T","color":"c","completionDayString":"2025-03-05","isDone":true,"objectIDString":"T1"})";
  const std::string goal =
      R"({"title":"G","color":"c","doneDays":{"2025-03-05":true},"objectIDString":"G1","activeDays":[2]})";
  const struct {
    std::string json;
    std::string result;  // the item written back, or the error
  } cases[] = {
      {R"({"task":{"_0":)" + task + "}}", R"({"task":{"_0":)" + task + "}}"},
      {R"({"goal":{"_0":)" + goal + "}}", R"({"goal":{"_0":)" + goal + "}}"},
      {R"({"kind":"x","task":{"_1":0,"_0":)" + task + R"(},"other":{"_0":1}})",
       R"({"task":{"_0":)" + task + "}}"},
      {R"({"task":{"_0":)" + task + R"(},"goal":{"_0":)" + goal + "}}",
       "Invalid number of keys found, expected one."},
      {"{}", "Invalid number of keys found, expected one."},
      {R"({"tasks":{"_0":)" + task + "}}", "Invalid number of keys found, expected one."},
      {R"({"task":{"_0":5},"goal":{"_0":)" + goal + "}}", "Invalid number of keys found, expected one."},
      {R"({"task":{}})", R"(task: missing key "_0")"},
      {R"({"task":null})", "task: expected object, found null"},
      {R"({"goal":{"_0":)" + task + "}}", R"(goal._0: missing key "doneDays")"},
      {R"({"task":{"_0":{"title":1}}})", "task._0.title: expected string, found number"},
      {"[]", "expected object, found array"},
  };
  for (const auto& c : cases) {
    const base::Result<WidgetSharable::CombinedGoal> decoded = decodeCombinedGoal(c.json);
    EXPECT_EQ(decoded ? encodeCombinedGoal(*decoded) : decoded.error().message, c.result) << c.json;
  }
}

}  // namespace
}  // namespace pellory::daymodel
