#pragma once

#include <CLI/CLI.hpp>

namespace pellory::cli {

// Makes the help of the app and of every command in it speak the user's words: an option shows the name
// of its value (`--data-dir DIR`, `--wait SECONDS`, a generic value named after the option: `--kind KIND`),
// never the parser's type or the checks it runs on the value (`DIR:DIR`, `N:a whole number …`,
// `TEXT:{light,dark}`); a default is said in the description ("(default today)"), a required option as
// "(required)". Call it once the commands are registered, before the command line is parsed.
void speakTheUsersWordsInHelp(CLI::App& app);

}  // namespace pellory::cli
