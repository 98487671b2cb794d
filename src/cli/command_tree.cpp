#include "cli/command_tree.h"

#include <set>
#include <sstream>

namespace pellory::cli {
namespace {

void collect(CLI::App& app, const std::string& path, std::vector<CommandTreeEntry>& tree) {
  CommandTreeEntry entry{path, {}, {}};
  for (CLI::Option* option : app.get_options()) {
    if (option->get_positional()) continue;
    const std::string suffix = option->get_expected_max() == 0 ? "" : "=";
    for (const std::string& name : option->get_snames()) entry.options.push_back("-" + name + suffix);
    for (const std::string& name : option->get_lnames()) entry.options.push_back("--" + name + suffix);
  }
  std::vector<CLI::App*> commands = app.get_subcommands([](CLI::App*) { return true; });
  for (CLI::App* command : commands) entry.commands.push_back(command->get_name());
  tree.push_back(std::move(entry));
  for (CLI::App* command : commands)
    collect(*command, path.empty() ? command->get_name() : path + " " + command->get_name(), tree);
}

std::string joinedWords(const std::vector<std::string>& words, const char* between) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : between) + word;
  return text;
}

std::vector<std::string> wordsOf(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A command's path as the script's case patterns spell it: "/phone/add/task", "" for the program.
std::string slashed(const std::string& path) {
  std::string text;
  for (const std::string& word : wordsOf(path)) text += "/" + word;
  return text;
}

}  // namespace

std::vector<CommandTreeEntry> commandTreeOf(CLI::App& app) {
  std::vector<CommandTreeEntry> tree;
  collect(app, "", tree);
  return tree;
}

std::string commandTreeText(const std::vector<CommandTreeEntry>& tree) {
  std::string text;
  for (const CommandTreeEntry& entry : tree) {
    text +=
        entry.path + "\t" + joinedWords(entry.commands, " ") + "\t" + joinedWords(entry.options, " ") + "\n";
  }
  return text;
}

std::vector<CommandTreeEntry> commandTreeFromText(const std::string& text) {
  std::vector<CommandTreeEntry> tree;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t first = line.find('\t');
    const std::size_t second = first == std::string::npos ? first : line.find('\t', first + 1);
    if (second == std::string::npos) continue;
    tree.push_back({line.substr(0, first), wordsOf(line.substr(first + 1, second - first - 1)),
                    wordsOf(line.substr(second + 1))});
  }
  return tree;
}

std::string bashCompletionScript(const std::vector<CommandTreeEntry>& tree) {
  std::set<std::string> takesValue;
  std::string paths, words;
  for (const CommandTreeEntry& entry : tree) {
    std::vector<std::string> options;
    for (const std::string& option : entry.options) {
      const bool value = option.ends_with('=');
      options.push_back(value ? option.substr(0, option.size() - 1) : option);
      if (value) takesValue.insert(options.back());
    }
    if (!entry.path.empty())
      paths += std::string(paths.empty() ? "" : "|") + "\"" + slashed(entry.path) + "\"";
    words += "    \"" + slashed(entry.path) + "\") commands=\"" + joinedWords(entry.commands, " ") +
             "\" options=\"" + joinedWords(options, " ") + "\" ;;\n";
  }
  std::vector<std::string> valued(takesValue.begin(), takesValue.end());
  return "# bash completion for pellory, written by `pellory --completion bash` from its command tree.\n"
         "_pellory() {\n"
         "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} path=\"\" i word\n"
         "  local commands=\"\" options=\"\"\n"
         "  for ((i = 1; i < COMP_CWORD; i++)); do\n"
         "    word=${COMP_WORDS[i]}\n"
         "    case \"$path/$word\" in\n"
         "      " +
         (paths.empty() ? std::string("\"/\"") : paths) +
         ") path=\"$path/$word\" ;;\n"
         "    esac\n"
         "  done\n"
         "  case \"$prev\" in\n"
         "    " +
         (valued.empty() ? std::string("\"\"") : joinedWords(valued, "|")) +
         ") COMPREPLY=() ; return ;;\n"
         "  esac\n"
         "  case \"$path\" in\n" +
         words +
         "  esac\n"
         "  if [[ $cur == -* ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
         "  elif [[ -n $commands ]]; then\n"
         "    COMPREPLY=($(compgen -W \"$commands\" -- \"$cur\"))\n"
         "  else\n"
         "    COMPREPLY=()\n"
         "  fi\n"
         "}\n"
         "complete -o default -F _pellory pellory\n";
}

}  // namespace pellory::cli
