#include "fake_directory_server.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace korvale::test {
namespace {

using std::chrono::milliseconds;

// The body of 404 and 500 answers and of the Garbage failure: HTML where the client expects rows.
constexpr std::string_view kErrorPage =
    "<html><head><title>Error</title></head><body>Service unavailable</body></html>\n";
// A hanging request gives up by itself after this long at most.
constexpr std::chrono::seconds kLongestHang{60};

// The four row lists; only these get validators, 304 answers and gzip counting.
bool IsList(Endpoint endpoint) {
    return endpoint == Endpoint::AreaList || endpoint == Endpoint::RecommendList ||
           endpoint == Endpoint::ChannelList || endpoint == Endpoint::AltList;
}

// A 64-bit xor-and-multiply hash of the bytes, printed as 16 hex digits in double quotes, so equal
// list text always gives an equal tag.
std::string ETagOf(std::string_view bytes) {
    std::uint64_t hash = 1469598103934665603ull;
    for (char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211ull;
    }
    // Two quotes, 16 digits and the terminator use 19 of the 24 bytes.
    char text[24];
    std::snprintf(text, sizeof(text), "\"%016llx\"", static_cast<unsigned long long>(hash));
    return text;
}

// An HTTP date that moves on with every version of a list.
std::string DateOfVersion(unsigned version) {
    // A fixed base time plus one minute per version, so each SetList moves the date forward 60
    // seconds and a version always gives the same text.
    const std::time_t at = 1700000000 + static_cast<std::time_t>(version) * 60;
    std::tm utc{};
    // The day and month names are formatted by hand from the tm fields, so the result does not
    // depend on the locale.
    gmtime_r(&at, &utc);
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char text[40];
    std::snprintf(text, sizeof(text), "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.tm_wday],
                  utc.tm_mday, kMonths[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min,
                  utc.tm_sec);
    return text;
}

// Whether an If-None-Match value names `etag` (or any version, "*").
bool NamesETag(std::string_view condition, std::string_view etag) {
    // Splits the value on commas and trims spaces. An item matches as "*", as the tag itself, or
    // as the tag behind W/; for W/"a", "b" with tag "b", the second item matches.
    while (!condition.empty()) {
        const auto comma = condition.find(',');
        auto item = condition.substr(0, comma);
        while (!item.empty() && item.front() == ' ')
            item.remove_prefix(1);
        while (!item.empty() && item.back() == ' ')
            item.remove_suffix(1);
        if (item == "*" || item == etag || (item.substr(0, 2) == "W/" && item.substr(2) == etag))
            return true;
        // The last item has no comma after it.
        if (comma == std::string_view::npos)
            break;
        condition.remove_prefix(comma + 1);
    }
    return false;
}

// Turns every LF into CR LF; a CR already present is kept, so CR LF becomes CR CR LF.
std::string WithCrLf(std::string_view text) {
    std::string out;
    // Reserves room for about one inserted CR per 16 bytes; more than that simply grows the
    // string.
    out.reserve(text.size() + text.size() / 16);
    for (char c : text) {
        if (c == '\n')
            out.push_back('\r');
        out.push_back(c);
    }
    return out;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    // substr clamps to the text's length, so a text shorter than the prefix compares unequal.
    return text.substr(0, prefix.size()) == prefix;
}

}  // namespace

// Compares names without regard to case, as HTTP does, and returns the first match in headers'
// order, or an empty string when none matches.
std::string RecordedRequest::Header(std::string_view name) const {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size() &&
            std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                return std::tolower(static_cast<unsigned char>(a)) ==
                       std::tolower(static_cast<unsigned char>(b));
            })) {
            return value;
        }
    }
    return {};
}

// Handlers run on httplib's threads and test code on its own, so the scripted fields and the
// counters are touched only under mutex.
struct FakeDirectoryServer::State {
    mutable std::mutex mutex;
    mutable std::condition_variable changed;  // a request arrived, or hangs were released

    // Guarded by mutex.
    std::optional<std::string> appServerAnswer;
    std::string userId{kUserId};
    std::string password{kPassword};
    std::string areaLocation{kAreaLocation};
    std::string recommendLocation{kRecommendLocation};
    std::string channelLocation{kChannelLocation};
    std::optional<std::string> installerLocation;
    std::optional<std::string> configOverride;
    std::optional<std::string> upgradeAnswer;
    // Starts with the sample rows. Answer reads it with at(), and entries are only ever replaced,
    // never removed.
    std::map<Endpoint, std::string> lists{{Endpoint::AreaList, SampleAreaRows()},
                                          {Endpoint::RecommendList, SampleStationRows()},
                                          {Endpoint::ChannelList, SampleStationRows()},
                                          {Endpoint::AltList, SampleAltList()}};
    std::map<std::string, std::string> logos;
    std::string installer = "installer";
    std::optional<std::string> installerSignature;
    std::map<Endpoint, Failure> failures;
    ListValidation validation = ListValidation::None;
    // A list never set has version 0, and so the base date.
    std::map<Endpoint, unsigned> listVersions;  // raised by every SetList
    std::size_t notModifiedAnswers = 0;
    std::size_t gzippedAnswers = 0;
    std::vector<RecordedRequest> requests;
    std::function<void(const RecordedRequest&)> observer;
    // Bumped by ReleaseHangs. A hanging handler waits until it differs from the value seen on
    // arrival, so a release frees only the hangs waiting at that moment.
    std::uint64_t hangRelease = 0;
    // Raised only inside Stop and cleared again there, so a restarted server answers normally.
    bool stopping = false;

    // Owned by the thread that starts and stops listening.
    int port = 0;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    // Lets Start stop polling if listen_after_bind returns at once, instead of spinning through
    // all 10000 waits.
    std::atomic<bool> listenReturned{false};

    void Start(int wantedPort, const TlsIdentity* tls = nullptr);
    // Waits up to `pause` unless the server stops; false when it stops.
    bool PauseUnlessStopping(milliseconds pause);
    void Stop();
    void Handle(const httplib::Request& request, httplib::Response& response);
    std::string ConfigAnswerLocked() const;
    std::optional<Endpoint> Classify(std::string_view path) const;
    bool Answer(Endpoint endpoint, std::string_view path, std::string& body,
                std::string& type) const;
    std::string ETagLocked(Endpoint list) const;
    std::string LastModifiedLocked(Endpoint list) const;
    // Sends the list's validators; true when the request's conditions say the
    // client has this version, answered with 304.
    bool AnsweredNotModified(Endpoint list, const httplib::Request& request,
                             httplib::Response& response);
    void SetListContent(const httplib::Request& request, httplib::Response& response,
                        std::string body, const std::string& type);
};

// Empty unless ETag validation is on; a list missing from lists hashes as empty text.
std::string FakeDirectoryServer::State::ETagLocked(Endpoint list) const {
    if (validation != ListValidation::ETag && validation != ListValidation::Both)
        return {};
    auto found = lists.find(list);
    return ETagOf(found == lists.end() ? std::string_view() : std::string_view(found->second));
}

// Empty unless Last-Modified validation is on.
std::string FakeDirectoryServer::State::LastModifiedLocked(Endpoint list) const {
    if (validation != ListValidation::LastModified && validation != ListValidation::Both)
        return {};
    auto found = listVersions.find(list);
    return DateOfVersion(found == listVersions.end() ? 0 : found->second);
}

bool FakeDirectoryServer::State::AnsweredNotModified(Endpoint list, const httplib::Request& request,
                                                     httplib::Response& response) {
    const auto etag = ETagLocked(list);
    const auto lastModified = LastModifiedLocked(list);
    // The validators go on the response even when a full body follows, so the client can send them
    // next time.
    if (!etag.empty())
        response.set_header("ETag", etag);
    if (!lastModified.empty())
        response.set_header("Last-Modified", lastModified);
    bool current = false;
    // If-None-Match decides when both are sent.
    if (request.has_header("If-None-Match")) {
        // When If-None-Match is present it alone decides: with ETag validation off it never
        // matches, even if If-Modified-Since would.
        current = !etag.empty() && NamesETag(request.get_header_value("If-None-Match"), etag);
    } else if (request.has_header("If-Modified-Since")) {
        // An exact string match against this version's date, not a comparison of times.
        current =
            !lastModified.empty() && request.get_header_value("If-Modified-Since") == lastModified;
    }
    if (!current)
        return false;
    ++notModifiedAnswers;
    response.status = 304;
    return true;
}

void FakeDirectoryServer::State::SetListContent(const httplib::Request& request,
                                                httplib::Response& response, std::string body,
                                                const std::string& type) {
    // httplib gzips a text answer by itself for a client that accepts it.
    if (request.get_header_value("Accept-Encoding").find("gzip") != std::string::npos)
        ++gzippedAnswers;
    response.set_content(body, type);
}

bool FakeDirectoryServer::State::PauseUnlessStopping(milliseconds pause) {
    std::unique_lock lock(mutex);
    // True after the full pause, false as soon as Stop sets stopping; the Trickle and Endless
    // providers end their body on false.
    return !changed.wait_for(lock, pause, [this] { return stopping; });
}

void FakeDirectoryServer::State::Start(int wantedPort, const TlsIdentity* tls) {
    if (tls) {
        // SSLServer derives from httplib::Server, so the rest of Start works the same for both.
        server = std::make_unique<httplib::SSLServer>(tls->certificateFile.c_str(),
                                                      tls->keyFile.c_str());
        if (!server->is_valid())
            throw std::runtime_error("the fake server cannot load " + tls->certificateFile);
    } else {
        server = std::make_unique<httplib::Server>();
    }
    // Short keep-alive so that stopping never waits long for an idle connection.
    server->set_keep_alive_timeout(1);
    // Answers go out in two writes (head, body); without TCP_NODELAY the body
    // would wait for the client's delayed acknowledgement.
    server->set_socket_options([](int socket) {
        int yes = 1;
        ::setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
        ::setsockopt(socket, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof(yes));
    });
    // One catch-all route; Handle decides everything from the path, 404s included.
    server->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        Handle(request, response);
    });
    // Port 0 picks a free port. SetRefusing(false) passes the previous port, so the server returns
    // at the same address.
    if (wantedPort == 0) {
        port = server->bind_to_any_port("127.0.0.1");
        if (port <= 0)
            throw std::runtime_error("the fake server cannot bind a port");
    } else if (!server->bind_to_port("127.0.0.1", wantedPort)) {
        throw std::runtime_error("the fake server cannot bind port " + std::to_string(wantedPort));
    } else {
        port = wantedPort;
    }
    // Reset on every start, since Stop and Start can run more than once.
    listenReturned = false;
    thread = std::thread([this] {
        server->listen_after_bind();
        listenReturned = true;
    });
    // The port already takes connections; stop() needs the loop to be running.
    // httplib offers no signal for that, so look briefly (bounded).
    for (int i = 0; i < 10000 && !server->is_running() && !listenReturned; ++i) {
        std::this_thread::sleep_for(milliseconds(1));
    }
}

// stopping is raised before server->stop() so that hangs, trickles and endless bodies waiting on
// changed return and the join can finish. It is cleared afterwards for a later Start. A second
// Stop returns early because server was reset.
void FakeDirectoryServer::State::Stop() {
    if (!server)
        return;
    {
        std::lock_guard lock(mutex);
        stopping = true;
    }
    changed.notify_all();
    server->stop();
    thread.join();
    server.reset();
    std::lock_guard lock(mutex);
    stopping = false;
}

// Fixed paths are checked first. Lists and the installer are found by their configured locations,
// compared without the leading slash: with areaLocation "lists/area.txt", /lists/area.txt is
// AreaList.
std::optional<Endpoint> FakeDirectoryServer::State::Classify(std::string_view path) const {
    if (path == "/getAppServer.jsp")
        return Endpoint::Lookup;
    if (path == "/getConf.jsp")
        return Endpoint::Config;
    if (path == "/channelServ/updateV.jsp")
        return Endpoint::Upgrade;
    if (StartsWith(path, "/logo/"))
        return Endpoint::Logo;
    if (path == "/lists/alt.txt")
        return Endpoint::AltList;
    // Drops the leading character; min keeps an empty path empty.
    const auto located = path.substr(std::min<std::size_t>(1, path.size()));
    if (located == areaLocation)
        return Endpoint::AreaList;
    if (located == recommendLocation)
        return Endpoint::RecommendList;
    if (located == channelLocation)
        return Endpoint::ChannelList;
    if (installerLocation && located == *installerLocation)
        return Endpoint::Installer;
    // The signature sits beside the installer, with .sig appended to its location.
    if (installerLocation && located == *installerLocation + ".sig")
        return Endpoint::InstallerSignature;
    return std::nullopt;
}

// The override replaces the whole text. Otherwise the answer is key=value lines, with apk only
// when an installer location is set.
std::string FakeDirectoryServer::State::ConfigAnswerLocked() const {
    if (configOverride)
        return *configOverride;
    std::string text = "userID=" + userId + "\npassword=" + password + "\narea=" + areaLocation +
                       "\nrecommend=" + recommendLocation + "\nchannel=" + channelLocation + "\n";
    if (installerLocation)
        text += "apk=" + *installerLocation + "\n";
    return text;
}

// The normal answer of an endpoint; false for a 404.
bool FakeDirectoryServer::State::Answer(Endpoint endpoint, std::string_view path, std::string& body,
                                        std::string& type) const {
    type = "text/plain";
    switch (endpoint) {
        case Endpoint::Lookup:
            // Defaults to this server's own address, so a client following the lookup comes back
            // here.
            body = appServerAnswer.value_or("127.0.0.1:" + std::to_string(port));
            return true;
        case Endpoint::Config:
            body = ConfigAnswerLocked();
            return true;
        case Endpoint::Upgrade:
            body = upgradeAnswer.value_or(
                "result=ok\n" + (installerLocation ? "apk=" + *installerLocation + "\n" : ""));
            return true;
        case Endpoint::AreaList:
        case Endpoint::RecommendList:
        case Endpoint::ChannelList:
        case Endpoint::AltList:
            body = lists.at(endpoint);
            return true;
        case Endpoint::Logo: {
            // The name between /logo/ and .gif; at least one character must come before the
            // extension.
            auto name = path.substr(std::string_view("/logo/").size());
            if (name.size() < 5 || name.substr(name.size() - 4) != ".gif")
                return false;
            // Logos are keyed without the extension, as SetLogo stores them.
            auto logo = logos.find(std::string(name.substr(0, name.size() - 4)));
            if (logo == logos.end())
                return false;
            body = logo->second;
            type = "image/gif";
            return true;
        }
        case Endpoint::Installer:
            body = installer;
            type = "application/octet-stream";
            return true;
        case Endpoint::InstallerSignature:
            if (!installerSignature)
                return false;
            body = *installerSignature;
            type = "application/octet-stream";
            return true;
    }
    return false;
}

void FakeDirectoryServer::State::Handle(const httplib::Request& request,
                                        httplib::Response& response) {
    // The lock is held for the whole handler, and the observer runs under it, so the observer must
    // not call back into this server.
    std::unique_lock lock(mutex);
    RecordedRequest record;
    record.target = request.target;
    record.path = request.path;
    for (const auto& [key, value] : request.headers)
        record.headers.emplace(key, value);
    if (observer)
        observer(record);
    requests.push_back(std::move(record));
    // Wakes WaitForRequests before any failure or answer is applied.
    changed.notify_all();

    const auto endpoint = Classify(request.path);
    // Unknown paths get no failure and fall through to the 404 below.
    const auto failure =
        endpoint && failures.count(*endpoint) ? failures.at(*endpoint) : Failure::None;
    if (failure == Failure::Hang) {
        const auto release = hangRelease;
        // Waits for ReleaseHangs, Stop or 60 seconds, whichever comes first, then answers as if no
        // failure were set.
        changed.wait_for(lock, kLongestHang, [&] { return stopping || hangRelease != release; });
    }

    std::string body;
    std::string type;
    // A failure set on an endpoint that has no answer, such as a missing logo or signature, still
    // yields a plain 404.
    if (!endpoint || !Answer(*endpoint, request.path, body, type)) {
        response.status = 404;
        response.set_content(std::string(kErrorPage), "text/html");
        return;
    }
    switch (failure) {
        case Failure::Status404:
        case Failure::Status500:
            response.status = failure == Failure::Status404 ? 404 : 500;
            response.set_content(std::string(kErrorPage), "text/html");
            return;
        case Failure::EmptyBody:
            // The status stays normal and the content length is 0.
            body.clear();
            break;
        case Failure::CrLfRows:
            body = WithCrLf(body);
            break;
        case Failure::Garbage:
            body = std::string(kErrorPage);
            type = "text/html";
            break;
        case Failure::Drop:
            // Headers promise a body; the connection closes before any of it.
            response.set_content_provider(
                body.size() + 100, type,
                [](std::size_t, std::size_t, httplib::DataSink&) { return false; });
            return;
        case Failure::NoLength: {
            // Chunked transfer: the client learns the size only at the end.
            auto shared = std::make_shared<std::string>(std::move(body));
            response.set_chunked_content_provider(
                type, [shared](std::size_t offset, httplib::DataSink& sink) {
                    // Offset counts bytes already sent: a 150000-byte body goes out as 65536,
                    // 65536 and 18928 bytes, then the final chunk.
                    constexpr std::size_t kChunk = 64 * 1024;
                    if (offset >= shared->size()) {
                        sink.done();
                        return true;
                    }
                    const auto size = std::min(kChunk, shared->size() - offset);
                    return sink.write(shared->data() + offset, size);
                });
            return;
        }
        case Failure::Trickle: {
            // One byte per call, then a 200 ms pause: a 1000-byte body takes about 200 seconds
            // unless Stop ends it.
            auto shared = std::make_shared<std::string>(std::move(body));
            response.set_content_provider(
                shared->size(), type,
                [this, shared](std::size_t offset, std::size_t, httplib::DataSink& sink) {
                    return sink.write(shared->data() + offset, 1) &&
                           PauseUnlessStopping(milliseconds(200));
                });
            return;
        }
        case Failure::Endless:
            response.set_chunked_content_provider(
                type, [this](std::size_t, httplib::DataSink& sink) {
                    // 64 KiB of 'x' every 10 ms with no end; only a failed write or Stop ends it.
                    // The buffer is static, so all endless answers share it.
                    static const std::string piece(64 * 1024, 'x');
                    return sink.write(piece.data(), piece.size()) &&
                           PauseUnlessStopping(milliseconds(10));
                });
            return;
        case Failure::None:
        case Failure::Hang:
            break;
    }
    // EmptyBody, CrLfRows and Garbage also reach here, but their altered lists get no validators,
    // no 304 and no gzip count.
    if (IsList(*endpoint) && (failure == Failure::None || failure == Failure::Hang)) {
        if (AnsweredNotModified(*endpoint, request, response))
            return;
        SetListContent(request, response, std::move(body), type);
        return;
    }
    // Non-list endpoints and altered lists are sent as they are.
    response.set_content(body, type);
}

FakeDirectoryServer::FakeDirectoryServer(int port) : state_(std::make_unique<State>()) {
    state_->Start(port);
}

FakeDirectoryServer::~FakeDirectoryServer() {
    state_->Stop();
}

int FakeDirectoryServer::Port() const {
    return state_->port;
}

std::string FakeDirectoryServer::Address() const {
    return "127.0.0.1:" + std::to_string(state_->port);
}

// Useful only for a server built with a TlsIdentity; the host and port are the same as Address().
std::string FakeDirectoryServer::HttpsAddress() const {
    return "https://" + Address();
}

FakeDirectoryServer::FakeDirectoryServer(const TlsIdentity& tls)
    : state_(std::make_unique<State>()) {
    state_->Start(0, &tls);
}

void FakeDirectoryServer::SetAppServerAnswer(std::string answer) {
    std::lock_guard lock(state_->mutex);
    state_->appServerAnswer = std::move(answer);
}

void FakeDirectoryServer::SetNewAccount(std::string userId, std::string password) {
    std::lock_guard lock(state_->mutex);
    state_->userId = std::move(userId);
    state_->password = std::move(password);
}

void FakeDirectoryServer::SetListLocations(std::string area, std::string recommend,
                                           std::string channel) {
    std::lock_guard lock(state_->mutex);
    state_->areaLocation = std::move(area);
    state_->recommendLocation = std::move(recommend);
    state_->channelLocation = std::move(channel);
}

void FakeDirectoryServer::SetInstallerLocation(std::optional<std::string> location) {
    std::lock_guard lock(state_->mutex);
    state_->installerLocation = std::move(location);
}

void FakeDirectoryServer::SetConfigAnswer(std::optional<std::string> answer) {
    std::lock_guard lock(state_->mutex);
    state_->configOverride = std::move(answer);
}

void FakeDirectoryServer::SetUpgradeAnswer(std::string answer) {
    std::lock_guard lock(state_->mutex);
    state_->upgradeAnswer = std::move(answer);
}

// Each change raises the list's version, which moves its Last-Modified date; its ETag follows the
// content.
void FakeDirectoryServer::SetList(Endpoint list, std::string rows) {
    std::lock_guard lock(state_->mutex);
    state_->lists[list] = std::move(rows);
    // operator[] creates a missing version as 0, so the first SetList makes it 1.
    ++state_->listVersions[list];
}

void FakeDirectoryServer::SetListValidation(ListValidation validation) {
    std::lock_guard lock(state_->mutex);
    state_->validation = validation;
}

std::string FakeDirectoryServer::ListETag(Endpoint list) const {
    std::lock_guard lock(state_->mutex);
    return state_->ETagLocked(list);
}

std::string FakeDirectoryServer::ListLastModified(Endpoint list) const {
    std::lock_guard lock(state_->mutex);
    return state_->LastModifiedLocked(list);
}

std::size_t FakeDirectoryServer::NotModifiedAnswers() const {
    std::lock_guard lock(state_->mutex);
    return state_->notModifiedAnswers;
}

std::size_t FakeDirectoryServer::GzippedAnswers() const {
    std::lock_guard lock(state_->mutex);
    return state_->gzippedAnswers;
}

void FakeDirectoryServer::SetLogo(const std::string& stationId, std::string bytes) {
    std::lock_guard lock(state_->mutex);
    state_->logos[stationId] = std::move(bytes);
}

void FakeDirectoryServer::SetInstaller(std::string bytes) {
    std::lock_guard lock(state_->mutex);
    state_->installer = std::move(bytes);
}

std::string FakeDirectoryServer::ConfigAnswer() const {
    std::lock_guard lock(state_->mutex);
    return state_->ConfigAnswerLocked();
}

// Returned as a copy taken under the lock.
std::string FakeDirectoryServer::ListRows(Endpoint list) const {
    std::lock_guard lock(state_->mutex);
    auto found = state_->lists.find(list);
    return found == state_->lists.end() ? std::string() : found->second;
}

// AltList has a fixed path and no configurable location, so it gets an empty string here.
std::string FakeDirectoryServer::ListLocation(Endpoint list) const {
    std::lock_guard lock(state_->mutex);
    switch (list) {
        case Endpoint::AreaList:
            return state_->areaLocation;
        case Endpoint::RecommendList:
            return state_->recommendLocation;
        case Endpoint::ChannelList:
            return state_->channelLocation;
        default:
            return {};
    }
}

void FakeDirectoryServer::SetInstallerSignature(std::optional<std::string> bytes) {
    std::lock_guard lock(state_->mutex);
    state_->installerSignature = std::move(bytes);
}

void FakeDirectoryServer::SetFailure(Endpoint endpoint, Failure failure) {
    std::lock_guard lock(state_->mutex);
    state_->failures[endpoint] = failure;
}

// Stopping closes the port so that connections are refused. Turning refusal off restarts on the
// same port, and does nothing while the server runs. Scripted state and recorded requests survive
// both.
void FakeDirectoryServer::SetRefusing(bool refusing) {
    if (refusing) {
        state_->Stop();
    } else if (!state_->server) {
        state_->Start(state_->port);
    }
}

// A counter rather than a flag, so one release frees exactly the hangs waiting now.
void FakeDirectoryServer::ReleaseHangs() {
    {
        std::lock_guard lock(state_->mutex);
        ++state_->hangRelease;
    }
    state_->changed.notify_all();
}

std::vector<RecordedRequest> FakeDirectoryServer::Requests() const {
    std::lock_guard lock(state_->mutex);
    return state_->requests;
}

// Counts every request recorded since the last ClearRequests, not only new ones.
std::size_t FakeDirectoryServer::CountRequests(std::string_view pathPrefix) const {
    std::lock_guard lock(state_->mutex);
    return static_cast<std::size_t>(
        std::count_if(state_->requests.begin(), state_->requests.end(),
                      [&](const RecordedRequest& r) { return StartsWith(r.path, pathPrefix); }));
}

bool FakeDirectoryServer::WaitForRequests(std::string_view pathPrefix, std::size_t count,
                                          std::chrono::milliseconds timeout) const {
    std::unique_lock lock(state_->mutex);
    // Re-counted on each wake-up; with a predicate, wait_for returns false only if the count is
    // still short at the timeout.
    return state_->changed.wait_for(lock, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(
                   state_->requests.begin(), state_->requests.end(), [&](const RecordedRequest& r) {
                       return StartsWith(r.path, pathPrefix);
                   })) >= count;
    });
}

void FakeDirectoryServer::ClearRequests() {
    std::lock_guard lock(state_->mutex);
    state_->requests.clear();
}

void FakeDirectoryServer::SetRequestObserver(std::function<void(const RecordedRequest&)> observer) {
    std::lock_guard lock(state_->mutex);
    state_->observer = std::move(observer);
}

std::string FakeDirectoryServer::ClosedAddress() {
    // Bind a free port and close it again; nothing listens there afterwards.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        throw std::runtime_error("cannot open a socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw std::runtime_error("cannot bind a socket");
    }
    ::close(fd);
    // The port is read after bind and before close, so the address names a port free at that
    // moment.
    return "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
}

// Rows are '|'-separated fields, one per LF-terminated line.
std::string SampleAreaRows() {
    // 中央, 北京 and 国际 in GBK.
    return "2001|\xD6\xD0\xD1\xEB|State|0\n"
           "2002|\xB1\xB1\xBE\xA9|Beijing|0\n"
           "2036|\xB9\xFA\xBC\xCA|International|0\n";
}

std::string SampleStationRows() {
    // 音乐台, and a name whose second byte is "|" (0x81 0x7C) inside a GBK character.
    return "100001|\xD2\xF4\xC0\xD6\xCC\xA8|Music One|1|1|http://127.0.0.1:1/a|0|900|0|0|2001\n"
           "100002|\x81\x7C|Second|7|2|http://127.0.0.1:1/b|0|800|0|0|2002\n"
           "100003|Third||4|36|mms://127.0.0.1:1/c|0|700|0|0|1002\n";
}

// The header line ends in CR LF and the rows in LF alone, and station 100001 appears twice.
std::string SampleAltList() {
    return "id|url\r\n"
           "100001|http://127.0.0.1:1/a2\n"
           "100001|https://127.0.0.1:1/a3\n"
           "100003|mms://127.0.0.1:1/c2\n";
}

}  // namespace korvale::test
