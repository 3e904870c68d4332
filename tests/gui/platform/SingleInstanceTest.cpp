#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QtTest>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "tests/gui/platform/PlatformTests.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ScopedTempDir.h"
#include "platform/SingleInstance.h"

namespace {

// The hand-over waits for the answer, so the sending end runs on a thread of its own while
// the receiving end's event loop runs here.
bool handOverFromAnotherThread(const SingleInstance& sender, const QString& path)
{
    auto result = std::async(std::launch::async, [&] { return sender.HandOver(path, 5000); });
    while (result.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return result.get();
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT
private slots:
    void theSocketIsPerFolderAndUserInThePrivateRuntimeFolder()
    {
        ScopedTempDir runtime;
        ScopedEnv env("XDG_RUNTIME_DIR", runtime.path());
        const QString path = SingleInstance::SocketPath("/opt/VellumDesktop.app", "1000");
        QVERIFY(path.startsWith(QString::fromStdString(runtime.path()) + "/vellum-"));
        QCOMPARE(SingleInstance::SocketPath("/opt/VellumDesktop.app", "1000"), path);
        QVERIFY(SingleInstance::SocketPath("/opt/Other.app", "1000") != path);
        QVERIFY(SingleInstance::SocketPath("/opt/VellumDesktop.app", "1001") != path);
    }

    void aSecondLaunchHandsItsFileToTheRunningOne()
    {
        ScopedTempDir runtime;
        const QString socket = QString::fromStdString(runtime.path()) + "/app.sock";
        SingleInstance running(socket);
        SingleInstance later(socket);
        QVERIFY(!later.HandOver("/tmp/VL1/a.vld", 1000)); // nobody runs yet

        QVERIFY(running.Listen());
        // Only this user may connect.
        QCOMPARE(QFileInfo(socket).permissions() &
                     (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
                 QFileDevice::Permissions());
        QSignalSpy received(&running, &SingleInstance::fileHandedOver);
        const QString path = QString::fromUtf8("/tmp/VL1/Käufe ü/a b.vld");
        QVERIFY(handOverFromAnotherThread(later, path));
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.front().front().toString(), path);

        // A launch without a file just asks the running one to show itself.
        QVERIFY(handOverFromAnotherThread(later, QString()));
        QTRY_COMPARE(received.size(), 2);
        QCOMPARE(received.back().front().toString(), QString());
    }

    void anEndlessMessageIsDropped()
    {
        ScopedTempDir runtime;
        const QString socket = QString::fromStdString(runtime.path()) + "/app.sock";
        SingleInstance running(socket);
        QVERIFY(running.Listen());
        QSignalSpy received(&running, &SingleInstance::fileHandedOver);
        // The sender refuses to send it ...
        SingleInstance later(socket);
        QVERIFY(!later.HandOver(QString(SingleInstance::kMaxMessage, 'a'), 1000));
        // ... and the receiver drops a peer that sends it anyway.
        QLocalSocket peer;
        peer.connectToServer(socket);
        QVERIFY(peer.waitForConnected(1000));
        peer.write(QByteArray(SingleInstance::kMaxMessage * 2, 'a'));
        QTRY_COMPARE(peer.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(received.size(), 0);
    }

    void aStaleSocketOfACrashedInstanceIsReplaced()
    {
        ScopedTempDir runtime;
        const QString socket = QString::fromStdString(runtime.path()) + "/app.sock";
        // What a crash leaves: a bound socket file with no listener behind it.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, QFile::encodeName(socket).constData(), sizeof(address.sun_path) - 1);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
        ::close(fd);
        QVERIFY(QFileInfo::exists(socket));

        SingleInstance running(socket);
        QVERIFY(running.Listen());
        // While it runs, a second one does not take its place.
        SingleInstance second(socket);
        QVERIFY(!second.Listen());
        QSignalSpy received(&running, &SingleInstance::fileHandedOver);
        QVERIFY(handOverFromAnotherThread(second, "/tmp/VL2/b.vld"));
        QTRY_COMPARE(received.size(), 1);
    }

    // Two launches at the same moment: the one that took the lock runs, the other hands its file
    // over as soon as the first listens, and neither removes the other's socket.
    void twoLaunchesAtOnceMakeOneRunningInstance()
    {
        ScopedTempDir runtime;
        const QString socket = QString::fromStdString(runtime.path()) + "/app.sock";
        SingleInstance first(socket);
        QVERIFY(first.Claim()); // started first, not listening yet
        SingleInstance second(socket);
        QVERIFY(!second.Claim());
        QVERIFY2(!second.Listen(), "only the holder of the lock listens");

        QSignalSpy received(&first, &SingleInstance::fileHandedOver);
        auto role = std::async(std::launch::async, [&] { return second.Start("/tmp/VL3/c.vld", 5000); });
        QTest::qWait(300);
        QVERIFY(first.Listen());
        while (role.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
            QCoreApplication::processEvents();
        QCOMPARE(role.get(), SingleInstance::Role::HandedOver);
        QTRY_COMPARE(received.size(), 1);
        QCOMPARE(received.front().front().toString(), QStringLiteral("/tmp/VL3/c.vld"));

        // A launch that holds the lock but never answers: the next one gives up instead of
        // running beside it.
        const QString other = QString::fromStdString(runtime.path()) + "/other.sock";
        SingleInstance stuck(other);
        QVERIFY(stuck.Claim());
        SingleInstance late(other);
        QCOMPARE(late.Start(QString(), 500), SingleInstance::Role::Failed);
    }
};

int runSingleInstanceTest(int argc, char** argv)
{
    SingleInstanceTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "SingleInstanceTest.moc"
