#pragma once

#include <string>
#include <utility>
#include <variant>

namespace korvale {

// The outcome of an operation that returns nothing: success, or a message
// that says what failed (naming the file where one is involved).
class [[nodiscard]] Status final {
  public:
    Status() = default;
    static Status Error(std::string message) { return Status(std::move(message), 0); }
    // A failure of the system, with its error number kept so that callers can
    // tell a full disk from other causes.
    static Status SystemError(std::string message, int errorNumber) {
        return Status(std::move(message), errorNumber);
    }

    bool ok() const { return !failed_; }
    explicit operator bool() const { return !failed_; }
    const std::string& message() const { return message_; }
    // The system's error number; 0 when none was kept.
    int errorNumber() const { return errorNumber_; }

  private:
    Status(std::string message, int errorNumber)
        : failed_(true), message_(std::move(message)), errorNumber_(errorNumber) {}

    bool failed_ = false;
    std::string message_;
    int errorNumber_ = 0;
};

// A value, or the message of why there is none.
template <class T>
class [[nodiscard]] Result final {
  public:
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Status error) : state_(std::in_place_index<1>, std::move(error)) {}
    static Result Error(std::string message) { return Result(Status::Error(std::move(message))); }

    bool ok() const { return state_.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(state_); }
    T& value() & { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    // The value, or `fallback` when there is none.
    T value_or(T fallback) const& { return ok() ? value() : std::move(fallback); }

    // Empty when there is a value.
    const std::string& message() const {
        static const std::string none;
        return ok() ? none : std::get<1>(state_).message();
    }
    Status status() const { return ok() ? Status() : std::get<1>(state_); }

  private:
    std::variant<T, Status> state_;
};

}  // namespace korvale
