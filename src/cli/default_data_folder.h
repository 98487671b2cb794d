#pragma once

#include <filesystem>
#include <ostream>

namespace pellory::cli {

// The folder that holds the simulated devices when no --data-dir is given, storage::Device's default
// ($XDG_DATA_HOME/pellory/devices), made ready once per process:
// - the devices an earlier pellory kept in $XDG_DATA_HOME/pellory itself (phone/, watch/, link/ and
//   simulate.lock, beside an install's resources/) are moved into it, each with one rename, under a
//   lock on that folder, so that two processes never both move and a move cut short is finished by the
//   next; `err` gets one line saying so;
// - a folder that does not exist yet is made (mode 0700), and `err` gets one line naming it and how to
//   choose another.
// Throws CommandError, having moved nothing, when a server of the earlier layout still serves those
// devices, or when they cannot be moved (the line names what and why); what was moved stays in the new
// folder, and the rest where it was.
std::filesystem::path defaultDataFolder(std::ostream& err);

// The same for a given default folder, whose parent is the folder of the earlier layout: what
// defaultDataFolder does, every time it is called. For tests.
void prepareDefaultDataFolder(const std::filesystem::path& folder, std::ostream& err);

}  // namespace pellory::cli
