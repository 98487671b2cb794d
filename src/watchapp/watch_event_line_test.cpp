#include "watchapp/watch_event_line.h"

#include <gtest/gtest.h>

#include "watchapp/watchapp_testing.h"
#include "wire/message_vocabulary.h"

namespace pellory::watchapp {
namespace {

using testing::snapshotOf;
using testing::TestWatchApp;

// The watch app with its creation screen open (the phone away, so the panel takes typed text), driven
// line by line; what each line emitted or why it failed, and what the voice was asked to say.
struct EventLines {
  TestWatchApp watch{snapshotOf("T1")};
  std::vector<std::string> emitted;
  std::vector<std::string> spoken;
  WatchEventHost host{watch.screen.get(),
                      &watch.app->scene(),
                      [this](runloop::Duration d) { watch.clock.advance(d); },
                      [](std::string_view) { return base::Status::success(); },
                      [](const ui::LayoutRecord&, const std::string&) { return base::Status::success(); },
                      [this](const std::string& json) { emitted.push_back(json); },
                      [this](const Utterance& u) {
                        spoken.push_back(u.soundFile.empty() ? "text " + u.text : "file " + u.soundFile);
                        return base::Status::success();
                      },
                      [this] { spoken.push_back("heard the phone"); }};

  EventLines() {
    watch.phone.answer = [](const link::Dictionary&) {
      return link::Dictionary{{wire::key::speechReady, true}};
    };
    EXPECT_EQ(run("tap-add"), "{\"event\": \"tap-add\"}");
    EXPECT_EQ(run("tap-mic"), "{\"event\": \"tap-mic\"}");  // listening stops
    spoken.clear();
    watch.pair.setReachable(false);
    watch.clock.settle();
  }
  // The line's JSON, or "error: why".
  std::string run(const std::string& line) {
    const base::Result<bool> outcome = runWatchEventLine(line, host);
    watch.clock.settle();
    if (!outcome) return "error: " + outcome.error().message;
    return emitted.empty() ? "" : emitted.back();
  }
};

TEST(WatchEventLineTest, TheCreationScreensWordsTakeTextsQuotedOrNot) {
  EventLines lines;
  WatchAICreationViewModel& model = *lines.watch.app->scene().creationModel();
  struct Case {
    std::string line;
    std::string result;
    std::string userText;
  };
  const std::vector<Case> cases = {
      {"type Call mum  ", R"({"event": "type", "text": "Call mum"})", "Call mum"},
      {R"(type "  say \"hi\" \\ ")", R"({"event": "type", "text": "  say \"hi\" \\ "})", R"(  say "hi" \ )"},
      {"type", "error: expected \"type TEXT\"", R"(  say "hi" \ )"},
      {R"(type "open)", "error: the quoted text has no closing quote", R"(  say "hi" \ )"},
      {R"(type "a" b)", "error: nothing may follow the quoted text", R"(  say "hi" \ )"},
      {R"(type "a\n")", R"(error: in a quoted text only \" and \\ are escapes)", R"(  say "hi" \ )"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(lines.run(c.line), c.result);
    EXPECT_EQ(model.userText(), c.userText);
  }
}

TEST(WatchEventLineTest, SpeakHandsTheHostATextOrASoundFile) {
  EventLines lines;
  EXPECT_EQ(lines.run("speak request.wav"), R"({"event": "speak", "file": "request.wav"})");
  EXPECT_EQ(lines.run(R"(speak "request.wav")"), R"({"event": "speak", "text": "request.wav"})");
  EXPECT_EQ(lines.run("speak remind me to call mum"),
            R"({"event": "speak", "text": "remind me to call mum"})");
  EXPECT_EQ(lines.spoken,
            (std::vector<std::string>{"file request.wav", "heard the phone", "text request.wav",
                                      "heard the phone", "text remind me to call mum", "heard the phone"}));
  lines.host.speak = nullptr;
  EXPECT_EQ(lines.run("speak hello"), "error: this watch has no voice to speak with");
}

TEST(WatchEventLineTest, AControlThatIsNotShownIsAnError) {
  EventLines lines;
  EXPECT_EQ(lines.run("tap-generate"), "error: the generate button is not on screen") << "no text yet";
  EXPECT_EQ(lines.run("delete-item 1"), "error: proposal 1 is not on screen");
  EXPECT_EQ(lines.run("delete-item 0"), "error: delete-item wants a proposal number from 1");
  EXPECT_EQ(lines.run("tap-close extra"), "error: expected \"tap-close\"");
  EXPECT_EQ(lines.run("tap-close"), R"({"event": "tap-close"})");
  EXPECT_FALSE(lines.watch.app->scene().aiPresented());
  EXPECT_EQ(lines.run("tap-add-all"), "error: the add all button is not on screen");
  EXPECT_EQ(lines.run("type hello"), "error: no text input is on screen");
}

// The JSON lines stay JSON whatever spelling of a number the line used, and a number past an int is refused
// before it is converted.
TEST(WatchEventLineTest, ARowNumberIsEchoedAsAWholeNumberAndOneTooLargeIsRefused) {
  EventLines lines;
  ASSERT_EQ(lines.run("tap-close"), R"({"event": "tap-close"})");
  for (const char* spelling : {"tap-row 01", "tap-row 1.", "tap-row 1e0", "tap-row 1.0"})
    EXPECT_EQ(lines.run(spelling), R"({"event": "tap-row", "row": 1})") << spelling;
  for (const char* tooLarge : {"tap-row 3000000000", "tap-row 1e300"})
    EXPECT_EQ(lines.run(tooLarge), "error: tap-row wants a row number from 1") << tooLarge;
  EXPECT_EQ(lines.run("delete-item 1e300"), "error: delete-item wants a proposal number from 1");
}

// A refusal shows at most the first 200 characters of what it quotes, be it an unknown word, what a host
// says of an argument (a clock text) or a line beyond the longest one taken, which is not run at all; the
// longest line taken still runs.
TEST(WatchEventLineTest, ARefusalQuotesAtMostTheFirstCharactersOfTheLine) {
  EventLines lines;
  lines.host.setClock = [](std::string_view text) {
    return base::Error{"not a clock: " + std::string(text)};
  };
  const std::string longest = "type " + std::string(kMaximumEventLineBytes - 5, 'e');
  EXPECT_EQ(lines.run(longest), R"({"event": "type", "text": ")" + longest.substr(5) + R"("})");
  struct Case {
    std::string line;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {std::string(1000, 'w'), "error: unknown command \"" + std::string(183, 'w') + "…"},
      {"clock " + std::string(1000, '1'), "error: not a clock: " + std::string(187, '1') + "…"},
      {"type " + std::string(kMaximumEventLineBytes - 4, 'e'),
       "error: the line is longer than 65536 bytes, the most one may hold; it begins \"type " +
           std::string(94, 'e') + "…"},
      {"clock " + std::string(186, 'o') + "üüü",  // characters, not bytes, and never half of one
       "error: not a clock: " + std::string(186, 'o') + "ü…"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line.substr(0, 40));
    EXPECT_EQ(lines.run(c.line), c.refusal);
  }
  EXPECT_EQ(shortenedForRefusal(std::string(199, 'a') + "äöü", 200), std::string(199, 'a') + "ä…");
  EXPECT_EQ(shortenedForRefusal("äöü", 3), "äöü");
}

}  // namespace
}  // namespace pellory::watchapp
