#pragma once

#include <filesystem>

namespace pellory::cli {

// The demo fills its folder with devices, pictures and a contact sheet, replacing what it finds. It keeps
// a note of its own in the folder (`.pellory-demo`) saying that it made the folder and, once it is done,
// what the phone's and the watch's snapshots were when it finished.

// Takes the folder for a run of the demo, or refuses it. The demo may fill a folder that does not exist
// or is empty, one it is making (a run cut short), one it made whose snapshots are still the ones it left
// (nobody added, ticked or stored anything there since), and one an earlier build's demo made (its
// contact sheet is there). Any other folder is refused with CommandError naming it and the command that
// runs the demo into a free folder instead (`pellory demo --out pellory-demo-2`), before anything is
// written. A folder taken is made (mode 0700) and marked as being made.
void claimDemoFolder(const std::filesystem::path& folder);

// Notes that the demo finished filling the folder, with what its devices' snapshots are now. Throws
// CommandError when the note cannot be written.
void markDemoFolderMade(const std::filesystem::path& folder);

}  // namespace pellory::cli
