#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "status.h"
#include "worker.h"

namespace korvale {

class HttpClient;
class Session;

// Makes a fresh logo worker, not yet started; nullptr when there is none.
using LogoWorkerFactory = std::function<std::shared_ptr<Worker>()>;
// Receives the trace text while the worker idles (the window shows it only
// while its trace check box is ticked). Called from the worker's thread.
using SyncTrace = std::function<void(const std::string& text)>;

// The start-up synchronisation worker: looks up the application server, gets
// or reuses the account, reads the configuration, refreshes the three lists,
// upgrades an account written by another version, notes an offered update,
// refreshes the optional alternative list (last, so that nothing waits for
// it), and then, until the window closes, starts a fresh logo worker on
// `LogoWorker` (which owns it, and the one it replaces) whenever the logo
// worker asks for one. It ends by setting `SyncWorkerRun` to Stopped.
//
// It stops early, at its next wait or request, when `SyncWorkerRun` leaves Run
// or `ClosingFlag` is set, even during the lookup.
class TMyThread final : public Worker {
  public:
    // Pauses between lookups: the first, and the longest they grow to.
    static constexpr std::chrono::milliseconds kFirstLookupPause{1};
    static constexpr std::chrono::milliseconds kLongestLookupPause{10000};

    TMyThread(Session& session, HttpClient& client, LogoWorkerFactory makeLogoWorker,
              std::string directoryServer);
    // Uses the program's directory server (DirectoryServerAddress()).
    TMyThread(Session& session, HttpClient& client, LogoWorkerFactory makeLogoWorker);

    // Optional; set before Start().
    void SetTrace(SyncTrace trace) { trace_ = std::move(trace); }

    // Why the synchronisation stopped short (a file error), ok otherwise.
    // Valid once the worker has finished.
    [[nodiscard]] const Status& Failure() const { return failure_; }

  protected:
    void Execute() override;
    void ExecuteFailed(const std::string& what) override;

  private:
    [[nodiscard]] bool StopRequested() const;
    [[nodiscard]] bool LookUpAppServer(std::string& appServer);
    void Synchronise();
    void LogHowSynchronisationEnded() const;
    void ServeLogoRestarts();

    Session& s_;
    HttpClient& client_;
    LogoWorkerFactory makeLogoWorker_;
    std::string directoryServer_;
    SyncTrace trace_;
    Status failure_;
    bool synchronised_ = false;  // every step ran
};

}  // namespace korvale
