#pragma once

#include <mutex>
#include <string>

namespace korvale {

class ChangeSignal;

// A text shared between threads: every read yields a whole value, old or new.
class SharedText final {
  public:
    explicit SharedText(ChangeSignal* signal = nullptr) : signal_(signal) {}
    SharedText(const SharedText&) = delete;
    SharedText& operator=(const SharedText&) = delete;

    [[nodiscard]] std::string Get() const;
    void Set(std::string value);
    [[nodiscard]] bool Empty() const;

    SharedText& operator=(std::string value) {
        Set(std::move(value));
        return *this;
    }
    operator std::string() const { return Get(); }

  private:
    mutable std::mutex mutex_;
    std::string value_;
    ChangeSignal* signal_;
};

}  // namespace korvale
