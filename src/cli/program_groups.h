#pragma once

#include <CLI/CLI.hpp>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace pellory::cli {

// The programs beside `pellory` that run whole command groups, as the devices run the watch app and the
// phone application: each links what its device runs and nothing else.
inline constexpr std::string_view kWatchProgram = "pellory-watch";
inline constexpr std::string_view kPhoneProgram = "pellory-phone";
// The widget hosts: the phone's and the watch face's, each laying out, drawing and hit-testing its
// extension's views.
inline constexpr std::string_view kPhoneWidgetHostProgram = "pellory-widget-host";
inline constexpr std::string_view kWatchWidgetHostProgram = "pellory-watch-widget-host";
// The simulator: the devices' programs and their widgets on one live page, served over HTTP.
inline constexpr std::string_view kSimulatorProgram = "pellory-simulator";

// A command of the front door (a group of verbs, or a verb) that a program beside `pellory` runs: its
// name and description (the same in the front door's help and the program's) and the program.
struct ProgramGroup {
  std::string_view name;
  std::string_view description;
  std::string_view program;
};
inline constexpr ProgramGroup kWatchGroup{"watch", "Run the watch app on the watch device", kWatchProgram};
// The link verbs stand in for the watch app's own calls on its end of the link: the watch's program runs
// them.
inline constexpr ProgramGroup kLinkGroup{
    "link", "The watch's end of the phone–watch link, for people and scripts", kWatchProgram};
inline constexpr ProgramGroup kPhoneGroup{
    "phone", "The phone application stand-in: records, publishing, the watch's peer", kPhoneProgram};
inline constexpr ProgramGroup kWidgetGroup{
    "widget", "Run the phone widget extension as the phone's platform would", kPhoneWidgetHostProgram};
inline constexpr ProgramGroup kWatchWidgetGroup{
    "watch-widget",
    "Run the watch's complication extension as the watch's platform would, on the watch's cache",
    kWatchWidgetHostProgram};
inline constexpr ProgramGroup kSimulateCommand{
    "simulate", "Run the phone, the watch and their widgets on one live page in the browser",
    kSimulatorProgram};

// How the front door hands a group's command line (the group's name and every word after it) to the
// group's program.
using GroupForwarder =
    std::function<void(std::string_view program, const std::vector<std::string>& commandLine)>;

// Adds the group to the front door without its verbs: every word after the group's name, `--help`
// included, is handed unparsed to the group's program, which parses, runs and answers for them.
void registerProgramGroup(CLI::App& app, const ProgramGroup& group, const GroupForwarder& forward);

// The group's own subcommand, in the program that runs it.
CLI::App* addProgramGroup(CLI::App& app, const ProgramGroup& group);

}  // namespace pellory::cli
