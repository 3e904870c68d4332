#pragma once
#include <QLocalServer>
#include <QObject>
#include <QString>
#include <memory>

// One running application per application folder and user. The first process listens on a
// local socket in the user's runtime folder; a later one hands its data-file path over and
// ends. Only a peer of the same user is listened to. Main thread only.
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
    // Starts listening; a stale socket of a crashed instance is replaced. False when it cannot.
    bool Listen();
    const QString& socketPath() const { return m_socketPath; }

signals:
    // A later launch handed this path over (empty when it had none).
    void fileHandedOver(const QString& dataFilePath);

private:
    void acceptConnection();

    QString m_socketPath;
    std::unique_ptr<QLocalServer> m_server;
};
