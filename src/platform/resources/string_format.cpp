#include "platform/resources/string_format.h"

#include <cctype>
#include <optional>

namespace pellory::resources {

std::string formatString(std::string_view format, const std::vector<FormatValue>& arguments) {
  std::string out;
  std::size_t nextArgument = 0;
  std::size_t i = 0;
  while (i < format.size()) {
    if (format[i] != '%') {
      out += format[i++];
      continue;
    }
    if (i + 1 < format.size() && format[i + 1] == '%') {
      out += '%';
      i += 2;
      continue;
    }
    // %[n$](lld|ld|d|@)
    std::size_t j = i + 1;
    std::optional<std::size_t> position;
    std::size_t digitsEnd = j;
    while (digitsEnd < format.size() && std::isdigit(static_cast<unsigned char>(format[digitsEnd])))
      ++digitsEnd;
    if (digitsEnd > j && digitsEnd < format.size() && format[digitsEnd] == '$') {
      position = std::stoul(std::string(format.substr(j, digitsEnd - j)));
      j = digitsEnd + 1;
    }
    bool wantsInteger = false;
    std::size_t end = j;
    for (std::string_view specifier : {"lld", "ld", "d"}) {
      if (format.substr(j, specifier.size()) == specifier) {
        wantsInteger = true;
        end = j + specifier.size();
        break;
      }
    }
    bool wantsText = !wantsInteger && j < format.size() && format[j] == '@';
    if (wantsText) end = j + 1;
    std::size_t index = position ? *position - 1 : nextArgument;
    bool matches = (wantsInteger || wantsText) && (!position || *position >= 1) && index < arguments.size() &&
                   (wantsInteger ? std::holds_alternative<long long>(arguments[index])
                                 : std::holds_alternative<std::string>(arguments[index]));
    if (!matches) {
      out += format[i++];
      continue;
    }
    if (wantsInteger) {
      out += std::to_string(std::get<long long>(arguments[index]));
    } else {
      out += std::get<std::string>(arguments[index]);
    }
    if (!position) ++nextArgument;
    i = end;
  }
  return out;
}

}  // namespace pellory::resources
