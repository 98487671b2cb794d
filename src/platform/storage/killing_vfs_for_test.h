#pragma once

namespace pellory {

// Makes SQLite's default file system in this process one that kills the process with SIGKILL at
// the given write to any file (1 = the first write after this call). For tests of a writer killed
// in the middle of a write; call in a child process only.
void killProcessAtSqliteWrite(int write);

}  // namespace pellory
