// The virtual supply on a real pseudo-terminal, through the panel's real serial layer.

#include "deviceserialport.h"
#include "supplyengine.h"
#include "virtualsupply.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/ioctl.h>
#include <unistd.h>

using Qelvan::DeviceSerialPort;
using Qelvan::PortError;

namespace {

constexpr int ReplyTimeoutMs = 5000;

// Collects everything the port receives.
struct Receiver {
    explicit Receiver(DeviceSerialPort &port) {
        QObject::connect(&port, &DeviceSerialPort::received, &port,
                         [this, &port] { bytes += port.readAll(); });
    }
    QByteArray bytes;
};

// Whether the terminal at `path` is held for exclusive use, as a newcomer finds it (root
// may open it all the same and read the lock).
bool heldExclusively(const QString &path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return errno == EBUSY;
    int on = 0;
    ::ioctl(fd, TIOCGEXCL, &on);
    ::close(fd);
    return on != 0;
}

} // namespace

class TestVsupplyPty : public QObject {
    Q_OBJECT
private slots:
    void replies_data();
    void replies();
    void optionsShapeTheLine_data();
    void optionsShapeTheLine();
    void reopen();
    void deadClientsLockIsReleased();
    void goneClientsRepliesAreDropped();
    void hangupSignalRemovesLink();
    void hangupClosesTheLine_data();
    void hangupClosesTheLine();
};

void TestVsupplyPty::replies_data() {
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QByteArray>("commands");
    QTest::addColumn<QByteArray>("reply");

    const QByteArray identity = Qelvan::SupplyEngine::identity();
    QTest::newRow("identity") << QStringList() << QByteArray("*IDN?CR") << identity;
    QTest::newRow("voltage set, read back")
        << QStringList() << QByteArray("VOLTage:LEVel 12.5CRVOLTage:LEVel?CR")
        << QByteArray("+1.25000E+01\r\n");
    QTest::newRow("ten with an A mantissa")
        << QStringList{"--a-mantissa"} << QByteArray("VOLTage:LEVel 10CRVOLTage:LEVel?CR")
        << QByteArray("+A.00000E+00\r\n");
    QTest::newRow("measured through the load")
        << QStringList{"--load", "4"} << QByteArray("OUTP 1CRMEASure:SCALar:CURRent:DC?CR")
        << QByteArray("+1.00000E+00\r\n");
    QTest::newRow("delayed, in pieces")
        << QStringList{"--delay", "30", "--chunk", "5"} << QByteArray("*IDN?CR") << identity;
}

void TestVsupplyPty::replies() {
    QFETCH(QStringList, options);
    QFETCH(QByteArray, commands);
    QFETCH(QByteArray, reply);

    VirtualSupply supply(options);
    DeviceSerialPort port;
    Receiver rx(port);
    port.setPortName(supply.path());
    QCOMPARE(port.setSettings(QStringLiteral("9600,N,8,1")), PortError::None);
    QCOMPARE(port.open(), PortError::None);

    QCOMPARE(port.write(commands), PortError::None);
    QTRY_VERIFY_WITH_TIMEOUT(rx.bytes.size() >= reply.size(), ReplyTimeoutMs);
    QCOMPARE(rx.bytes, reply);
}

void TestVsupplyPty::optionsShapeTheLine_data() {
    QTest::addColumn<QStringList>("options");
    // Lower bounds only, from the write: a busy machine makes them longer, never shorter.
    QTest::addColumn<int>("firstByteAfterMs");
    QTest::addColumn<int>("lastByteAfterMs");
    QTest::addColumn<bool>("noisy");

    QTest::newRow("delayed") << QStringList{"--delay", "300"} << 300 << 300 << false;
    // One byte at a time, a pause between each: 34 bytes take well over 30 ms.
    QTest::newRow("inPieces") << QStringList{"--chunk", "1"} << 0 << 30 << false;
    QTest::newRow("strayBeforeEveryByte")
        << QStringList{"--noise", "1", "--seed", "1"} << 0 << 0 << true;
}

// What the options promise reaches the line: the reply comes late, in pieces over time, or
// with a stray byte before each of its own.
void TestVsupplyPty::optionsShapeTheLine() {
    QFETCH(QStringList, options);
    QFETCH(int, firstByteAfterMs);
    QFETCH(int, lastByteAfterMs);
    QFETCH(bool, noisy);

    const QByteArray reply = Qelvan::SupplyEngine::identity();
    const qsizetype expected = noisy ? 2 * reply.size() : reply.size();
    VirtualSupply supply(options);
    DeviceSerialPort port;
    Receiver rx(port);
    QElapsedTimer sinceWrite;
    qint64 firstMs = -1;
    qint64 lastMs = -1;
    QObject::connect(&port, &DeviceSerialPort::received, &port, [&] {
        if (firstMs < 0)
            firstMs = sinceWrite.elapsed();
        lastMs = sinceWrite.elapsed();
    });
    port.setPortName(supply.path());
    QCOMPARE(port.open(), PortError::None);

    sinceWrite.start();
    QCOMPARE(port.write("*IDN?CR"), PortError::None);
    QTRY_VERIFY_WITH_TIMEOUT(rx.bytes.size() >= expected, ReplyTimeoutMs);
    QCOMPARE(rx.bytes.size(), expected);
    QVERIFY2(firstMs >= firstByteAfterMs, qPrintable(QString::number(firstMs)));
    QVERIFY2(lastMs >= lastByteAfterMs, qPrintable(QString::number(lastMs)));
    if (noisy) {
        QByteArray own;
        for (qsizetype i = 1; i < rx.bytes.size(); i += 2)
            own += rx.bytes[i];
        QCOMPARE(own, reply);
    } else {
        QCOMPARE(rx.bytes, reply);
    }
}

void TestVsupplyPty::reopen() {
    // A client that closes the port and opens it again finds the supply still there.
    VirtualSupply supply({});
    const QString path = supply.path();
    DeviceSerialPort port;
    QSignalSpy lost(&port, &DeviceSerialPort::connectionLost);
    Receiver rx(port);
    port.setPortName(path);
    for (int session = 0; session < 3; ++session) {
        QCOMPARE(port.open(), PortError::None);
        rx.bytes.clear();
        QCOMPARE(port.write("APPL?CR"), PortError::None);
        QTRY_VERIFY_WITH_TIMEOUT(rx.bytes.size() >= 3, ReplyTimeoutMs);
        QCOMPARE(rx.bytes, QByteArray("1\r\n"));
        port.close();
    }
    QCOMPARE(lost.count(), 0);
}

void TestVsupplyPty::deadClientsLockIsReleased() {
    VirtualSupply supply({});
    const QString path = supply.path();
    DeviceSerialPort port;
    Receiver rx(port);
    port.setPortName(path);
    const auto roundTrip = [&] {
        rx.bytes.clear();
        return port.write("APPL?CR") == PortError::None &&
               QTest::qWaitFor([&] { return rx.bytes.size() >= 3; }, ReplyTimeoutMs);
    };

    // Held by a client: the lock stays (two round trips: the supply has seen the probe go).
    QCOMPARE(port.open(), PortError::None);
    QVERIFY(heldExclusively(path));
    QVERIFY(roundTrip() && roundTrip());
    QVERIFY(heldExclusively(path));
    port.close();

    // A client that dies takes the lock with it: its descriptor is closed, the lock stays
    // set on the terminal until the supply sees that no client holds it any more.
    const int dead = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(dead >= 0);
    QCOMPARE(::ioctl(dead, TIOCEXCL), 0);
    ::close(dead);
    QTRY_VERIFY_WITH_TIMEOUT(!heldExclusively(path), ReplyTimeoutMs);
    QCOMPARE(port.open(), PortError::None);
    QVERIFY(roundTrip());
}

void TestVsupplyPty::goneClientsRepliesAreDropped() {
    // A client that asks and closes before the answer: the answer must not reach whoever
    // opens the port next, where it would be read as the reply to another query.
    QTemporaryDir dir;
    const QString trace = dir.filePath(QStringLiteral("trace"));
    VirtualSupply supply(
        {QStringLiteral("--delay"), QStringLiteral("300"), QStringLiteral("--trace"), trace});
    const QString path = supply.path();
    const int gone = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(gone >= 0);
    const QByteArray query("*IDN?CR");
    QCOMPARE(::write(gone, query.constData(), size_t(query.size())), ssize_t(query.size()));
    ::close(gone);
    // Seen by the supply, with nobody on the line.
    const auto traced = [&] {
        QFile file(trace);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains("*IDN?CR");
    };
    QTRY_VERIFY_WITH_TIMEOUT(traced(), ReplyTimeoutMs);

    DeviceSerialPort port;
    Receiver rx(port);
    port.setPortName(path);
    QCOMPARE(port.open(), PortError::None);
    QCOMPARE(port.write("SYST:VERS?CR"), PortError::None);
    QTRY_VERIFY_WITH_TIMEOUT(rx.bytes.endsWith("\r\n"), ReplyTimeoutMs);
    QCOMPARE(rx.bytes, QByteArray("V1.02\r\n"));
}

void TestVsupplyPty::hangupSignalRemovesLink() {
    // Ended by a hang-up as by a terminate: the link it placed goes with it.
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("supply"));
    VirtualSupply supply({QStringLiteral("--link"), link});
    QVERIFY(!supply.path().isEmpty());
    QVERIFY(QFileInfo(link).isSymLink());
    ::kill(pid_t(supply.process().processId()), SIGHUP);
    QVERIFY(supply.process().waitForFinished(ReplyTimeoutMs));
    QCOMPARE(supply.process().exitStatus(), QProcess::NormalExit);
    QVERIFY(!QFileInfo::exists(link) && !QFileInfo(link).isSymLink());
}

void TestVsupplyPty::hangupClosesTheLine_data() {
    QTest::addColumn<QByteArray>("commands");
    QTest::newRow("oneQuery") << QByteArray("*IDN?CR");
    // Read in one go with the first: the supply is hanging up once the first is answered.
    QTest::newRow("secondQueryInSameWrite") << QByteArray("*IDN?CR*IDN?CR");
}

void TestVsupplyPty::hangupClosesTheLine() {
    QFETCH(QByteArray, commands);
    VirtualSupply supply({"--hangup-after", "1"});
    DeviceSerialPort port;
    QSignalSpy lost(&port, &DeviceSerialPort::connectionLost);
    QSignalSpy finished(&supply.process(), &QProcess::finished);
    Receiver rx(port);
    port.setPortName(supply.path());
    QCOMPARE(port.open(), PortError::None);

    QCOMPARE(port.write(commands), PortError::None);
    // The last reply still arrives before the line goes, and nothing after it.
    QVERIFY(lost.wait(ReplyTimeoutMs));
    QCOMPARE(rx.bytes, Qelvan::SupplyEngine::identity());
    QVERIFY(!port.isOpen());
    QCOMPARE(lost.count(), 1);
    if (finished.isEmpty())
        QVERIFY(finished.wait(ReplyTimeoutMs));
    QCOMPARE(supply.process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(supply.process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestVsupplyPty)
#include "tst_vsupply_pty.moc"
