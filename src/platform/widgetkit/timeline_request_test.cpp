#include "platform/widgetkit/timeline_request.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/widgetkit/widget_configuration.h"

namespace pellory::widgetkit {
namespace {

struct NumberedEntry {
  calendar::Instant date;
  std::string source;
};

// A provider that says where each entry came from; its timeline has `timelineLength` entries.
struct RecordingProvider {
  int timelineLength = 2;

  NumberedEntry placeholder(const TimelineProviderContext&) const {
    return {calendar::Instant(), "placeholder"};
  }
  void getSnapshot(const TimelineProviderContext& context,
                   const std::function<void(NumberedEntry)>& completion) const {
    completion({calendar::Instant(), context.isPreview ? "preview snapshot" : "snapshot"});
  }
  void getTimeline(const TimelineProviderContext&,
                   const std::function<void(Timeline<NumberedEntry>)>& completion) const {
    Timeline<NumberedEntry> timeline{{}, TimelineReloadPolicy::never()};
    for (int i = 0; i < timelineLength; ++i)
      timeline.entries.push_back({calendar::Instant(), "timeline " + std::to_string(i)});
    completion(std::move(timeline));
  }
};

std::string sources(const TimelineAnswer<NumberedEntry>& answer) {
  std::string text;
  for (const NumberedEntry& entry : answer.entries) text += (text.empty() ? "" : ", ") + entry.source;
  return text + (answer.policy ? " / " + describeReloadPolicy(*answer.policy) : "");
}

TEST(TimelineRequest, EachRequestIsAnsweredByItsOwnProviderCallAndOnlyATimelineHasAPolicy) {
  const TimelineProviderContext context =
      TimelineProviderContext::onPhone(base::WidgetFamily::systemSmall, false);
  const RecordingProvider provider;
  EXPECT_EQ(sources(askProvider(provider, timelineRequestNamed("placeholder").value(), context)),
            "placeholder");
  EXPECT_EQ(sources(askProvider(provider, timelineRequestNamed("snapshot").value(), context)), "snapshot");
  EXPECT_EQ(sources(askProvider(provider, timelineRequestNamed("timeline").value(), context)),
            "timeline 0, timeline 1 / never");
  EXPECT_FALSE(timelineRequestNamed("entries").has_value());
}

TEST(TimelineRequest, TheHostDrawsThePreviewSnapshotOrTheTimelinesFirstEntry) {
  const RecordingProvider provider;
  EXPECT_EQ(
      entryToDraw(provider, TimelineProviderContext::onPhone(base::WidgetFamily::systemSmall, true))->source,
      "preview snapshot");
  EXPECT_EQ(
      entryToDraw(provider, TimelineProviderContext::onPhone(base::WidgetFamily::systemSmall, false))->source,
      "timeline 0");
  EXPECT_FALSE(entryToDraw(RecordingProvider{.timelineLength = 0},
                           TimelineProviderContext::onPhone(base::WidgetFamily::systemSmall, false))
                   .has_value());
}

TEST(OfferedFamily, IsTheNamedFamilyOrAnErrorListingWhatTheWidgetOffers) {
  const StaticConfiguration widget{
      "Gauge",
      "Gauge",
      "A gauge",
      {base::WidgetFamily::accessoryCircular, base::WidgetFamily::accessoryCorner}};
  EXPECT_EQ(offeredFamily(widget, "accessoryCorner").value(), base::WidgetFamily::accessoryCorner);
  for (const char* refused : {"systemSmall", "corner"}) {
    EXPECT_EQ(offeredFamily(widget, refused).error().message,
              "Gauge does not offer the family \"" + std::string(refused) +
                  "\" (it offers accessoryCircular, accessoryCorner)");
  }
}

}  // namespace
}  // namespace pellory::widgetkit
