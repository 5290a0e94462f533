#pragma once

#include <chrono>
#include <memory>
#include <string>

#include <QObject>

class QLocalServer;

namespace korvale {

class FileDescriptor;

// One running program per data folder. The first start holds a lock on a file
// in the data folder (released by the system however the program ends) and
// listens for later starts; a later start asks it to show its window and exits.
class SingleInstance final : public QObject {
    Q_OBJECT

  public:
    // Takes the lock of `dataDir` (the data folder, ending in the separator).
    explicit SingleInstance(const std::string& dataDir, QObject* parent = nullptr);
    ~SingleInstance() override;
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // True when this process holds the data folder, or when the lock cannot be
    // taken at all (a read-only folder): then the program runs as before.
    [[nodiscard]] bool IsFirst() const { return first_; }

    // First start: listens for later starts; showRequested() is emitted on
    // the user-interface thread for each. False when it cannot listen (the
    // reason is in the log); the program still runs.
    bool Listen();

    // A later start: asks the first to show its window. True once the first
    // confirmed, within `timeout` (the first may still be starting up).
    [[nodiscard]] bool AskFirstToShow(std::chrono::milliseconds timeout) const;

    // The local socket name for a data folder: per user and per folder.
    [[nodiscard]] static QString ServerName(const std::string& dataDir);

  signals:
    void showRequested();

  private:
    void TakeConnection();

    std::string dataDir_;
    std::unique_ptr<FileDescriptor> lock_;
    bool first_ = true;
    QLocalServer* server_ = nullptr;
};

}  // namespace korvale
