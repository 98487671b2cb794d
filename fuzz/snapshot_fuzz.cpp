// Any bytes: every snapshot reader (from a view, in place, and piecewise) gives the same records or the
// same error, and records write back to a document that reads again into equal records and writes back
// to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "daymodel/snapshot_json.h"

namespace {

bool sameRecords(const pellory::WidgetSharable& a, const pellory::WidgetSharable& b) {
  return a.tasks == b.tasks && a.goals == b.goals && a.needUpdateCoredata == b.needUpdateCoredata &&
         a.settings == b.settings;
}

bool sameOutcome(const pellory::Result<pellory::WidgetSharable>& a,
                 const pellory::Result<pellory::WidgetSharable>& b) {
  if (a.ok() != b.ok()) return false;
  return a ? sameRecords(*a, *b) : a.error() == b.error();
}

// Pieces of a size the input chooses, so that they end anywhere: in tokens, escapes and UTF-8.
class PiecesSource final : public pellory::ByteSource {
 public:
  PiecesSource(std::string_view text, std::size_t piece) : text_(text), piece_(piece) {}
  std::size_t size() const override { return text_.size(); }
  std::size_t read(std::span<char> out) override {
    const std::size_t count = std::min({out.size(), piece_, text_.size() - next_});
    if (count > 0) std::memcpy(out.data(), text_.data() + next_, count);
    next_ += count;
    return count;
  }

 private:
  std::string_view text_;
  std::size_t piece_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const pellory::Result<pellory::WidgetSharable> decoded = pellory::decodeWidgetSharable(input);
  if (!sameOutcome(decoded, pellory::decodeWidgetSharableInPlace(std::string(input)))) std::abort();
  PiecesSource pieces(input, size == 0 ? 1 : 1 + data[size - 1] % 17);
  if (!sameOutcome(decoded, pellory::decodeWidgetSharable(pieces))) std::abort();
  if (!decoded) return 0;
  const std::string written = pellory::encodeWidgetSharable(*decoded);
  const pellory::Result<pellory::WidgetSharable> again = pellory::decodeWidgetSharable(written);
  if (!again || !sameRecords(*decoded, *again) || pellory::encodeWidgetSharable(*again) != written)
    std::abort();
  return 0;
}
