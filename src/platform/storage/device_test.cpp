#include "platform/storage/device.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "platform/base/test_folder.h"

namespace pellory::storage {
namespace {

using ::testing::HasSubstr;

TEST(DeviceTest, DataDirHoldsPhoneAndWatch) {
  EXPECT_EQ(Device::inDataDir(base::DeviceKind::Phone, "/d").root(), "/d/phone");
  EXPECT_EQ(Device::inDataDir(base::DeviceKind::Watch, "/d").root(), "/d/watch");
  Device phone = Device::inDataDir(base::DeviceKind::Phone, "/d");
  EXPECT_EQ(phone.appGroupFolder("group.x"), "/d/phone/AppGroups/group.x");
  EXPECT_EQ(phone.containerFolder("app.x"), "/d/phone/Containers/app.x");
  EXPECT_EQ(phone.widgetCenterFolder(), "/d/phone/WidgetCenter");
}

// Sets an environment variable for the life of the object, then puts the old value back.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    value ? ::setenv(name, value, 1) : ::unsetenv(name);
  }
  ~ScopedEnvironment() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DeviceTest, DefaultDataDirFollowsXdgDataHomeWhenAbsolute) {
  struct Case {
    const char* xdg;
    const char* expected;
  };
  const Case cases[] = {
      {"/xdg/data", "/xdg/data/pellory/devices"},
      {"relative/data", "/home/someone/.local/share/pellory/devices"},
      {"", "/home/someone/.local/share/pellory/devices"},
      {nullptr, "/home/someone/.local/share/pellory/devices"},
  };
  ScopedEnvironment home("HOME", "/home/someone");
  for (const Case& c : cases) {
    ScopedEnvironment xdg("XDG_DATA_HOME", c.xdg);
    EXPECT_EQ(Device::defaultDataDir(), c.expected) << (c.xdg ? c.xdg : "(unset)");
  }
}

TEST(DeviceTest, SettingsDefaultWhenAbsentAndRoundTrip) {
  base::TestFolder folder;
  Device watch(base::DeviceKind::Watch, folder.path() / "watch");
  ASSERT_TRUE(watch.loadSettings().ok());
  EXPECT_EQ(*watch.loadSettings(), DeviceSettings{});

  DeviceSettings changed{true, "11.0", "dark", "accented", "denied"};
  ASSERT_TRUE(watch.saveSettings(changed).ok());
  EXPECT_EQ(std::filesystem::status(watch.root()).permissions(), std::filesystem::perms::owner_all);
  base::Result<DeviceSettings> loaded = watch.loadSettings();
  ASSERT_TRUE(loaded.ok()) << loaded.error().message;
  EXPECT_EQ(*loaded, changed);
}

TEST(DeviceTest, SaveRefusesSettingsItCouldNotReadBack) {
  base::TestFolder folder;
  Device phone(base::DeviceKind::Phone, folder.path() / "phone");
  DeviceSettings settings;
  settings.appearance = "sepia";
  base::Status saved = phone.saveSettings(settings);
  ASSERT_FALSE(saved.ok());
  EXPECT_THAT(saved.error().message, HasSubstr("appearance"));
  EXPECT_FALSE(std::filesystem::exists(phone.root() / "settings.json"));
}

TEST(DeviceTest, SettingsFileReading) {
  struct Case {
    const char* json;
    const char* error;  // nullptr: reads
    DeviceSettings expected;
  };
  DeviceSettings dark;
  dark.appearance = "dark";
  const Case cases[] = {
      {R"({})", nullptr, {}},
      {R"({"appearance": "dark", "someFutureKey": 3})", nullptr, dark},
      {R"({"cloudAccount": true})", nullptr, {true}},
      {R"({"cloudAccount": 1})", "cloudAccount: expected boolean", {}},
      {R"({"appearance": "sepia"})", R"(appearance: expected "light" | "dark")", {}},
      {R"({"platformVersion": ""})", "platformVersion: expected a non-empty string", {}},
      {R"({"renderingMode": null})", "renderingMode: expected", {}},
      {R"([])", "expected an object", {}},
      {R"({"appearance": )", "not JSON", {}},
  };
  for (const Case& c : cases) {
    base::TestFolder folder;
    Device phone(base::DeviceKind::Phone, folder.path());
    std::ofstream(folder.path() / "settings.json") << c.json;
    base::Result<DeviceSettings> loaded = phone.loadSettings();
    if (c.error == nullptr) {
      ASSERT_TRUE(loaded.ok()) << c.json << ": " << loaded.error().message;
      EXPECT_EQ(*loaded, c.expected) << c.json;
    } else {
      ASSERT_FALSE(loaded.ok()) << c.json;
      EXPECT_THAT(loaded.error().message, HasSubstr(c.error));
      EXPECT_THAT(loaded.error().message, HasSubstr("settings.json"));
    }
  }
}

}  // namespace
}  // namespace pellory::storage
