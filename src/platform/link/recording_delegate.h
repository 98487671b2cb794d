#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <vector>

#include "platform/base/test_bounds.h"
#include "platform/link/session.h"

namespace pellory::link {

// A session delegate for tests and tools: logs every call as a line ("userInfo {...}") and answers
// messages that want a reply through `answer` (no answer when it is unset). Safe from any thread.
class RecordingDelegate : public SessionDelegate {
 public:
  std::function<std::optional<Dictionary>(const Dictionary&)> answer;

  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }
  // Blocks until some logged line equals `line` `count` times; false when `failsafe` passes first (a
  // broken test must end, a passing one never waits for it).
  bool waitFor(const std::string& line, long count = 1,
               std::chrono::milliseconds failsafe = base::kStepBound) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, failsafe,
                             [&] { return std::count(lines_.begin(), lines_.end(), line) >= count; });
  }
  std::string joined() const {
    std::string out;
    for (const auto& line : lines()) out += line + "\n";
    return out;
  }

  void activationDidComplete(ActivationState state, const std::optional<LinkError>& error) override {
    add("activated " + std::to_string(int(state)) + (error ? " " + describe(*error) : ""));
  }
  void reachabilityDidChange() override { add("reachability"); }
  void didReceiveApplicationContext(const Dictionary& d) override { add("context " + describe(d)); }
  void didReceiveUserInfo(const Dictionary& d) override { add("userInfo " + describe(d)); }
  void didReceiveMessage(const Dictionary& d) override { add("message " + describe(d)); }
  void didReceiveMessageWithReply(const Dictionary& d, MessageResponder reply) override {
    add("message+reply " + describe(d));
    if (!answer) return;
    if (auto response = answer(d)) reply(*response);
  }
  void didReceiveMessageData(const Data& d) override { add("data " + std::to_string(d.bytes.size())); }
  // "file {metadata} <content>", the content as fileLine gives it.
  void didReceiveFile(const SessionFile& file) override {
    std::ifstream in(file.fileURL, std::ios::binary);
    add("file " + describe(file.metadata) + " " +
        contentText(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>())));
  }
  void didFinishFileTransfer(const FileTransfer& transfer, const std::optional<LinkError>& error) override {
    add("fileFinished " + describe(transfer.metadata) + (error ? " " + codeName(error->code) : ""));
  }
  void didRefuseFile(const Dictionary& metadata, const LinkError& error) override {
    add("fileRefused " + describe(metadata) + " " + codeName(error.code));
  }
  // A file's content in the log: small ones as they are, others by size and hash.
  static std::string contentText(const std::string& content) {
    if (content.size() <= 16) return "\"" + content + "\"";
    return std::to_string(content.size()) + " bytes #" + std::to_string(std::hash<std::string>{}(content));
  }

 private:
  void add(std::string line) {
    {
      std::lock_guard lock(mutex_);
      lines_.push_back(std::move(line));
    }
    changed_.notify_all();
  }
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
};

}  // namespace pellory::link
