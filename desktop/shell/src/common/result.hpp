#pragma once
// Errors as values: a fallible call answers a Result instead of throwing.
// One type for the bundle and the framework, so errors pass between them as is.
#include <string>
#include <utility>
#include <variant>

namespace tw::common {

struct Error {
  std::string message;
};

template <typename T>
class Result {
 public:
  Result(T value) : v_(std::move(value)) {}
  Result(Error error) : v_(std::move(error)) {}
  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() { return std::get<0>(v_); }
  const T& value() const { return std::get<0>(v_); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() { return value(); }
  const T& operator*() const { return value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// Success or an error, for calls that have nothing to answer.
class Status {
 public:
  Status() = default;
  Status(Error error) : error_(std::move(error.message)), failed_(true) {}
  static Status success() { return {}; }
  bool ok() const { return !failed_; }
  explicit operator bool() const { return ok(); }
  const std::string& message() const { return error_; }

 private:
  std::string error_;
  bool failed_ = false;
};

inline Error make_error(std::string message) { return Error{std::move(message)}; }

}  // namespace tw::common

namespace tw::bundle {
using common::Error;
using common::make_error;
using common::Result;
}  // namespace tw::bundle

namespace tw::fw {
using common::Error;
using common::make_error;
using common::Result;
using common::Status;
}  // namespace tw::fw
