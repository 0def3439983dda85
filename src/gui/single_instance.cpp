#include "gui/single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <chrono>

namespace quorvane::gui {

namespace {

constexpr char kShowRequest[] = "show\n";
constexpr int kConnectTimeoutMs = 2000;

// Asks the program listening on `name` to show its window; false when nobody answered.
bool ask_running_program(const QString& name) {
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(kConnectTimeoutMs)) {
        return false;
    }
    socket.write(kShowRequest);
    socket.waitForBytesWritten(kConnectTimeoutMs);
    socket.disconnectFromServer();
    return true;
}

}  // namespace

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::server_name(const QString& run_directory) {
    const QString canonical = QFileInfo(run_directory).canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? QDir::cleanPath(run_directory) : canonical).toUtf8();
    const QByteArray hash = QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("quorvane-") + QString::fromLatin1(hash);
}

bool SingleInstance::claim(const QString& run_directory) {
    if (claimed()) {
        return true;
    }
    const QString name = server_name(run_directory);
    auto lock = std::make_unique<QLockFile>(QDir(run_directory).filePath(QString::fromLatin1(kLockFileName)));
    // Held for as long as the program runs: never stale by age, only when its process is gone.
    lock->setStaleLockTime(std::chrono::milliseconds(0));
    if (!lock->tryLock(0)) {
        if (lock->error() == QLockFile::LockFailedError && ask_running_program(name)) {
            return false;
        }
        // A lock that cannot be written (a read-only directory) or whose holder does not answer: this
        // program runs unlocked rather than not at all, and leaves the other program's lock alone.
        return true;
    }
    lock_ = std::move(lock);
    auto server = std::make_unique<QLocalServer>();
    QLocalServer::removeServer(name);  // a socket file left by a program that died
    server->setSocketOptions(QLocalServer::UserAccessOption);
    server->listen(name);
    connect(server.get(), &QLocalServer::newConnection, this, [this, raw = server.get()] {
        while (QLocalSocket* socket = raw->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains('\n')) {
                    Q_EMIT show_requested();
                }
            });
        }
    });
    server_ = std::move(server);
    return true;
}

}  // namespace quorvane::gui
