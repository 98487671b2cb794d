#include "cli/users_words.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>
#include <string>
#include <string_view>

namespace pellory::cli {
namespace {

// The names the parser gives a value it knows only by its C++ type.
constexpr std::array<std::string_view, 8> kGenericTypeNames = {"TEXT",   "INT",     "UINT", "FLOAT",
                                                               "NUMBER", "BOOLEAN", "ENUM", "CHAR"};

class UsersWordsFormatter : public CLI::Formatter {
 public:
  std::string make_option_opts(const CLI::Option* option) const override {
    if (!option->get_option_text().empty()) return " " + option->get_option_text();
    // A positional names itself; a flag takes no value.
    if (option->get_positional() || option->get_expected_max() == 0) return "";
    std::string value = option->get_type_name();
    if (std::find(kGenericTypeNames.begin(), kGenericTypeNames.end(), value) != kGenericTypeNames.end()) {
      value = option->get_lnames().empty() ? "VALUE" : option->get_lnames().front();
      std::replace(value.begin(), value.end(), '-', '_');
      for (char& c : value) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return " " + value + (option->get_required() ? " (required)" : "");
  }

  std::string make_option_desc(const CLI::Option* option) const override {
    std::string description = option->get_description();
    const std::string fallback = option->get_default_str();
    if (!fallback.empty() && description.find("default") == std::string::npos) {
      description += " (default " + fallback + ")";
    }
    return description;
  }
};

void giveHelpTheUsersWords(CLI::App& app, const std::shared_ptr<CLI::Formatter>& formatter) {
  app.formatter(formatter);
  for (CLI::Option* option : app.get_options({})) {
    // The checks' descriptions are what the parser appends to the value's name; the refusals they write
    // say the accepted form on their own.
    for (int index = 0;; ++index) {
      try {
        option->get_validator(index)->description("");
      } catch (const CLI::OptionNotFound&) {
        break;
      }
    }
  }
  for (CLI::App* command : app.get_subcommands({})) giveHelpTheUsersWords(*command, formatter);
}

}  // namespace

void speakTheUsersWordsInHelp(CLI::App& app) {
  auto formatter = std::make_shared<UsersWordsFormatter>();
  formatter->column_width(32);
  giveHelpTheUsersWords(app, formatter);
}

}  // namespace pellory::cli
