#pragma once

#include <CLI/CLI.hpp>
#include <ostream>
#include <stdexcept>

namespace pellory::cli {

// Where commands write: machine output (JSON) to out, messages for people to err. Commands keep a
// copy (it may be a temporary at registration); the streams themselves must outlive the app.
struct CommandOutput {
  std::ostream& out;
  std::ostream& err;
};

// Thrown by a command on bad input or a failure it cannot get past: exit status 1, and the message
// as one line on err. Nothing has been written when a command throws it.
class CommandError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by a command when its command line is misused in a way the parser cannot see (an option that
// one choice needs and another does not take): exit status 2, and the message as one line on err.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Thrown by a command that could not get what it was asked for and printed an older copy of it instead:
// exit status 3, and the message (what was printed, and from when) as one line on err.
class OlderResult : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
  static constexpr int kStatus = 3;
};

// Thrown by a command whose work another program did and failed at, having said why on its own err:
// the exit status is that program's, and no line is added.
class PassedOnFailure : public std::exception {
 public:
  explicit PassedOnFailure(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "the program the command ran failed"; }

 private:
  int status_;
};

// Parses the arguments and runs the chosen command. Returns the exit status: 0 success (help
// included); 1 bad input (an option or argument whose value is refused: the line names it and the
// accepted form) or failure; 2 misuse of the command line (an unknown command or option, a missing
// argument or value); 3 an older result printed in place of the one asked for. Errors are one line on
// err.
int runCommandLine(CLI::App& app, int argc, const char* const* argv, const CommandOutput& output);

}  // namespace pellory::cli
