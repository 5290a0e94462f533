#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "worker.h"

namespace korvale {

class Session;

// What the logo worker shows. The window implements it; every call comes from
// the worker's thread, so an implementation decodes there and hands the
// result to the user-interface thread.
class LogoView {
  public:
    virtual ~LogoView();

    // Reads and decodes the picture in `path` and shows it as the station's
    // logo (`Image1`, with `Image7` made visible). False when the file cannot
    // be read or decoded; nothing changes on screen then.
    virtual bool ShowLogoFile(const std::string& path) = 0;
    // The same for the default logo, AppDir + "default.gif".
    virtual bool ShowDefaultLogo() = 0;
    // The station name line (`Label4`), UTF-8.
    virtual void ShowStationName(const std::string& name) = 0;
    // The status line (`Label2`), UTF-8.
    virtual void ShowStatus(const std::string& text) = 0;
    // The trace label (`Label9`), to be shown only while the trace box is ticked.
    virtual void ShowTrace(const std::string& text);
};

// Fetches the logo of `stationId` from `appServer` into the data folder's
// cache (DataDir + id + ".gif"); gives up when `giveUp` turns true. The
// program binds it to the shared HTTP client (MakeLogoDownloader).
using LogoFetch = std::function<void(const std::string& appServer, const std::string& stationId,
                                     const std::function<bool()>& giveUp)>;

// The logo worker. At its start it restores the remembered station from
// "last.kor", or on a first run (once `LogoWorkerRun` leaves AskedToStop) makes the
// first recommended station the remembered one, writing "last.kor" and the
// play list "tmpId.txt". Then, while `LogoWorkerRun` is Run, it shows the logo
// of `LogoStationId` once that is not the one shown (at most kPassInterval after
// the previous pass): the cached file, else a fresh download, else the default
// logo. With nothing to show it sleeps, so an idle window stays asleep; while
// `TraceWanted` is 1 it passes every kIdlePass instead, tracing each pass.
//
// When even the default logo cannot be shown it sets `LogoRestartRequest` and
// ends, so that the synchronisation worker starts one fresh worker in its place.
class TLogoThread final : public Worker {
  public:
    static constexpr std::chrono::milliseconds kPassInterval{300};
    static constexpr std::chrono::milliseconds kIdlePass{2000};

    TLogoThread(Session& session, std::shared_ptr<LogoView> view, LogoFetch fetch);

  protected:
    void Execute() override;

  private:
    enum class Shown { Yes, Failed, Stopped };

    [[nodiscard]] bool Running() const;
    [[nodiscard]] bool RestoreStation();
    void RememberFirstRecommended(std::string& name);
    [[nodiscard]] Shown ShowLogoOf(const std::string& id);
    [[nodiscard]] Shown ShowDefaultFor(const std::string& id);
    void MarkShown(const std::string& id);

    Session& s_;
    std::shared_ptr<LogoView> view_;
    LogoFetch fetch_;
};

}  // namespace korvale
