/*
 * Watches one host and port, or the internet, by repeated probes on the event loop.
 * startNotifier() probes at once and then on each tick of the interval timer. A probe is settled
 * by a default route (internet monitor only) or by a TCP connect that succeeds, fails or times
 * out. Every outcome goes through finishProbe(), which drops the socket, stores the status and
 * emits the signals. A non-null m_socket means that a probe is in flight.
 */
#include "platform/Reachability.h"

#include <QFile>
#include <QTcpSocket>

namespace {

void splitHostAndPort(const QString& hostAndPort, QString& host, quint16& port)
{
    // The defaults stand unless a valid port from 1 to 65535 is found, so a bare IPv6 address such
    // as "::1" is kept whole with port 443.
    host = hostAndPort;
    port = 443;
    const qsizetype colon = hostAndPort.lastIndexOf(':');
    // "[::1]:80" and "host:80" carry a port; a bare IPv6 address does not.
    if (colon > 0 && hostAndPort.count(':') == 1) {
        bool ok = false;
        const uint value = hostAndPort.mid(colon + 1).toUInt(&ok);
        if (ok && value > 0 && value <= 65535) {
            host = hostAndPort.left(colon);
            port = static_cast<quint16>(value);
        }
    } else if (hostAndPort.startsWith('[')) {
        // For "[::1]:80" the bracket closes at 4, so the port is read from 6 on and the host is
        // the 3 characters between the brackets. "[::1]" has nothing after the bracket and keeps
        // 443.
        const qsizetype close = hostAndPort.indexOf(']');
        bool ok = false;
        const uint value = close > 0 ? hostAndPort.mid(close + 2).toUInt(&ok) : 0;
        host = hostAndPort.mid(1, close > 0 ? close - 1 : -1);
        if (ok && value > 0 && value <= 65535)
            port = static_cast<quint16>(value);
    }
}

// Reads at most a bounded amount: the routing tables are small.
QList<QByteArray> readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20).split('\n');
}

} // namespace

std::unique_ptr<Reachability> Reachability::reachabilityWithHostName(const QString& hostAndPort)
{
    QString host;
    quint16 port = 0;
    splitHostAndPort(hostAndPort, host, port);
    return std::make_unique<Reachability>(host, port, false);
}

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection(const QString& hostAndPort)
{
    QString host;
    quint16 port = 0;
    splitHostAndPort(hostAndPort, host, port);
    return std::make_unique<Reachability>(host, port, true);
}

Reachability::Reachability(QString host, quint16 port, bool internet, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_port(port), m_internet(internet)
{
    m_timeout.setSingleShot(true);
    connect(&m_interval, &QTimer::timeout, this, &Reachability::probe);
    connect(&m_timeout, &QTimer::timeout, this, [this] { finishProbe(false); });
}

Reachability::~Reachability()
{
    // Cuts the socket's signals first, so that its destruction can't call finishProbe() on a
    // half-destroyed monitor.
    if (m_socket)
        m_socket->disconnect(this);
}

void Reachability::startNotifier(int intervalMs, int timeoutMs)
{
    // Stored before probe(), which starts the timeout with it. That first probe can finish inside
    // this call, so connect to the signals before starting.
    m_timeoutMs = timeoutMs;
    m_interval.start(intervalMs);
    probe();
}

void Reachability::stopNotifier()
{
    // Ends a waiting probe without a signal; the last status stays readable.
    m_interval.stop();
    m_timeout.stop();
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.reset();
    }
}

void Reachability::probe()
{
    if (m_socket)
        return; // the last probe is still waiting for its answer
    // The routing tables are read anew at each probe, and a default route settles it without any
    // connection to the host.
    if (m_internet && HasDefaultRoute()) {
        finishProbe(true);
        return;
    }
    if (m_host.isEmpty()) {
        finishProbe(false);
        return;
    }
    m_socket = std::make_unique<QTcpSocket>();
    connect(m_socket.get(), &QTcpSocket::connected, this, [this] { finishProbe(true); });
    connect(m_socket.get(), &QTcpSocket::errorOccurred, this, [this] { finishProbe(false); });
    m_timeout.start(m_timeoutMs);
    m_socket->connectToHost(m_host, m_port);
}

void Reachability::finishProbe(bool answered)
{
    m_timeout.stop();
    if (m_socket) {
        // Disconnected before abort(), so that no late signal from this socket can finish a second
        // probe.
        m_socket->disconnect(this);
        m_socket->abort();
        // Deleted later: this may run inside one of the socket's own signals.
        m_socket.release()->deleteLater();
    }
    const Status status = answered ? Status::Reachable : Status::NotReachable;
    const bool changed = status != m_status;
    m_status = status;
    // The status starts as NotReachable, so a first probe that fails emits only probeFinished.
    // Slots must not delete the monitor directly, as it is still used between the two signals.
    if (changed)
        emit reachabilityChanged(this);
    emit probeFinished(this);
}

bool Reachability::HasDefaultRoute(const QString& ipv4RouteFile, const QString& ipv6RouteFile)
{
    // IPv4: "Iface Destination Gateway Flags ..."; a default route has destination 00000000 and
    // the route-up flag (0x1).
    const QList<QByteArray> v4 = readLines(ipv4RouteFile);
    // Starts at 1 to skip the line of column titles.
    for (qsizetype i = 1; i < v4.size(); ++i) {
        const QList<QByteArray> fields = v4[i].simplified().split(' ');
        if (fields.size() < 4 || fields[1] != "00000000")
            continue;
        bool ok = false;
        if ((fields[3].toUInt(&ok, 16) & 0x1) && ok)
            return true;
    }
    // IPv6: "dest prefixlen src srclen nexthop metric refcnt use flags iface"; ::/0 through a
    // device other than the loopback.
    for (const QByteArray& line : readLines(ipv6RouteFile)) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 10 || fields[0] != QByteArray(32, '0') || fields[1] != "00" || fields[9] == "lo")
            continue;
        bool ok = false;
        if ((fields[8].toUInt(&ok, 16) & 0x1) && ok)
            return true;
    }
    return false;
}
