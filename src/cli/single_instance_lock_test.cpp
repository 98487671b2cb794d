#include "cli/single_instance_lock.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "cli/command_line.h"
#include "platform/base/test_bounds.h"
#include "platform/base/test_folder.h"

namespace pellory::cli {
namespace {

using ::testing::HasSubstr;

// The message of the refusal to take the lock, or "" when it was taken (and released again).
std::string refusal(const std::filesystem::path& file) {
  try {
    SingleInstanceLock::acquire(file, "another server is serving here");
    return "";
  } catch (const CommandError& error) {
    return error.what();
  }
}

TEST(SingleInstanceLock, IsRefusedWhileHeldAndFreeOnceTheHolderDies) {
  base::TestFolder folder;
  const std::filesystem::path file = folder.path() / "serve.lock";
  int toParent[2], toChild[2];
  ASSERT_EQ(::pipe(toParent), 0);
  ASSERT_EQ(::pipe(toChild), 0);
  const pid_t holder = ::fork();
  if (holder == 0) {
    ::close(toChild[1]);  // so that the parent's close is the end of the pipe
    const SingleInstanceLock held = SingleInstanceLock::acquire(file, "");
    char byte = 1;
    (void)!::write(toParent[1], &byte, 1);
    (void)!::read(toChild[0], &byte, 1);  // until told to die
    ::_exit(0);                           // without releasing: the kernel does
  }
  ::close(toChild[0]);
  std::string held;
  ASSERT_EQ(base::readSome(toParent[0], std::chrono::steady_clock::now() + base::kStepBound, held),
            base::ReadOutcome::read)
      << "the holder did not take the lock";
  EXPECT_EQ(refusal(file),
            "another server is serving here (process " + std::to_string(holder) + "); stop it first");
  ::close(toChild[1]);
  ASSERT_TRUE(base::waitForChild(holder, base::kStepBound)) << "the holder did not end";
  EXPECT_EQ(refusal(file), "");
  ::close(toParent[0]);
  ::close(toParent[1]);
}

TEST(SingleInstanceLock, IsOneLockEvenWithinOneProcess) {
  base::TestFolder folder;
  const std::filesystem::path file = folder.path() / "serve.lock";
  {
    const SingleInstanceLock held = SingleInstanceLock::acquire(file, "");
    EXPECT_THAT(refusal(file), HasSubstr("(process " + std::to_string(::getpid()) + ")"));
  }
  EXPECT_EQ(refusal(file), "");
  EXPECT_THAT(refusal(folder.path() / "no-such-folder" / "serve.lock"), HasSubstr("cannot open"));
}

// A holder knows when its folder or its lock file is no longer the one it locked: the folder removed,
// moved aside and made anew, or the lock file replaced by another process's.
TEST(SingleInstanceLock, KnowsWhenItsFolderOrFileIsTakenAway) {
  struct Case {
    const char* name;
    void (*takeAway)(const std::filesystem::path& folder);
  };
  const Case cases[] = {
      {"folder removed", [](const std::filesystem::path& folder) { std::filesystem::remove_all(folder); }},
      {"folder replaced",
       [](const std::filesystem::path& folder) {
         std::filesystem::rename(folder, folder.string() + "-old");
         std::filesystem::create_directory(folder);
         std::filesystem::rename(folder.string() + "-old/serve.lock", folder / "serve.lock");
       }},
      {"file replaced",
       [](const std::filesystem::path& folder) {
         std::filesystem::remove(folder / "serve.lock");
         (void)SingleInstanceLock::acquire(folder / "serve.lock", "");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    base::TestFolder test;
    const std::filesystem::path folder = test.path() / "phone";
    std::filesystem::create_directory(folder);
    const SingleInstanceLock held = SingleInstanceLock::acquire(folder / "serve.lock", "");
    EXPECT_TRUE(held.stillHeld().ok());
    c.takeAway(folder);
    const base::Status after = held.stillHeld();
    ASSERT_FALSE(after.ok());
    EXPECT_EQ(after.error().message, folder.string() + " was removed or replaced");
  }
}

}  // namespace
}  // namespace pellory::cli
