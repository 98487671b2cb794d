#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pellory::storage {

// The store type of an entity attribute.
enum class AttributeType {
  boolean,
  integer16,
  integer64,
  text,
  date,
  binaryData,
  transformableSet,    // a set of values, kept through a value transformer
  transformableArray,  // an ordered array of values, kept through a value transformer
};

// "Boolean", "Integer 16", "Integer 64", "String", "Date", "Binary Data", "Transformable (set)",
// "Transformable (array)".
std::string_view attributeTypeName(AttributeType type);

struct AttributeDescription {
  std::string name;
  AttributeType type;
  bool operator==(const AttributeDescription&) const = default;
};

// An entity: its name, the class of its managed objects, and its attributes (no relationships).
struct EntityDescription {
  std::string name;
  std::string managedObjectClassName;
  std::vector<AttributeDescription> attributes;

  // The attribute of that name, or nullptr.
  const AttributeDescription* attribute(std::string_view attributeName) const;
  bool operator==(const EntityDescription&) const = default;
};

// A named object model. Entity and attribute names are identifiers (letters, digits, underscores, not
// starting with a digit); the constructor asserts it, since models are written in code.
class ManagedObjectModel {
 public:
  ManagedObjectModel(std::string name, std::vector<EntityDescription> entities);

  const std::string& name() const { return name_; }
  const std::vector<EntityDescription>& entities() const { return entities_; }
  // The entity of that name, or nullptr.
  const EntityDescription* entity(std::string_view entityName) const;
  // A text that changes whenever an entity, attribute or store type changes; stores keep it to refuse
  // being opened with another model.
  std::string versionHash() const;

  bool operator==(const ManagedObjectModel&) const = default;

 private:
  std::string name_;
  std::vector<EntityDescription> entities_;
};

}  // namespace pellory::storage
