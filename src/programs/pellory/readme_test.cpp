// The README read as a new user reads it: its quick start runs as written (against this build, installed
// into a temporary prefix, with a temporary home), every command it names exists, every command that exists
// is in its reference, and every widget family it names is one a widget offers.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"

namespace pellory::cli {
namespace {

struct Ran {
  int status = -1;
  std::string out;
};

// Runs the line with bash in a clean environment: HOME and the data folder in `home`, PATH with
// `home/.local/bin` first, standard error joined to the output. A line still running after base::kRunBound
// is ended by `timeout`, and the output says so.
Ran runInBash(const std::string& line, const std::filesystem::path& home) {
  constexpr auto kBound = std::chrono::duration_cast<std::chrono::seconds>(base::kRunBound);
  std::string quoted;
  for (char c : line) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  // A sanitizer build keeps its leak report settings.
  const char* leaks = std::getenv("LSAN_OPTIONS");
  const std::string command = "cd '" + home.string() + "' && env -i HOME='" + home.string() + "' PATH='" +
                              (home / ".local/bin").string() +
                              ":/usr/local/bin:/usr/bin:/bin' LSAN_OPTIONS='" + (leaks ? leaks : "") +
                              "' LANG=C.UTF-8 TZ=UTC timeout --kill-after=2 " +
                              std::to_string(kBound.count()) + " bash -c '" + quoted + "' 2>&1";
  Ran ran;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return ran;
  for (int c; (c = std::fgetc(pipe)) != EOF;) ran.out += char(c);
  const int status = ::pclose(pipe);
  ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  constexpr int kTimedOut = 124;  // timeout's status for a command it ended
  if (ran.status == kTimedOut) ran.out += "\nthe line did not end within " + base::describeBound(kBound);
  return ran;
}

std::string readme() {
  std::ifstream in(std::filesystem::path(PELLORY_SOURCE_DIR) / "README.md");
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The lines of the README's block between `<!-- NAME -->` and `<!-- /NAME -->` that are code (indented by
// four spaces), without the indent and without a trailing comment ("  # …").
std::vector<std::string> codeLinesOfBlock(const std::string& text, const std::string& name) {
  const std::string open = "<!-- " + name + " -->", close = "<!-- /" + name + " -->";
  const auto begin = text.find(open), end = text.find(close);
  if (begin == std::string::npos || end == std::string::npos || end < begin) return {};
  std::istringstream block(text.substr(begin + open.size(), end - begin - open.size()));
  std::vector<std::string> lines;
  for (std::string line; std::getline(block, line);) {
    if (!line.starts_with("    ") || line.find_first_not_of(' ') == std::string::npos) continue;
    line = line.substr(4);
    if (const auto comment = line.find("  # "); comment != std::string::npos) line.erase(comment);
    line.erase(line.find_last_not_of(' ') + 1);
    lines.push_back(line);
  }
  return lines;
}

// The command tree as `pellory … --help` prints it: each command's path ("widget render") and whether it
// has commands of its own.
std::map<std::string, bool> commandTree(const std::filesystem::path& home) {
  std::map<std::string, bool> tree;
  std::vector<std::string> pending = {""};
  while (!pending.empty()) {
    const std::string path = pending.back();
    pending.pop_back();
    const Ran help = runInBash("'" + std::string(PELLORY_BINARY) + "' " + path + " --help", home);
    EXPECT_EQ(help.status, 0) << path << ": " << help.out;
    std::istringstream lines(help.out);
    bool inCommands = false, hasCommands = false;
    for (std::string line; std::getline(lines, line);) {
      if (line == "Subcommands:") {
        inCommands = true;
        continue;
      }
      if (!inCommands) continue;
      if (!line.starts_with("  ")) break;
      std::istringstream words(line);
      std::string name;
      words >> name;
      hasCommands = true;
      pending.push_back(path.empty() ? name : path + " " + name);
    }
    if (!path.empty()) tree[path] = hasCommands;
  }
  return tree;
}

// Every command the README names: "pellory" followed by lowercase words, in code lines and in `…`.
std::set<std::string> commandsNamed(const std::string& text) {
  std::set<std::string> named;
  const std::regex mention(R"((?:^ {4,}(?:\$ )?|`)pellory((?: [a-z][a-z0-9-]*)+))");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    for (std::sregex_iterator it(line.begin(), line.end(), mention), end; it != end; ++it) {
      named.insert((*it)[1].str().substr(1));
    }
  }
  return named;
}

// The install rule scripts/install.sh runs, into $HOME/.local, for this build.
std::string installCommand() {
  return "'" + std::string(PELLORY_CMAKE) + "' --install '" + std::string(PELLORY_BUILD_DIR) +
         "' --prefix \"$HOME/.local\" >/dev/null";
}

// The file of a line's `-o FILE` (in [1]), or no match.
std::smatch outputFileOf(const std::string& line) {
  static const std::regex output(R"( (?:-o|--output) ([^ ]+))");
  std::smatch found;
  std::regex_search(line, found, output);
  return found;
}

class ReadmeTest : public ::testing::Test {
 protected:
  base::TestFolder home;
  const std::string text = readme();
};

TEST_F(ReadmeTest, NamesOnlyCommandsThatExistAndEveryOneThatDoes) {
  const std::map<std::string, bool> tree = commandTree(home.path());
  ASSERT_TRUE(tree.contains("widget render")) << "the help output did not read as a command tree";
  for (const std::string& mention : commandsNamed(text)) {
    // The longest prefix of the mention that is a command must be one without commands of its own (the
    // rest of the words are its arguments), or the whole mention.
    std::istringstream words(mention);
    std::string path, word, longest;
    while (words >> word) {
      path += (path.empty() ? "" : " ") + word;
      if (tree.contains(path))
        longest = path;
      else
        break;
    }
    EXPECT_FALSE(longest.empty()) << "the README names `pellory " << mention << "`, which does not exist";
    if (!longest.empty() && longest != mention) {
      EXPECT_FALSE(tree.at(longest)) << "the README names `pellory " << mention << "`: `" << longest
                                     << "` has no command " << mention.substr(longest.size() + 1);
    }
  }
  std::set<std::string> inReference;
  for (const std::string& line : codeLinesOfBlock(text, "command-reference")) {
    if (line.starts_with("pellory ")) inReference.insert(line.substr(8));
  }
  for (const auto& [path, hasCommands] : tree) {
    if (hasCommands) continue;
    const bool listed = std::any_of(inReference.begin(), inReference.end(), [&](const std::string& line) {
      return line == path || line.starts_with(path + " ");
    });
    EXPECT_TRUE(listed) << "`pellory " << path << "` is missing from the README's command reference";
  }
}

// Every help names the command as the user typed it (`pellory phone serve`, not the program it became),
// and each option's value by what it is (`--data-dir DIR`, `--wait SECONDS`), never by the parser's type or
// its checks (`DIR:DIR`, `N:a whole number …`, `TEXT:{light,dark}`, `REQUIRED`).
TEST_F(ReadmeTest, EveryHelpNamesTheCommandAsTypedAndItsValuesInTheUsersWords) {
  const std::regex parserWords(
      R"(\b(TEXT|INT|UINT|FLOAT|NUMBER|BOOLEAN|REQUIRED)\b|\{|:[a-z]| [A-Z_,.]+:[A-Z_]+:)");
  std::map<std::string, bool> tree = commandTree(home.path());
  tree[""] = true;
  for (const auto& [path, hasCommands] : tree) {
    const Ran help = runInBash("'" + std::string(PELLORY_BINARY) + "' " + path + " --help", home.path());
    EXPECT_THAT(help.out, ::testing::HasSubstr("Usage: pellory" + (path.empty() ? "" : " " + path) + " "))
        << path;
    std::istringstream lines(help.out);
    for (std::string line; std::getline(lines, line);) {
      if (!line.starts_with("  ")) continue;  // headings, usage and descriptions of commands
      // What follows the option's or positional's name, without the description.
      const std::size_t name = line.find(' ', 2);
      const std::string value = line.substr(name, line.find("   ", name) - name);
      EXPECT_FALSE(std::regex_search(value, parserWords)) << "pellory " << path << " --help: " << line;
    }
  }
}

TEST_F(ReadmeTest, NamesOnlyWidgetFamiliesThatAWidgetOffers) {
  const std::regex family(R"(\b(?:system|accessory)[A-Z][A-Za-z]*\b)");
  std::set<std::string> families;
  for (std::sregex_iterator it(text.begin(), text.end(), family), end; it != end; ++it)
    families.insert(it->str());
  ASSERT_FALSE(families.empty());
  const std::string program = "'" + std::string(PELLORY_BINARY) + "' ";
  for (const std::string& name : families) {
    const bool offered =
        runInBash(program + "widget request placeholder --kind PelloryWidget --family " + name, home.path())
                .status == 0 ||
        runInBash(program + "widget request placeholder --kind PelloryWidget-multiline --family " + name,
                  home.path())
                .status == 0 ||
        runInBash(program + "watch-widget request placeholder --family " + name, home.path()).status == 0;
    EXPECT_TRUE(offered) << "the README names the family " << name << ", which no widget offers";
  }
}

// The quick start as written, but for the two lines that set up the machine and build: the packages are
// there already, and this build is installed with the install rule the script uses.
TEST_F(ReadmeTest, QuickStartRunsAsWritten) {
  const std::vector<std::string> lines = codeLinesOfBlock(text, "quick-start");
  ASSERT_GE(lines.size(), 4u) << "no quick start between <!-- quick-start --> and <!-- /quick-start -->";
  for (const std::string& line : lines) {
    if (line.find("scripts/install-deps.sh") != std::string::npos || line.starts_with("git clone") ||
        line.starts_with("cd ")) {
      continue;
    }
    std::string command = line;
    if (line.find("scripts/install.sh") != std::string::npos) {
      command = installCommand();
    } else if (const std::smatch file = outputFileOf(line); !file.empty()) {
      // The JSON went to the file: that is what must read as JSON.
      command = line + " && python3 -m json.tool " + file[1].str() + " >/dev/null";
    } else if (line.starts_with("pellory ") && !line.ends_with("&")) {
      // Standard output holds JSON alone, as a script that pipes it relies on.
      command = "set -o pipefail; " + line + " | python3 -m json.tool >/dev/null";
    }
    const Ran ran = runInBash(command, home.path());
    EXPECT_EQ(ran.status, 0) << line << "\n" << ran.out;
    if (ran.status != 0) break;
  }
}

// A server the README starts in the background is a job of the user's shell, which `kill %1` (or `fg` and
// Ctrl-C) stops: never one started in a subshell, `(pellory phone serve &)`, which no job control reaches.
// The watch app's example runs as written, and leaves no server behind.
TEST_F(ReadmeTest, ServersTheReadmeStartsAreJobsTheUserCanStop) {
  const std::regex detached(R"(\([^()]*\bpellory\b[^()]*&\s*\))");
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("    ")) {
      EXPECT_FALSE(std::regex_search(line, detached)) << line;
    }
  }
  std::string script;
  for (const std::string& line : codeLinesOfBlock(text, "watch-run")) script += line + "\n";
  ASSERT_NE(script.find("kill %1"), std::string::npos) << script;
  ASSERT_EQ(runInBash(installCommand(), home.path()).status, 0);
  const Ran ran = runInBash(script + "wait", home.path());
  EXPECT_EQ(ran.status, 0) << ran.out;
  const std::filesystem::path lock = home.path() / ".local/share/pellory/devices/phone/serve.lock";
  ASSERT_TRUE(std::filesystem::exists(lock));
  EXPECT_EQ(runInBash("flock -n '" + lock.string() + "' true", home.path()).status, 0) << "a server is left";
}

// scripts/install.sh installs the programs stripped, their resources and the bash completion, and lists
// every file it installed; scripts/uninstall.sh removes exactly those, and leaves what else is there (the
// devices the commands stored, the user's own programs) as it was.
TEST_F(ReadmeTest, UninstallRemovesExactlyWhatInstallInstalled) {
  const std::filesystem::path prefix = home.path() / ".local";
  const std::string scripts = std::string(PELLORY_SOURCE_DIR) + "/scripts/";
  const Ran installed =
      runInBash("PELLORY_INSTALL_FROM='" PELLORY_BUILD_DIR "' bash '" + scripts + "install.sh'", home.path());
  ASSERT_EQ(installed.status, 0) << installed.out;
  std::ifstream in(prefix / "share/pellory/installed-files.txt");
  std::set<std::string> listed;
  for (std::string line; std::getline(in, line);) listed.insert(line);
  for (const char* file :
       {"bin/pellory", "bin/pellory-phone", "share/bash-completion/completions/pellory",
        "share/pellory/resources/samples/week.json", "share/pellory/installed-files.txt"}) {
    EXPECT_TRUE(listed.contains((prefix / file).string())) << file;
  }
  for (const std::string& file : listed) EXPECT_TRUE(std::filesystem::exists(file)) << file;
  EXPECT_EQ(
      runInBash("readelf -S '" + (prefix / "bin/pellory").string() + "' | grep -c debug_info", home.path())
          .out,
      "0\n")
      << "not stripped";
  const Ran stored = runInBash("pellory phone add task Kept && touch .local/bin/mine", home.path());
  ASSERT_EQ(stored.status, 0) << stored.out;
  const Ran removed = runInBash("bash '" + scripts + "uninstall.sh' \"$HOME/.local\"", home.path());
  EXPECT_EQ(removed.status, 0) << removed.out;
  for (const std::string& file : listed) EXPECT_FALSE(std::filesystem::exists(file)) << file;
  EXPECT_FALSE(std::filesystem::exists(prefix / "share/pellory/resources"));
  EXPECT_TRUE(std::filesystem::exists(prefix / "bin/mine"));
  EXPECT_TRUE(std::filesystem::exists(prefix / "share/pellory/devices/phone"));
}

// An installed pellory reads its resources from its prefix and nowhere else: with them gone it says which
// folder it misses, and never draws from the source tree it was built from.
TEST_F(ReadmeTest, AnInstalledPelloryNeverFallsBackToTheSourceTree) {
  ASSERT_EQ(runInBash(installCommand(), home.path()).status, 0);
  const std::string draw =
      "pellory widget render --kind PelloryWidget --family systemSmall --out w.png --now "
      "2025-03-05T09:30:00Z";
  EXPECT_EQ(runInBash(draw, home.path()).status, 0);
  std::filesystem::remove_all(home.path() / ".local/share/pellory/resources");
  const Ran missing = runInBash(draw, home.path());
  EXPECT_EQ(missing.status, 1) << missing.out;
  EXPECT_THAT(missing.out, ::testing::HasSubstr((home.path() / ".local/share/pellory/resources").string()));
  EXPECT_THAT(missing.out, ::testing::Not(::testing::HasSubstr(PELLORY_SOURCE_DIR)));
}

}  // namespace
}  // namespace pellory::cli
