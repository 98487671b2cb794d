#include "platform/storage/persistent_container.h"

#include <algorithm>

namespace pellory::storage {

PersistentContainer::PersistentContainer(std::string name, ManagedObjectModel model,
                                         const std::filesystem::path& dataArea)
    : name_(std::move(name)), model_(std::move(model)) {
  PersistentStoreDescription description;
  description.url = defaultDirectory(dataArea) / (name_ + ".sqlite");
  descriptions_.push_back(std::move(description));
}

std::unique_ptr<PersistentContainer> PersistentContainer::cloudMirrored(
    std::string name, ManagedObjectModel model, const std::filesystem::path& dataArea,
    std::string cloudContainerIdentifier) {
  auto container = std::make_unique<PersistentContainer>(std::move(name), std::move(model), dataArea);
  container->cloudMirrored_ = true;
  container->descriptions_.front().cloudKitContainerOptions =
      CloudKitContainerOptions{std::move(cloudContainerIdentifier)};
  return container;
}

std::filesystem::path PersistentContainer::defaultDirectory(const std::filesystem::path& dataArea) {
  return dataArea / "Library" / "Application Support";
}

bool PersistentContainer::isLoaded(const std::filesystem::path& url) const {
  return std::ranges::find(loadedURLs_, url) != loadedURLs_.end();
}

void PersistentContainer::loadPersistentStores(const LoadCompletion& completion) {
  for (const PersistentStoreDescription& description : descriptions_) {
    if (isLoaded(description.url)) continue;
    auto opened = PersistentStore::open(description, model_);
    if (auto* error = std::get_if<StoreError>(&opened)) {
      completion(description, *error);
      continue;
    }
    stores_.push_back(std::move(std::get<std::unique_ptr<PersistentStore>>(opened)));
    loadedURLs_.push_back(description.url);
    viewContext_.attach(stores_.back().get());
    completion(description, std::nullopt);
  }
}

std::string describeContainer(const PersistentContainer& container, const std::filesystem::path& dataArea) {
  std::string text = "container \"" + container.name() + "\" ";
  const auto& descriptions = container.persistentStoreDescriptions();
  const bool mirrored = container.isCloudMirrored() && !descriptions.empty() &&
                        descriptions.front().cloudKitContainerOptions.has_value();
  text += mirrored ? "mirrored to " + descriptions.front().cloudKitContainerOptions->containerIdentifier
                   : "plain";
  text += "\n";
  for (std::size_t i = 0; i < descriptions.size(); ++i) {
    const PersistentStoreDescription& description = descriptions[i];
    text += "store " + std::to_string(i) + ": " + description.type + " " +
            description.url.lexically_relative(dataArea).string();
    for (const auto& [key, value] : description.options) text += " " + key + "=" + (value ? "true" : "false");
    text += container.isLoaded(description.url) ? " loaded\n" : " not loaded\n";
  }
  const ManagedObjectContext& context = container.viewContext();
  text += std::string("viewContext: automaticallyMergesChangesFromParent=") +
          (context.automaticallyMergesChangesFromParent() ? "true" : "false") +
          " mergePolicy=" + std::string(mergePolicyName(context.mergePolicy())) +
          " queryGeneration=" + (context.queryGenerationToken() ? "current" : "unpinned") + "\n";
  return text;
}

}  // namespace pellory::storage
