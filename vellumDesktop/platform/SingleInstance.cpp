#include "platform/SingleInstance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The peer must be this user: another account on the machine may not hand us files.
bool peerIsSameUser(const QLocalSocket& socket)
{
    ucred credentials{};
    socklen_t size = sizeof(credentials);
    const int fd = static_cast<int>(socket.socketDescriptor());
    return fd >= 0 && ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           credentials.uid == ::getuid();
}

QString runtimeFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty())
        return QString::fromLocal8Bit(runtime);
    // A private folder of our own in the temporary folder, refused when someone else owns it.
    const QString folder = QDir::tempPath() + QStringLiteral("/vellum-runtime-") + QString::number(::getuid());
    ::mkdir(QFile::encodeName(folder).constData(), 0700);
    struct stat info { };
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & 077) != 0)
        return {};
    return folder;
}

} // namespace

QString SingleInstance::SocketPath(const QString& appFolder, const QString& user)
{
    const QString folder = runtimeFolder();
    if (folder.isEmpty())
        return {};
    const QByteArray digest =
        QCryptographicHash::hash((appFolder + '\n' + user).toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return folder + QStringLiteral("/vellum-") + QString::fromLatin1(digest) + QStringLiteral(".sock");
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), m_socketPath(std::move(socketPath))
{ }

SingleInstance::~SingleInstance()
{
    m_server.reset(); // the socket goes before the lock that guards it
    if (m_lockFd >= 0)
        ::close(m_lockFd);
}

bool SingleInstance::Claim()
{
    if (m_lockFd >= 0)
        return true;
    if (m_socketPath.isEmpty())
        return false;
    const QByteArray lockPath = QFile::encodeName(m_socketPath + QStringLiteral(".lock"));
    const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

SingleInstance::Role SingleInstance::Start(const QString& dataFilePath, int timeoutMs)
{
    if (m_socketPath.isEmpty())
        return Role::Running; // no private runtime folder: nothing to meet another launch in
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        if (HandOver(dataFilePath, 2000))
            return Role::HandedOver;
        if (Claim())
            return Listen() ? Role::Running : Role::Failed;
        // Another launch holds the lock and is not listening yet: it is starting up.
        if (clock.elapsed() >= timeoutMs)
            return Role::Failed;
        QThread::msleep(100);
    }
}

bool SingleInstance::HandOver(const QString& dataFilePath, int timeoutMs) const
{
    if (m_socketPath.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(m_socketPath);
    if (!socket.waitForConnected(timeoutMs) || !peerIsSameUser(socket))
        return false;
    QByteArray message = dataFilePath.toUtf8();
    if (message.size() >= kMaxMessage || message.contains('\n'))
        return false;
    message.append('\n');
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    // The running instance answers once it has taken the path.
    while (!socket.canReadLine())
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    return socket.readLine().trimmed() == "OK";
}

bool SingleInstance::Listen()
{
    if (m_socketPath.isEmpty() || !Claim())
        return false;
    // Someone answers: an instance runs. (Listening would replace its socket: Qt makes the
    // socket elsewhere and renames it into place.)
    {
        QLocalSocket probe;
        probe.connectToServer(m_socketPath);
        if (probe.waitForConnected(1000))
            return false;
    }
    // Nobody answers on an old socket: it was left by an instance that did not end cleanly (a
    // running one would hold the lock we hold now).
    QLocalServer::removeServer(m_socketPath);
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(m_socketPath))
        return false;
    connect(m_server.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptConnection);
    return true;
}

void SingleInstance::acceptConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!peerIsSameUser(*socket)) {
            socket->abort();
            continue;
        }
        // A peer that never finishes its line is dropped.
        QTimer::singleShot(10000, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() >= kMaxMessage)
                    socket->abort();
                return;
            }
            const QByteArray line = socket->readLine(kMaxMessage);
            if (!line.endsWith('\n')) {
                socket->abort();
                return;
            }
            const QString path = QString::fromUtf8(line.chopped(1));
            socket->write("OK\n");
            socket->flush();
            socket->disconnectFromServer();
            emit fileHandedOver(path);
        });
    }
}
