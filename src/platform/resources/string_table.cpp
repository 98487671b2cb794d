#include "platform/resources/string_table.h"

#include "platform/resources/file_text.h"

namespace pellory::resources {
namespace {

// A cursor over the text that counts lines for error messages.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  bool atEnd() const { return position_ >= text_.size(); }
  char peek(std::size_t ahead = 0) const {
    return position_ + ahead < text_.size() ? text_[position_ + ahead] : '\0';
  }
  char next() {
    char c = text_[position_++];
    if (c == '\n') ++line_;
    return c;
  }
  int line() const { return line_; }

  // Skips white space and comments; fails on a comment that never ends.
  base::Status skipBlank() {
    while (!atEnd()) {
      char c = peek();
      if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
        next();
      } else if (c == '/' && peek(1) == '/') {
        while (!atEnd() && peek() != '\n') next();
      } else if (c == '/' && peek(1) == '*') {
        int start = line_;
        next();
        next();
        while (!atEnd() && !(peek() == '*' && peek(1) == '/')) next();
        if (atEnd()) return base::Error{"line " + std::to_string(start) + ": comment never ends"};
        next();
        next();
      } else {
        break;
      }
    }
    return {};
  }

  base::Result<std::string> quoted() {
    if (peek() != '"') return fail("expected a quoted text");
    next();
    std::string value;
    while (!atEnd() && peek() != '"') {
      char c = next();
      if (c != '\\') {
        value += c;
        continue;
      }
      if (atEnd()) break;
      switch (char escaped = next()) {
        case 'n':
          value += '\n';
          break;
        case 't':
          value += '\t';
          break;
        case '"':
          value += '"';
          break;
        case '\\':
          value += '\\';
          break;
        default:
          return fail(std::string("unknown escape \\") + escaped);
      }
    }
    if (atEnd()) return fail("quoted text never ends");
    next();
    return value;
  }

  base::Error fail(const std::string& reason) const {
    return base::Error{"line " + std::to_string(line_) + ": " + reason};
  }

 private:
  std::string_view text_;
  std::size_t position_ = 0;
  int line_ = 1;
};

}  // namespace

base::Result<StringTable> StringTable::parse(std::string_view text) {
  Reader reader(text);
  std::map<std::string, std::string, std::less<>> entries;
  while (true) {
    if (auto blank = reader.skipBlank(); !blank) return blank.error();
    if (reader.atEnd()) break;
    auto key = reader.quoted();
    if (!key) return key.error();
    if (auto blank = reader.skipBlank(); !blank) return blank.error();
    if (reader.peek() != '=') return reader.fail("expected = after the key");
    reader.next();
    if (auto blank = reader.skipBlank(); !blank) return blank.error();
    auto value = reader.quoted();
    if (!value) return value.error();
    if (auto blank = reader.skipBlank(); !blank) return blank.error();
    if (reader.peek() != ';') return reader.fail("expected ; after the value");
    reader.next();
    entries.insert_or_assign(std::move(*key), std::move(*value));
  }
  return StringTable(std::move(entries));
}

base::Result<StringTable> StringTable::load(const std::string& path) {
  auto text = readFileText(path);
  if (!text) return text.error();
  auto table = parse(*text);
  if (!table) return base::Error{path + ": " + table.error().message};
  return table;
}

std::optional<std::string> StringTable::find(std::string_view key) const {
  auto found = entries_.find(key);
  if (found == entries_.end()) return std::nullopt;
  return found->second;
}

}  // namespace pellory::resources
