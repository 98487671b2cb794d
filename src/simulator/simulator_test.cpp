#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <chrono>

#include "simulator/event_hub.h"
#include "simulator/page_json.h"
#include "simulator/request_guard.h"
#include "simulator/request_head.h"
#include "simulator/watch_input.h"

namespace pellory::simulator {
namespace {

using namespace std::chrono_literals;

TEST(RequestGuard, AnswersToItsOwnAddressAndTokenOnly) {
  const RequestGuard guard(8123, "0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(guard.isOwnHost("127.0.0.1:8123"));
  EXPECT_TRUE(guard.isOwnHost("localhost:8123"));
  for (const char* foreign :
       {"evil.example:8123", "127.0.0.1:8124", "127.0.0.1", "", "127.0.0.1:8123.evil"}) {
    EXPECT_FALSE(guard.isOwnHost(foreign)) << foreign;
  }
  EXPECT_TRUE(guard.carriesToken("0123456789abcdef0123456789abcdef"));
  // Wrong tokens of the right length differ in the first, a middle and the last character: the comparison
  // looks at every one.
  for (const char* wrong : {"", "x123456789abcdef0123456789abcdef", "0123456789abcdef0123x56789abcdef",
                            "0123456789abcdef0123456789abcdee", "0123456789abcdef"}) {
    EXPECT_FALSE(guard.carriesToken(wrong)) << wrong;
  }
  EXPECT_FALSE(RequestGuard(1, "").carriesToken(""));
}

TEST(RequestGuard, TokensAreNewEachRun) {
  const std::string first = newRunToken();
  EXPECT_EQ(first.size(), 32u);
  EXPECT_NE(first, newRunToken());
}

TEST(WatchInput, TakesThePersonsEventsOnly) {
  for (const char* good : {"tap 99 120", "tap 1.5 -2", "swipe left", "swipe right", "scroll -40", "tap-row 2",
                           "tap-add", "alert-ok", "tap-close", "delete-item 0", "type buy milk",
                           "scene background", "scene active", "tap-mic", "tap-generate", "tap-add-all"}) {
    EXPECT_TRUE(checkWatchInput(good)) << good;
  }
  for (const char* bad : {"", "render /etc/passwd.png", "speak /tmp/a.wav", "quit", "clock 2025-01-01T00:00Z",
                          "tap 1", "tap nan 3", "tap 1e999 3", "swipe up", "tap-row -1", "tap-add now",
                          "scene gone", "wait 5", "tap 1 2\nquit"}) {
    EXPECT_FALSE(checkWatchInput(bad)) << bad;
  }
}

TEST(WatchInput, ReadsRenderedScreensTreesAndReloadsFromTheWatchLog) {
  const auto rendered = readWatchOutput(R"({"event": "render", "out": "/tmp/w.png"})");
  ASSERT_TRUE(rendered && rendered->renderedFile);
  EXPECT_EQ(*rendered->renderedFile, "/tmp/w.png");
  const auto tree = readWatchOutput(
      R"({"event": "tree", "record": {"canvas": {"width": 198, "height": 242}, "nodes": [{"text": "Today"}]}})");
  ASSERT_TRUE(tree && tree->tree);
  EXPECT_EQ(tree->tree->size.width, 198);
  EXPECT_EQ(tree->tree->texts, std::vector<std::string>{"Today"});
  const auto reload = readWatchOutput(R"({"event": "complicationsReloaded", "generation": 3})");
  ASSERT_TRUE(reload);
  EXPECT_TRUE(reload->complicationsReloaded);
  EXPECT_FALSE(reload->renderedFile);
  EXPECT_EQ(reload->viewChange, WatchOutput::ViewChange::none);
  EXPECT_EQ(readWatchOutput(R"({"event": "view", "changed": "shake", "animation": "default"})")->viewChange,
            WatchOutput::ViewChange::animated);
  EXPECT_EQ(readWatchOutput(R"({"event": "view", "changed": "shake"})")->viewChange,
            WatchOutput::ViewChange::withoutAnimation);
  EXPECT_FALSE(readWatchOutput("pellory: watch: line 3: unknown event"));
}

TEST(RequestHead, ReadsWhatTheConnectionsNeedOfAHead) {
  const std::string text =
      "POST /controls?a=1&token=abc HTTP/1.1\r\nHost: 127.0.0.1:8\r\nx-pellory-token:  t0  \r\n"
      "Transfer-Encoding: chunked\r\n\r\n5\r\nhello";
  const std::optional<std::size_t> length = requestHeadLength(text);
  ASSERT_TRUE(length);
  EXPECT_EQ(text.substr(*length), "5\r\nhello");
  const std::optional<RequestHead> head = readRequestHead(text.substr(0, *length));
  ASSERT_TRUE(head);
  EXPECT_EQ(head->method, "POST");
  EXPECT_EQ(head->target, "/controls?a=1&token=abc");
  EXPECT_EQ(head->field("X-Pellory-Token"), "t0");
  EXPECT_EQ(head->queryParameter("token"), "abc");
  EXPECT_EQ(head->queryParameter("a"), "1");
  EXPECT_FALSE(head->queryParameter("tok"));
  EXPECT_TRUE(head->announcesBody());
  EXPECT_FALSE(head->asksToClose());
  EXPECT_FALSE(requestHeadLength("GET / HTTP/1.1\r\nHost: x\r\n"));

  struct Case {
    const char* head;
    bool body;
    bool close;
  };
  for (const Case& read :
       {Case{"GET / HTTP/1.1\r\n\r\n", false, false}, Case{"GET / HTTP/1.0\r\n\r\n", false, true},
        Case{"POST / HTTP/1.1\r\nContent-Length: 0\r\nConnection: Close\r\n\r\n", false, true},
        Case{"POST / HTTP/1.1\r\ncontent-length: 12\r\n\r\n", true, false}}) {
    const std::optional<RequestHead> head = readRequestHead(read.head);
    ASSERT_TRUE(head) << read.head;
    EXPECT_EQ(head->announcesBody(), read.body) << read.head;
    EXPECT_EQ(head->asksToClose(), read.close) << read.head;
  }
  for (const char* bad : {"\r\n\r\n", "GET /\r\n\r\n", "GET / HTTP/2\r\n\r\n", "GET  / HTTP/1.1\r\n\r\n",
                          "GET / HTTP/1.1\r\nno colon\r\n\r\n", "GET / HTTP/1.1\r\nA: b\n\r\n\r\n",
                          "GET / HTTP/1.1\r\n: empty name\r\n\r\n", "GET / HTTP/1.1\r\n"}) {
    EXPECT_FALSE(readRequestHead(bad)) << bad;
  }
}

TEST(PageJson, SummarizesATreeToItsCanvasAndTexts) {
  const auto summary = summarizeTree(
      R"({"canvas":{"width":364.0,"height":170.0},"nodes":[{"role":"Canvas"},{"role":"Text","text":"2 out of 5"},)"
      R"({"role":"Text","text":"Read"}]})");
  ASSERT_TRUE(summary);
  EXPECT_EQ(summary->size.width, 364);
  EXPECT_EQ(summary->size.height, 170);
  EXPECT_EQ(summary->texts, (std::vector<std::string>{"2 out of 5", "Read"}));
  EXPECT_FALSE(summarizeTree("not json"));
}

// The elements a screen reader reads go to the page as they are, in their order, absent keys left out.
TEST(PageJson, ATreesAccessibilityElementsReachThePagesSurfaceEvent) {
  const auto summary = summarizeTree(
      R"({"canvas":{"width":170.0,"height":170.0},"nodes":[{"role":"Canvas"}],"accessibility":[)"
      R"({"label":"Wednesday, March 5","value":"1 out of 3 completed today","traits":["header"],)"
      R"("frame":[12.0,8.0,146.0,40.0]},)"
      R"({"label":"Buy oat milk","value":"Not done","hint":"h","traits":["button"],)"
      R"("actions":["UpdateTaskIntent coreDataObjectID=T3"],"frame":[8.0,52.0,154.0,30.0]},)"
      R"({"label":"no frame"}]})");
  ASSERT_TRUE(summary);
  ASSERT_EQ(summary->accessibility.size(), 2u);
  EXPECT_EQ(summary->accessibility[1].actions,
            std::vector<std::string>{"UpdateTaskIntent coreDataObjectID=T3"});
  const std::string event =
      surfaceEventJson(*surfaceNamed("PelloryWidget-multiline-systemSmall"), *summary, 1);
  EXPECT_NE(
      event.find(R"("accessibility":[{"label":"Wednesday, March 5","value":"1 out of 3 completed today",)"
                 R"("traits":["header"],"frame":[12.0,8.0,146.0,40.0]},{"label":"Buy oat milk",)"
                 R"("value":"Not done","hint":"h","traits":["button"],)"
                 R"("actions":["UpdateTaskIntent coreDataObjectID=T3"],"frame":[8.0,52.0,154.0,30.0]}])"),
      std::string::npos)
      << event;
}

// RapidJSON reads a text up to its first NUL and passes over bytes of a byte order mark before it:
// "{}\0…" and "\xef\xbf{}" read as watch events, and the page was sent the whole line inside its envelope,
// which then did not read.
TEST(PageJson, AWatchLineThatIsJsonOnlyUpToANulIsLoggedAsText) {
  for (const std::string& line : {std::string("{}\0garbage\"\"", 12), std::string("{\"a\": 1}\r"),
                                  std::string("{\"a\""), std::string("\xef\xbf{}")}) {
    const std::string json = watchLogEventJson(line);
    rapidjson::Document event;
    event.Parse(json.c_str(), json.size());
    ASSERT_FALSE(event.HasParseError()) << json;
    EXPECT_TRUE(event.IsObject() && event.HasMember("text")) << json;
    EXPECT_EQ(json.find_first_of("\r\n"), std::string::npos) << "a line break would end the page's event";
  }
  EXPECT_EQ(watchLogEventJson(R"({"event": "tap"})"), R"({"source":"watch","event":{"event": "tap"}})");
}

TEST(EventHub, EveryPageGetsEveryEventInOrder) {
  EventHub hub;
  auto first = hub.subscribe();
  auto second = hub.subscribe();
  hub.publish({"log", "1"});
  hub.publish({"log", "2"});
  for (const auto& page : {first, second}) {
    EXPECT_EQ(page->next(0ms)->json, "1");
    EXPECT_EQ(page->next(0ms)->json, "2");
    EXPECT_FALSE(page->next(0ms));
  }
}

TEST(EventHub, APageThatStopsReadingIsCutOffNotBuffered) {
  EventHub hub(4);
  auto reading = hub.subscribe();
  auto stalled = hub.subscribe();
  for (int i = 0; i < 10; ++i) {
    hub.publish({"log", std::to_string(i)});
    ASSERT_TRUE(reading->next(0ms));
  }
  EXPECT_TRUE(stalled->ended());
  EXPECT_FALSE(reading->ended());
  EXPECT_EQ(hub.subscriberCount(), 1u);
}

TEST(EventHub, APageBeyondTheMostEndsTheOldest) {
  EventHub hub(4, 2);
  auto oldest = hub.subscribe();
  auto older = hub.subscribe();
  auto newest = hub.subscribe();
  EXPECT_TRUE(oldest->ended());
  EXPECT_FALSE(older->ended());
  EXPECT_FALSE(newest->ended());
  EXPECT_EQ(hub.subscriberCount(), 2u);
  hub.publish({"log", "1"});
  EXPECT_EQ(newest->next(0ms)->json, "1");
}

TEST(EventHub, PagesWithoutTheTokenNeverEndTheStreamOfOneThatHoldsIt) {
  EventHub hub(4, 2, 1);
  auto holder = hub.subscribe(true);
  auto firstReader = hub.subscribe(false);
  auto secondReader = hub.subscribe(false);
  EXPECT_TRUE(firstReader->ended()) << "a reader makes room among the readers";
  EXPECT_FALSE(secondReader->ended());
  EXPECT_FALSE(holder->ended());
  auto secondHolder = hub.subscribe(true);
  auto thirdHolder = hub.subscribe(true);
  EXPECT_TRUE(holder->ended()) << "a page that holds the token makes room among its own kind";
  EXPECT_FALSE(secondHolder->ended());
  EXPECT_FALSE(thirdHolder->ended());
  EXPECT_FALSE(secondReader->ended());
}

TEST(EventHub, ClosingEndsEveryPageAndEveryLaterOne) {
  EventHub hub;
  auto open = hub.subscribe();
  hub.closeAll();
  // A page that comes while the server stops would otherwise hold its connection until its keep-alive.
  auto late = hub.subscribe();
  EXPECT_TRUE(open->ended());
  EXPECT_TRUE(late->ended());
  EXPECT_EQ(hub.subscriberCount(), 0u);
}

TEST(EventHub, EventsAreServerSentEventText) {
  EXPECT_EQ(serverSentEvent({"surface", R"({"id":"watch"})"}),
            "event: surface\ndata: {\"id\":\"watch\"}\n\n");
}

}  // namespace
}  // namespace pellory::simulator
