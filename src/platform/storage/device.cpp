#include "platform/storage/device.h"

#include <pwd.h>
#include <rapidjson/document.h>
#include <rapidjson/error/en.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <unistd.h>

#include <array>
#include <cstdlib>

#include "platform/storage/private_files.h"

namespace pellory::storage {
namespace {

constexpr const char* kSettingsFile = "settings.json";
constexpr std::size_t kSettingsLimit = std::size_t{1} << 20;  // a few hundred bytes in practice

// A settings member that holds one of a few words.
struct WordSetting {
  const char* key;
  std::string DeviceSettings::*member;
  std::array<const char*, 3> allowed;
};

const std::array<WordSetting, 4>& wordSettings() {
  static const std::array<WordSetting, 4> settings{{
      {"platformVersion", &DeviceSettings::platformVersion, {}},
      {"appearance", &DeviceSettings::appearance, {"light", "dark"}},
      {"renderingMode", &DeviceSettings::renderingMode, {"fullColor", "accented", "vibrant"}},
      {"recordPermission", &DeviceSettings::recordPermission, {"granted", "denied", "undetermined"}},
  }};
  return settings;
}

bool isAllowed(const WordSetting& setting, std::string_view word) {
  if (setting.allowed[0] == nullptr) return !word.empty();
  for (const char* allowed : setting.allowed) {
    if (allowed != nullptr && word == allowed) return true;
  }
  return false;
}

std::string allowedWords(const WordSetting& setting) {
  if (setting.allowed[0] == nullptr) return "a non-empty string";
  std::string words;
  for (const char* allowed : setting.allowed) {
    if (allowed == nullptr) continue;
    words += words.empty() ? "" : " | ";
    words += std::string("\"") + allowed + "\"";
  }
  return words;
}

// The member under the key, or null. (Comparing RapidJSON's member iterators is ambiguous in C++20.)
const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
  return object.HasMember(key) ? &object[key] : nullptr;
}

base::Result<DeviceSettings> parseSettings(const std::string& json) {
  rapidjson::Document document;
  document.Parse<rapidjson::kParseValidateEncodingFlag | rapidjson::kParseIterativeFlag>(json.data(),
                                                                                         json.size());
  if (document.HasParseError()) {
    return base::Error{std::string("not JSON: ") + rapidjson::GetParseError_En(document.GetParseError()) +
                       " at offset " + std::to_string(document.GetErrorOffset())};
  }
  if (!document.IsObject()) return base::Error{"expected an object"};
  DeviceSettings settings;
  if (const rapidjson::Value* cloud = member(document, "cloudAccount")) {
    if (!cloud->IsBool()) return base::Error{"cloudAccount: expected boolean"};
    settings.cloudAccount = cloud->GetBool();
  }
  for (const WordSetting& word : wordSettings()) {
    const rapidjson::Value* found = member(document, word.key);
    if (found == nullptr) continue;
    std::string_view value = found->IsString()
                                 ? std::string_view(found->GetString(), found->GetStringLength())
                                 : std::string_view();
    if (!found->IsString() || !isAllowed(word, value)) {
      return base::Error{std::string(word.key) + ": expected " + allowedWords(word)};
    }
    settings.*word.member = std::string(value);
  }
  return settings;
}

std::filesystem::path homeFolder() {
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') return home;
  if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
    return entry->pw_dir;
  }
  return ".";
}

}  // namespace

Device::Device(base::DeviceKind kind, std::filesystem::path root) : kind_(kind), root_(std::move(root)) {}

Device Device::inDataDir(base::DeviceKind kind, const std::filesystem::path& dataDir) {
  // The data folder's own path is resolved here, once: a link in it (a home folder that is a link) is
  // followed, while the storage below refuses every link inside the device folders.
  std::error_code error;
  const std::filesystem::path resolved = std::filesystem::weakly_canonical(dataDir, error);
  return Device(kind, (error ? dataDir : resolved) / (kind == base::DeviceKind::Phone ? "phone" : "watch"));
}

std::filesystem::path Device::defaultDataDir() {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules require. The devices
  // have a folder of their own: $XDG_DATA_HOME/pellory may also hold an installed pellory's resources
  // (an install into ~/.local puts them in ~/.local/share/pellory/resources).
  if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg != nullptr && *xdg == '/') {
    return std::filesystem::path(xdg) / "pellory" / "devices";
  }
  return homeFolder() / ".local" / "share" / "pellory" / "devices";
}

std::filesystem::path Device::appGroupFolder(const std::string& groupID) const {
  return root_ / "AppGroups" / groupID;
}

std::filesystem::path Device::containerFolder(const std::string& bundleID) const {
  return root_ / "Containers" / bundleID;
}

std::filesystem::path Device::widgetCenterFolder() const {
  return root_ / "WidgetCenter";
}

base::Result<DeviceSettings> Device::loadSettings() const {
  const std::filesystem::path file = root_ / kSettingsFile;
  std::error_code error;
  if (!std::filesystem::exists(file, error) && !error) return DeviceSettings{};
  base::Result<std::string> content = readFileContent(file, kSettingsLimit);
  if (!content) return content.error();
  base::Result<DeviceSettings> settings = parseSettings(*content);
  if (!settings) return base::Error{file.string() + ": " + settings.error().message};
  return settings;
}

base::Status Device::saveSettings(const DeviceSettings& settings) const {
  for (const WordSetting& word : wordSettings()) {
    if (!isAllowed(word, settings.*word.member)) {
      return base::Error{std::string("cannot save device settings: ") + word.key + ": expected " +
                         allowedWords(word)};
    }
  }
  rapidjson::StringBuffer buffer;
  rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
  writer.StartObject();
  writer.Key("cloudAccount");
  writer.Bool(settings.cloudAccount);
  for (const WordSetting& word : wordSettings()) {
    const std::string& value = settings.*word.member;
    writer.Key(word.key);
    writer.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
  }
  writer.EndObject();
  if (base::Status made = makePrivateFolders(root_); !made) return made;
  return replaceFileContent(root_ / kSettingsFile, std::string_view(buffer.GetString(), buffer.GetSize()));
}

}  // namespace pellory::storage
