#pragma once

#include <chrono>
#include <memory>
#include <string>

#include "worker.h"

namespace korvale {

class HttpClient;
class Session;

// What the manual check shows. Calls come from the checker's thread; an
// implementation shows the message on the user-interface thread and returns
// once the listener has dismissed it (or it can no longer be shown).
class ManualCheckMessages {
  public:
    virtual ~ManualCheckMessages();
    virtual void ShowMessage(const std::string& text) = 0;
    // The trace label, shown only while the window's trace box is ticked.
    virtual void ShowTrace(const std::string& text);
};

// The message of a check that cannot reach the servers.
inline constexpr const char* kUpdateServiceUnavailable = "升级服务暂不可用";

// The manual update check behind "检查更新": waits up to about five seconds
// for the application server to be known, asks the directory server afresh,
// asks that address for a configuration without an account and raises
// `UpdateSignal` with what it found (`UpdateUrl`, `NoUpdateFound`). It does
// not look at the reminder marker nor touch the account.
//
// `ManualCheckState` is Running while it runs and Ended when it has ended, whichever
// way. A close (`ClosingFlag`) ends it silently at its next wait or request.
class TManualThread final : public Worker {
  public:
    static constexpr std::chrono::milliseconds kServerWait{5000};

    TManualThread(Session& session, HttpClient& client,
                  std::shared_ptr<ManualCheckMessages> messages, std::string directoryServer);
    // Uses the program's directory server (DirectoryServerAddress()).
    TManualThread(Session& session, HttpClient& client,
                  std::shared_ptr<ManualCheckMessages> messages);

  protected:
    void Execute() override;
    // Shown like any other failure of the check.
    void ExecuteFailed(const std::string& what) override;

  private:
    [[nodiscard]] bool Closing() const;
    void Check();

    Session& s_;
    HttpClient& client_;
    std::shared_ptr<ManualCheckMessages> messages_;
    std::string directoryServer_;
};

}  // namespace korvale
