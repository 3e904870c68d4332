#pragma once
#include <QObject>
#include <QString>
#include <QTimer>
#include <memory>

class QTcpSocket;

// Network status monitor: tells whether a host, or the internet in general, can be reached and
// announces each change. A timer probes host:port with a non-blocking TCP connect; for the
// internet monitor a default route also counts as reachable. Main thread only.
class Reachability final : public QObject {
    Q_OBJECT
public:
    enum class Status { NotReachable, Reachable };

    // "host" or "host:port" (port 443 when none is given).
    static std::unique_ptr<Reachability> reachabilityWithHostName(const QString& hostAndPort);
    // The internet: a default route, or the given host answering.
    static std::unique_ptr<Reachability> reachabilityForInternetConnection(const QString& hostAndPort);

    Reachability(QString host, quint16 port, bool internet, QObject* parent = nullptr);
    ~Reachability() override;

    // Probes now and then every `intervalMs`; a probe that has no answer within `timeoutMs`
    // counts as not reachable.
    void startNotifier(int intervalMs = 30000, int timeoutMs = 5000);
    void stopNotifier();
    Status currentReachabilityStatus() const { return m_status; }
    bool isInternetMonitor() const { return m_internet; }
    const QString& host() const { return m_host; }
    quint16 port() const { return m_port; }

    // True when one of the kernel's routing tables (the /proc/net/route and ipv6_route formats)
    // has a default route. Unreadable files count as no route.
    static bool HasDefaultRoute(const QString& ipv4RouteFile = QStringLiteral("/proc/net/route"),
                                const QString& ipv6RouteFile = QStringLiteral("/proc/net/ipv6_route"));

signals:
    // The status changed (the first probe counts as a change when it finds the target reachable).
    void reachabilityChanged(Reachability* monitor);
    // Every finished probe, changed or not.
    void probeFinished(Reachability* monitor);

private:
    void probe();
    void finishProbe(bool answered);

    QString m_host;
    quint16 m_port;
    bool m_internet;
    int m_timeoutMs = 5000;
    Status m_status = Status::NotReachable;
    QTimer m_interval;
    QTimer m_timeout;
    std::unique_ptr<QTcpSocket> m_socket;
};
