#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "platform/calendar/instant.h"
#include "platform/storage/managed_object_model.h"

namespace pellory::storage {

struct BinaryData {
  std::string bytes;
  bool operator==(const BinaryData&) const = default;
};
// The value of a transformable set attribute; its elements are texts.
struct ValueSet {
  std::set<std::string> elements;
  bool operator==(const ValueSet&) const = default;
};
// The value of a transformable array attribute; its elements are texts.
struct ValueArray {
  std::vector<std::string> elements;
  bool operator==(const ValueArray&) const = default;
};

// An attribute's value: nil (monostate), or one of the kinds of the store types (both integer types
// hold an int64_t; text is std::string).
using AttributeValue = std::variant<std::monostate, bool, std::int64_t, std::string, calendar::Instant,
                                    BinaryData, ValueSet, ValueArray>;
using AttributeValues = std::map<std::string, AttributeValue>;

// True when the value may be stored in an attribute of that type (nil fits every type; a 16-bit
// integer must lie in its range).
bool fitsAttributeType(const AttributeValue& value, AttributeType type);

// An object's identity as text: "x-coredata://<store identifier>/<entity>/p<number>".
struct ManagedObjectID {
  std::string uri;
  auto operator<=>(const ManagedObjectID&) const = default;
};

// A managed object as read from the store: its identity, entity, the values of every attribute of its
// entity (nil where unset) and whether its store is mirrored to the cloud. Two objects are equal when
// they are the same object, whatever values each copy holds.
struct ManagedObject {
  ManagedObjectID objectID;
  std::string entityName;
  AttributeValues values;
  bool mirrored = false;

  // The value of the attribute, nil when the entity has no such attribute.
  const AttributeValue& value(const std::string& attributeName) const;
  bool operator==(const ManagedObject& other) const { return objectID == other.objectID; }
};

// Which objects to read: every object of an entity, in the order they were inserted.
struct FetchRequest {
  std::string entityName;
  bool operator==(const FetchRequest&) const = default;
};

}  // namespace pellory::storage
