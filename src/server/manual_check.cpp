/*
 * Runs the manual update check as a worker. Execute marks `ManualCheckState` Running, runs Check
 * and marks it Ended; ExecuteFailed also marks it Ended and shows the unavailable message unless a
 * close is under way. Check waits for the start-up worker to publish the server, asks the
 * directory server afresh, fetches a configuration without an account and publishes what it found
 * through `UpdateUrl`, `NoUpdateFound` and then `UpdateSignal`. A cancelled request ends it
 * without any message.
 */
#include "manual_check.h"

#include "answer_parsers.h"
#include "fetch_text.h"
#include "http_client.h"
#include "log.h"
#include "protocol.h"
#include "session.h"

namespace korvale {

ManualCheckMessages::~ManualCheckMessages() = default;
// The default shows nothing, so an implementation needs to supply only ShowMessage.
void ManualCheckMessages::ShowTrace(const std::string&) {}

TManualThread::TManualThread(Session& session, HttpClient& client,
                             std::shared_ptr<ManualCheckMessages> messages,
                             std::string directoryServer)
    : s_(session),
      client_(client),
      messages_(std::move(messages)),
      directoryServer_(std::move(directoryServer)) {}

TManualThread::TManualThread(Session& session, HttpClient& client,
                             std::shared_ptr<ManualCheckMessages> messages)
    : TManualThread(session, client, std::move(messages), DirectoryServerAddress()) {}

bool TManualThread::Closing() const {
    // Only the value 1 counts as closing.
    return s_.ClosingFlag.load() == 1;
}

void TManualThread::Execute() {
    if (messages_)
        messages_->ShowTrace("manu正在运行");
    s_.ManualCheckState = ManualCheckPhase::Running;
    LogInfo("Update check starts");
    Check();
    s_.ManualCheckState = ManualCheckPhase::Ended;
}

void TManualThread::ExecuteFailed(const std::string&) {
    if (messages_ && !Closing())
        messages_->ShowMessage(kUpdateServiceUnavailable);
    s_.ManualCheckState = ManualCheckPhase::Ended;
}

void TManualThread::Check() {
    // Logs every time but shows the message only with a listener and no close under way; Check
    // ends through `return unavailable(...)`, which compiles because both return void.
    const auto unavailable = [this](const char* why) {
        LogWarning(std::string("Update check: the update service is unavailable: ") + why);
        if (messages_ && !Closing())
            messages_->ShowMessage(kUpdateServiceUnavailable);
    };

    // The start-up worker may still be looking the server up.
    if (s_.ServerKnown.load() != 1) {
        // Returns once the server is known, a close begins or kServerWait passes; the tests after
        // it tell which.
        s_.Changed.WaitFor(kServerWait, [this] { return s_.ServerKnown.load() == 1 || Closing(); });
        if (Closing())
            return;
        if (s_.ServerKnown.load() != 1)
            return unavailable("the application server is not known yet");
    }

    // The check asks afresh and uses the address it is given, not `AppServer`.
    const GiveUp closing = [this] { return Closing(); };
    const auto lookup =
        FetchText(s_, client_, AppServerLookupUrl(directoryServer_), kMaxTextAnswerBytes, closing);
    if (lookup.status == FetchStatus::Cancelled)
        return;
    std::string address;
    if (!TakeText(lookup, address))
        return unavailable("the lookup failed");
    address = AppServerFromLookup(directoryServer_, address);

    // A failed configuration request finds no installer.
    std::string config;
    const auto answer = FetchText(s_, client_, ConfigUrl(address), kMaxTextAnswerBytes, closing);
    if (answer.status == FetchStatus::Cancelled)
        return;
    TakeText(answer, config);

    std::string updateUrl;
    if (const auto installer = FindInstallerLocation(config))
        updateUrl = AppServerUrl(address, *installer);
    // The timer acts on the signal, so everything it reads is written first.
    LogInfo(updateUrl.empty() ? "Update check: no update offered"
                              : "Update check: update offered at " + updateUrl);
    s_.UpdateUrl = updateUrl;
    s_.NoUpdateFound = updateUrl.empty() ? 1 : 0;
    s_.UpdateSignal = UpdateNotice::CheckFinished;
}

}  // namespace korvale
