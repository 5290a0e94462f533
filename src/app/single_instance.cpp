/*
 * Keeps one running program per data folder. The constructor tries an exclusive, non-blocking
 * flock on a lock file inside the folder. Only a lock that is already held marks this process as a
 * later start; any other failure lets it run as the first. The first start then calls Listen to
 * open a local socket named per user and per folder. Each connection that sends the show line
 * makes it emit showRequested and send the done line back. A later start calls AskFirstToShow,
 * which keeps retrying until its deadline, because the first start may hold the lock before it
 * listens.
 */
#include "single_instance.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include "file_descriptor.h"
#include "log.h"

namespace korvale {
namespace {

constexpr const char* kLockFile = "korvale.lock";
constexpr QByteArrayView kShowRequest = "show\n";
constexpr QByteArrayView kShowDone = "shown\n";

// FNV-1a: stable across builds, so an older and a newer program agree.
std::uint64_t NameHash(const std::string& text) {
    // XORs each byte in, then multiplies, so the hash depends on the order of the bytes. Reading
    // them as unsigned char keeps bytes above 0x7F from sign-extending.
    std::uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

std::string CanonicalFolder(const std::string& dataDir) {
    std::error_code error;
    // weakly_canonical resolves the existing part of the path and keeps the rest, so two spellings
    // of one folder give one socket name. If it fails, the purely lexical form is used instead.
    std::filesystem::path folder = std::filesystem::weakly_canonical(dataDir, error);
    if (error)
        folder = std::filesystem::path(dataDir).lexically_normal();
    // "/a/b/" and "/a/b" are one folder.
    if (!folder.has_filename() && folder.has_parent_path() && folder != folder.root_path())
        folder = folder.parent_path();
    return folder.string();
}

}  // namespace

SingleInstance::SingleInstance(const std::string& dataDir, QObject* parent)
    : QObject(parent), dataDir_(dataDir) {
    // The lock file sits inside the data folder, so each folder has its own lock. O_CLOEXEC stops
    // started child processes from inheriting the descriptor; an inherited descriptor would keep
    // the flock held after this process ends.
    const std::string path = (std::filesystem::path(dataDir) / kLockFile).string();
    lock_ =
        std::make_unique<FileDescriptor>(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
    // When the file cannot be opened, first_ stays true and the program runs as its own first
    // start.
    if (lock_->Get() < 0) {
        LogWarning("Instance lock not opened, running without it: " + path);
        return;
    }
    // Only a lock held by another program makes this a later start; a file
    // system without locks lets every start run, as before.
    if (::flock(lock_->Get(), LOCK_EX | LOCK_NB) != 0) {
        // Only EWOULDBLOCK means another process holds the lock. Any other errno is logged and
        // ignored, and first_ stays true.
        if (errno == EWOULDBLOCK)
            first_ = false;
        else
            LogWarning("Instance lock not taken, running without it: " + path);
    }
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::ServerName(const std::string& dataDir) {
    // An unset or relative XDG_RUNTIME_DIR falls back to the temporary folder. The name joins the
    // user id and the folder hash as 16 zero-padded hex digits. For example, uid 1000 and hash
    // 0x2a give a name ending in -1000-000000000000002a.sock.
    const QString runtime = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    const QString folder = runtime.startsWith(QLatin1Char('/')) ? runtime : QDir::tempPath();
    return folder + QStringLiteral("/korvale-%1-%2.sock")
                        .arg(::getuid())
                        .arg(NameHash(CanonicalFolder(dataDir)), 16, 16, QLatin1Char('0'));
}

bool SingleInstance::Listen() {
    // A repeated call reports whether the server already listens. A later start never listens and
    // gets false.
    if (server_ || !first_)
        return server_ != nullptr;
    const QString name = ServerName(dataDir_);
    // The lock is ours, so a socket file left there belongs to a program that ended.
    QLocalServer::removeServer(name);
    server_ = new QLocalServer(this);
    // UserAccessOption limits access to the socket to this user.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name)) {
        LogWarning("A second start cannot reach this one: " + server_->errorString().toStdString());
        // The failed server is deleted and server_ reset, so a later call to Listen may try again.
        delete server_;
        server_ = nullptr;
        return false;
    }
    connect(server_, &QLocalServer::newConnection, this, &SingleInstance::TakeConnection);
    return true;
}

void SingleInstance::TakeConnection() {
    // Drains every pending connection, since one newConnection signal may stand for several.
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        // Each socket deletes itself once it disconnects, so nothing here has to track it.
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // A partial line waits for the next readyRead; only a complete line is judged.
            if (!socket->canReadLine())
                return;
            // Only the exact request line shows the window and gets an answer. Any other line just
            // ends the connection.
            if (socket->readLine() == kShowRequest) {
                LogInfo("A second start asked for the window");
                emit showRequested();
                socket->write(kShowDone.data(), kShowDone.size());
                socket->flush();
            }
            // Disconnecting ends the exchange in both cases, and the disconnected signal then
            // deletes the socket.
            socket->disconnectFromServer();
        });
    }
}

bool SingleInstance::AskFirstToShow(std::chrono::milliseconds timeout) const {
    const QDeadlineTimer deadline(timeout);
    const QString name = ServerName(dataDir_);
    // The first start takes the lock before it listens: retry until it does.
    while (!deadline.hasExpired()) {
        // Each attempt uses a fresh socket, so a failed connect or write leaves nothing behind for
        // the next one.
        QLocalSocket socket;
        socket.connectToServer(name);
        // Each connect waits at most one second or the time left, whichever is shorter. For
        // example, with 300 ms left it waits 300 ms.
        if (!socket.waitForConnected(
                static_cast<int>(std::min<qint64>(deadline.remainingTime(), 1000)))) {
            QThread::msleep(50);  // a short pause between attempts, bounded by the deadline
            continue;
        }
        socket.write(kShowRequest.data(), kShowRequest.size());
        // If the write fails, the loop retries with a new socket while time remains.
        if (!socket.waitForBytesWritten(static_cast<int>(deadline.remainingTime())))
            continue;
        // Waits until a full line arrives, the deadline passes or a wait fails.
        while (!socket.canReadLine() && !deadline.hasExpired())
            if (!socket.waitForReadyRead(static_cast<int>(deadline.remainingTime())))
                break;
        // True only for the exact done line. Any other answer, or none, ends the attempts with
        // false and no retry.
        return socket.canReadLine() && socket.readLine() == kShowDone;
    }
    return false;
}

}  // namespace korvale
