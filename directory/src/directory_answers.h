#pragma once

#include <map>
#include <string>
#include <string_view>

#include "catalogue_store.h"

namespace korvale::directory {

struct Reply {
    int status = 200;
    std::string body;
};

// Query values as the web layer decoded them.
using QueryValues = std::multimap<std::string, std::string>;

// Longest query value taken; the program's values are a few bytes.
inline constexpr std::size_t kMaxQueryValueBytes = 64;
inline constexpr std::size_t kMaxQueryValues = 8;

// The dynamic requests: the application-server look-up, the configuration
// (issuing an account when the client has none) and the record of a client's
// upgrade. Bad requests get 400, unknown paths 404, a database that does not
// answer 503. Safe to call from several threads when the store is.
class DirectoryAnswers final {
  public:
    // `appServer` is what the look-up names: the address clients reach this
    // service and the static files at (host[:port]). When empty, the look-up
    // names the address the client asked at (its Host header), for a single
    // machine that serves both.
    DirectoryAnswers(CatalogueStore& store, std::string appServer);

    [[nodiscard]] Reply Answer(std::string_view path, const QueryValues& query,
                               std::string_view requestHost = {}) const;

  private:
    Reply Lookup(const QueryValues& query, std::string_view requestHost) const;
    Reply Configuration(const QueryValues& query) const;
    Reply Upgrade(const QueryValues& query) const;
    // The "apk=" line when a release newer than `clientVersion` exists.
    Result<std::string> InstallerLine(std::string_view clientVersion) const;

    CatalogueStore& store_;
    std::string appServer_;
};

}  // namespace korvale::directory
