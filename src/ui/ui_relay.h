#pragma once

#include <string>

#include "queued_calls.h"
#include "trace_line.h"

class QImage;

namespace korvale {

class TForm1;
struct AttemptReport;

// How workers reach the main window: one named call for each thing they show.
// Calls come from the workers' threads and run on the user-interface thread.
// Workers keep a shared reference; the window attaches itself and detaches when
// it goes, after which calls are dropped.
class UiRelay final {
  public:
    UiRelay() = default;
    UiRelay(const UiRelay&) = delete;
    UiRelay& operator=(const UiRelay&) = delete;

    void Attach(TForm1& window);
    void Detach();

    // A decoded station logo.
    void ShowLogo(const QImage& picture);
    // The station name line and the status line, UTF-8.
    void ShowStationName(const std::string& name);
    void ShowStatus(const std::string& text);
    void ShowTrace(TraceLine line, const std::string& text);
    // The playback monitor reopens the dropped stream of `url` (true), or no
    // longer does (false).
    void ShowPlayReconnecting(const std::string& url, bool reconnecting);
    // How the monitor's attempts on the station stand.
    void ShowPlayAttempt(const AttemptReport& report);
    // Shows `text` in a centred message box and returns once the listener has
    // dismissed it; at once when it cannot be shown (no window, or its close
    // has begun, after which a box would outlive it).
    void ShowMessageAndWait(const std::string& text);

  private:
    QueuedCalls<TForm1> calls_;
};

}  // namespace korvale
