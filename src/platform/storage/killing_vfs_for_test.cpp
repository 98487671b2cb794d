#include "killing_vfs_for_test.h"

#include <signal.h>
#include <sqlite3.h>

#include <map>

namespace pellory::storage {
namespace {

sqlite3_vfs* realVfs = nullptr;
sqlite3_vfs killingVfs;
int killAtWrite = 0;
int failFromWrite = 0;
int writesMade = 0;
// The real file's methods with xWrite replaced, one copy per real methods table.
std::map<const sqlite3_io_methods*, sqlite3_io_methods> killingMethods;
std::map<const sqlite3_io_methods*, const sqlite3_io_methods*> realMethodsOf;

int killingWrite(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
  if (++writesMade == killAtWrite) ::raise(SIGKILL);
  if (failFromWrite != 0 && writesMade >= failFromWrite) return SQLITE_FULL;
  return realMethodsOf.at(file->pMethods)->xWrite(file, data, amount, offset);
}

// The file is the real VFS's file; only its methods table is swapped for one whose writes count.
int killingOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags, int* outFlags) {
  int opened = realVfs->xOpen(realVfs, name, file, flags, outFlags);
  if (opened == SQLITE_OK && file->pMethods != nullptr) {
    const sqlite3_io_methods* real = file->pMethods;
    auto [copy, added] = killingMethods.try_emplace(real, *real);
    if (added) {
      copy->second.xWrite = killingWrite;
      realMethodsOf[&copy->second] = real;
    }
    file->pMethods = &copy->second;
  }
  return opened;
}

// Makes the counting file system SQLite's default (once) and counts from nothing again.
void countSqliteWrites() {
  writesMade = 0;
  if (realVfs != nullptr) return;
  realVfs = sqlite3_vfs_find(nullptr);
  killingVfs = *realVfs;
  killingVfs.zName = "killing";
  killingVfs.pNext = nullptr;
  killingVfs.xOpen = killingOpen;
  sqlite3_vfs_register(&killingVfs, 1);
}

}  // namespace

void killProcessAtSqliteWrite(int write) {
  killAtWrite = write;
  countSqliteWrites();
}

void failSqliteWritesFrom(int write) {
  failFromWrite = write;
  countSqliteWrites();
}

int sqliteWritesCounted() {
  return writesMade;
}

}  // namespace pellory::storage
