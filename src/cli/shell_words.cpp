#include "cli/shell_words.h"

#include <algorithm>
#include <cctype>

namespace pellory::cli {
namespace {

bool needsNoQuotes(const std::string& word) {
  return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) {
    return std::isalnum(c) || std::string_view("@%+=:,./_-").find(char(c)) != std::string_view::npos;
  });
}

std::string quoted(const std::string& word) {
  if (needsNoQuotes(word)) return word;
  std::string text = "'";
  for (char c : word) text += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return text + "'";
}

}  // namespace

std::string shellWords(const std::vector<std::string>& words) {
  std::string line;
  for (const std::string& word : words) line += (line.empty() ? "" : " ") + quoted(word);
  return line;
}

}  // namespace pellory::cli
