/*
 * Answers the three dynamic request paths by checking the query and then asking the catalogue
 * store. Answer limits the number of values and dispatches by path. Lookup names the configured
 * server, or else the Host header. Configuration hands back the client's account, or issues a new
 * one, and adds the list locations and the installer line. Upgrade records the client's version
 * and channel before adding the same installer line. Each key is read through One and PlainValue,
 * so a repeated, long or non-printable value gives 400. Any store failure gives 503, with its
 * reason written only to stderr.
 */
#include "directory_answers.h"

#include <charconv>
#include <cstdio>
#include <optional>

#include "list_texts.h"

namespace korvale::directory {
namespace {

// Lookup and Configuration refuse any request whose sysid is not exactly this text.
constexpr std::string_view kSysId = "8020";

Reply BadRequest(std::string_view why) {
    return {400, "bad request: " + std::string(why) + "\n"};
}

Reply Unavailable(const std::string& why) {
    // The reason goes to the operator's log, not to the client.
    std::fprintf(stderr, "korvale-directory: database unavailable: %s\n", why.c_str());
    return {503, "service unavailable\n"};
}

// Printable ASCII without blanks: what the program itself ever sends, and
// nothing that could break a line of the answer.
bool PlainValue(std::string_view value) {
    for (const char c : value) {
        if (c <= ' ' || c > '~')
            return false;
    }
    return true;
}

// The one value of `key`; nothing when absent. Sets `bad` for a repeated key
// or a value that is too long or not plain.
std::optional<std::string> One(const QueryValues& query, const std::string& key, bool& bad) {
    // A key given twice is refused even when both values match, e.g. sysid=8020&sysid=8020.
    const auto [first, last] = query.equal_range(key);
    if (first == last)
        return std::nullopt;
    if (std::next(first) != last || first->second.size() > kMaxQueryValueBytes ||
        !PlainValue(first->second)) {
        bad = true;
        return std::nullopt;
    }
    return first->second;
}

// The whole text must be decimal digits: "12a" stops early so ptr != end, "-3" parses but is
// negative, and an empty text or an overflow past int64 returns an error.
std::optional<std::int64_t> Version(std::string_view text) {
    std::int64_t value = 0;
    const auto* end = text.data() + text.size();
    auto [ptr, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || ptr != end || value < 0)
        return std::nullopt;
    return value;
}

std::string ListLines() {
    return "area=" + std::string(kAreaLocation) + "\nrecommend=" + std::string(kRecommendLocation) +
           "\nchannel=" + std::string(kChannelLocation) + "\n";
}

}  // namespace

DirectoryAnswers::DirectoryAnswers(CatalogueStore& store, std::string appServer)
    : store_(store), appServer_(std::move(appServer)) {}

Reply DirectoryAnswers::Answer(std::string_view path, const QueryValues& query,
                               std::string_view requestHost) const {
    // This is checked before dispatch, so nine values get 400 even on an unknown path.
    if (query.size() > kMaxQueryValues)
        return BadRequest("too many query values");
    if (path == "/getAppServer.jsp")
        return Lookup(query, requestHost);
    if (path == "/getConf.jsp")
        return Configuration(query);
    if (path == "/channelServ/updateV.jsp")
        return Upgrade(query);
    return {404, "not found\n"};
}

Reply DirectoryAnswers::Lookup(const QueryValues& query, std::string_view requestHost) const {
    bool bad = false;
    const auto sysId = One(query, "sysid", bad);
    // An absent sysid is an empty optional, which never equals kSysId, so it is refused as well.
    if (bad || sysId != kSysId)
        return BadRequest("sysid");
    // A configured appServer always wins, and the Host header is consulted only when it is empty.
    if (!appServer_.empty())
        return {200, appServer_};
    // The Host header is echoed as the body, so it must be 1 to 255 plain bytes.
    if (requestHost.empty() || requestHost.size() > 255 || !PlainValue(requestHost))
        return BadRequest("Host");
    return {200, std::string(requestHost)};
}

Result<std::string> DirectoryAnswers::InstallerLine(std::string_view clientVersion) const {
    auto newest = store_.NewestReleaseInfo();
    if (!newest)
        return Result<std::string>(newest.status());
    const auto client = Version(clientVersion);
    // No release, an unreadable client version, or a client at or past the newest all give an
    // empty line. With newest 12, client "12" gets nothing and client "11" gets
    // "apk=update/<fileName>".
    if (!*newest || !client || (*newest)->version <= *client)
        return std::string();
    return "apk=" + std::string(kUpdateFolder) + "/" + (*newest)->fileName + "\n";
}

Reply DirectoryAnswers::Configuration(const QueryValues& query) const {
    bool bad = false;
    const auto sysId = One(query, "sysid", bad);
    const auto version = One(query, "version", bad);
    const auto channel = One(query, "channelid", bad);
    const auto userId = One(query, "userID", bad);
    const auto password = One(query, "password", bad);
    // All five keys are read before `bad` is tested, so a fault in any one of them refuses the
    // request.
    if (bad || sysId != kSysId || !version || !Version(*version) || !channel)
        return BadRequest("sysid, version or channelid");
    // userID and password come together or not at all; an empty userID is refused, but an empty
    // password passes.
    if (userId.has_value() != password.has_value() || (userId && userId->empty()))
        return BadRequest("userID and password");

    Account account;
    if (userId) {
        // A client that has an account gets it back as it sent it, so the
        // answer for one client is always the same.
        account = {*userId, *password};
    } else {
        // Each request without an account issues a fresh one from the store.
        auto issued = store_.IssueAccount();
        if (!issued)
            return Unavailable(issued.message());
        account = std::move(*issued);
    }
    auto installer = InstallerLine(*version);
    if (!installer)
        return Unavailable(installer.message());
    return {200, "userID=" + account.userId + "\npassword=" + account.password + "\n" +
                     ListLines() + *installer};
}

Reply DirectoryAnswers::Upgrade(const QueryValues& query) const {
    bool bad = false;
    const auto userId = One(query, "userID", bad);
    const auto password = One(query, "password", bad);
    const auto version = One(query, "version", bad);
    const auto channel = One(query, "channelid", bad);
    if (bad || !userId || !password || !version || !Version(*version) || !channel)
        return BadRequest("userID, password, version or channelid");
    // The account is checked only through RecordClient. Its false means the account is unknown,
    // which is answered with 200 and "result=unknown" rather than an error status.
    auto recorded = store_.RecordClient({*userId, *password}, *version, *channel);
    if (!recorded)
        return Unavailable(recorded.message());
    if (!*recorded)
        return {200, "result=unknown\n"};
    auto installer = InstallerLine(*version);
    if (!installer)
        return Unavailable(installer.message());
    return {200, "result=ok\n" + *installer};
}

}  // namespace korvale::directory
