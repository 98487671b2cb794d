#pragma once

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace pellory::base {

// An expected failure, as a sentence for people (and tests) to read. A transient one may pass when
// tried again later (a lock another writer holds, a full disk).
struct Error {
  std::string message;
  bool transient = false;
  bool operator==(const Error&) const = default;
};

// The value of an operation that can fail in expected ways, or the Error that says why.
// Reading value() of a failed Result is a programmer error.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::move(value)) {}
  Result(Error error) : state_(std::move(error)) {}

  bool ok() const { return std::holds_alternative<T>(state_); }
  explicit operator bool() const { return ok(); }

  const T& value() const& {
    assert(ok() && "value() of a failed Result");
    return std::get<T>(state_);
  }
  T& value() & {
    assert(ok() && "value() of a failed Result");
    return std::get<T>(state_);
  }
  T&& value() && {
    assert(ok() && "value() of a failed Result");
    return std::get<T>(std::move(state_));
  }
  const T& operator*() const& { return value(); }
  T& operator*() & { return value(); }
  const T* operator->() const { return &value(); }
  T* operator->() { return &value(); }

  const Error& error() const {
    assert(!ok() && "error() of a successful Result");
    return std::get<Error>(state_);
  }

 private:
  std::variant<T, Error> state_;
};

// Success, or the Error that says why not.
class [[nodiscard]] Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error)), failed_(true) {}
  static Status success() { return {}; }

  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const Error& error() const {
    assert(failed_ && "error() of a successful Status");
    return error_;
  }

 private:
  Error error_;
  bool failed_ = false;
};

}  // namespace pellory::base
