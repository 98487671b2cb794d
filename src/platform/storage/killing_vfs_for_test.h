#pragma once

namespace pellory::storage {

// Makes SQLite's default file system in this process one that counts writes to any file and kills
// the process with SIGKILL at the given one (1 = the first write after this call, 0 = never). For
// tests of a writer killed in the middle of a write; call in a child process only.
void killProcessAtSqliteWrite(int write);
// As killProcessAtSqliteWrite, but from the given write on every write fails as on a full disk.
void failSqliteWritesFrom(int write);
// The writes counted since killProcessAtSqliteWrite or failSqliteWritesFrom was called.
int sqliteWritesCounted();

}  // namespace pellory::storage
