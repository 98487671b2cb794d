#pragma once

#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/widgetkit/timeline.h"
#include "platform/widgetkit/timeline_provider_context.h"

namespace pellory::widgetkit {

// What a host asks a timeline provider for.
enum class TimelineRequest { placeholder, snapshot, timeline };

// "placeholder", "snapshot" or "timeline"; nothing for any other text.
std::optional<TimelineRequest> timelineRequestNamed(std::string_view name);

// The entry type of a provider: what its placeholder returns.
template <class Provider>
using ProviderEntry = std::decay_t<decltype(std::declval<const Provider&>().placeholder(
    std::declval<const TimelineProviderContext&>()))>;

// What a provider answered: its entries in order and, for a timeline, when to ask again.
template <class Entry>
struct TimelineAnswer {
  std::vector<Entry> entries;
  std::optional<TimelineReloadPolicy> policy{};
};

// Asks the provider as the system would and collects what its completion hands over (entries are
// moved, not copied). A provider that never completes gives no entries.
template <class Provider>
TimelineAnswer<ProviderEntry<Provider>> askProvider(const Provider& provider, TimelineRequest request,
                                                    const TimelineProviderContext& context) {
  using Entry = ProviderEntry<Provider>;
  TimelineAnswer<Entry> answer;
  switch (request) {
    case TimelineRequest::placeholder:
      answer.entries.push_back(provider.placeholder(context));
      break;
    case TimelineRequest::snapshot:
      provider.getSnapshot(context, [&answer](Entry entry) { answer.entries.push_back(std::move(entry)); });
      break;
    case TimelineRequest::timeline:
      provider.getTimeline(context, [&answer](Timeline<Entry> timeline) {
        answer.entries = std::move(timeline.entries);
        answer.policy = timeline.policy;
      });
      break;
  }
  return answer;
}

// What a host asks for the entry it draws: in a preview the provider's snapshot, else its timeline.
inline TimelineRequest drawnRequest(const TimelineProviderContext& context) {
  return context.isPreview ? TimelineRequest::snapshot : TimelineRequest::timeline;
}

// The entry a host draws for the context (see drawnRequest): the first entry the provider gave, or
// nothing when it gave none.
template <class Provider>
std::optional<ProviderEntry<Provider>> entryToDraw(const Provider& provider,
                                                   const TimelineProviderContext& context) {
  TimelineAnswer<ProviderEntry<Provider>> answer = askProvider(provider, drawnRequest(context), context);
  if (answer.entries.empty()) return std::nullopt;
  return std::move(answer.entries.front());
}

}  // namespace pellory::widgetkit
