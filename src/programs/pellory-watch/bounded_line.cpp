#include "programs/pellory-watch/bounded_line.h"

#include <algorithm>

namespace pellory::cli {

std::optional<std::string> readBoundedLine(std::istream& input, std::size_t limit) {
  std::string line;
  bool readAny = false;
  // Pieces of the stream's own getline: the bytes of each piece up to the newline, at most one buffer's.
  char piece[4096];
  for (;;) {
    input.getline(piece, sizeof piece);
    const auto got = static_cast<std::size_t>(input.gcount());
    readAny = readAny || got > 0;
    // gcount counts the newline taken out, if the piece reached one.
    const bool newline = !input.fail() && !input.eof();
    const std::size_t bytes = newline ? got - 1 : got;
    line.append(piece, std::min(bytes, limit + 1 - std::min(line.size(), limit + 1)));
    if (!input.fail()) return line;  // up to the newline, or to the end of the input
    if (input.eof() || input.bad()) break;
    // The piece filled the buffer before the line's end: the rest of the line follows.
    input.clear();
  }
  if (!readAny) return std::nullopt;
  return line;
}

}  // namespace pellory::cli
