#include "platform/widgetkit/widget_center.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/base/test_folder.h"

namespace pellory::widgetkit {
namespace {

TEST(WidgetCenter, GenerationStartsAtZeroAndGrowsByOnePerReload) {
  base::TestFolder device;
  const WidgetCenter center(device.path() / "WidgetCenter");
  EXPECT_EQ(*center.reloadGeneration(), 0u);
  EXPECT_EQ(*center.reloadAllTimelines(), 1u);
  EXPECT_EQ(*center.reloadAllTimelines(), 2u);
  EXPECT_EQ(*WidgetCenter(device.path() / "WidgetCenter").reloadGeneration(), 2u);
}

TEST(WidgetCenter, NoReloadIsLostWhenThreadsAndProcessesAskAtOnce) {
  base::TestFolder device;
  const auto folder = device.path() / "WidgetCenter";
  constexpr int kThreads = 8;
  constexpr int kReloadsPerThread = 25;
  const auto reloadFromThreads = [&] {
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([&] {
        for (int i = 0; i < kReloadsPerThread; ++i) (void)WidgetCenter(folder).reloadAllTimelines();
      });
    }
    for (std::thread& thread : threads) thread.join();
  };
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    reloadFromThreads();
    ::_exit(0);
  }
  reloadFromThreads();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(*WidgetCenter(folder).reloadGeneration(), 2u * kThreads * kReloadsPerThread);
}

// What can stand where the generation should be: each is reported, replaced, and reloads go on.
TEST(WidgetCenter, ReportsAGenerationFileThatIsNotANumberAndReplacesIt) {
  const std::vector<std::function<void(const std::filesystem::path&)>> damages = {
      [](const std::filesystem::path& file) { std::ofstream(file) << "seven\n"; },
      [](const std::filesystem::path& file) { std::ofstream(file) << std::string(1 << 20, '7'); },
      // An endless device read whole would exhaust memory; a link is not followed either.
      [](const std::filesystem::path& file) { std::filesystem::create_symlink("/dev/zero", file); },
  };
  for (const auto& damage : damages) {
    base::TestFolder device;
    damage(device.path() / "reload-generation");
    const WidgetCenter center(device.path());
    EXPECT_FALSE(center.reloadGeneration().ok());
    const base::Result<std::uint64_t> repaired = center.reloadAllTimelines();
    ASSERT_FALSE(repaired.ok());
    EXPECT_THAT(repaired.error().message, ::testing::HasSubstr("replaced by generation 1"));
    EXPECT_EQ(*center.reloadGeneration(), 1u);
    EXPECT_EQ(*center.reloadAllTimelines(), 2u);
  }
}

TEST(WidgetCenter, ReportsAFolderThatCannotBeCreated) {
  base::TestFolder device;
  std::ofstream(device.path() / "WidgetCenter") << "a file in the way";
  EXPECT_FALSE(WidgetCenter(device.path() / "WidgetCenter").reloadAllTimelines().ok());
}

}  // namespace
}  // namespace pellory::widgetkit
