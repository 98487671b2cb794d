#include "simulator/request_head.h"

#include <algorithm>

namespace pellory::simulator {
namespace {

bool sameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A token of the request line: visible characters only.
bool isWord(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

}  // namespace

std::optional<std::string_view> RequestHead::field(std::string_view name) const {
  for (const auto& [fieldName, value] : fields) {
    if (sameName(fieldName, name)) return std::string_view(value);
  }
  return std::nullopt;
}

std::optional<std::string_view> RequestHead::queryParameter(std::string_view name) const {
  const auto question = target.find('?');
  if (question == std::string::npos) return std::nullopt;
  std::string_view query = std::string_view(target).substr(question + 1);
  query = query.substr(0, query.find('#'));
  while (!query.empty()) {
    const auto end = query.find('&');
    const std::string_view pair = query.substr(0, end);
    const auto equals = pair.find('=');
    if (pair.substr(0, equals) == name)
      return equals == std::string_view::npos ? std::string_view() : pair.substr(equals + 1);
    if (end == std::string_view::npos) break;
    query.remove_prefix(end + 1);
  }
  return std::nullopt;
}

bool RequestHead::announcesBody() const {
  if (field("Transfer-Encoding")) return true;
  const std::optional<std::string_view> length = field("Content-Length");
  return length && *length != "0";
}

bool RequestHead::asksToClose() const {
  const std::optional<std::string_view> connection = field("Connection");
  return version == "HTTP/1.0" || (connection && sameName(*connection, "close"));
}

std::optional<std::size_t> requestHeadLength(std::string_view text) {
  const auto end = text.find("\r\n\r\n");
  if (end == std::string_view::npos) return std::nullopt;
  return end + 4;
}

std::optional<RequestHead> readRequestHead(std::string_view head) {
  if (!head.ends_with("\r\n\r\n")) return std::nullopt;
  head.remove_suffix(2);
  RequestHead read;
  bool first = true;
  while (!head.empty()) {
    const auto end = head.find("\r\n");
    const std::string_view line = head.substr(0, end);
    head.remove_prefix(end + 2);
    if (line.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return std::nullopt;
    if (first) {
      first = false;
      const auto space = line.find(' ');
      const auto second = space == std::string_view::npos ? space : line.find(' ', space + 1);
      if (second == std::string_view::npos) return std::nullopt;
      const std::string_view version = line.substr(second + 1);
      read.method = line.substr(0, space);
      read.target = line.substr(space + 1, second - space - 1);
      read.version = version;
      if (!isWord(read.method) || !isWord(read.target) || (version != "HTTP/1.1" && version != "HTTP/1.0"))
        return std::nullopt;
      continue;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || !isWord(line.substr(0, colon))) return std::nullopt;
    read.fields.emplace_back(line.substr(0, colon), trimmed(line.substr(colon + 1)));
  }
  if (first) return std::nullopt;
  return read;
}

}  // namespace pellory::simulator
