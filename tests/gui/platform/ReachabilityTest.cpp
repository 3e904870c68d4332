/*
 * Checks the reachability monitor against real loopback ports, its reading of the host setting,
 * and its search for a default route in routing tables. The port tests start a monitor that probes
 * repeatedly and run the event loop until the expected status or number of probes is there; signal
 * spies count the changes. The route tests write small tables to a temporary folder and pass their
 * paths in, so the result does not depend on the network of the machine.
 */
#include <QSignalSpy>
#include <QTcpServer>
#include <QtTest>
#include <fstream>

#include "tests/gui/platform/PlatformTests.h"
#include "platform/Reachability.h"
#include "tests/support/ScopedTempDir.h"

namespace {

// A loopback port that nobody listens on (the OS gave it out and it was closed again).
quint16 closedPort()
{
    QTcpServer server;
    server.listen(QHostAddress::LocalHost, 0);
    // Read before close, because a server that is not listening reports port 0.
    const quint16 port = server.serverPort();
    server.close();
    return port;
}

} // namespace

class ReachabilityTest : public QObject {
    Q_OBJECT
private slots:
    void aListeningPortIsReachableAndAClosedOneIsNot()
    {
        QTcpServer server;
        // Port 0 lets the system choose a free port, so parallel runs do not collide.
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        Reachability monitor(QStringLiteral("127.0.0.1"), server.serverPort(), false);
        QSignalSpy changed(&monitor, &Reachability::reachabilityChanged);
        monitor.startNotifier(50, 2000);
        QTRY_COMPARE(monitor.currentReachabilityStatus(), Reachability::Status::Reachable);
        // The monitor starts as not reachable, so the first successful probe is the one change.
        // Later probes with the same result must not signal again.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.front().front().value<Reachability*>(), &monitor);

        // The server goes away: the next probes find it gone, and that is one more change.
        server.close();
        QTRY_COMPARE(monitor.currentReachabilityStatus(), Reachability::Status::NotReachable);
        QCOMPARE(changed.size(), 2);
        monitor.stopNotifier();
    }

    void aClosedPortStaysNotReachableWithoutAChange()
    {
        Reachability monitor(QStringLiteral("127.0.0.1"), closedPort(), false);
        QSignalSpy changed(&monitor, &Reachability::reachabilityChanged);
        QSignalSpy probed(&monitor, &Reachability::probeFinished);
        monitor.startNotifier(50, 2000);
        // The status is already NotReachable before the first probe, so checking at once would
        // prove nothing. Two finished probes show that repeated failures stay silent as well.
        QTRY_VERIFY(probed.size() >= 2);
        QCOMPARE(monitor.currentReachabilityStatus(), Reachability::Status::NotReachable);
        QCOMPARE(changed.size(), 0);
    }

    void hostAndPortAreReadFromTheSetting_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("port");
        QTest::newRow("host and port") << "localhost:8443"
                                       << "localhost" << 8443;
        // Without a port in the setting the https port 443 is used.
        QTest::newRow("host only: https") << "weblib.example.org"
                                          << "weblib.example.org" << 443;
        // The brackets separate the address from the port and are not part of the host.
        QTest::newRow("bracketed IPv6 with port") << "[::1]:8080"
                                                  << "::1" << 8080;
        // With several colons and no brackets the last part is not taken for a port; the whole
        // text is the host.
        QTest::newRow("bare IPv6") << "::1"
                                   << "::1" << 443;
        // 70000 is above 65535, the highest port, so the text after the colon is not split off and
        // the default port applies.
        QTest::newRow("port out of range") << "host:70000"
                                           << "host:70000" << 443;
    }
    void hostAndPortAreReadFromTheSetting()
    {
        QFETCH(QString, setting);
        QFETCH(QString, host);
        QFETCH(int, port);
        const auto monitor = Reachability::reachabilityWithHostName(setting);
        QCOMPARE(monitor->host(), host);
        // Converted because QCOMPARE wants both sides to have the same type.
        QCOMPARE(int(monitor->port()), port);
        QVERIFY(!monitor->isInternetMonitor());
        // The same setting gives a monitor of either kind; which one depends on the factory called
        // and not on the text.
        QVERIFY(Reachability::reachabilityForInternetConnection(setting)->isInternetMonitor());
    }

    void defaultRouteFromTheRoutingTables_data()
    {
        QTest::addColumn<QString>("ipv4");
        QTest::addColumn<QString>("ipv6");
        QTest::addColumn<bool>("found");
        const QString header = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\n";
        // An IPv6 address of all zeros as the table writes it: 32 hex digits without colons.
        const QString zero(32, '0');
        QTest::newRow("IPv4 default route up") << header + "eth0\t00000000\t0102A8C0\t0003\t0\t0\t100\t00000000\n"
                                               << "" << true;
        // Differs from the row above only in the flags, 0002 instead of 0003: without the lowest
        // bit the route is not up and does not count.
        QTest::newRow("IPv4 default route down") << header + "eth0\t00000000\t0102A8C0\t0002\t0\t0\t100\t00000000\n"
                                                 << "" << false;
        // This route is up, but its destination and mask are not zero, so it leads to one network
        // only.
        QTest::newRow("only a local network") << header + "eth0\t0002A8C0\t00000000\t0001\t0\t0\t100\t00FFFFFF\n"
                                              << "" << false;
        // The IPv4 table holds just its header line, so the route has to be found in the second
        // file.
        QTest::newRow("IPv6 default route")
            << header
            << zero + " 00 " + zero + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 00000003 eth0\n"
            << true;
        // Destination and prefix length are zero as in the row above, but the interface is lo,
        // which leads nowhere outside the machine.
        QTest::newRow("IPv6 default through loopback only")
            << header << zero + " 00 " + zero + " 00 " + zero + " ffffffff 00000001 00000000 00200201 lo\n"
            << false;
        // The "-" means that the IPv6 file is not written at all, unlike an empty string, which
        // gives an empty file. Neither an unreadable table nor a missing one may count as a route.
        QTest::newRow("garbage and missing files") << "\x01\x02 nonsense\n"
                                                   << "-" << false;
    }
    void defaultRouteFromTheRoutingTables()
    {
        QFETCH(QString, ipv4);
        QFETCH(QString, ipv6);
        QFETCH(bool, found);
        ScopedTempDir dir;
        // The temporary stream is closed at the end of the statement, so the table is complete on
        // disk before it is read.
        std::ofstream(dir.path() + "/route") << ipv4.toStdString();
        if (ipv6 != "-")
            std::ofstream(dir.path() + "/ipv6_route") << ipv6.toStdString();
        QCOMPARE(Reachability::HasDefaultRoute(QString::fromStdString(dir.path() + "/route"),
                                               QString::fromStdString(dir.path() + "/ipv6_route")),
                 found);
    }
};

int runReachabilityTest(int argc, char** argv)
{
    ReachabilityTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "ReachabilityTest.moc"
