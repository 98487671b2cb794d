#include "platform/storage/managed_object.h"

#include <limits>

namespace pellory::storage {

bool fitsAttributeType(const AttributeValue& value, AttributeType type) {
  if (std::holds_alternative<std::monostate>(value)) return true;
  switch (type) {
    case AttributeType::boolean:
      return std::holds_alternative<bool>(value);
    case AttributeType::integer16: {
      const auto* number = std::get_if<std::int64_t>(&value);
      return number != nullptr && *number >= std::numeric_limits<std::int16_t>::min() &&
             *number <= std::numeric_limits<std::int16_t>::max();
    }
    case AttributeType::integer64:
      return std::holds_alternative<std::int64_t>(value);
    case AttributeType::text:
      return std::holds_alternative<std::string>(value);
    case AttributeType::date:
      return std::holds_alternative<calendar::Instant>(value);
    case AttributeType::binaryData:
      return std::holds_alternative<BinaryData>(value);
    case AttributeType::transformableSet:
      return std::holds_alternative<ValueSet>(value);
    case AttributeType::transformableArray:
      return std::holds_alternative<ValueArray>(value);
  }
  return false;
}

const AttributeValue& ManagedObject::value(const std::string& attributeName) const {
  static const AttributeValue kNil;
  const auto found = values.find(attributeName);
  return found == values.end() ? kNil : found->second;
}

}  // namespace pellory::storage
