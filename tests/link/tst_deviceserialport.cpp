/*
 * Runs DeviceSerialPort against a pseudo-terminal: a Pty plays the instrument on the master end
 * while the port opens the slave path like any serial device. The usual course is to set the name,
 * optionally the settings, then open; bytes and losses arrive through the event loop, so the
 * checks wait rather than look once. Some tests reach past the port to its QSerialPort child, to
 * read the line it was given or to make it report an error. Whether a device carries the line
 * asked of it is tested on a terminal and also through carriesSettings() and
 * lineFromControlFlags(), which need no device.
 */
#include "deviceserialport.h"
#include "linereadback.h"
#include "pty.h"

#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

using namespace Qelvan;

// Test tables keep their cells as QVariant, so PortError has to be a known metatype before it can
// be a column type. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(Qelvan::PortError)

namespace {

// Searches the port's QObject children by type and gives null when there is none. The tests ask
// only after open() has succeeded and check the pointer before use. The object still belongs to
// the port, so nobody here deletes it.
QSerialPort *devicePort(DeviceSerialPort &port) {
    return port.findChild<QSerialPort *>();
}

} // namespace

// Qt Test runs the private slots in order of declaration and feeds each slot from the one with the
// same name plus _data, where there is one. The class has no fields: ports and terminals are
// locals of each test, so no open device is carried from one test into the next.
class TstDeviceSerialPort : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void opensAndTalksBothWays();
    void openDiscardsStaleBytes();
    void keptReadOutlivesNextRead();
    void openFailures_data();
    void openFailures();
    void settingsRefused_data();
    void settingsRefused();
    void refusedSettingsKeepPrevious();
    void lineTheDeviceCarries_data();
    void lineTheDeviceCarries();
    void carriedLineJudged_data();
    void carriedLineJudged();
    void controlFlagsRead_data();
    void controlFlagsRead();
    void writeWhileClosed();
    void lostDevice_data();
    void lostDevice();
    void errorsThatMeanLoss_data();
    void errorsThatMeanLoss();
    void deviceGoneAfterCloseIsQuiet();
};

void TstDeviceSerialPort::initTestCase() {
    // QSignalSpy can only record an argument whose type is registered; lostDevice() spies on
    // errorOccurred(), which carries this one.
    qRegisterMetaType<QSerialPort::SerialPortError>();
}

void TstDeviceSerialPort::opensAndTalksBothWays() {
    Pty pty;
    QVERIFY(pty.ok());
    DeviceSerialPort port;
    QSignalSpy received(&port, &SerialPort::received);
    port.setPortName(pty.slavePath());
    QCOMPARE(port.setSettings(QStringLiteral("9600,N,8,1")), PortError::None);
    QCOMPARE(port.open(), PortError::None);
    QVERIFY(port.isOpen());

    QCOMPARE(port.write("VOLTage:LEVel?CR"), PortError::None);
    // The write is finished by the event loop, which this macro keeps running until the master end
    // has seen the whole command.
    QTRY_COMPARE(pty.received(), QByteArray("VOLTage:LEVel?CR"));

    QVERIFY(pty.write("+1.25000E+01\r\n"));
    QByteArray got;
    // The reply may come in pieces, so each try appends what has arrived until all 14 bytes are
    // there: 12 characters, carriage return and line feed. The expression can be evaluated once
    // more after it has held, which is harmless because an extra empty read leaves the sum as it
    // is.
    QTRY_VERIFY((got += port.readAll()).size() >= 14);
    QCOMPARE(got, QByteArray("+1.25000E+01\r\n"));
    // At least one, not exactly one: the number of signals depends on how the bytes were split on
    // the way.
    QVERIFY(received.count() >= 1);

    port.close();
    QVERIFY(!port.isOpen());
}

void TstDeviceSerialPort::openDiscardsStaleBytes() {
    Pty pty;
    QVERIFY(pty.ok());
    DeviceSerialPort port;
    port.setPortName(pty.slavePath());
    QCOMPARE(port.open(), PortError::None);
    port.close();

    // Bytes the device sent while nobody listened wait in the driver.
    QVERIFY(pty.write("stale"));
    QCOMPARE(port.open(), PortError::None);
    // Must come after open(), or these bytes would be thrown away together with the stale ones.
    QVERIFY(pty.write("fresh"));
    QByteArray got;
    // Both words are five bytes long, so the wait could also end on leftovers. The comparison
    // tells them apart: had the old bytes survived, the result would begin with "stale".
    QTRY_VERIFY((got += port.readAll()).size() >= 5);
    QCOMPARE(got, QByteArray("fresh"));
}

// Reads share one buffer; what a caller keeps must not change under it.
void TstDeviceSerialPort::keptReadOutlivesNextRead() {
    Pty pty;
    QVERIFY(pty.ok());
    DeviceSerialPort port;
    port.setPortName(pty.slavePath());
    QCOMPARE(port.open(), PortError::None);

    QVERIFY(pty.write("+1.25000E+01\r\n"));
    QByteArray first;
    QTRY_VERIFY((first += port.readAll()).size() >= 14);
    QVERIFY(pty.write("-9"));
    QByteArray second;
    QTRY_VERIFY((second += port.readAll()).size() >= 2);
    QCOMPARE(second, QByteArray("-9"));
    // Had the first result still pointed into the shared buffer, a second read placed at its start
    // would have turned it into "-9.25000E+01". This is why the second reply is shorter and
    // differs from the first in both of its characters.
    QCOMPARE(first, QByteArray("+1.25000E+01\r\n"));
}

void TstDeviceSerialPort::openFailures_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<PortError>("error");

    QTest::newRow("no name") << QString() << PortError::NotFound;
    QTest::newRow("missing path") << "/dev/qelvan-no-such-port" << PortError::NotFound;
    QTest::newRow("missing bare name") << "COM12" << PortError::NotFound;
    // Not terminals: the line settings cannot be applied to them.
    QTest::newRow("/dev/null") << "/dev/null" << PortError::BadSettings;
    // The file does not exist while the table is built, so the cell holds a marker that
    // openFailures() replaces with the real path.
    QTest::newRow("regular file") << "<temporary file>" << PortError::BadSettings;
}

void TstDeviceSerialPort::openFailures() {
    QFETCH(QString, name);
    // Lives at function scope because the file is removed when this object is destroyed, and it
    // has to be there still when the port tries to open it.
    QTemporaryFile file;
    if (name == u"<temporary file>") {
        QVERIFY(file.open());
        file.write("9600,N,8,1\n");
        file.flush();
        name = file.fileName();
    }
    DeviceSerialPort port;
    port.setPortName(name);
    // The settings are good in every row and accepted before any device is touched, so the
    // expected error can only come from open().
    QCOMPARE(port.setSettings(QStringLiteral("9600,N,8,1")), PortError::None);
    QTEST(port.open(), "error");
    QVERIFY(!port.isOpen());
    QCOMPARE(port.write("x"), PortError::NotOpen);
}

// The parser tells these faults apart, but the port reports the same BadSettings for each. No name
// is set and nothing is opened: the text alone decides.
void TstDeviceSerialPort::settingsRefused_data() {
    QTest::addColumn<QString>("settings");

    QTest::newRow("baud letters") << "abc,N,8,1";
    QTest::newRow("empty parity") << "9600,,8,1";
    QTest::newRow("data bits x") << "9600,N,x,1";
    QTest::newRow("1.5 stop bits") << "9600,N,8,1.5";
    QTest::newRow("not four fields") << "9600";
}

void TstDeviceSerialPort::settingsRefused() {
    QFETCH(QString, settings);
    DeviceSerialPort port;
    QCOMPARE(port.setSettings(settings), PortError::BadSettings);
}

void TstDeviceSerialPort::refusedSettingsKeepPrevious() {
    Pty pty;
    QVERIFY(pty.ok());
    DeviceSerialPort port;
    port.setPortName(pty.slavePath());
    QCOMPARE(port.setSettings(QStringLiteral("4800,N,8,2")), PortError::None);
    // Parity, data bits and stop bits all differ from the accepted line, so a text applied in part
    // would show below. The accepted 4800 and two stop bits also differ from QSerialPort's own
    // defaults of 9600 and one, so falling back to those would show too.
    QCOMPARE(port.setSettings(QStringLiteral("abc,E,7,1")), PortError::BadSettings);
    QCOMPARE(port.open(), PortError::None);
    QSerialPort *device = devicePort(port);
    QVERIFY(device);
    QCOMPARE(device->baudRate(), 4800);
    QCOMPARE(device->parity(), QSerialPort::NoParity);
    QCOMPARE(device->dataBits(), QSerialPort::Data8);
    QCOMPARE(device->stopBits(), QSerialPort::TwoStop);
}

void TstDeviceSerialPort::lineTheDeviceCarries_data() {
    QTest::addColumn<QString>("settings");
    QTest::addColumn<PortError>("error");

    // A pseudo-terminal takes any rate and two stop bits, but always carries eight data
    // bits without parity, and says so only when asked afterwards.
    QTest::newRow("start values") << "9600,N,8,1" << PortError::None;
    QTest::newRow("two stop bits") << "19200,N,8,2" << PortError::None;
    QTest::newRow("rate without a standard code") << "256000,N,8,1" << PortError::None;
    QTest::newRow("even parity dropped") << "9600,E,8,1" << PortError::BadSettings;
    QTest::newRow("odd parity dropped") << "9600,O,8,2" << PortError::BadSettings;
    QTest::newRow("mark parity dropped") << "14400,M,8,1" << PortError::BadSettings;
    QTest::newRow("seven data bits widened") << "9600,N,7,1" << PortError::BadSettings;
    // One and a half stop bits are accepted with five data bits, though not with six or eight, so
    // setSettings() passes here and it is open() that refuses.
    QTest::newRow("five data bits widened") << "9600,N,5,1.5" << PortError::BadSettings;
}

void TstDeviceSerialPort::lineTheDeviceCarries() {
    QFETCH(QString, settings);
    QFETCH(PortError, error);
    Pty pty;
    QVERIFY(pty.ok());
    DeviceSerialPort port;
    port.setPortName(pty.slavePath());
    // Each of these lines is well formed and is taken without complaint; whether the terminal
    // really carries it comes out only in open().
    QCOMPARE(port.setSettings(settings), PortError::None);
    QTEST(port.open(), "error");
    QCOMPARE(port.isOpen(), error == PortError::None);
    if (error == PortError::None)
        return;
    // The refused open left the device closed, not held: it opens with a line it carries.
    QCOMPARE(port.write("x"), PortError::NotOpen);
    // Only the settings are given again: the port name has to survive the refused open.
    QCOMPARE(port.setSettings(QStringLiteral("9600,N,8,1")), PortError::None);
    QCOMPARE(port.open(), PortError::None);
}

void TstDeviceSerialPort::carriedLineJudged_data() {
    QTest::addColumn<QString>("asked");
    QTest::addColumn<QString>("carried");
    QTest::addColumn<bool>("carries");

    QTest::newRow("same line") << "9600,E,7,2"
                               << "9600,E,7,2" << true;
    // The rate is 184 too high, about 0.16 percent, the kind of error a clock divider leaves.
    QTest::newRow("rate from a divisor") << "115200,N,8,1"
                                         << "115384,N,8,1" << true;
    // Exactly 3 percent above the asked rate, so the limit itself still counts as carried.
    QTest::newRow("rate just within 3 percent") << "100000,N,8,1"
                                                << "103000,N,8,1" << true;
    // The rate is 3001 too low, or 3.001 percent, which also shows that the tolerance is checked
    // downwards.
    QTest::newRow("rate just beyond 3 percent") << "100000,N,8,1"
                                                << "96999,N,8,1" << false;
    QTest::newRow("rate kept from before") << "256000,N,8,1"
                                           << "9600,N,8,1" << false;
    // The asked rate is the largest a signed 32-bit integer holds, so even doubling it would
    // overflow one. Any change to the tolerance arithmetic has to keep this row false.
    QTest::newRow("largest rate clipped") << "2147483647,N,8,1"
                                          << "4000000,N,8,1" << false;
    QTest::newRow("word widened") << "9600,N,6,1"
                                  << "9600,N,8,1" << false;
    QTest::newRow("parity dropped") << "9600,E,8,1"
                                    << "9600,N,8,1" << false;
    // Parity is on at both ends and only its kind differs, so comparing whether parity is enabled
    // would not be enough.
    QTest::newRow("odd for even") << "9600,E,8,1"
                                  << "9600,O,8,1" << false;
    QTest::newRow("space for mark") << "9600,M,8,1"
                                    << "9600,S,8,1" << false;
    QTest::newRow("stop bit dropped") << "9600,N,8,2"
                                      << "9600,N,8,1" << false;
}

void TstDeviceSerialPort::carriedLineJudged() {
    QFETCH(QString, asked);
    QFETCH(QString, carried);
    const LineSettingsParse askedLine = parseLineSettings(asked);
    const LineSettingsParse carriedLine = parseLineSettings(carried);
    // A refused text yields default settings, so without this check a mistyped row could be judged
    // on values it never named.
    QVERIFY(askedLine.ok() && carriedLine.ok());
    QTEST(carriesSettings(askedLine.settings, carriedLine.settings), "carries");
}

void TstDeviceSerialPort::controlFlagsRead_data() {
    QTest::addColumn<quint32>("flags");
    QTest::addColumn<QString>("line");

    // A pseudo-terminal only ever reads back as 8N: the other words and parities are read
    // from flags as real drivers leave them.
    QTest::newRow("8N1") << quint32(CS8 | CREAD | CLOCAL) << "9600,N,8,1";
    // PARENB with neither PARODD nor CMSPAR means even parity. PARODD makes it odd, CMSPAR alone
    // makes it space, and both together make it mark. CSTOPB stands for two stop bits, its absence
    // for one.
    QTest::newRow("7E2") << quint32(CS7 | PARENB | CSTOPB) << "9600,E,7,2";
    QTest::newRow("6O1") << quint32(CS6 | PARENB | PARODD) << "9600,O,6,1";
    QTest::newRow("5 mark") << quint32(CS5 | PARENB | PARODD | CMSPAR) << "9600,M,5,1";
    QTest::newRow("8 space") << quint32(CS8 | PARENB | CMSPAR) << "9600,S,8,1";
    // What a pseudo-terminal leaves of a request for mark parity: the parity enable goes,
    // the bits beside it stay and mean nothing.
    QTest::newRow("parity bits without parity") << quint32(CS8 | PARODD | CMSPAR) << "9600,N,8,1";
}

void TstDeviceSerialPort::controlFlagsRead() {
    QFETCH(quint32, flags);
    QFETCH(QString, line);
#ifndef Q_OS_LINUX
    QSKIP("the line is read back only on Linux");
#endif
    // The rate is not taken from the flags but handed in beside them, and must come back
    // unchanged.
    const std::optional<LineSettings> read = lineFromControlFlags(flags, 9600);
    // Leaves the test when no line could be read, so the optional is never dereferenced empty
    // below.
    QVERIFY(read);
    const LineSettings expected = parseLineSettings(line).settings;
    QCOMPARE(read->parity, expected.parity);
    QCOMPARE(read->dataBits, expected.dataBits);
    QCOMPARE(read->stopBits, expected.stopBits);
    QCOMPARE(read->baudRate, 9600);
}

void TstDeviceSerialPort::writeWhileClosed() {
    DeviceSerialPort port;
    QCOMPARE(port.write("OUTP 1CR"), PortError::NotOpen);
    // The remaining calls must also be harmless on a port that was never named or opened: reading
    // gives nothing, and clearing and closing simply return.
    QVERIFY(port.readAll().isEmpty());
    port.clearBuffers();
    port.close();
    QVERIFY(!port.isOpen());
}

void TstDeviceSerialPort::lostDevice_data() {
    QTest::addColumn<bool>("writeAfterLoss");

    // A hung-up terminal reports read errors over and over.
    QTest::newRow("read side") << false;
    // A write still on its way when the terminal hangs up: its read error comes first,
    // and the loss is still reported once.
    QTest::newRow("after a write") << true;
}

void TstDeviceSerialPort::lostDevice() {
    QFETCH(bool, writeAfterLoss);
    Pty pty;
    QVERIFY(pty.ok());
    DeviceSerialPort port;
    port.setPortName(pty.slavePath());
    QCOMPARE(port.open(), PortError::None);
    QSerialPort *device = devicePort(port);
    QVERIFY(device);
    QSignalSpy lost(&port, &SerialPort::connectionLost);
    QSignalSpy received(&port, &SerialPort::received);
    QSignalSpy deviceErrors(device, &QSerialPort::errorOccurred);

    pty.closeMaster();
    // This happens before lost.wait() lets events run, so the port has not yet learned of the
    // hang-up and still accepts the write.
    if (writeAfterLoss)
        QCOMPARE(port.write("MEASure:SCALar:VOLTage:DC?CR"), PortError::None);

    QVERIFY(lost.wait(5000));
    QCOMPARE(lost.count(), 1);
    QVERIFY(!port.isOpen());

    // The storm is over: the device reports nothing more, and no signal follows.
    const qsizetype errorsAtLoss = deviceErrors.count();
    // Both counts start from the moment of loss, not from zero, since the errors that revealed the
    // loss are already in the spy.
    const qsizetype receivedAtLoss = received.count();
    QVERIFY(!deviceErrors.wait(200));
    QCOMPARE(deviceErrors.count(), errorsAtLoss);
    QCOMPARE(lost.count(), 1);
    QCOMPARE(received.count(), receivedAtLoss);
    QCOMPARE(port.write("x"), PortError::NotOpen);
}

// A pseudo-terminal's hang-up reports only read errors; a removed adapter reports resource
// errors, and a failed write write errors. Pin control, which a pseudo-terminal refuses,
// is no loss.
void TstDeviceSerialPort::errorsThatMeanLoss_data() {
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<bool>("lost");

    QTest::newRow("readError") << QSerialPort::ReadError << true;
    QTest::newRow("writeError") << QSerialPort::WriteError << true;
    QTest::newRow("resourceError") << QSerialPort::ResourceError << true;
    QTest::newRow("unsupportedOperation") << QSerialPort::UnsupportedOperationError << false;
    QTest::newRow("timeout") << QSerialPort::TimeoutError << false;
}

void TstDeviceSerialPort::errorsThatMeanLoss() {
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(bool, lost);
    Pty pty;
    QVERIFY(pty.ok());
    DeviceSerialPort port;
    port.setPortName(pty.slavePath());
    QCOMPARE(port.open(), PortError::None);
    QSerialPort *device = devicePort(port);
    QVERIFY(device);
    QSignalSpy lostSpy(&port, &SerialPort::connectionLost);

    // Emitting the signal by hand stands in for faults a pseudo-terminal cannot produce. It does
    // not change device->error(), so the port has to judge by the argument. The result is checked
    // with no event loop in between, so the port must react within the emit.
    emit device->errorOccurred(error);
    QCOMPARE(lostSpy.count(), lost ? 1 : 0);
    QCOMPARE(port.isOpen(), !lost);
}

void TstDeviceSerialPort::deviceGoneAfterCloseIsQuiet() {
    Pty pty;
    QVERIFY(pty.ok());
    DeviceSerialPort port;
    port.setPortName(pty.slavePath());
    QCOMPARE(port.open(), PortError::None);
    port.close();
    // Created after close(), so it counts only what the hang-up itself might cause.
    QSignalSpy lost(&port, &SerialPort::connectionLost);
    pty.closeMaster();
    // Here the wait has to run out: false means that 200 ms passed without the signal.
    QVERIFY(!lost.wait(200));
}

// Starts a QCoreApplication, which gives the waits and the serial port their event loop without
// needing a display.
QTEST_GUILESS_MAIN(TstDeviceSerialPort)
#include "tst_deviceserialport.moc"
