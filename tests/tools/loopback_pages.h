#pragma once

#include <map>
#include <memory>
#include <string>

namespace korvale::test {

// Fixed answers on 127.0.0.1: path -> status, content type, body. Any other
// path gets a 404 page.
class PageServer final {
  public:
    struct Page {
        Page(int status, std::string contentType, std::string body, std::string location = {});
        int status;
        std::string contentType;
        std::string body;
        std::string location;  // for a redirect
    };

    explicit PageServer(std::map<std::string, Page> pages);
    ~PageServer();
    PageServer(const PageServer&) = delete;
    PageServer& operator=(const PageServer&) = delete;

    [[nodiscard]] std::string Url(const std::string& path) const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Answers every connection with `answer` as given and closes it: for answers
// that no HTTP server library writes, like a Shoutcast server's "ICY 200 OK".
class RawAnswerServer final {
  public:
    explicit RawAnswerServer(std::string answer);
    ~RawAnswerServer();
    RawAnswerServer(const RawAnswerServer&) = delete;
    RawAnswerServer& operator=(const RawAnswerServer&) = delete;

    [[nodiscard]] std::string Url() const;  // "http://127.0.0.1:<port>/"

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace korvale::test
