#include "platform/storage/managed_object_model.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cctype>
#include <utility>

namespace pellory::storage {
namespace {

[[maybe_unused]] bool isIdentifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front()))) return false;
  return std::ranges::all_of(name,
                             [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

constexpr std::array<std::pair<AttributeType, std::string_view>, 8> kTypeNames = {{
    {AttributeType::boolean, "Boolean"},
    {AttributeType::integer16, "Integer 16"},
    {AttributeType::integer64, "Integer 64"},
    {AttributeType::text, "String"},
    {AttributeType::date, "Date"},
    {AttributeType::binaryData, "Binary Data"},
    {AttributeType::transformableSet, "Transformable (set)"},
    {AttributeType::transformableArray, "Transformable (array)"},
}};

}  // namespace

std::string_view attributeTypeName(AttributeType type) {
  for (const auto& [each, name] : kTypeNames) {
    if (each == type) return name;
  }
  return "?";
}

const AttributeDescription* EntityDescription::attribute(std::string_view attributeName) const {
  const auto found = std::ranges::find(attributes, attributeName, &AttributeDescription::name);
  return found == attributes.end() ? nullptr : &*found;
}

ManagedObjectModel::ManagedObjectModel(std::string name, std::vector<EntityDescription> entities)
    : name_(std::move(name)), entities_(std::move(entities)) {
  for ([[maybe_unused]] const EntityDescription& entity : entities_) {
    assert(isIdentifier(entity.name) && "entity names must be identifiers");
    for ([[maybe_unused]] const AttributeDescription& attribute : entity.attributes) {
      assert(isIdentifier(attribute.name) && "attribute names must be identifiers");
    }
  }
}

const EntityDescription* ManagedObjectModel::entity(std::string_view entityName) const {
  const auto found = std::ranges::find(entities_, entityName, &EntityDescription::name);
  return found == entities_.end() ? nullptr : &*found;
}

std::string ManagedObjectModel::versionHash() const {
  std::string hash = name_;
  for (const EntityDescription& entity : entities_) {
    hash += ";" + entity.name + "(";
    for (const AttributeDescription& attribute : entity.attributes) {
      hash += attribute.name + ":" + std::string(attributeTypeName(attribute.type)) + ",";
    }
    hash += ")";
  }
  return hash;
}

}  // namespace pellory::storage
