#include "cli/shell_words.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pellory::cli {
namespace {

// The words bash reads from the line, each ended by a NUL.
std::string wordsBashReads(const std::string& line) {
  const std::string command = "bash -c 'printf \"%s\\\\0\" " + [&] {
    std::string escaped;
    for (char c : line) escaped += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return escaped;
  }() + "'";
  std::string words;
  FILE* pipe = ::popen(command.c_str(), "r");
  for (int c; pipe != nullptr && (c = std::fgetc(pipe)) != EOF;) words += char(c);
  if (pipe != nullptr) ::pclose(pipe);
  return words;
}

TEST(ShellWords, QuotesOnlyWhatAShellWouldSplitOrExpandAndReadsBackTheSameWords) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"pellory", "link", "status", "--data-dir", "/tmp/demo-1/x.y"},
       "pellory link status --data-dir /tmp/demo-1/x.y"},
      {{"ai-generate", "buy milk tomorrow and meditate every day"},
       "ai-generate 'buy milk tomorrow and meditate every day'"},
      {{"--now", "2025-03-05T09:30:00+01:00"}, "--now 2025-03-05T09:30:00+01:00"},
      {{"it's", "$HOME", "*", "a;b", "`x`", ""}, "'it'\\''s' '$HOME' '*' 'a;b' '`x`' ''"},
      {{"Grüße"}, "'Grüße'"},
  };
  for (const auto& [words, line] : cases) {
    EXPECT_EQ(shellWords(words), line);
    std::string expected;
    for (const std::string& word : words) expected += word + '\0';
    EXPECT_EQ(wordsBashReads(shellWords(words)), expected) << line;
  }
}

}  // namespace
}  // namespace pellory::cli
