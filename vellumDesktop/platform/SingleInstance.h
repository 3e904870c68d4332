#pragma once
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

// One running application per application folder and user. The first process takes a lock file
// (flock) beside the socket in the user's runtime folder and listens on a local socket there; a
// later one hands its data-file path over and ends. Only the holder of the lock listens, so two
// launches at the same moment never both become the running one, and none removes the socket of
// another. Only a peer of the same user is listened to. Main thread only.
class SingleInstance final : public QObject {
    Q_OBJECT
public:
    // Paths longer than this are refused: a path is all a peer may send.
    static constexpr qint64 kMaxMessage = 8192;

    // The socket's full path: "<runtime folder>/vellum-<hash of folder and user>.sock". The
    // runtime folder is $XDG_RUNTIME_DIR, else a private folder made in the temporary folder.
    static QString SocketPath(const QString& appFolder, const QString& user);

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // Hands the path (possibly empty: "just show yourself") to a running instance. True when
    // one took it; false when none runs.
    bool HandOver(const QString& dataFilePath, int timeoutMs = 5000) const;
    // Takes the launch lock without waiting; true when this object holds it (from then on for
    // its whole life). False when another process holds it or the lock file cannot be made.
    bool Claim();
    // Starts listening; a stale socket of a crashed instance is replaced. False when it cannot,
    // also when another process holds the launch lock.
    bool Listen();

    enum class Role { Running, HandedOver, Failed };
    // The start of a launch: hands the path over to the running instance (HandedOver), or takes
    // the lock and listens (Running). A launch that finds the lock taken by one still starting
    // tries to hand over until `timeoutMs` has passed; Failed when that does not happen. Running
    // without a socket path (no private runtime folder), as nothing can be shared then.
    Role Start(const QString& dataFilePath, int timeoutMs = 10000);
    const QString& socketPath() const { return m_socketPath; }

signals:
    // A later launch handed this path over (empty when it had none).
    void fileHandedOver(const QString& dataFilePath);

private:
    void acceptConnection();

    QString m_socketPath;
    std::unique_ptr<QLocalServer> m_server;
    int m_lockFd = -1;
};
