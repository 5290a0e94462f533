#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvale::test {

// What the fake serves, one switch per kind of request.
enum class Endpoint {
    Lookup,              // /getAppServer.jsp
    Config,              // /getConf.jsp
    Upgrade,             // /channelServ/updateV.jsp
    AreaList,            // "/" + area location
    RecommendList,       // "/" + recommended location
    ChannelList,         // "/" + station location
    AltList,             // /lists/alt.txt, the alternative addresses
    Logo,                // /logo/<id>.gif
    Installer,           // "/" + installer location
    InstallerSignature,  // "/" + installer location + ".sig"
};

// How an endpoint misbehaves.
enum class Failure {
    None,
    Hang,       // answers nothing until ReleaseHangs() or the server stops
    Status404,  // 404 with a small HTML page
    Status500,  // 500 with a small HTML page
    EmptyBody,  // 200 with an empty body
    CrLfRows,   // 200 with every LF of the answer turned into CR LF
    Garbage,    // 200 with an HTML error page instead of the content
    Drop,       // promises a body, then closes the connection before it
    NoLength,   // 200 with the body in chunks, without a Content-Length
    Trickle,    // 200 with the body's length, then one byte of it every 200 ms
    Endless,    // 200 in chunks of 64 KiB every 10 ms that never end
};

// Which validators the lists go out with. A server that sends some answers
// a request that carries the current ones with 304 and no body; one that sends
// none ignores the conditions, like a server that knows nothing of them.
enum class ListValidation { None, ETag, LastModified, Both };

// The certificate (with its chain) and key files of an HTTPS server.
struct TlsIdentity {
    std::string certificateFile;
    std::string keyFile;
};

struct RecordedRequest {
    std::string target;  // path and query exactly as sent
    std::string path;    // the path alone
    std::multimap<std::string, std::string> headers;
    // The value of header `name` (compared without case), empty when absent.
    [[nodiscard]] std::string Header(std::string_view name) const;
};

// A loopback HTTP server on 127.0.0.1 that plays both the directory server and
// the application server: its lookup answer is its own address. It runs on its
// own thread and stops, releasing any hanging request, when destroyed.
class FakeDirectoryServer final {
  public:
    // Listens on `port`, or a free port when 0.
    explicit FakeDirectoryServer(int port = 0);
    // The same over HTTPS on a free port, presenting `tls`.
    explicit FakeDirectoryServer(const TlsIdentity& tls);
    ~FakeDirectoryServer();
    FakeDirectoryServer(const FakeDirectoryServer&) = delete;
    FakeDirectoryServer& operator=(const FakeDirectoryServer&) = delete;

    [[nodiscard]] int Port() const;
    [[nodiscard]] std::string Address() const;  // "127.0.0.1:<port>"
    // "https://127.0.0.1:<port>", for a server made with a TlsIdentity.
    [[nodiscard]] std::string HttpsAddress() const;

    // Content. Lists are served without a header, rows ended by LF.
    void SetAppServerAnswer(std::string answer);  // default: Address()
    void SetNewAccount(std::string userId, std::string password);
    void SetListLocations(std::string area, std::string recommend, std::string channel);
    void SetInstallerLocation(std::optional<std::string> location);  // an "apk=" line
    // Replaces the generated configuration answer by `answer` as given.
    void SetConfigAnswer(std::optional<std::string> answer);
    void SetUpgradeAnswer(std::string answer);
    void SetList(Endpoint list, std::string rows);
    void SetLogo(const std::string& stationId, std::string bytes);
    void SetInstaller(std::string bytes);
    // The installer's detached signature; nothing (404) by default.
    void SetInstallerSignature(std::optional<std::string> bytes);

    // The configuration answer as it is served now.
    [[nodiscard]] std::string ConfigAnswer() const;
    [[nodiscard]] std::string ListRows(Endpoint list) const;
    [[nodiscard]] std::string ListLocation(Endpoint list) const;

    // Conditional list requests: off (ListValidation::None) by default. The
    // ETag follows the list's bytes, the date every SetList of it.
    void SetListValidation(ListValidation validation);
    // The validators list `list` goes out with now (empty where not sent).
    [[nodiscard]] std::string ListETag(Endpoint list) const;
    [[nodiscard]] std::string ListLastModified(Endpoint list) const;
    // How many list answers were 304 and how many went out gzipped (text
    // answers are, whenever the client accepts gzip).
    [[nodiscard]] std::size_t NotModifiedAnswers() const;
    [[nodiscard]] std::size_t GzippedAnswers() const;

    // Failures.
    void SetFailure(Endpoint endpoint, Failure failure);
    // While refusing, nothing listens on the port: connections are refused.
    void SetRefusing(bool refusing);
    void ReleaseHangs();

    // Requests received, oldest first.
    [[nodiscard]] std::vector<RecordedRequest> Requests() const;
    [[nodiscard]] std::size_t CountRequests(std::string_view pathPrefix) const;
    // Waits until at least `count` requests whose path starts with `pathPrefix`
    // arrived; false when `timeout` passed first.
    bool WaitForRequests(std::string_view pathPrefix, std::size_t count,
                         std::chrono::milliseconds timeout) const;
    void ClearRequests();
    // Called on the server's thread for every request as it arrives.
    void SetRequestObserver(std::function<void(const RecordedRequest&)> observer);

    // An address on 127.0.0.1 where nothing listens.
    [[nodiscard]] static std::string ClosedAddress();

    // The default content.
    static constexpr std::string_view kUserId = "u1001";
    static constexpr std::string_view kPassword = "p2002";
    static constexpr std::string_view kAreaLocation = "list/area_list.txt";
    static constexpr std::string_view kRecommendLocation = "list/recommend_list.txt";
    static constexpr std::string_view kChannelLocation = "list/channel_list.txt";

  private:
    struct State;
    std::unique_ptr<State> state_;
};

// Small list answers (GBK) with the right column counts, for tests.
[[nodiscard]] std::string SampleAreaRows();
[[nodiscard]] std::string SampleStationRows();
// An alternative list with its header, for stations of SampleStationRows.
[[nodiscard]] std::string SampleAltList();

}  // namespace korvale::test
