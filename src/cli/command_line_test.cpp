// Runs the built `pellory` over a table of invocations and checks what a user or a script sees:
// the exit status, stdout, and the one line on stderr (beside the phone widget extension's own line,
// which is the platform's console).
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli/single_instance_lock.h"
#include "cli/testing/command_line_harness.h"
#include "platform/base/test_bounds.h"
#include "platform/storage/private_files.h"

namespace {

using ::testing::AllOf;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::Not;
using ::testing::StartsWith;

struct Outcome {
  int status = -1;
  std::string out;
  std::string err;
};

std::string fileContent(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

class CommandLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "pellory-cli-XXXXXX").string();
    dir_ = ::mkdtemp(pattern.data());
    write("good.json", kGood);
    write("extra.json",
          R"({"tasks": [], "goals": [], "needUpdateCoredata": true, "extra": {"kept": false}})");
    write("bad-type.json", R"({"tasks": [], "goals": [{"title": "Water", "color": "Color-2",
        "doneDays": {"2025-03-05": 1}, "objectIDString": "g1"}], "needUpdateCoredata": false})");
    write("not-json.txt", "tasks: none\n");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void write(const std::string& name, const std::string& content) { std::ofstream(dir_ / name) << content; }

  // Runs pellory with the arguments, "{dir}" in them standing for the test's folder.
  Outcome run(std::vector<std::string> arguments) const {
    for (std::string& argument : arguments) {
      if (auto at = argument.find("{dir}"); at != std::string::npos) argument.replace(at, 5, dir_.string());
    }
    arguments.insert(arguments.begin(), PELLORY_BINARY);
    return runProgram(std::move(arguments));
  }

  // Runs `pellory phone add KIND TITLE` on {dir}/data and gives the new item's objectID (empty on failure).
  std::string added(const std::vector<std::string>& kindAndTitle) const {
    std::vector<std::string> add = {"phone", "add"};
    add.insert(add.end(), kindAndTitle.begin(), kindAndTitle.end());
    add.insert(add.end(), {"--data-dir", "{dir}/data"});
    const Outcome outcome = run(add);
    const std::size_t at = outcome.out.find(": \"");
    if (outcome.status != 0 || at == std::string::npos) return "";
    return outcome.out.substr(at + 3, outcome.out.find('"', at + 3) - at - 3);
  }

  // Runs the line as bash reads it, in the same environment as run().
  Outcome runInBash(const std::string& line) const { return runProgram({"/bin/bash", "-c", line}); }

  // Runs the program (the first word) with the rest of the words as its arguments, without a PATH. A run
  // still going after base::kRunBound is killed and fails with status -1.
  Outcome runProgram(std::vector<std::string> words) const {
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    const std::string xdg = "XDG_DATA_HOME=" + (dir_ / "xdg").string();
    // A sanitizer build keeps its leak report settings, without the summary of suppressions on stderr.
    const char* lsan = std::getenv("LSAN_OPTIONS");
    const std::string leaks = "LSAN_OPTIONS=" + std::string(lsan ? lsan : "") + ":print_suppressions=0";
    const char* environment[] = {"TZ=UTC", "LANG=en_US.UTF-8", xdg.c_str(), leaks.c_str(), nullptr};
    const std::filesystem::path out = dir_ / "stdout", err = dir_ / "stderr";
    pid_t child = ::fork();
    if (child == 0) {
      ::dup2(::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 1);
      ::dup2(::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), 2);
      ::execve(argv[0], argv.data(), const_cast<char* const*>(environment));
      ::_exit(127);
    }
    constexpr auto kBound = pellory::base::kRunBound;
    const std::optional<int> status = pellory::base::waitForChild(child, kBound);
    if (!status) {
      return {-1, fileContent(out),
              fileContent(err) + words[0] + " did not end within " + pellory::base::describeBound(kBound)};
    }
    return {WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status), fileContent(out),
            fileContent(err)};
  }

  struct Case {
    std::vector<std::string> arguments;
    int status;
    Matcher<std::string> out;
    Matcher<std::string> err;
  };
  // Runs the cases in order (later ones may see what earlier ones stored). `err` is matched against the
  // messages: stderr without the extension's console line.
  void expectOutcomes(const std::vector<Case>& cases) const {
    for (const Case& c : cases) {
      std::string command = "pellory";
      for (const std::string& argument : c.arguments) command += " " + argument;
      const Outcome outcome = run(c.arguments);
      const std::string messages = pellory::cli::testing::withoutConsoleLine(outcome.err);
      EXPECT_EQ(outcome.status, c.status) << command << "\nstderr: " << outcome.err;
      EXPECT_THAT(outcome.out, c.out) << command;
      EXPECT_THAT(messages, c.err) << command;
      if (c.status != 0) {
        EXPECT_EQ(std::count(messages.begin(), messages.end(), '\n'), 1) << command << ": " << outcome.err;
      }
    }
  }

  static constexpr const char* kGood = R"({"tasks": [
    {"title": "Buy milk", "color": "Color-3", "completionDayString": "2025-03-05", "isDone": true, "objectIDString": "t1"},
    {"title": "Pay rent", "color": "Color-1", "completionDayString": "2025-03-06", "isDone": false, "objectIDString": "t2"}],
  "goals": [{"title": "Water", "color": "Color-2", "doneDays": {"2025-03-06": true}, "objectIDString": "g1",
             "activeDays": [4, 5]}],
  "needUpdateCoredata": false, "settings": {"completedToBottom": true, "hideCompleted": false}})";

  std::filesystem::path dir_;
};

const Matcher<std::string> kNothing = IsEmpty();
const Matcher<std::string> kAnything = ::testing::_;

TEST_F(CommandLineTest, SnapshotFilesAreCheckedAndNormalized) {
  expectOutcomes({
      {{"snapshot", "check", "{dir}/good.json"}, 0, Eq("{\"tasks\": 2, \"goals\": 1}\n"), kNothing},
      {{"snapshot", "check", "{dir}/bad-type.json"},
       1,
       kNothing,
       AllOf(StartsWith("pellory: "), HasSubstr("bad-type.json"),
             HasSubstr(R"(goals[0].doneDays["2025-03-05"])"))},
      {{"snapshot", "check", "{dir}/not-json.txt"}, 1, kNothing, HasSubstr("not-json.txt")},
      {{"snapshot", "check", "{dir}/missing.json"}, 1, kNothing, HasSubstr("No such file")},
      {{"snapshot", "check", "{dir}"}, 1, kNothing, HasSubstr("Is a directory")},
      {{"snapshot", "normalize", "{dir}/extra.json"},
       0,
       AllOf(HasSubstr(R"("settings":{"completedToBottom":true,"hideCompleted":false})"),
             HasSubstr(R"("needUpdateCoredata":true)"), Not(HasSubstr("extra"))),
       kNothing},
      {{"snapshot", "normalize", "{dir}/bad-type.json"}, 1, kNothing, HasSubstr("expected boolean")},
  });
}

TEST_F(CommandLineTest, SnapshotsAreStoredPerDeviceAndReadBackAsTheyAre) {
  const std::string good = kGood;
  expectOutcomes({
      {{"snapshot", "get", "--data-dir", "{dir}/data"}, 1, kNothing, HasSubstr("nothing stored")},
      {{"snapshot", "put", "{dir}/bad-type.json", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("doneDays")},
      {{"snapshot", "put", "{dir}/good.json", "--data-dir", "{dir}/data"},
       0,
       Eq(R"({"device":"phone","appGroup":"group.app.pellory.shared","key":"widgetSharableData","kind":"data","bytes":)" +
          std::to_string(good.size()) + "}\n"),
       kNothing},
      {{"snapshot", "get", "--data-dir", "{dir}/data"}, 0, Eq(good), kNothing},
      {{"snapshot", "put", "{dir}/bad-type.json", "--data-dir", "{dir}/data"}, 1, kNothing, kAnything},
      {{"snapshot", "get", "--data-dir", "{dir}/data"},
       0,
       Eq(good),
       kNothing},  // the bad put changed nothing
      {{"snapshot", "get", "--device", "watch", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("on the watch")},
      {{"snapshot", "put", "{dir}/extra.json", "--device", "watch", "--as-text", "--data-dir", "{dir}/data"},
       0,
       HasSubstr(R"("device":"watch")"),
       kNothing},
      {{"snapshot", "get", "--device", "watch", "--data-dir", "{dir}/data"},
       0,
       StartsWith(R"({"tasks": [], "goals": [])"),
       kNothing},
      // The default data folder: made by the first command that uses it, which says so.
      {{"snapshot", "put", "{dir}/good.json"},
       0,
       kAnything,
       Eq("pellory: keeping the devices in " + (dir_ / "xdg/pellory/devices").string() +
          " (--data-dir DIR keeps them elsewhere)\n")},
      {{"snapshot", "get"}, 0, Eq(good), kNothing},
  });
  EXPECT_TRUE(std::filesystem::exists(dir_ / "xdg/pellory/devices/phone/AppGroups/group.app.pellory.shared"));
}

// Earlier builds kept the devices in $XDG_DATA_HOME/pellory itself, where an install into ~/.local also puts
// its resources/, so that removing the one removed the other. A folder of that layout (made here by this
// build with --data-dir, as earlier builds made it by default) is moved into $XDG_DATA_HOME/pellory/devices
// by the first command without --data-dir, once, with one line: every record, the watch's cache and the
// link's queue are there after it, and resources/ is left alone. While a server of the earlier layout serves
// them, nothing is moved and the command says why.
TEST_F(CommandLineTest, DevicesOfTheEarlierLayoutAreMovedApartFromTheInstalledProgram) {
  const std::filesystem::path earlier = dir_ / "xdg/pellory";
  expectOutcomes({
      {{"phone", "add", "task", "Kept", "--data-dir", earlier.string()}, 0, kAnything, kNothing},
      {{"snapshot", "put", "{dir}/good.json", "--device", "watch", "--data-dir", earlier.string()},
       0,
       kAnything,
       kNothing},
      {{"link", "send-action", "toggleTask", "--object-id", "t1", "--wait", "0.1", "--data-dir",
        earlier.string()},
       0,
       HasSubstr("userInfo"),
       kAnything},
  });
  std::filesystem::create_directories(earlier / "resources/samples");
  write("xdg/pellory/resources/samples/week.json", kGood);
  {
    const auto serving = pellory::cli::SingleInstanceLock::acquire(earlier / "phone/serve.lock", "");
    expectOutcomes({{{"phone", "list"},
                     1,
                     kNothing,
                     Eq("pellory: the devices in " + earlier.string() +
                        " are in use by a pellory phone serve of an earlier pellory; stop it, then run this "
                        "again to move them into " +
                        (earlier / "devices").string() + "\n")}});
    EXPECT_TRUE(std::filesystem::exists(earlier / "phone"));
    EXPECT_FALSE(std::filesystem::exists(earlier / "devices"));
  }
  expectOutcomes({
      {{"phone", "list"},
       0,
       HasSubstr(R"("title":"Kept")"),
       Eq("pellory: moved the devices of an earlier pellory (phone, watch, link) from " + earlier.string() +
          " into " + (earlier / "devices").string() + ", apart from the installed program\n")},
      {{"snapshot", "get", "--device", "watch"}, 0, Eq(std::string(kGood)), kNothing},
      {{"link", "status", "--wait", "0.1"}, 0, HasSubstr(R"("queuedUserInfo":1)"), kNothing},
  });
  for (const char* entry : {"phone", "watch", "link"}) EXPECT_FALSE(std::filesystem::exists(earlier / entry));
  EXPECT_EQ(fileContent(earlier / "resources/samples/week.json"), kGood);
}

// A move cut short (some entries moved into the folder on its way, the rest still where they were) is
// finished by the next command, and nothing is left behind.
TEST_F(CommandLineTest, AMoveOfTheEarlierLayoutCutShortIsFinishedByTheNextCommand) {
  const std::filesystem::path earlier = dir_ / "xdg/pellory";
  expectOutcomes({
      {{"phone", "add", "task", "Kept", "--data-dir", earlier.string()}, 0, kAnything, kNothing},
      {{"snapshot", "put", "{dir}/good.json", "--device", "watch", "--data-dir", earlier.string()},
       0,
       kAnything,
       kNothing},
  });
  ASSERT_TRUE(pellory::storage::makePrivateFolders(earlier / "devices.moving").ok());
  std::filesystem::rename(earlier / "phone", earlier / "devices.moving/phone");
  expectOutcomes({
      {{"phone", "list"},
       0,
       HasSubstr(R"("title":"Kept")"),
       HasSubstr("pellory: moved the devices of an earlier pellory (watch) from")},
      {{"snapshot", "get", "--device", "watch"}, 0, Eq(std::string(kGood)), kNothing},
  });
  EXPECT_FALSE(std::filesystem::exists(earlier / "devices.moving"));
  EXPECT_FALSE(std::filesystem::exists(earlier / "watch"));
}

TEST_F(CommandLineTest, BadInputAndReadsWriteNothing) {
  expectOutcomes({
      {{"snapshot", "put", "{dir}/not-json.txt", "--data-dir", "{dir}/fresh"}, 1, kNothing, kAnything},
      {{"snapshot", "put", "{dir}/missing.json", "--data-dir", "{dir}/fresh"}, 1, kNothing, kAnything},
      {{"snapshot", "get", "--data-dir", "{dir}/fresh"}, 1, kNothing, kAnything},
  });
  EXPECT_FALSE(std::filesystem::exists(dir_ / "fresh"));
}

TEST_F(CommandLineTest, DayPrintsTheListsAndCountsOfTheChosenDay) {
  const std::string milk =
      R"({"task":{"_0":{"title":"Buy milk","color":"Color-3","completionDayString":"2025-03-05","isDone":true,"objectIDString":"t1"}}})";
  const std::string rent =
      R"({"task":{"_0":{"title":"Pay rent","color":"Color-1","completionDayString":"2025-03-06","isDone":false,"objectIDString":"t2"}}})";
  const std::string water =
      R"({"goal":{"_0":{"title":"Water","color":"Color-2","doneDays":{"2025-03-06":true},"objectIDString":"g1","activeDays":[4,5]}}})";
  // 2025-03-05 is a Wednesday (4); late evening in New York is already the next day in Berlin.
  expectOutcomes({
      {{"day", "--snapshot", "{dir}/good.json", "--now", "2025-03-05T12:00:00Z"},
       0,
       Eq(R"({"dayKey":"2025-03-05","weekday":4,"items":[)" + milk + "," + water + R"(],"display":[)" +
          water + "," + milk + R"(],"done":1,"total":2})" + "\n"),
       kNothing},
      {{"day", "--snapshot", "{dir}/good.json", "--now", "2025-03-05T12:00:00Z", "--day-offset", "1"},
       0,
       Eq(R"({"dayKey":"2025-03-06","weekday":5,"items":[)" + rent + "," + water + R"(],"display":[)" + rent +
          "," + water + R"(],"done":1,"total":2})" + "\n"),
       kNothing},
      {{"day", "--snapshot", "{dir}/good.json", "--now", "2025-03-05T23:30:00-05:00", "--time-zone",
        "Europe/Berlin"},
       0,
       StartsWith(R"({"dayKey":"2025-03-06","weekday":5,)"),
       kNothing},
      {{"day", "--snapshot", "{dir}/good.json", "--now", "2025-03-05T12:00:00Z", "--day-offset", "-1",
        "--locale", "ar_EG"},
       0,
       StartsWith(R"({"dayKey":"٢٠٢٥-٠٣-٠٤","weekday":3,"items":[],)"),
       kNothing},
      {{"day", "--snapshot", "{dir}/good.json", "--now", "tomorrow"},
       1,
       kNothing,
       HasSubstr("--now: not an ISO 8601")},
      {{"day", "--snapshot", "{dir}/good.json", "--time-zone", "Mars/Olympus"},
       1,
       kNothing,
       HasSubstr("unknown time zone")},
      {{"day", "--snapshot", "{dir}/good.json", "--locale", "qqzz"},
       1,
       kNothing,
       HasSubstr("unknown locale")},
      {{"day", "--snapshot", "{dir}/bad-type.json"}, 1, kNothing, HasSubstr("expected boolean")},
      {{"day", "--snapshot", "{dir}/good.json", "--day-offset", "one"},
       1,
       kNothing,
       HasSubstr("--day-offset")},
      {{"day", "--snapshot", "{dir}/good.json", "--day-offset", "99999999"},
       1,
       kNothing,
       HasSubstr("--day-offset")},
      {{"day"}, 2, kNothing, HasSubstr("--snapshot")},
  });
}

// Numbers beyond what the program can hold and files beyond what it reads are refused before any
// arithmetic or allocation, with one line (the asan preset runs these under UBSan).
TEST_F(CommandLineTest, OutOfRangeNumbersAndOversizedFilesAreRefused) {
  expectOutcomes({
      {{"snapshot", "check", "/dev/zero"}, 1, kNothing, HasSubstr("more than 64 MiB")},
      {{"phone", "add", "task", "Far", "--day", "+2147483647", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("days from today")},
      {{"phone", "tick", "g", "--day", "0000-01-01", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("days from today")},
      {{"phone", "add", "task", "Far", "--day", "9999-12-31", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("days from today")},
      {{"phone", "add", "task", "ill\xff", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("title in UTF-8")},
      {{"phone", "add", "goal", "cut \xc3", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("title in UTF-8")},
      {{"link", "status", "--wait", "nan", "--data-dir", "{dir}/data"}, 1, kNothing, HasSubstr("--wait")},
      {{"link", "status", "--wait", "1e300", "--data-dir", "{dir}/data"}, 1, kNothing, HasSubstr("--wait")},
      {{"link", "status", "--wait", "inf", "--data-dir", "{dir}/data"}, 1, kNothing, HasSubstr("--wait")},
      {{"widget", "render", "--kind", "PelloryWidget", "--family", "systemSmall", "--out", "{dir}/w.png",
        "--scale", "nan", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("--scale")},
  });
  EXPECT_FALSE(std::filesystem::exists(dir_ / "w.png"));
}

TEST_F(CommandLineTest, MisuseExitsWithTwoAndHelpWithZero) {
  expectOutcomes({
      {{}, 2, kNothing, HasSubstr("subcommand")},
      {{"bogus"}, 2, kNothing, HasSubstr("bogus")},
      {{"snapshot"}, 2, kNothing, HasSubstr("subcommand")},
      {{"snapshot", "check"}, 2, kNothing, HasSubstr("FILE")},
      {{"snapshot", "check", "a.json", "b.json"}, 2, kNothing, HasSubstr("b.json")},
      {{"--help"}, 0, AllOf(HasSubstr("snapshot"), HasSubstr("day"), HasSubstr("demo")), kNothing},
      {{"snapshot", "put", "--help"}, 0, AllOf(HasSubstr("--as-text"), HasSubstr("--device")), kNothing},
      {{"day", "--help"}, 0, AllOf(HasSubstr("--day-offset"), HasSubstr("--now")), kNothing},
      // The version and the commit of the build; a build without git says so.
      {{"--version"},
       0,
       ::testing::MatchesRegex(
           "pellory [0-9]+\\.[0-9]+\\.[0-9]+ \\(commit ([0-9a-f]{12}(\\+changes)?|unknown)\\)\n"),
       kNothing},
  });
}

// A value that was given but is refused exits 1 with one line that names the option and the form it
// accepts; a command line that cannot be parsed as one (unknown option, missing value or argument)
// exits 2. One row per kind of option.
TEST_F(CommandLineTest, BadValuesExitOneNamingTheFormAndMisuseExitsTwo) {
  const std::vector<std::string> render = {"widget",     "render",      "--kind", "PelloryWidget",
                                           "--family",   "systemSmall", "--out",  "{dir}/w.png",
                                           "--data-dir", "{dir}/data"};
  auto rendering = [&](std::vector<std::string> more) {
    more.insert(more.begin(), render.begin(), render.end());
    return more;
  };
  expectOutcomes({
      // instant
      {{"day", "--snapshot", "{dir}/good.json", "--now", "noon"},
       1,
       kNothing,
       AllOf(HasSubstr("--now"), HasSubstr("ISO 8601"))},
      // number in a range
      {rendering({"--scale", "9"}), 1, kNothing,
       AllOf(HasSubstr("--scale"), HasSubstr("a number from 0.25 to 8"))},
      // whole number in a range
      {{"day", "--snapshot", "{dir}/good.json", "--day-offset", "1.5"},
       1,
       kNothing,
       AllOf(HasSubstr("--day-offset"), HasSubstr("a whole number from -100000 to 100000"))},
      // version
      {rendering({"--platform-version", "seventeen"}), 1, kNothing,
       AllOf(HasSubstr("--platform-version"), HasSubstr("such as 16.4 or 17.0"))},
      // one of a set of names
      {{"snapshot", "get", "--device", "tablet"},
       1,
       kNothing,
       AllOf(HasSubstr("--device"), HasSubstr("phone"))},
      {rendering({"--appearance", "sepia"}), 1, kNothing,
       AllOf(HasSubstr("--appearance"), HasSubstr("dark"))},
      {{"phone", "serve", "--ai-answer", "maybe", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       AllOf(HasSubstr("--ai-answer"), HasSubstr("no-answer"))},
      {{"phone", "add", "goal", "Read", "--color", "Color-13", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       AllOf(HasSubstr("--color"), HasSubstr("Color-12"))},
      {{"phone", "add", "task", "Milk", "--color", "", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("--color")},
      // an argument that is one of a set
      {{"widget", "request", "sometime", "--kind", "PelloryWidget", "--family", "systemSmall"},
       1,
       kNothing,
       AllOf(HasSubstr("REQUEST"), HasSubstr("timeline"))},
      // a day
      {{"phone", "add", "task", "Milk", "--day", "someday", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       AllOf(HasSubstr("--day"), HasSubstr("YYYY-MM-DD"))},
      // weekdays
      {{"phone", "add", "goal", "Read", "--days", "2,9", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       AllOf(HasSubstr("--days"), HasSubstr("7 = Saturday"))},
      // an item's identifier
      {{"link", "send-action", "toggleTask", "--object-id", "", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("--object-id")},
      // a folder or file name
      {{"snapshot", "get", "--data-dir", ""}, 1, kNothing, AllOf(HasSubstr("--data-dir"), HasSubstr("DIR"))},
      {{"day", "--snapshot", "{dir}/good.json", "-o", ""}, 1, kNothing, HasSubstr("--output")},
      // misuse
      {{"day", "--snapshot", "{dir}/good.json", "--frobnicate"}, 2, kNothing, HasSubstr("--frobnicate")},
      {{"day", "--snapshot"}, 2, kNothing, HasSubstr("--snapshot")},
      {{"day", "--snapshot", "{dir}/good.json", "--now"}, 2, kNothing, HasSubstr("--now")},
      {{"link", "send-action", "toggleGoalDay", "--object-id", "G1", "--data-dir", "{dir}/data"},
       2,
       kNothing,
       HasSubstr("--day-key")},
      // the user's words left unquoted: the words in the order typed, and how to quote them
      {{"link", "ai-generate", "buy", "milk", "--wait", "1", "tomorrow", "--data-dir", "{dir}/data"},
       2,
       kNothing,
       Eq("pellory: these arguments were not expected: milk tomorrow; a TEXT of several words is one "
          "argument, "
          "in quotes: 'buy milk tomorrow' (see --help)\n")},
      {{"phone", "add", "task", "Buy", "Joe's", "milk", "--data-dir", "{dir}/data"},
       2,
       kNothing,
       HasSubstr("a TITLE of several words is one argument, in quotes: 'Buy Joe'\\''s milk' (see --help)")},
      {{"snapshot", "check", "{dir}/good.json", "more.json"},
       2,
       Eq(""),
       Eq("pellory: this argument was not expected: more.json (see --help)\n")},
  });
  EXPECT_FALSE(std::filesystem::exists(dir_ / "w.png"));
}

// A title with nothing to see would be an item nobody can read or tap: empty, white space only (any of
// Unicode's spaces and line breaks) or marks drawn as nothing are refused, and nothing is stored.
TEST_F(CommandLineTest, BlankTitlesAreRefusedAndNothingIsStored) {
  for (const char* kind : {"task", "goal"}) {
    for (const std::string title : {"", "   ", "\t\n", "\u3000\u00A0", "\u200B", "\uFEFF "}) {
      expectOutcomes({{{"phone", "add", kind, title, "--data-dir", "{dir}/data"},
                       1,
                       kNothing,
                       HasSubstr("TITLE: expected a title in UTF-8 with a visible character")}});
    }
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data"));
  expectOutcomes({{{"phone", "add", "task", " Milk ", "--data-dir", "{dir}/data"}, 0, kAnything, kNothing}});
}

// -o FILE takes the JSON off standard output, whole; a file that cannot be written is a failure that
// prints nothing on standard output.
TEST_F(CommandLineTest, JsonGoesToTheOutputFileWhenOneIsGiven) {
  const std::vector<std::string> day = {"day", "--snapshot", "{dir}/good.json", "--now",
                                        "2025-03-05T12:00:00Z"};
  const Outcome toStdout = run(day);
  ASSERT_EQ(toStdout.status, 0) << toStdout.err;
  std::vector<std::string> toFile = day;
  toFile.insert(toFile.end(), {"-o", "{dir}/day.json"});
  expectOutcomes({
      {toFile, 0, kNothing, kNothing},
      {{"snapshot", "normalize", "{dir}/good.json", "--output", "{dir}/normalized.json"},
       0,
       kNothing,
       kNothing},
      {{"day", "--snapshot", "{dir}/good.json", "-o", "{dir}/missing/day.json"},
       1,
       kNothing,
       AllOf(HasSubstr("--output"), HasSubstr("missing/day.json"))},
  });
  EXPECT_EQ(fileContent(dir_ / "day.json"), toStdout.out);
  EXPECT_EQ(fileContent(dir_ / "normalized.json"), run({"snapshot", "normalize", "{dir}/good.json"}).out);
}

// FILE may name a link or a pipe: the link stays and its file gets the JSON; a pipe (as /dev/stdout
// may be) is written, never replaced by a file of its name.
TEST_F(CommandLineTest, AnOutputThroughALinkOrAPipeIsWrittenWhereItLeads) {
  write("real.json", "old\n");
  std::filesystem::create_symlink("real.json", dir_ / "link.json");
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  std::string piped;
  // Reads the pipe until its writer closes it, or gives up after 10 s without a byte (no writer came).
  std::thread reader([&] {
    const int fd = ::open((dir_ / "pipe").c_str(), O_RDONLY | O_NONBLOCK);
    pollfd readable{fd, POLLIN, 0};
    char buffer[4096];
    while (::poll(&readable, 1, 10'000) > 0) {
      const ssize_t count = ::read(fd, buffer, sizeof buffer);
      if (count > 0) piped.append(buffer, static_cast<std::size_t>(count));
      if (count == 0 || (count < 0 && errno != EAGAIN)) break;
    }
    ::close(fd);
  });
  expectOutcomes({
      {{"snapshot", "normalize", "{dir}/good.json", "-o", "{dir}/link.json"}, 0, kNothing, kNothing},
      {{"snapshot", "normalize", "{dir}/good.json", "-o", "{dir}/pipe"}, 0, kNothing, kNothing},
  });
  reader.join();
  const std::string normalized = run({"snapshot", "normalize", "{dir}/good.json"}).out;
  EXPECT_TRUE(std::filesystem::is_symlink(dir_ / "link.json"));
  EXPECT_EQ(fileContent(dir_ / "real.json"), normalized);
  EXPECT_TRUE(std::filesystem::is_fifo(dir_ / "pipe"));
  EXPECT_EQ(piped, normalized);
}

// A second server on the same data folder would take the link over from the first without a word.
TEST_F(CommandLineTest, ASecondPhoneServerOnTheSameDataFolderRefusesToStart) {
  ASSERT_TRUE(pellory::storage::makePrivateFolders(dir_ / "data" / "phone").ok());
  const auto serving = pellory::cli::SingleInstanceLock::acquire(dir_ / "data" / "phone" / "serve.lock", "");
  expectOutcomes({
      {{"phone", "serve", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       AllOf(HasSubstr("another pellory phone serve is serving " + (dir_ / "data").string()),
             HasSubstr("(process " + std::to_string(::getpid()) + ")"))},
  });
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "link"));
}

// The simulator beside a running one, or beside a phone that already serves, would show a phone that is not
// there; both are refused before anything is seeded or started.
TEST_F(CommandLineTest, SimulateRefusesAFolderThatIsAlreadyInUse) {
  ASSERT_TRUE(pellory::storage::makePrivateFolders(dir_ / "data").ok());
  const std::string process = "(process " + std::to_string(::getpid()) + ")";
  {
    const auto simulating = pellory::cli::SingleInstanceLock::acquire(dir_ / "data" / "simulate.lock", "");
    expectOutcomes({{{"simulate", "--no-browser", "--data-dir", "{dir}/data"},
                     1,
                     kNothing,
                     AllOf(HasSubstr("another pellory simulate is running on"), HasSubstr(process))}});
  }
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data" / "phone")) << "nothing is seeded";
  ASSERT_TRUE(pellory::storage::makePrivateFolders(dir_ / "data" / "phone").ok());
  const auto serving = pellory::cli::SingleInstanceLock::acquire(dir_ / "data" / "phone" / "serve.lock", "");
  expectOutcomes({{{"simulate", "--no-browser", "--data-dir", "{dir}/data"},
                   1,
                   kNothing,
                   AllOf(HasSubstr("a pellory phone serve is already serving"), HasSubstr(process))}});
}

TEST_F(CommandLineTest, DemoStoresTheSampleAndShowsToday) {
  expectOutcomes({
      {{"demo", "--out", "{dir}/demo", "--now", "2025-03-05T12:00:00Z"},
       0,
       AllOf(StartsWith(R"({"dayKey":"2025-03-05","weekday":4,"items":[{"task")"), HasSubstr("Buy oat milk"),
             HasSubstr("Run 5 km"), Not(HasSubstr("Meditate")), Not(HasSubstr("Pay the rent")),
             HasSubstr(R"("done":2,"total":5})")),
       AllOf(StartsWith("[1/"), HasSubstr("a widget reads it back and lists today"))},
      {{"snapshot", "get", "--data-dir", "{dir}/demo"},
       0,
       HasSubstr(R"("completionDayString":"2025-03-05")"),
       kNothing},
      {{"demo", "--out", "{dir}/demo", "--now", "2025-03-05"}, 1, kNothing, HasSubstr("--now")},
  });
}

// The demo replaces what its folder holds, so it fills only a folder of its own: a data folder with the
// user's records is refused before anything is written, naming a free folder to use instead; so is its own
// folder once the user has added records there. Its own folder as it left it is filled again.
TEST_F(CommandLineTest, TheDemoRefusesAFolderWithRecordsItDidNotMake) {
  const std::string now = "--now=2025-03-05T12:00:00Z";
  const auto refusal = [&](const std::string& folder, const std::string& why) {
    return Eq("pellory: " + (dir_ / folder).string() + " " + why +
              "; the demo leaves it as it is: run it into another folder, `" PELLORY_BINARY " demo --out " +
              (dir_ / folder).string() + "-2`\n");
  };
  expectOutcomes({
      {{"phone", "add", "task", "Mine", "--data-dir", "{dir}/data"}, 0, kAnything, kNothing},
      {{"demo", "--out", "{dir}/data", now},
       1,
       kNothing,
       refusal("data",
               "holds files the demo did not make (records or snapshots, perhaps), which it would replace")},
      {{"phone", "list", "--data-dir", "{dir}/data"}, 0, HasSubstr(R"("title":"Mine")"), kNothing},
      {{"demo", "--out", "{dir}/demo", now}, 0, kAnything, kAnything},
      {{"demo", "--out", "{dir}/demo", now}, 0, kAnything, kAnything},  // its own, as it left it
      {{"phone", "add", "task", "Mine", "--data-dir", "{dir}/demo"}, 0, kAnything, kNothing},
      {{"demo", "--out", "{dir}/demo", now},
       1,
       kNothing,
       refusal("demo", "holds records or snapshots that changed since the demo made it")},
      {{"phone", "list", "--data-dir", "{dir}/demo"}, 0, HasSubstr(R"("title":"Mine")"), kNothing},
  });
  EXPECT_FALSE(std::filesystem::exists(dir_ / "data/index.html"));
}

// A phone already serving the demo's folder would answer the demo's watch on its own clock; the demo's
// serve refuses to start beside it, and the demo fails instead of going on with the other phone.
TEST_F(CommandLineTest, DemoFailsWhenItsPhoneCannotServe) {
  ASSERT_TRUE(pellory::storage::makePrivateFolders(dir_ / "demo" / "phone").ok());
  write("demo/.pellory-demo", "making\n");  // a folder the demo is making, from a run cut short
  const auto serving = pellory::cli::SingleInstanceLock::acquire(dir_ / "demo" / "phone" / "serve.lock", "");
  const Outcome demo = run({"demo", "--out", "{dir}/demo", "--now", "2025-03-05T12:00:00Z"});
  EXPECT_EQ(demo.status, 1) << demo.err;
  EXPECT_THAT(demo.err, HasSubstr("pellory: pellory phone serve ended before it served"));
}

// Advice is pasted as printed: the command a refusal names carries the --data-dir the refused command was
// given, quoted for the shell, and so it runs on that folder, never on the default one.
TEST_F(CommandLineTest, TheAdviceOfARefusalRunsOnTheFolderItWasGiven) {
  const std::string folder = (dir_ / "my data").string();
  expectOutcomes({{{"snapshot", "put", "{dir}/good.json", "--data-dir", folder}, 0, kAnything, kNothing}});
  const Outcome refused = run({"phone", "list", "--data-dir", folder});
  EXPECT_EQ(refused.status, 1);
  const std::string advice = "`" PELLORY_BINARY " phone reset --from-snapshot --data-dir '" + folder + "'`";
  ASSERT_THAT(refused.err, HasSubstr(advice));
  const Outcome pasted = runInBash(advice.substr(1, advice.size() - 2));
  EXPECT_EQ(pasted.status, 0) << pasted.err;
  expectOutcomes(
      {{{"phone", "list", "--data-dir", folder}, 0, HasSubstr(R"("title":"Pay rent")"), kNothing}});
  EXPECT_FALSE(std::filesystem::exists(dir_ / "xdg/pellory/devices"));
}

// A records store that is lost (missing, truncated) is not made afresh while the widgets still show the
// user's items: every phone command, a read included, refuses with one line that says how to recover, and
// the snapshot keeps its items until the user chooses a reset.
TEST_F(CommandLineTest, ALostRecordsStoreIsNeverPublishedOverTheWidgets) {
  const std::string store =
      (dir_ / "data/phone/Containers/app.pellory/Library/Application Support/Pellory.sqlite").string();
  auto removeStore = [&] {
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(store + suffix);
  };
  const Matcher<std::string> refused = HasSubstr(
      "while the widget snapshot still holds 1 task and 1 goal; restore the file, or run `" PELLORY_BINARY
      " phone reset --from-snapshot --data-dir " +
      (dir_ / "data").string() + "`");
  const Matcher<std::string> bothItems =
      AllOf(HasSubstr(R"("title":"Buy milk")"), HasSubstr(R"("title":"Read")"));
  expectOutcomes({
      {{"phone", "add", "task", "Buy milk", "--data-dir", "{dir}/data"}, 0, kAnything, kNothing},
      {{"phone", "add", "goal", "Read", "--data-dir", "{dir}/data"}, 0, kAnything, kNothing},
  });
  removeStore();
  expectOutcomes({
      {{"phone", "list", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       AllOf(HasSubstr("(it does not exist)"), refused)},
      {{"phone", "add", "task", "Call mom", "--data-dir", "{dir}/data"}, 1, kNothing, refused},
      {{"snapshot", "get", "--data-dir", "{dir}/data"}, 0, bothItems, kNothing},
  });
  EXPECT_FALSE(std::filesystem::exists(store)) << "nothing was made in its place";
  std::ofstream{store};
  expectOutcomes({
      {{"phone", "tick", "x", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       AllOf(HasSubstr("(it is empty (0 bytes))"), refused)},
      {{"phone", "reset", "--from-snapshot", "--data-dir", "{dir}/data"}, 0, bothItems, kNothing},
      {{"phone", "list", "--data-dir", "{dir}/data"}, 0, bothItems, kNothing},
  });
  removeStore();
  expectOutcomes({
      {{"phone", "reset", "--data-dir", "{dir}/data"}, 0, StartsWith(R"({"tasks":[],"goals":[])"), kNothing},
      {{"phone", "list", "--data-dir", "{dir}/data"}, 0, StartsWith(R"({"tasks":[],"goals":[])"), kNothing},
  });
  // Tasks alone, or goals alone, are the user's items as well.
  for (const auto& [kind, holds] :
       {std::pair{"task", "1 task and 0 goals"}, std::pair{"goal", "0 tasks and 1 goal"}}) {
    expectOutcomes({{{"phone", "add", kind, "Alone", "--data-dir", "{dir}/data"}, 0, kAnything, kNothing}});
    removeStore();
    expectOutcomes({
        {{"phone", "list", "--data-dir", "{dir}/data"},
         1,
         kNothing,
         HasSubstr("while the widget snapshot still holds " + std::string(holds) + "; restore the file")},
        {{"phone", "reset", "--data-dir", "{dir}/data"},
         0,
         StartsWith(R"({"tasks":[],"goals":[])"),
         kNothing},
    });
  }
  // A snapshot that cannot be read may hold the user's items as well: no new store over it either.
  removeStore();
  expectOutcomes({
      {{"snapshot", "put", "{dir}/good.json", "--as-text", "--data-dir", "{dir}/data"},
       0,
       kAnything,
       kNothing},
      {{"phone", "list", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr(
           "while the widget snapshot cannot be read (the stored snapshot does not read: it is text, not "
           "data); restore the file, or run `" PELLORY_BINARY " phone reset --data-dir " +
           (dir_ / "data").string() + "`")},
      {{"phone", "reset", "--data-dir", "{dir}/data"}, 0, StartsWith(R"({"tasks":[],"goals":[])"), kNothing},
  });
  // A damaged store does not load however it is opened: a reset keeps it aside for a new one.
  const std::string garbage(4096, 'x');
  std::ofstream(store) << garbage;
  expectOutcomes(
      {{{"phone", "list", "--data-dir", "{dir}/data"}, 1, kNothing, HasSubstr("file is not a database")}});
  expectOutcomes({
      {{"phone", "reset", "--data-dir", "{dir}/data"},
       0,
       StartsWith(R"({"tasks":[],"goals":[])"),
       HasSubstr("(file is not a database); it is kept as " + store +
                 ".damaged and the records start afresh")},
      {{"phone", "add", "task", "Call mom", "--data-dir", "{dir}/data"}, 0, kAnything, kNothing},
  });
  const auto kept = pellory::storage::readFileContent(store + ".damaged");
  EXPECT_TRUE(kept && *kept == garbage);
  std::ofstream(store) << garbage;
  expectOutcomes({{{"phone", "reset", "--data-dir", "{dir}/data"},
                   0,
                   kAnything,
                   HasSubstr("it is kept as " + store + ".damaged-2 and")}});
}

// A records store that is there but no longer holds what the widgets show of it (its rows removed by hand,
// or an older copy of it put back in its place) is not published over them either: every phone command
// refuses with one line and the way back, a widget tap on top changes nothing of that, and the snapshot
// keeps its items until the user chooses a reset.
TEST_F(CommandLineTest, ARecordsStoreEmptiedBehindThePhonesBackIsNeverPublishedOverTheWidgets) {
  const std::string store =
      (dir_ / "data/phone/Containers/app.pellory/Library/Application Support/Pellory.sqlite").string();
  auto removeRowsByHand = [&] {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "DELETE FROM TaskEntity; DELETE FROM GoalEntity", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  };
  auto putBackTheEmptyCopy = [&] {
    for (const char* suffix : {"-wal", "-shm"}) std::filesystem::remove(store + suffix);
    std::filesystem::copy_file(dir_ / "empty-copy.sqlite", store,
                               std::filesystem::copy_options::overwrite_existing);
  };
  const Matcher<std::string> refused = HasSubstr(
      "pellory: the phone's records store " + store +
      " no longer holds 1 task and 1 goal that the widget snapshot shows (rows were removed from it, or an "
      "older copy was put in its place); restore the file, or run `" PELLORY_BINARY
      " phone reset --from-snapshot --data-dir " +
      (dir_ / "data").string() + "`");
  const Matcher<std::string> bothItems =
      AllOf(HasSubstr(R"("title":"Buy milk")"), HasSubstr(R"("title":"Read")"));
  expectOutcomes({{{"phone", "list", "--data-dir", "{dir}/data"}, 0, kAnything, kNothing}});
  std::filesystem::copy_file(store, dir_ / "empty-copy.sqlite");
  for (const auto& [name, emptyTheStore] : std::vector<std::pair<std::string, std::function<void()>>>{
           {"rows removed", removeRowsByHand}, {"older copy", putBackTheEmptyCopy}}) {
    SCOPED_TRACE(name);
    const std::string task = added({"task", "Buy milk"});
    ASSERT_FALSE(added({"goal", "Read"}).empty());
    emptyTheStore();
    expectOutcomes({
        {{"phone", "list", "--data-dir", "{dir}/data"}, 1, kNothing, refused},
        {{"phone", "add", "task", "Call mom", "--data-dir", "{dir}/data"}, 1, kNothing, refused},
        {{"widget", "perform", "UpdateTaskIntent", "--id", task, "--data-dir", "{dir}/data"},
         0,
         kAnything,
         kAnything},
        {{"phone", "tick", task, "--data-dir", "{dir}/data"}, 1, kNothing, refused},
        {{"snapshot", "get", "--data-dir", "{dir}/data"}, 0, bothItems, kNothing},
        {{"phone", "reset", "--from-snapshot", "--data-dir", "{dir}/data"}, 0, bothItems, kNothing},
        {{"phone", "list", "--data-dir", "{dir}/data"}, 0, bothItems, kNothing},
        {{"phone", "reset", "--data-dir", "{dir}/data"},
         0,
         StartsWith(R"({"tasks":[],"goals":[])"),
         kNothing},
    });
  }
}

// The phone's widget host is a program of its own beside pellory: the view verbs hand it their options,
// and what it prints, writes and exits with is theirs.
TEST_F(CommandLineTest, WidgetViewVerbsRunInTheWidgetHostsOwnProgram) {
  const std::vector<std::string> widget = {"--kind",      "PelloryWidget", "--family",
                                           "systemSmall", "--data-dir",    "{dir}/data"};
  auto verb = [&widget](std::vector<std::string> words) {
    words.insert(words.begin(), "widget");
    words.insert(words.end(), widget.begin(), widget.end());
    return words;
  };
  expectOutcomes({
      {verb({"render", "--out", "{dir}/w.png", "--scale", "1"}), 0, HasSubstr(R"("pixels":[170.0,170.0]})"),
       kNothing},
      {verb({"tree", "-o", "{dir}/tree.json"}), 0, Not(HasSubstr("frame")), kNothing},
      {verb({"tap", "--at", "-5,-5"}), 1, kNothing, HasSubstr("nothing is tappable at -5,-5")},
  });
  EXPECT_TRUE(std::filesystem::exists(dir_ / "w.png"));
  EXPECT_THAT(fileContent(dir_ / "tree.json"), HasSubstr("frame"));
}

// `phone list` only reads: a widget tap not taken over yet shows in what it prints, and the stored
// snapshot stays marked for the next change to take over.
TEST_F(CommandLineTest, PhoneListShowsAPendingTapAndPublishesNothing) {
  const std::string id = added({"task", "Buy milk"});
  ASSERT_FALSE(id.empty());
  expectOutcomes({
      {{"widget", "perform", "UpdateTaskIntent", "--id", id, "--data-dir", "{dir}/data"},
       0,
       kAnything,
       kAnything},
      {{"phone", "list", "--data-dir", "{dir}/data"}, 0, HasSubstr(R"("isDone":true)"), kNothing},
      {{"snapshot", "get", "--data-dir", "{dir}/data"},
       0,
       HasSubstr(R"("needUpdateCoredata":true)"),
       kNothing},
  });
}

// --day names a goal's day; a task given with it is left alone instead of being flipped as if the day
// did not matter.
TEST_F(CommandLineTest, TickWithADayFlipsOnlyAGoal) {
  const std::string id = added({"task", "Milk"});
  ASSERT_FALSE(id.empty());
  expectOutcomes({
      {{"phone", "tick", id, "--day", "tomorrow", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("(--day is for goals)")},
      {{"phone", "list", "--data-dir", "{dir}/data"}, 0, HasSubstr(R"("isDone":false)"), kNothing},
      {{"phone", "tick", id, "--data-dir", "{dir}/data"}, 0, HasSubstr(R"("isDone":true)"), kNothing},
  });
}

// An output file that cannot be written fails the command before it changes anything: a tick reported
// as failed but stored would be flipped back by the retry.
TEST_F(CommandLineTest, AnUnwritableOutputFileFailsTheCommandBeforeItChangesAnything) {
  const std::string id = added({"goal", "Read"});
  ASSERT_FALSE(id.empty());
  const std::string stored = run({"snapshot", "get", "--data-dir", "{dir}/data"}).out;
  const Matcher<std::string> namesTheFile = AllOf(HasSubstr("--output"), HasSubstr("missing/out.json"));
  expectOutcomes({
      {{"phone", "tick", id, "-o", "{dir}/missing/out.json", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       namesTheFile},
      {{"widget", "perform", "UpdateGoalIntent", "--id", id, "-o", "{dir}/missing/out.json", "--data-dir",
        "{dir}/data"},
       1,
       kAnything,
       namesTheFile},
      {{"phone", "add", "task", "Call mom", "-o", "{dir}", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("--output")},
      // No file can be made in /proc, not even by root: the tap is refused before it is stored.
      {{"widget", "tap", "--kind", "PelloryWidget", "--family", "systemSmall", "--at", "85,130",
        "--draw-after", "/proc", "--data-dir", "{dir}/data"},
       1,
       kAnything,
       AllOf(HasSubstr("--draw-after"), HasSubstr("cannot write into /proc"))},
      {{"snapshot", "get", "--data-dir", "{dir}/data"}, 0, Eq(stored), kNothing},
  });
}

// A cache the complications cannot read is no empty day: the host says so with one line, as the phone's
// widget host does; the samples of a placeholder and a preview read nothing and still show.
TEST_F(CommandLineTest, UnreadableSnapshotsFailTheWidgetHostsInsteadOfShowingAnEmptyDay) {
  const std::string watchSuite =
      (dir_ / "data/watch/AppGroups/group.app.pellory.shared/values.sqlite").string();
  expectOutcomes({
      {{"snapshot", "put", "{dir}/good.json", "--device", "watch", "--as-text", "--data-dir", "{dir}/data"},
       0,
       kAnything,
       kNothing},
      {{"snapshot", "put", "{dir}/good.json", "--as-text", "--data-dir", "{dir}/data"},
       0,
       kAnything,
       kNothing},
      {{"watch-widget", "request", "timeline", "--family", "accessoryInline", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr(
           "cannot read the watch's snapshot: the stored snapshot does not read: it is text, not data")},
      {{"watch-widget", "tree", "--family", "accessoryCircular", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("cannot read the watch's snapshot")},
      {{"watch-widget", "request", "placeholder", "--family", "accessoryInline", "--data-dir", "{dir}/data"},
       0,
       kAnything,
       kNothing},
      {{"watch-widget", "request", "snapshot", "--preview", "--family", "accessoryInline", "--data-dir",
        "{dir}/data"},
       0,
       HasSubstr("Limit Caffeine"),
       kNothing},
      {{"widget", "tree", "--kind", "PelloryWidget", "--family", "systemSmall", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("cannot read the widget snapshot")},
  });
  std::ofstream(watchSuite, std::ios::trunc) << std::string(4096, 'x');
  expectOutcomes({
      {{"watch-widget", "render", "--family", "accessoryRectangular", "--out", "{dir}/r.png", "--data-dir",
        "{dir}/data"},
       1,
       kNothing,
       HasSubstr("cannot read the watch's snapshot")},
  });
  EXPECT_FALSE(std::filesystem::exists(dir_ / "r.png"));
}

// Each command the demo shows, pasted into a shell as it stands, runs as that command: the program is
// found, every argument arrives whole (the AI request's sentence is one), and none is misuse (exit 2).
// The phone's server is not running any more, so the watch's requests fail as they would without it.
TEST_F(CommandLineTest, TheCommandsTheDemoPrintsRunAsPrinted) {
  const Outcome demo = run({"demo", "--out", "{dir}/demo", "--now", "2025-03-05T12:00:00Z"});
  ASSERT_EQ(demo.status, 0) << demo.err;
  std::vector<std::string> shown;
  std::istringstream lines(demo.err);
  for (std::string line; std::getline(lines, line);) {
    // The demo's own commands (it also shows the others it runs, such as the speech synthesiser).
    if (const auto at = line.find("$ " + std::string(PELLORY_BINARY) + " "); at != std::string::npos) {
      shown.push_back(line.substr(at + 2));
    }
  }
  ASSERT_GE(shown.size(), 6u) << demo.err;
  bool sawTheSentence = false;
  for (std::string line : shown) {
    const bool background = line.ends_with(" &");
    if (background) line = line.substr(0, line.size() - 2) + " --help";  // a server would not end
    const Outcome words = runInBash("printf '%s\\n' " + line);
    EXPECT_THAT(words.out, StartsWith(std::string(PELLORY_BINARY) + "\n")) << line;  // the program whole
    sawTheSentence |= words.out.find("\nbuy milk tomorrow and meditate every day\n") != std::string::npos;
    const Outcome ran = runInBash(line);
    EXPECT_NE(ran.status, 2) << line << "\n" << ran.err;
    EXPECT_THAT(ran.err, Not(HasSubstr("see --help"))) << line;
    if (background) {
      EXPECT_EQ(ran.status, 0) << line;
    }
  }
  EXPECT_TRUE(sawTheSentence) << demo.err;
}

TEST_F(CommandLineTest, WatchComplicationsReadTheWatchsCacheNotThePhonesSnapshot) {
  const std::string now = "2025-03-05T12:00:00Z";
  expectOutcomes({
      {{"snapshot", "put", "{dir}/good.json", "--data-dir", "{dir}/data"}, 0, kAnything, kNothing},
      {{"watch-widget", "request", "timeline", "--family", "accessoryInline", "--data-dir", "{dir}/data",
        "--now", now},
       0,
       Eq(R"({"entries":[{"date":"2025-03-05T12:00:00Z","sharable":{"tasks":[],"goals":[],"needUpdateCoredata":false,"settings":{"completedToBottom":true,"hideCompleted":false}}}],"policy":"atEnd"})"
          "\n"),
       kNothing},
      {{"snapshot", "put", "{dir}/good.json", "--device", "watch", "--data-dir", "{dir}/data"},
       0,
       kAnything,
       kNothing},
      {{"watch-widget", "request", "snapshot", "--family", "accessoryCorner", "--data-dir", "{dir}/data",
        "--now", now},
       0,
       AllOf(HasSubstr(R"("title":"Buy milk")"), Not(HasSubstr("policy"))),
       kNothing},
      {{"watch-widget", "request", "snapshot", "--preview", "--family", "accessoryCorner", "--data-dir",
        "{dir}/data", "--now", now},
       0,
       AllOf(HasSubstr(R"("title":"Limit Caffeine")"), HasSubstr(R"("doneDays":{"2025-03-05":true})")),
       kNothing},
      {{"watch-widget", "tree", "--family", "accessoryInline", "--data-dir", "{dir}/data", "--now", now},
       0,
       HasSubstr(R"("text":"1 / 2")"),
       kNothing},
      // An empty day speaks the user's language: the locale's, unless the languages say otherwise.
      {{"watch-widget", "tree", "--family", "accessoryRectangular", "--data-dir", "{dir}/data", "--now",
        "2025-03-09T12:00:00Z", "--locale", "de_DE"},
       0,
       HasSubstr(R"("text":"Heute gibt es keine aktiven Ziele")"),
       kNothing},
      {{"watch-widget", "tree", "--family", "accessoryRectangular", "--data-dir", "{dir}/data", "--now",
        "2025-03-09T12:00:00Z", "--locale", "de_DE", "--languages", "ar,de"},
       0,
       HasSubstr("\"text\":\"\u0644\u0627 \u062A\u0648\u062C\u062F"),
       kNothing},
      {{"watch-widget", "render", "--family", "accessoryRectangular", "--out", "{dir}/rectangular.png",
        "--data-dir", "{dir}/data", "--now", now},
       0,
       Eq(R"({"out":")" + (dir_ / "rectangular.png").string() + R"(","pixels":[368.0,161.0]})" + "\n"),
       kNothing},
      {{"watch-widget", "render", "--family", "accessoryCircular", "--out", "{dir}/circular.jpg",
        "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("neither a .png nor an .svg")},
      {{"watch-widget", "tree", "--family", "systemSmall", "--data-dir", "{dir}/data"},
       1,
       kNothing,
       HasSubstr("it offers accessoryCircular, accessoryRectangular, accessoryInline, accessoryCorner")},
  });
  EXPECT_TRUE(fileContent(dir_ / "rectangular.png").starts_with("\x89PNG"));
}

// Standard output is for programs: every command prints one JSON document there, or a JSON document a
// line where its help says so, and nothing else (the extension's console line goes to stderr), so that
// `pellory … | jq .` works. Each command's stdout is piped through a JSON parser, as a user would.
TEST_F(CommandLineTest, EveryCommandPrintsOnlyJsonOnStdout) {
  enum class Printed { Document, Lines, Nothing };
  const std::string now = "--now=2025-03-05T12:00:00Z";
  const std::string task = added({"task", "Call mom"}), goal = added({"goal", "Read"});
  ASSERT_FALSE(task.empty() || goal.empty());
  write("script.txt", "render " + (dir_ / "watch.png").string() + "\nswipe left\nwait 1\nquit\n");
  const std::vector<std::string> phoneWidget = {"--kind", "PelloryWidget", "--family", "systemMedium"};
  auto with = [&](std::vector<std::string> words, const std::vector<std::string>& more = {}) {
    words.insert(words.end(), more.begin(), more.end());
    words.insert(words.end(), {"--data-dir", "{dir}/data", now});
    return words;
  };
  const struct {
    std::vector<std::string> arguments;
    int status;
    Printed printed;
  } cases[] = {
      {{"snapshot", "check", "{dir}/good.json"}, 0, Printed::Document},
      {{"snapshot", "normalize", "{dir}/good.json"}, 0, Printed::Document},
      {{"snapshot", "put", "{dir}/good.json", "--data-dir", "{dir}/data"}, 0, Printed::Document},
      {{"snapshot", "put", "{dir}/good.json", "--device", "watch", "--data-dir", "{dir}/data"},
       0,
       Printed::Document},
      {{"snapshot", "get", "--data-dir", "{dir}/data"}, 0, Printed::Document},
      {{"day", "--snapshot", "{dir}/good.json", now}, 0, Printed::Document},
      {with({"widget", "request", "timeline"}, phoneWidget), 0, Printed::Document},
      {with({"widget", "perform", "UpdateGoalIntent", "--id", "g1"}), 0, Printed::Document},
      {with({"widget", "render", "--out", "{dir}/w.png"}, phoneWidget), 0, Printed::Document},
      {with({"widget", "tree"}, phoneWidget), 0, Printed::Document},
      {with({"widget", "view"}, phoneWidget), 0, Printed::Document},
      {with({"widget", "tap", "--at", "93,120"}, phoneWidget), 0, Printed::Document},  // g1's circle
      {with({"widget", "views", "--widget", "PelloryWidget:systemSmall", "--widget",
             "PelloryWidget-multiline:systemLarge"}),
       0, Printed::Lines},
      {with({"widget", "draw", "--widget", "PelloryWidget:systemSmall", "--widget",
             "PelloryWidget:accessoryCircular", "--out-dir", "{dir}"}),
       0, Printed::Lines},
      {with({"widget", "run-action", "UpdateGoalIntent coreDataObjectID=g1"}), 0, Printed::Nothing},
      {with({"watch-widget", "request", "timeline", "--family", "accessoryInline"}), 0, Printed::Document},
      {with({"watch-widget", "render", "--family", "accessoryCircular", "--out", "{dir}/c.png"}), 0,
       Printed::Document},
      {with({"watch-widget", "tree", "--family", "accessoryRectangular"}), 0, Printed::Document},
      {with({"watch-widget", "view", "--family", "accessoryCorner"}), 0, Printed::Document},
      {with({"watch-widget", "views", "--family", "accessoryCircular", "--family", "accessoryInline"}), 0,
       Printed::Lines},
      {with({"watch-widget", "draw", "--family", "accessoryCircular", "--out-dir", "{dir}"}), 0,
       Printed::Lines},
      // The phone publishes its own records over the snapshot put above.
      {with({"phone", "list"}), 0, Printed::Document},
      {with({"phone", "add", "task", "Buy bread", "--day", "tomorrow"}), 0, Printed::Document},
      {with({"phone", "tick", task}), 0, Printed::Document},
      {{"link", "status", "--wait", "0.1", "--data-dir", "{dir}/data"}, 0, Printed::Document},
      {{"link", "send-action", "toggleTask", "--object-id", task, "--wait", "0.1", "--data-dir",
        "{dir}/data"},
       0,
       Printed::Document},
      {with({"watch", "run", "--script", "{dir}/script.txt", "--virtual-time"}), 0, Printed::Lines},
      {with({"phone", "reset", "--from-snapshot"}), 0, Printed::Document},
      {{"demo", "--out", "{dir}/demo", now}, 0, Printed::Document},
      // A command that fails prints nothing on stdout.
      {with({"widget", "tap", "--at", "-5,-5"}, phoneWidget), 1, Printed::Nothing},
      {{"link", "request-sharable", "--wait", "0.1", "--data-dir", "{dir}/elsewhere"}, 1, Printed::Nothing},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words = c.arguments;
    for (std::string& word : words) {
      if (auto at = word.find("{dir}"); at != std::string::npos) word.replace(at, 5, dir_.string());
    }
    words.insert(words.begin(), PELLORY_BINARY);
    std::string command;
    for (const std::string& word : words) command += " '" + word + "'";
    const char* parser = c.printed == Printed::Document ? "python3 -m json.tool"
                         : c.printed == Printed::Lines  ? "python3 -m json.tool --json-lines"
                                                        : "wc -c";
    // The command's status and the parser's, then what the parser printed.
    const Outcome piped = runInBash(command + " | " + parser + "; echo \"${PIPESTATUS[*]}\"");
    std::istringstream lines(piped.out);
    std::vector<std::string> printed;
    for (std::string line; std::getline(lines, line);) printed.push_back(line);
    ASSERT_FALSE(printed.empty()) << command << "\n" << piped.err;
    EXPECT_EQ(printed.back(), std::to_string(c.status) + " 0") << command << "\n" << piped.err;
    if (c.printed == Printed::Nothing) {
      EXPECT_EQ(printed.front(), "0") << command << ": stdout was not empty";
    }
  }
}

// The bash completion script comes from the command tree of every program pellory becomes: it completes
// commands at each level, options after a command's words, and leaves an option's value to file names.
TEST_F(CommandLineTest, TheBashCompletionCompletesEveryProgramsCommandsAndOptions) {
  const Outcome script = run({"--completion", "bash"});
  ASSERT_EQ(script.status, 0) << script.err;
  write("completion.bash", script.out);
  const struct {
    std::string typed;  // the words before the one being completed, and that word's beginning
    std::string offered;
  } cases[] = {
      {"pellory ph", "phone"},
      {"pellory phone add t", "task"},
      {"pellory phone a", "add"},
      {"pellory watch-widget d", "draw"},
      {"pellory --data-dir x link s", "send-action status"},
      {"pellory widget render --ki", "--kind"},
      {"pellory phone serve --ai", "--ai-answer"},
      {"pellory --v", "--version"},
      {"pellory phone serve --data-dir ", ""},
      {"pellory snapshot check ", ""},
  };
  for (const auto& [typed, offered] : cases) {
    const Outcome completed =
        runInBash("source '" + (dir_ / "completion.bash").string() + "'; line='" + typed +
                  "'; read -ra COMP_WORDS <<<\"$line\"; "
                  "[[ $line == *' ' ]] && COMP_WORDS+=(''); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                  "_pellory; echo \"${COMPREPLY[*]}\"");
    EXPECT_EQ(completed.out, offered + "\n") << typed << "\n" << completed.err;
  }
}

}  // namespace
